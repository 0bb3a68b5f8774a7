// A business of the normal regime on the whole program, layout 4.00: one order whose items take
// seven ICMS situations (00 with a 2 % FCP, 10 with its ST by margin and a 2 % FCP ST, 20 with a
// reduced base, 40, 51 with half the ICMS deferred, 60, 90), every base and value proposed by the
// item editor and not typed, authorised, shown on the DANFE and imported back (see tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

QString PrefixoDoTeste() { return QStringLiteral("tax_situations_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia;
    dia.regime = QStringLiteral("Regime Normal");
    dia.itens = {
        // 25,00 × 18 % = 4,50; FCP 25,00 × 2 % = 0,50.
        {"Arruela",
         "00",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}, {"FCP", "Perc_FCP", "2,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}, {"Valor_FCP", "0,50"}}},
        // Own 4,50; ST base 25,00 × 1,40 = 35,00, ST 35,00 × 18 % − 4,50 = 1,80; FCP ST 35,00 × 2 % = 0,70.
        {"Bucha",
         "10",
         {{"ICMS", "sComboBox19", "3"},
          {"ICMS", "Aliquota_ICMS", "18,00"},
          {"ICMS", "sComboBox24", "Margem Valor Agregado (%)"},
          {"ICMS", "sCurrencyEdit37", "40,00"},
          {"ICMS", "Aliquota_ICMSST", "18,00"},
          {"ICMS", "CEST", "0100100"},
          {"FCP", "Perc_FCPST", "2,00"}},
         {{"Base_ICMS", "25,00"},
          {"Valor_ICMS", "4,50"},
          {"Base_ICMSST", "35,00"},
          {"Valor_ICMSST", "1,80"},
          {"Valor_FCPST", "0,70"}}},
        // 25,00 less 10 % = 22,50; × 18 % = 4,05.
        {"Chaveta",
         "20",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Perc_RedBC", "10,00"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Base_ICMS", "22,50"}, {"Valor_ICMS", "4,05"}}},
        {"Dobradiça", "40", {}, {}},
        // 25,00 × 18 % = 4,50 of the operation, half deferred: 2,25 deferred, 2,25 due.
        {"Engate",
         "51",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}, {"ICMS", "Perc_Dif", "50,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS_Op", "4,50"}, {"Valor_ICMS_Dif", "2,25"}, {"Valor_ICMS", "2,25"}}},
        {"Fecho", "60", {{"ICMS", "CEST", "0100200"}}, {}},
        // 25,00 × 18 % = 4,50.
        {"Gancho",
         "90",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}}},
    };
    // vBC 25,00 + 25,00 + 22,50 + 25,00 + 25,00; vICMS 4,50 + 4,50 + 4,05 + 2,25 + 4,50;
    // vNF 7 × 25,00 + ST 1,80 + FCP ST 0,70 (the own FCP is no part of it).
    dia.totais = {{"sCurrencyEdit11", "175,00"}, {"sCurrencyEdit20", "122,50"}, {"sCurrencyEdit18", "19,80"},
                  {"sCurrencyEdit24", "35,00"},  {"sCurrencyEdit19", "1,80"},   {"Total_FCP", "0,50"},
                  {"Total_FCPST", "0,70"},       {"sCurrencyEdit12", "177,50"}};
    dia.colunas = {"S_TRIB",        "BASE_ICMS",      "ALIQUOTA_ICMS", "VALOR_ICMS", "PERC_REDBC", "PERC_DIF",
                   "VALOR_ICMS_OP", "VALOR_ICMS_DIF", "MODBCST",       "PERC_MVAST", "VALOR_BCST", "ALIQ_ICMSST",
                   "VALOR_ICMSST",  "PERC_FCP",       "VALOR_FCP",     "BASE_FCPST", "PERC_FCPST", "VALOR_FCPST"};
    dia.textoDanfe = QStringLiteral("V. FCP");
    return dia;
}

}  // namespace taxday
