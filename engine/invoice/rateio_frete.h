// The order's freight shared out over its items: the shares the document's items carry (vFrete),
// and the one the item editor proposes for the item in hand.
#pragma once

#include "engine/database/decimal.h"

#include <QList>

// The freight `frete` shared out by `valores` (the items' vProd) in whole cents: each share is
// rounded to the cent and the last item takes the remainder, so that the shares add up to `frete`
// rounded to the cent; no share is negative. With values that add up to nothing the last item
// carries it all.
QList<Decimal> RateioFrete(const Decimal &frete, const QList<Decimal> &valores);

// The share of the item at `indice` (0-based) of `valores`, as the generation will write it; zero
// for an index outside the list.
Decimal FreteDoItem(const Decimal &frete, const QList<Decimal> &valores, qsizetype indice);
