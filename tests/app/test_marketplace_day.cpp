// A business of São Paulo selling through another's marketplace, on the whole program, layout 4.00:
// the settings name the company that keeps the program (infRespTec), the order is an internet sale
// through an intermediary (its CNPJ and the seller's identifier on its platform), the item carries
// its product's CEST; authorised in one click by the loopback authority and imported back into an
// order whose header and item carry the same values (see tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

QString PrefixoDoTeste() { return QStringLiteral("marketplace_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia;
    dia.regime = QStringLiteral("Regime Normal");
    dia.configuracoes = {{"Nota Fiscal", "edtRespTecCNPJ", "03.558.475/0001-96"},
                         {"Nota Fiscal", "edtRespTecContato", "Suporte Qv"},
                         {"Nota Fiscal", "edtRespTecEmail", "suporte@exemplo.com.br"},
                         {"Nota Fiscal", "edtRespTecFone", "(11) 3333-4444"}};
    dia.cabecalho = {{"Dados NFe", "sComboBox18", "2 - Operação NÃO Presencial, pela Internet"},
                     {"Dados NFe", "cmbIntermediador", "1 - Sim"},
                     {"Dados NFe", "edtCNPJIntermediador", "11.444.777/0001-61"},
                     {"Dados NFe", "edtIdCadIntTran", "loja-0042"}};
    dia.itens = {
        // 25,00 × 18 % = 4,50, the goods' CEST typed beside the benefit code.
        {"Arruela",
         "00",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}, {"ICMS", "CEST", "0100100"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}}},
    };
    dia.totais = {{"sCurrencyEdit11", "25,00"}, {"sCurrencyEdit12", "25,00"}};
    dia.colunas = {"S_TRIB", "BASE_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS", "CEST"};
    dia.colunasPedido = {"INDPRESS", "IND_INTERMED", "CNPJ_INTERMED", "ID_CAD_INT_TRAN"};
    dia.textosXml = {"<indIntermed>1</indIntermed>",
                     "<infIntermed><CNPJ>11444777000161</CNPJ><idCadIntTran>loja-0042</idCadIntTran></infIntermed>",
                     "<CEST>0100100</CEST>",
                     "<infRespTec><CNPJ>03558475000196</CNPJ><xContato>Suporte Qv</xContato>"
                     "<email>suporte@exemplo.com.br</email><fone>1133334444</fone></infRespTec>"};
    dia.textoDanfe = QStringLiteral("5102");
    return dia;
}

}  // namespace taxday
