// Which tax groups an item's stored situation codes put into the document, and which item columns
// those groups carry. The generation writes the groups from these tables and the invoice totals sum
// the same columns, so the totals always equal what the document's items carry.
#pragma once

#include "common/layout_version.h"
#include "engine/database/decimal.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/invoice/tax_group_kinds.h"

#include <QString>

#include <optional>


// The group of an ICMS situation (S_TRIB, blanks around it ignored); nothing for a situation the
// document cannot carry.
std::optional<GrupoICMS> GrupoDoICMS(const QString &situacao);

// The PEDIDOS_ITENS columns whose values a group writes as the item's own ICMS base and value (vBC,
// vICMS), its relief (vICMSDeson), its ICMS-ST base and value (vBCST, vICMSST) and its FCP values
// (vFCP, vFCPST, vFCPSTRet); nullptr where the group has none. The Simples Nacional credit
// (vCredICMSSN) and the ST charged before (vICMSSTRet of 60 and 500) are no ICMS of this document
// and are not among them.
//
// Where the values are kept: the item's own ICMS in MODBC_ICMS, PERC_REDBC (ICMSSN_PREDBC for 900),
// BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS; the ST of 10, 30, 70, 90 and 201 in MODBCST .. VALOR_ICMSST,
// of 900 in the ICMSSN_ columns, of 202 and 203 in MODBC_ICMS, BASE_ICMS, ALIQUOTA_ICMS and
// VALOR_ICMS (with ICMSSN_PMVAST and ICMSSN_PREDBCST); the Simples Nacional credit of 101, 201 and
// 900 in ICMSSN_PCREDSN and ICMSSN_VCREDICMSSN (see ColunasCreditoSN).
struct ColunasICMS {
    using Coluna = std::optional<Decimal> ItemPedido::*;
    Coluna vBC = nullptr;
    Coluna vICMS = nullptr;
    Coluna vBCST = nullptr;
    Coluna vICMSST = nullptr;
    Coluna vICMSDeson = nullptr;
    Coluna vFCP = nullptr;
    Coluna vFCPST = nullptr;
    Coluna vFCPSTRet = nullptr;
};
ColunasICMS ColunasDoICMS(GrupoICMS grupo);

// The columns that hold an item's Simples Nacional credit (pCredSN, vCredICMSSN): ICMSSN_PCREDSN and
// ICMSSN_VCREDICMSSN, or ALIQUOTA_ICMS and VALOR_ICMS for a 101 item stored when those held it.
struct ColunasCredito {
    std::optional<Decimal> ItemPedido::*aliquota;
    std::optional<Decimal> ItemPedido::*valor;
};
ColunasCredito ColunasCreditoSN(const ItemPedido &item);

// Layout 4.00 writes an FCP (of the ICMS, of its ST, retained before) only where its rate is typed,
// not zero to the cent of a percent; layout 3.10 has no FCP at all.
bool FCPNoDocumento(const std::optional<Decimal> &taxa, Leiaute leiaute);

// An item carries the destination state's share (ICMSUFDest) where its base (vBCUFDest) is typed.
bool TemICMSUFDest(const ItemPedido &item);
// Whether that group writes its FCP: always in layout 3.10 (zero when none), in 4.00 where the
// rate is typed.
bool FCPUFDestNoDocumento(const ItemPedido &item, Leiaute leiaute);
// Whether the layout's share group requires its FCP (3.10: zero where there is none).
bool FCPUFDestExigido(Leiaute leiaute);

// The item editor's ICMS-ST group is shown for the situations whose ST values the clerk types: 10,
// 30, 70, 90 and 201 beside (or without) the item's own ICMS, 202 and 203 in its place.
bool EditorMostraST(const QString &situacao);
// Whether the item's own ICMS (base mode, base, rate, value) is typed for the situation; a 202 item's
// ICMS columns carry its ST values, and 30, 40, 41, 50, 60, 201 and 500 have no ICMS of their own.
bool TemICMSProprio(const QString &situacao);

// The editor's ICMS-ST group: the base mode's index (-1 for none) and the values.
struct ValoresST {
    int modalidade = 0;
    std::optional<Decimal> reducao;   // pRedBCST
    std::optional<Decimal> margem;    // pMVAST
    std::optional<Decimal> base;      // vBCST
    std::optional<Decimal> aliquota;  // pICMSST
    std::optional<Decimal> valor;     // vICMSST
};
// What the group shows for a stored item: the columns the document reads for its situation, the
// ICMSSN_ columns where those are empty.
ValoresST ValoresSTDoItem(const ItemPedido &item);
// Keeps the group's values in the ICMSSN_ columns and, for the item's situation, where the document
// reads them; a situation without its ST in MODBCST .. VALOR_ICMSST clears those columns.
void GuardarValoresST(ItemPedido &item, const ValoresST &st);

// IPI: the taxed situations (00, 49, 50, 99) write IPITrib (with vBC and vIPI), the others (01-05,
// 51-55) IPINT; an empty code writes no IPI at all. Nothing for a code the document cannot carry.
std::optional<GrupoIPI> GrupoDoIPI(const QString &situacao);

// PIS and COFINS share their codes (a single digit reads with a zero on the left): 01 and 02 write
// the rate group, 03 the quantity group, 04-09 the not-taxed group, 49-99 the other-operations group
// (by value, or by quantity where QTD_BC_PIS / QTD_BC_COFINS is filled); an empty code writes no
// group, and `Recusada` is a code the document cannot carry.
GrupoContribuicao GrupoDaContribuicao(const QString &situacao);

// The item editor's PIS (or COFINS) fields that the situation's group holds: the rate's base and
// rate (vBC, pPIS), the quantity's base and amount per unit (qBCProd, vAliqProd), and the value
// (vPIS). 49-99 hold either way of working it out. Before a situation is chosen, and for a code no
// group carries, the editor offers the rate and the value, as it always did.
struct CamposContribuicao {
    bool aliquota = false;
    bool quantidade = false;
    bool valor = false;

    bool operator==(const CamposContribuicao &) const = default;
};
CamposContribuicao CamposDaContribuicao(const QString &situacao);
