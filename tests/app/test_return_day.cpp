// A business of São Paulo sells an item on the whole program, layout 4.00, and the goods come back:
// the authorised invoice's document, made its return (finNFe 4, "90 - Sem pagamento", the invoice's
// key as its reference), is imported with "Importar XML", saved and authorised by the loopback
// authority, which refuses a return without its reference; the return keeps its finality and its
// reference, and its items are the invoice's (see tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

QString PrefixoDoTeste() { return QStringLiteral("return_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia;
    dia.regime = QStringLiteral("Regime Normal");
    dia.itens = {
        // 25,00 × 18 % = 4,50.
        {"Arruela", "00", {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}}},
    };
    dia.totais = {{"sCurrencyEdit11", "25,00"}, {"sCurrencyEdit12", "25,00"}};
    dia.colunas = {"S_TRIB", "BASE_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS", "SUBTOTAL"};
    dia.textosXml = {"<finNFe>1</finNFe>"};
    dia.devolucao = true;
    dia.textosDevolucao = {"<finNFe>4</finNFe>", "<CFOP>5202</CFOP>", "<tPag>90</tPag><vPag>0.00</vPag>"};
    dia.textoDanfe = QStringLiteral("5102");
    return dia;
}

}  // namespace taxday
