// A business of São Paulo selling to a final consumer in Rio de Janeiro who pays no ICMS, on the
// whole program, layout 4.00: the order is interstate to a final consumer, so the item editor offers
// the "ICMS UF Dest." tab and proposes the destination state's share and its FCP from the rates the
// clerk types; authorised by the loopback authority (which checks vICMSUFDest, vFCPUFDest and
// vICMSUFRemet against the items), shown on the DANFE and imported back (see tax_day.h).
#include "tests/app/tax_day.h"

namespace taxday {

QString PrefixoDoTeste() { return QStringLiteral("interstate_consumer_"); }

DiaDeImpostos DiaDoTeste() {
    DiaDeImpostos dia;
    dia.regime = QStringLiteral("Regime Normal");
    dia.cfop = QStringLiteral("6108");
    dia.ufCliente = QStringLiteral("RJ");
    dia.cidadeCliente = QStringLiteral("Rio de Janeiro");
    dia.cepCliente = QStringLiteral("20040002");
    dia.cabecalho = {{"Dados NFe", "sComboBox17", "2 - Operação Interestadual"},
                     {"Dados NFe", "sComboBox16", "1 - Sim"}};
    dia.itens = {
        // Own 25,00 × 12 % = 3,00; the destination's share over the same base: (18 − 12) % = 1,50,
        // all of it to Rio de Janeiro since 2019; its FCP 2 % = 0,50.
        {"Arruela",
         "00",
         {{"ICMS", "sComboBox19", "3"},
          {"ICMS", "Aliquota_ICMS", "12,00"},
          {"ICMS UF Dest.", "Perc_ICMS_UFDest", "18,00"},
          {"ICMS UF Dest.", "Perc_ICMS_Inter", "12,00"},
          {"ICMS UF Dest.", "Perc_FCP_UFDest", "2,00"}},
         {{"Base_ICMS", "25,00"},
          {"Valor_ICMS", "3,00"},
          {"Base_ICMS_UFDest", "25,00"},
          {"Valor_ICMS_UFDest", "1,50"},
          {"Valor_FCP_UFDest", "0,50"},
          {"Valor_ICMS_UFRemet", "0,00"}}},
        // 25,00 less 20 % = 20,00 × 12 % = 2,40; the share over that base: 6 % = 1,20; FCP 0,40.
        {"Bucha",
         "20",
         {{"ICMS", "sComboBox19", "3"},
          {"ICMS", "Perc_RedBC", "20,00"},
          {"ICMS", "Aliquota_ICMS", "12,00"},
          {"ICMS UF Dest.", "Perc_ICMS_UFDest", "18,00"},
          {"ICMS UF Dest.", "Perc_ICMS_Inter", "12,00"},
          {"ICMS UF Dest.", "Perc_FCP_UFDest", "2,00"}},
         {{"Base_ICMS", "20,00"},
          {"Valor_ICMS", "2,40"},
          {"Base_ICMS_UFDest", "20,00"},
          {"Valor_ICMS_UFDest", "1,20"},
          {"Valor_FCP_UFDest", "0,40"}}},
    };
    // The share is no part of vNF: 2 × 25,00.
    dia.totais = {{"sCurrencyEdit11", "50,00"},
                  {"sCurrencyEdit20", "45,00"},
                  {"sCurrencyEdit18", "5,40"},
                  {"sCurrencyEdit12", "50,00"}};
    dia.colunas = {"S_TRIB",          "BASE_ICMS",         "ALIQUOTA_ICMS",    "VALOR_ICMS",
                   "PERC_REDBC",      "BASE_ICMS_UFDEST",  "PERC_ICMS_UFDEST", "PERC_ICMS_INTER",
                   "PERC_FCP_UFDEST", "VALOR_ICMS_UFDEST", "VALOR_FCP_UFDEST", "VALOR_ICMS_UFREMET"};
    dia.textoDanfe = QStringLiteral("6108");
    return dia;
}

}  // namespace taxday
