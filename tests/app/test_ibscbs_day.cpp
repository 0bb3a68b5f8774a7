// A business of the normal regime on the whole program in 2026, layout 4.00: four products with
// their IBS/CBS classifications (000001 fully taxed, 200034 with its rates reduced by 60 %, 410999
// without incidence, 515001 reduced by 60 % and deferred), one order whose items take them from their
// products, the editor's "IBS/CBS" tab proposing each item's base, rates, reductions, deferred values
// and values from the table, the year's rates and the deferral's percentages the clerk types,
// "Cálculo do Imposto" equal to the calculation below, the document authorised with each item's
// IBSCBS and the totals, imported back equal, and the DANFE showing the totals (see tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

QString PrefixoDoTeste() { return QStringLiteral("ibscbs_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia;
    dia.regime = QStringLiteral("Regime Normal");
    dia.vendas = {{QStringLiteral("Arroz"), {QStringLiteral("10"), QStringLiteral("12,35"), QString()}},
                  {QStringLiteral("Feijao"), {QStringLiteral("10"), QStringLiteral("8,90"), QString()}},
                  {QStringLiteral("Brinde"), {QStringLiteral("10"), QStringLiteral("2,50"), QString()}}};
    dia.cadastros = {{QStringLiteral("Arroz"), {{"cmbClassTribIBSCBS", QStringLiteral("000001")}}},
                     {QStringLiteral("Feijao"), {{"cmbClassTribIBSCBS", QStringLiteral("200034")}}},
                     {QStringLiteral("Brinde"), {{"cmbClassTribIBSCBS", QStringLiteral("410999")}}},
                     {QStringLiteral("Milho"), {{"cmbClassTribIBSCBS", QStringLiteral("515001")}}}};
    // The rates the law fixes for 2026: CBS 0,9 %, IBS of the state 0,1 %, of the municipality 0 %.
    // The base is the operation less the ICMS, PIS and COFINS the item carries (NT 2025.002-RTC,
    // UB16); PIS and COFINS are 99 without a rate here, so nothing of them.
    dia.itens = {
        // 10 × 12,35 = 123,50; ICMS 18 % = 22,23. Base 123,50 − 22,23 = 101,27:
        // CBS 0,9 % = 0,91143 → 0,91; IBS UF 0,1 % = 0,10127 → 0,10; IBS Mun 0,00; vIBS 0,10.
        {"Arroz",
         "00",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Valor_ICMS", "22,23"},
          {"IBSCBS_CST", "000"},
          {"IBSCBS_VBC", "101,27"},
          {"IBSUF_PALIQ", "0,1000"},
          {"IBSUF_VALOR", "0,10"},
          {"IBSMUN_PALIQ", "0,0000"},
          {"IBSMUN_VALOR", "0,00"},
          {"IBSCBS_VIBS", "0,10"},
          {"CBS_PALIQ", "0,9000"},
          {"CBS_VALOR", "0,91"}}},
        // 10 × 8,90 = 89,00; ICMS 7 % = 6,23. Base 89,00 − 6,23 = 82,77; 60 % less of each rate:
        // CBS 0,9 × 0,4 = 0,36 % → 0,297972 → 0,30; IBS UF 0,1 × 0,4 = 0,04 % → 0,033108 → 0,03;
        // IBS Mun 0 × 0,4 = 0; vIBS 0,03.
        {"Feijao",
         "90",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "7,00"}},
         {{"Valor_ICMS", "6,23"},
          {"IBSCBS_CST", "200"},
          {"IBSCBS_VBC", "82,77"},
          {"IBSUF_PALIQ", "0,1000"},
          {"IBSUF_PREDALIQ", "60,0000"},
          {"IBSUF_PALIQEFET", "0,0400"},
          {"IBSUF_VALOR", "0,03"},
          {"IBSMUN_PALIQ", "0,0000"},
          {"IBSMUN_PREDALIQ", "60,0000"},
          {"IBSMUN_PALIQEFET", "0,0000"},
          {"IBSMUN_VALOR", "0,00"},
          {"IBSCBS_VIBS", "0,03"},
          {"CBS_PALIQ", "0,9000"},
          {"CBS_PREDALIQ", "60,0000"},
          {"CBS_PALIQEFET", "0,3600"},
          {"CBS_VALOR", "0,30"}}},
        // 410999, no incidence: no base, rates or values.
        {"Brinde",
         "40",
         {},
         {{"IBSCBS_CST", "410"},
          {"IBSCBS_VBC", "0,00"},
          {"IBSUF_PALIQ", "0,0000"},
          {"CBS_PALIQ", "0,0000"},
          {"CBS_VALOR", "0,00"},
          {"IBSCBS_VIBS", "0,00"}}},
        // 515001, without ICMS (41): base 10 × 2,50 = 25,00, the rates 60 % less; the clerk defers all
        // of the IBS and 40 % of the CBS. IBS UF 0,04 % = 0,01 before the deferral, vDif 0,01,
        // vIBSUF 0,00; CBS 0,36 % = 0,09, vDif 40 % of 0,09 = 0,036 → 0,04, vCBS 0,05; IBS Mun 0.
        {"Milho",
         "41",
         {{"IBS/CBS", "IBSUF_PDIF", "100,00"}, {"IBS/CBS", "IBSMUN_PDIF", "100,00"}, {"IBS/CBS", "CBS_PDIF", "40,00"}},
         {{"IBSCBS_CST", "515"},
          {"IBSCBS_VBC", "25,00"},
          {"IBSUF_PALIQEFET", "0,0400"},
          {"IBSUF_VDIF", "0,01"},
          {"IBSUF_VALOR", "0,00"},
          {"IBSMUN_VDIF", "0,00"},
          {"IBSMUN_VALOR", "0,00"},
          {"IBSCBS_VIBS", "0,00"},
          {"CBS_PALIQEFET", "0,3600"},
          {"CBS_VDIF", "0,04"},
          {"CBS_VALOR", "0,05"}}},
    };
    // The rates the law fixes for 2026, which the calculation below takes; a run in a later year
    // keeps them for its own year, as an office would type them in the settings.
    const int ano = QDate::currentDate().year();
    dia.aliquotasIBSCBS = "ano;pCBS;pIBSUF;pIBSMun\n2026;0.9000;0.1000;0.0000\n";
    if (ano != 2026) dia.aliquotasIBSCBS += QByteArray::number(ano) + ";0.9000;0.1000;0.0000\n";
    dia.abasVistas = {QStringLiteral("IBS/CBS")};
    // Base 101,27 + 82,77 + 25,00 = 209,04; vIBSUF 0,10 + 0,03 + 0,00 = 0,13; vIBSMun 0,00; vIBS 0,13;
    // vCBS 0,91 + 0,30 + 0,05 = 1,26. vProd 123,50 + 89,00 + 25,00 + 25,00 = 262,50 = vNF; vICMS
    // 22,23 + 6,23. The totals' deferred values: IBS UF 0,01, CBS 0,04.
    dia.totais = {{"Total_vBCIBSCBS", "209,04"}, {"Total_vIBSUF", "0,13"},     {"Total_vIBSMun", "0,00"},
                  {"Total_vIBS", "0,13"},        {"Total_vCBS", "1,26"},       {"sCurrencyEdit11", "262,50"},
                  {"sCurrencyEdit18", "28,46"},  {"sCurrencyEdit12", "262,50"}};
    // The document carries each item's IBSCBS and the totals; imported back, the items are equal.
    dia.colunas = {"S_TRIB",         "SUBTOTAL",         "BASE_ICMS",       "VALOR_ICMS",   "IBSCBS_CST",
                   "IBSCBS_CCLASSTRIB", "IBSCBS_VBC",    "IBSUF_PALIQ",     "IBSUF_PREDALIQ", "IBSUF_PALIQEFET",
                   "IBSUF_VALOR",    "IBSMUN_PALIQ",     "IBSMUN_VALOR",    "CBS_PALIQ",    "CBS_PREDALIQ",
                   "CBS_PALIQEFET",  "CBS_VALOR",        "IBSUF_PDIF",      "IBSUF_VDIF",   "IBSMUN_PDIF",
                   "IBSMUN_VDIF",    "CBS_PDIF",         "CBS_VDIF"};
    dia.textosXml = {QStringLiteral("<gDif><pDif>40.0000</pDif><vDif>0.04</vDif></gDif>"),
                     QStringLiteral("<gCBS><vDif>0.04</vDif>")};
    dia.textoDanfe = QStringLiteral("VALOR TOTAL DA NOTA");
    dia.textosDanfe = {QStringLiteral("V. TOTAL IBS: 0,13 V. TOTAL CBS: 1,26")};
    return dia;
}

}  // namespace taxday
