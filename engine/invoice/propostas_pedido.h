// The proposals of a whole order: every item's bases and values worked out in one calculation
// over all the items, each with its share of the order's freight as the document writes it, so
// that an item's base and its det's vFrete never disagree. When the items or the freight change,
// a row that still shows what was proposed for it takes the new proposal; a value the clerk typed
// stays his.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/invoice/bases_propostas.h"
#include "engine/invoice/invoice_totals.h"

#include <QList>
#include <QString>
#include <QStringList>

// What of the order's header the proposals read besides the freight.
struct DestinoPropostas {
    bool consumidorFinal = false;  // indFinal 1
    bool partilhaDestino = false;  // an interstate sale to a final consumer who pays no ICMS
    bool contribuicaoSemICMS = true;  // the issuer's PIS/COFINS convention (EntradaBases)
};

// A stored row's values as ProporBases reads them; its freight share is the order's to give.
EntradaBases EntradaDoItem(const ItemPedido &item, const DestinoPropostas &destino);

// What the proposals read of the item in the editor, taken from the values the editor gathered.
EntradaBases EntradaDoEditor(const ValoresItem &item, const DestinoPropostas &destino);

// The proposals of the item in the editor, worked out in the order as it will be: the item on top of
// `pedido` (the document's first det) with the share of `frete` that det carries.
BasesPropostas ProporItemDoEditor(const ValoresItem &item, const QList<ItemPedido> &pedido, const Decimal &frete,
                                  const DestinoPropostas &destino);

// The editor's one calculation after the clerk left the field `campo`: the item's arithmetic
// (Calcula_TotalItem) over the values gathered once, then the proposals of the item as that
// arithmetic left it, so that what the editor shows and what the order proposes never disagree.
struct CalculoDoEditor {
    MarcasItem marcas;
    BasesPropostas propostas;
};
CalculoDoEditor CalcularItemDoEditor(CampoItem campo, ValoresItem &item, bool alterado,
                                     const QList<ItemPedido> &pedido, const Decimal &frete,
                                     const DestinoPropostas &destino);

// The proposals of every item of the order, in list order (the first is the document's first det),
// each item with the share of `frete` RateioFrete gives it over the items' vProd.
QList<BasesPropostas> ProporBasesDoPedido(QList<EntradaBases> itens, const Decimal &frete);

// The share of `frete` each row's det carries, in list order (RateioFrete over SUBTOTAL, the vProd).
QList<Decimal> FretesDasLinhas(const QList<ItemPedido> &itens, const Decimal &frete);

// The order's rows after a change of its items or freight, each proposed again in the order as it
// is now. `fretesAntes` holds the freight share each row was last proposed with (nothing for a row
// whose values were not proposed in this order, which is taken as proposed with its share now).
// A value that still shows what that share proposed takes the new proposal; a base the clerk typed
// stays and its values follow it; a value typed over its proposal stays unless
// `recalcularDigitados`.
struct PedidoReproposto {
    QList<ItemPedido> itens;
    QList<Decimal> fretes;  // the share each row is now proposed with
    // "Item N: coluna" for each typed value kept whose proposal changed.
    QStringList digitados;
};
PedidoReproposto ProporNovamente(QList<ItemPedido> itens, const QList<std::optional<Decimal>> &fretesAntes,
                                 const Decimal &frete, const DestinoPropostas &destino,
                                 bool recalcularDigitados = false);
