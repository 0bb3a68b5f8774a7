// Which tax groups an item's stored situation codes put into the document, and which item columns
// those groups carry. The generation writes the groups from these lists and the invoice totals sum
// the same columns, so the totals always equal what the document's items carry.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/pedido_itens_records.h"

#include <QString>

#include <optional>

// The ICMS groups the document can carry ("400" is written in the group of "102").
enum class GrupoICMS { ICMS00, ICMS10, ICMSSN101, ICMSSN102, ICMSSN202, ICMSSN900 };

// The group of an ICMS situation (S_TRIB, blanks around it ignored); nothing for a situation the
// document cannot carry.
std::optional<GrupoICMS> GrupoDoICMS(const QString &situacao);

// The PEDIDOS_ITENS columns whose values a group writes as the item's own ICMS base and value (vBC,
// vICMS) and as its ICMS-ST base and value (vBCST, vICMSST); nullptr where the group has none. The
// Simples Nacional credit of 101 (vCredICMSSN) is no ICMS of the document and is not among them.
struct ColunasICMS {
    using Coluna = std::optional<Decimal> ItemPedido::*;
    Coluna vBC = nullptr;
    Coluna vICMS = nullptr;
    Coluna vBCST = nullptr;
    Coluna vICMSST = nullptr;
};
ColunasICMS ColunasDoICMS(GrupoICMS grupo);

// The item editor's ICMS-ST group is shown for the situations whose ST values the clerk types: 10
// beside the item's own ICMS, 202 in its place.
bool EditorMostraST(const QString &situacao);
// Whether the item's own ICMS (base mode, base, rate, value) is typed for the situation; a 202 item's
// ICMS columns carry its ST values.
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
// reads them; a situation other than 10 clears the ICMS10 ST columns.
void GuardarValoresST(ItemPedido &item, const ValoresST &st);

// IPI: the taxed situations write IPITrib (with vBC and vIPI), the others IPINT; an empty code writes
// no IPI at all. Nothing for a code the document cannot carry.
enum class GrupoIPI { Nenhum, Tributado, NaoTributado };
std::optional<GrupoIPI> GrupoDoIPI(const QString &situacao);

// PIS and COFINS share their codes: "01" writes the rate group, "49", "98" and "99" the
// other-operations group (both carry vBC and the value); any other code writes no group.
enum class GrupoContribuicao { Nenhum, Aliquota, Outras };
GrupoContribuicao GrupoDaContribuicao(const QString &situacao);
