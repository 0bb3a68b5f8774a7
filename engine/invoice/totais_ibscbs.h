// The invoice's totals of IBS and CBS (total/IBSCBSTot) as the items' values add up, and the total
// of the invoice with them (vNFTot), by the rules of the authorities' technical note NT 2025.002.
// The generation writes them and the totals window shows them from here.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "engine/invoice/tax_groups.h"

#include <QList>

struct TotalIBSCBS {
    int itens = 0;     // the items whose situation carries gIBSCBS: none, no IBSCBSTot to write
    Decimal vBCIBSCBS;
    Decimal vIBSUF;
    Decimal vIBSMun;
    Decimal vIBS;      // of the state and of the municipality
    Decimal vCBS;
};

// Whether the item's IBSCBS carries gIBSCBS: its situation (CST) is one of the table's with
// `tributacao`.
bool ItemComGrupoIBSCBS(const ItemPedido &item, const TabelaIBSCBS &tabela);
// The sum of `parcelas` over the items that carry gIBSCBS (rules W of NT 2025.002: each member of
// IBSCBSTot is the sum of its items' members); NULL counts as nothing.
Decimal SomaIBSCBS(const QList<ItemPedido> &itens, const TabelaIBSCBS &tabela,
                   const QList<MembroGrupo::Coluna> &parcelas);
// The totals of the items of an order.
TotalIBSCBS TotaisIBSCBS(const QList<ItemPedido> &itens, const TabelaIBSCBS &tabela = TabelaClassificacaoIBSCBS());
// Whether the document's total with the taxes (vNFTot) and an item's value (vItem) add IBS and CBS in
// a document issued in `ano`: not in 2026, the test year (NT 2025.002, rules VB01-10 and W of vNFTot:
// "observada a vigência"), from 2027 on.
bool IBSCBSSomaAoTotal(int ano);
// vNFTot: the invoice's total (vNF) with vIBS and vCBS where IBSCBSSomaAoTotal.
Decimal TotalComIBSCBS(const Decimal &vNF, const TotalIBSCBS &totais, int ano);
