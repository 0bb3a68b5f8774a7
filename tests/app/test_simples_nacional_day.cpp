// A business of the Simples Nacional on the whole program, layout 4.00: one order whose items take
// 101 with the buyer's credit, 102, 201 with its ST by margin, a 2 % FCP ST and the credit, 500 with
// the ST withheld before, and 900 with its own ICMS; every base, value and credit proposed by the
// item editor (500's values come from the purchase that withheld them and are typed), authorised,
// shown on the DANFE and imported back (see tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

QString PrefixoDoTeste() { return QStringLiteral("simples_nacional_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia;
    dia.regime = QStringLiteral("Simples Nacional");
    dia.itemAntesDoEmitente = true;
    dia.itens = {
        // Credit 25,00 × 1,25 % = 0,3125.
        {"Arruela", "101", {{"ICMS", "Perc_CredSN", "1,25"}}, {{"Valor_CredSN", "0,31"}}},
        {"Bucha", "102", {}, {}},
        // ST base 25,00 × 1,40 = 35,00, ST 35,00 × 18 % = 6,30 less the own operation's 25,00 × 18 %
        // = 4,50: 1,80; FCP ST 35,00 × 2 % = 0,70; credit 0,31 as above.
        {"Chaveta",
         "201",
         {{"ICMS", "Aliquota_ICMS", "18,00"},
          {"ICMS", "sComboBox24", "Margem Valor Agregado (%)"},
          {"ICMS", "sCurrencyEdit37", "40,00"},
          {"ICMS", "Aliquota_ICMSST", "18,00"},
          {"FCP", "Perc_FCPST", "2,00"},
          {"ICMS", "Perc_CredSN", "1,25"},
          {"ICMS", "CEST", "0100100"}},
         {{"Base_ICMSST", "35,00"},
          {"Valor_ICMSST", "1,80"},
          {"Base_FCPST", "35,00"},
          {"Valor_FCPST", "0,70"},
          {"Valor_CredSN", "0,31"}}},
        // Withheld when bought: 30,00 × 18 % = 5,40 less the supplier's own 3,00.
        {"Engate",
         "500",
         {{"ICMS", "Base_ST_Ret", "30,00"},
          {"ICMS", "Perc_ST_Ret", "18,00"},
          {"ICMS", "Valor_ICMS_Substituto", "3,00"},
          {"ICMS", "Valor_ICMSST_Ret", "2,40"},
          {"ICMS", "CEST", "0100200"}},
         {}},
        // 25,00 × 18 % = 4,50.
        {"Gancho",
         "900",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}}},
    };
    // vBC and vICMS of 900 alone; vBCST, vST and vFCPST of 201; vNF 5 × 25,00 + ST 1,80 + FCP ST 0,70.
    dia.totais = {{"sCurrencyEdit11", "125,00"}, {"sCurrencyEdit20", "25,00"}, {"sCurrencyEdit18", "4,50"},
                  {"sCurrencyEdit24", "35,00"},  {"sCurrencyEdit19", "1,80"},  {"Total_FCP", "0,00"},
                  {"Total_FCPST", "0,70"},       {"sCurrencyEdit12", "127,50"}};
    // The own operation's rate of 201 is no part of the document: ALIQUOTA_ICMS is compared
    // through 900's value.
    dia.colunas = {"S_TRIB",
                   "BASE_ICMS",
                   "VALOR_ICMS",
                   "MODBCST",
                   "PERC_MVAST",
                   "VALOR_BCST",
                   "ALIQ_ICMSST",
                   "VALOR_ICMSST",
                   "BASE_FCPST",
                   "PERC_FCPST",
                   "VALOR_FCPST",
                   "ICMSSN_PCREDSN",
                   "ICMSSN_VCREDICMSSN",
                   "VALOR_BCST_RET",
                   "PERC_ST_RET",
                   "VALOR_ICMS_SUBSTITUTO",
                   "VALOR_ICMSST_RET"};
    dia.textoDanfe = QStringLiteral("V. FCP ST");
    // The 102's product keeps PIS and COFINS rates, but its item is exempt of both (07): it carries
    // neither rate nor value, in the order as in the document, whose totals have none.
    dia.cadastros.insert(QStringLiteral("Bucha"), {{"sCurrencyEdit3", "7,60"}, {"edtPIS", "1,65"}});
    dia.contribuicoes.insert(QStringLiteral("Bucha"), QStringLiteral("07"));
    dia.colunas << QStringLiteral("ALIQ_PIS") << QStringLiteral("VALOR_PIS") << QStringLiteral("ALIQ_COFINS")
                << QStringLiteral("VALOR_COFINS");
    dia.textosXml = {QStringLiteral("<CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISNT><CST>07</CST></PISNT></PIS>"
                                    "<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>"),
                     QStringLiteral("<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>")};
    return dia;
}

}  // namespace taxday
