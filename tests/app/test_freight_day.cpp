// A reseller's order on the whole program, layout 4.00: 30,00 of freight and four items (00 with a
// discount, 20 with a reduced base, 60 and 40), the freight typed before the first item or, built
// with QVNFE_FREIGHT_LAST, after the last. Either way the editor proposes every base over the whole
// order, each item's base holding the share of the freight its det carries, and the totals, the
// authorised document and its import agree with the calculation below (see tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

#ifdef QVNFE_FREIGHT_LAST
constexpr bool kFreteAntes = false;
#else
constexpr bool kFreteAntes = true;
#endif

QString PrefixoDoTeste() { return kFreteAntes ? QStringLiteral("freight_first_") : QStringLiteral("freight_last_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia;
    dia.regime = QStringLiteral("Regime Normal");
    dia.frete = QStringLiteral("30,00");
    dia.freteAntes = kFreteAntes;
    // Arruela 3 × 33,90 = 101,70 less 10,17; Bucha 149,90; Chaveta 27,35; Dobradiça 19,05: 298,00.
    dia.vendas = {{QStringLiteral("Arruela"), {QStringLiteral("3"), QStringLiteral("33,90"), QStringLiteral("10,17")}},
                  {QStringLiteral("Bucha"), {QStringLiteral("1"), QStringLiteral("149,90"), QString()}},
                  {QStringLiteral("Chaveta"), {QStringLiteral("1"), QStringLiteral("27,35"), QString()}},
                  {QStringLiteral("Dobradiça"), {QStringLiteral("1"), QStringLiteral("19,05"), QString()}}};
    dia.itens = {
        {"Arruela", "00", {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}}, {}},
        {"Bucha",
         "20",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Perc_RedBC", "33,33"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {}},
        {"Chaveta", "60", {{"ICMS", "CEST", "0100200"}}, {}},
        {"Dobradiça", "40", {}, {}},
    };
    // The list holds Dobradiça, Chaveta, Bucha, Arruela (the last typed on top, the first det); the
    // 30,00 shared by vProd over 298,00: 30 × 19,05 / 298 = 1,9178 → 1,92; 30 × 27,35 / 298 = 2,7534
    // → 2,75; 30 × 149,90 / 298 = 15,0906 → 15,09; Arruela the rest, 10,24.
    // Arruela: 101,70 − 10,17 + 10,24 = 101,77, × 18 % = 18,3186 → 18,32.
    // Bucha: (149,90 + 15,09) × 66,67 % = 109,9988 → 110,00, × 18 % = 19,80.
    // vBC 211,77, vICMS 38,12; vNF 298,00 − 10,17 + 30,00 = 317,83.
    dia.totais = {{"sCurrencyEdit11", "298,00"}, {"sCurrencyEdit8", "10,17"},  {"sCurrencyEdit20", "211,77"},
                  {"sCurrencyEdit18", "38,12"},  {"sCurrencyEdit29", "30,00"}, {"sCurrencyEdit12", "317,83"}};
    dia.colunas = {"S_TRIB", "SUBTOTAL", "VALOR_DESCONTO", "BASE_ICMS", "PERC_REDBC", "VALOR_ICMS"};
    // The document's items carry the same shares as their bases.
    dia.textosXml = {QStringLiteral("<vFrete>1.92</vFrete>"),   QStringLiteral("<vFrete>2.75</vFrete>"),
                     QStringLiteral("<vFrete>15.09</vFrete>"),  QStringLiteral("<vFrete>10.24</vFrete>"),
                     QStringLiteral("<vBC>101.77</vBC>"),       QStringLiteral("<vBC>110.00</vBC>"),
                     QStringLiteral("<vFrete>30.00</vFrete>"),  QStringLiteral("<vICMS>38.12</vICMS>"),
                     QStringLiteral("<vNF>317.83</vNF>")};
    dia.textoDanfe = QStringLiteral("VALOR DO FRETE");
    return dia;
}

}  // namespace taxday
