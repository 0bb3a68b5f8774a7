// The invoice arithmetic over plain values: the item editor's derived values (Calcula_TotalItem)
// and the order's totals from its items (CalculodeImposto, Resumo). Exact decimals throughout, each
// result rounded once, half away from zero.
#pragma once

#include "common/layout_version.h"
#include "engine/database/decimal.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"
#include "engine/invoice/aliquotas_ibscbs.h"

#include <QList>
#include <QString>

// The item editor's fields that Calcula_TotalItem reads and writes, and those the proposals read
// besides (EntradaDoEditor), named after the editor's fields: the one set of values the editor
// gathers per change. The quantity keeps three decimals, the others two, as the editor does.
struct ValoresItem {
    Decimal Quantidade;
    Decimal Valor_Produto;
    Decimal Perc_Desc;
    Decimal Valor_Desc;
    Decimal Valor_unit_com;
    Decimal Subtotal;
    Decimal Base_ICMS;
    Decimal Aliquota_ICMS;
    Decimal Valor_ICMS;
    Decimal Base_PIS;
    Decimal Aliquota_PIS;
    Decimal Valor_PIS;
    Decimal Base_COFINS;
    Decimal Aliquota_COFINS;
    Decimal Valor_COFINS;
    QString SituacaoICMS;  // the ICMS situation chosen (S_TRIB)
    // Valor_Produto with all its decimals (up to ten), when the field keeps more than four: the
    // subtotal is worked out from it.
    std::optional<PrecoUnitario> Preco;

    // Read by the proposals alone.
    Decimal Valor_Outros;
    Decimal Perc_RedBC, Perc_Dif, Perc_CredSN;
    int ModalidadeST = -1;                     // the ST base mode's index (sComboBox24)
    Decimal MargemST, ReducaoST;               // sCurrencyEdit37, sCurrencyEdit36
    Decimal Aliquota_ICMSST, Pauta_ST, Perc_FCP, Perc_FCPST;
    QString SituacaoIPI;
    Decimal Aliquota_IPI;
    QString SituacaoPIS;
    Decimal Valor_Aliq_PIS;
    QString SituacaoCOFINS;
    Decimal Valor_Aliq_COFINS;
    Decimal Perc_ICMS_UFDest, Perc_ICMS_Inter, Perc_FCP_UFDest;
    Decimal Valor_II;  // the import tax, which enters the IBS and CBS base
    // The IBS and CBS rates of the year with what the clerk typed over them, the classification's
    // reductions likewise, and a base the clerk typed; none where the item is not taxed by them.
    std::optional<AliquotasIBSCBS> Aliquotas_IBSCBS;
    std::optional<Decimal> Reducao_IBSUF, Reducao_IBSMun, Reducao_CBS;
    // The deferral's percentages (pDif) the clerk typed, where the situation defers.
    std::optional<Decimal> Diferimento_IBSUF, Diferimento_IBSMun, Diferimento_CBS;
    std::optional<Decimal> Base_IBSCBS_Digitada;

    bool operator==(const ValoresItem &) const = default;
};

// The field the user left. Any field without steps of its own (the ICMS-ST, IPI, import, billing
// fields ...) is `Outro`: only the subtotal is recomputed.
enum class CampoItem {
    Quantidade,
    Valor_Produto,
    Perc_Desc,
    Valor_Desc,
    Valor_ICMS,
    Aliquota_ICMS,
    Valor_PIS,
    Aliquota_PIS,
    Valor_COFINS,
    Aliquota_COFINS,
    Outro
};

// How a label beside a value is to be coloured after the computation: `Calculado` blue (a value
// computed from a rate or from the others), `Digitado` the window-text colour unless the label is
// red (a required field not filled), `Manter` as it is.
enum class MarcaRotulo { Manter, Calculado, Digitado };
struct MarcasItem {
    MarcaRotulo Subtotal = MarcaRotulo::Digitado;    // "Subtotal Produtos"
    MarcaRotulo Valor_ICMS = MarcaRotulo::Manter;    // "Valor ICMS"
    MarcaRotulo Valor_PIS = MarcaRotulo::Manter;     // "Valor PIS"
    MarcaRotulo Valor_COFINS = MarcaRotulo::Manter;  // "Valor COFINS"

    bool operator==(const MarcasItem &) const = default;
};

// Keeps the editor's derived values consistent after `Sender` was left: discount percentage and
// amount, unit price after the percentage discount, the ICMS, PIS or COFINS value or rate from the
// other two, and always the subtotal (quantity × unit price). A step whose divisor is zero (no
// quantity or unit price, no base) is skipped and leaves its field as it was. Nothing is derived
// for a 202 item's ICMS (its columns carry the ST values), nor any base, IPI, import or ST value.
// A value that derives a rate (discount amount, ICMS, PIS, COFINS value) does so only when
// `SenderAlterado`, the user changed it since it took the focus: a value computed from its rate and
// rounded to the cent would give back another rate (5,72 of 31,80 is 17,99 %, not the 18 % typed).
MarcasItem Calcula_TotalItem(CampoItem Sender, ValoresItem &item, bool SenderAlterado = true);

// The header values that enter the invoice total beside the items.
struct CabecalhoTotais {
    std::optional<Decimal> VALOR_FRETE;   // "Valor do Frete" (sCurrencyEdit29)
    std::optional<Decimal> VALOR_SEGURO;  // insurance; the document's vSeg
    // The layout the order is issued in: 3.10 carries no FCP of the ICMS, its ST or retained before.
    Leiaute leiaute;

    bool operator==(const CabecalhoTotais &) const = default;
};

// The values of the page "Cálculo do Imposto" that are computed, named after the PEDIDOS columns
// that store them; every value with two decimals, equal to the sum of what the document's items
// carry (each item's value as the document writes it, rounded to the cent).
struct TotaisNota {
    Decimal BASE_ICMS;              // "Base Cálc. ICMS" (sCurrencyEdit20): vBC of the item's own ICMS
    Decimal VALOR_ICMS;             // "Total ICMS" (sCurrencyEdit18): vICMS of the item's own ICMS
    Decimal VALOR_ICMS_DESONERADO;  // vICMSDeson of 20, 30, 40, 41, 50, 70, 90
    Decimal BASE_ICMS_SUBST;        // "Base ICMS Subst." (sCurrencyEdit24): vBCST of the groups with ST
    Decimal VALOR_ICMS_SUBST;       // "ICMS Subst." (sCurrencyEdit19): vICMSST of the groups with ST
    Decimal VALOR_FCP;              // vFCP (layout 4.00, where the rate is typed)
    Decimal VALOR_FCPST;            // vFCPST (likewise)
    Decimal VALOR_FCPST_RET;        // vFCPSTRet of 60 and 500 (likewise)
    Decimal VALOR_FCP_UFDEST;       // vFCPUFDest of the items with ICMSUFDest
    Decimal VALOR_ICMS_UFDEST;      // vICMSUFDest
    Decimal VALOR_ICMS_UFREMET;     // vICMSUFRemet
    Decimal VALOR_PIS;              // "Total PIS" (sCurrencyEdit5): PIS of the groups with a value
    Decimal VALOR_COFINS;           // "Total COFINS" (sCurrencyEdit6): COFINS likewise
    Decimal BASE_IPI;               // "Base Cálc. IPI" (sCurrencyEdit31): vBC of IPITrib
    Decimal VALOR_IPI;              // "Total do IPI" (sCurrencyEdit28): vIPI of IPITrib
    Decimal VALOR_TOTAL_II;         // "Valor Total II" (sCurrencyEdit7)
    Decimal DESCONTO;               // "Valor Total Desconto" (sCurrencyEdit8)
    Decimal VALOR_TOTALPRODUTO;     // "Valor Total Produtos" (sCurrencyEdit11): items counted in the total
    Decimal VALOR_TOTAL_OUTROS;     // "Valor Total Outros" (sCurrencyEdit38)
    Decimal VTOTTRIB;               // "Total dos Tributos¹" (sCurrencyEdit23)
    // "Valor Total Nota" (sCurrencyEdit12), as the authority's rule for the total has it: products −
    // discounts − ICMS relieved + ST + FCP of the ST (layout 4.00) + freight + insurance + other + II
    // + IPI; the II of an import (CFOP 3xxx), which the rule leaves out of its check, is already in
    // the products' value and is not added again.
    Decimal VALOR_TOTALNF;

    // Set when a sum does not fit; every value is then zero and none is to be shown or stored.
    QString error;

    bool operator==(const TotaisNota &) const = default;
};

// The totals of `itens` (the order's items in list order) with the header's freight and insurance.
// NULL counts as 0; an empty list gives zeros and the freight and insurance alone as the total.
TotaisNota CalculodeImposto(const QList<ItemPedido> &itens, const CabecalhoTotais &cabecalho);

// The totals after a row left the list (removed or taken back into the editor): the same
// computation as CalculodeImposto, so the page never shows a partial figure.
TotaisNota Resumo(const QList<ItemPedido> &itens, const CabecalhoTotais &cabecalho);

// The bill's net value (fat/vLiq): its original value (vOrig) less its discount (vDesc).
Decimal ValorLiquidoFatura(const Decimal &original, const Decimal &desconto);

// A total of the document (ICMSTot) as the program keeps it: its element, the page's caption and
// the TotaisNota member.
struct CampoTotal {
    const char *elemento;  // "vNF"
    const char *rotulo;    // "Valor Total Nota"
    Decimal TotaisNota::*membro;
};
// The totals of ICMSTot the program keeps, in the document's order (freight and insurance are the
// header's own values, never computed). Read by the import and by the comparison below.
const QList<CampoTotal> &CamposDosTotais();

// A total in which a document and the program's own calculation of its items disagree.
struct DiferencaTotal {
    QString elemento;
    QString rotulo;
    Decimal documento;
    Decimal calculado;

    bool operator==(const DiferencaTotal &) const = default;
};
// The totals of CamposDosTotais in which `documento` and `calculado` differ, in the table's order.
QList<DiferencaTotal> DiferencasDosTotais(const TotaisNota &documento, const TotaisNota &calculado);
// What the clerk is told of `diferencas` when an imported document's totals are kept: each total
// with both values.
QString TextoDiferencasDosTotais(const QList<DiferencaTotal> &diferencas);
// The totals an order stores (what AplicarTotais wrote); NULL as 0.
TotaisNota TotaisDoPedido(const Pedido &pedido);

// Totals an order keeps instead of computing them (an imported document's, TOTAIS_DO_DOCUMENTO),
// with the program's calculation of the order when they were kept.
struct TotaisMantidos {
    TotaisNota totais;
    TotaisNota calculados;

    // Whether they still stand: the calculation of the order as it is now (`agora`) gives what it
    // gave then. A change of the items, the freight or the insurance that changes it is the
    // clerk's, and the totals are computed again.
    bool valem(const TotaisNota &agora) const { return agora == calculados; }
};

// Writes the computed totals into the order's total columns (the freight, insurance and the values
// typed on the page stay as they are).
void AplicarTotais(const TotaisNota &totais, Pedido &pedido);
