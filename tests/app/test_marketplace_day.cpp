// A business of São Paulo selling through another's marketplace, on the whole program, layout 4.00:
// the settings name the company that keeps the program (infRespTec), the order is an internet sale
// through an intermediary (its CNPJ and the seller's identifier on its platform), the item carries
// its product's CEST and two batches, a second item is a medicine with its product's ANVISA code and
// maximum price; authorised in one click by the loopback authority and imported back into an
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
        // 25,00 × 18 % = 4,50, the goods' CEST typed beside the benefit code; two batches of it.
        {"Arruela",
         "00",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}, {"ICMS", "CEST", "0100100"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}}},
        // A medicine: its ANVISA code and maximum price from its product, the item writes med.
        {"Dipirona",
         "00",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}}},
    };
    dia.lotes = {{"Arruela",
                  {{"LA-1", "6", "10/01/2026", "31/01/2028", "AGR-77"}, {"LA-2", "4,5", "01/02/2026", "28/02/2028", ""}}}};
    dia.cadastros = {{"Dipirona", {{"edtCodANVISA", "1234567890123"}, {"edtPrecoMaximoConsumidor", "45,90"}}}};
    dia.totais = {{"sCurrencyEdit11", "50,00"}, {"sCurrencyEdit12", "50,00"}};
    dia.colunas = {"S_TRIB", "BASE_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS", "CEST",
                   "COD_ANVISA", "MOTIVO_ISENCAO_ANVISA", "PRECO_MAXIMO_CONSUMIDOR"};
    dia.colunasLotes = {"LOTE", "QUANTIDADE", "DATA_FABRICACAO", "DATA_VALIDADE", "COD_AGREGACAO"};
    dia.colunasPedido = {"INDPRESS", "IND_INTERMED", "CNPJ_INTERMED", "ID_CAD_INT_TRAN"};
    dia.textosXml = {"<indIntermed>1</indIntermed>",
                     "<infIntermed><CNPJ>11444777000161</CNPJ><idCadIntTran>loja-0042</idCadIntTran></infIntermed>",
                     "<CEST>0100100</CEST>",
                     "<infRespTec><CNPJ>03558475000196</CNPJ><xContato>Suporte Qv</xContato>"
                     "<email>suporte@exemplo.com.br</email><fone>1133334444</fone></infRespTec>",
                     "<rastro><nLote>LA-1</nLote><qLote>6</qLote><dFab>2026-01-10</dFab><dVal>2028-01-31</dVal>"
                     "<cAgreg>AGR-77</cAgreg></rastro><rastro><nLote>LA-2</nLote><qLote>4.5</qLote>"
                     "<dFab>2026-02-01</dFab><dVal>2028-02-28</dVal></rastro>",
                     "<med><cProdANVISA>1234567890123</cProdANVISA><vPMC>45.90</vPMC></med>"};
    dia.textoDanfe = QStringLiteral("5102");
    // The description's lines, as the column wraps them beside the NCM.
    dia.textosDanfe = {"Arruela Lote: LA-1 Qtd: 6 Fab:", "10/01/2026 Val: 31/01/2028 Lote: LA-2",
                       "Qtd: 4,5 Fab: 01/02/2026 Val:", "28/02/2028"};
    return dia;
}

}  // namespace taxday
