// The CEST (Código Especificador da Substituição Tributária) of layout 4.00's prod/CEST: the
// goods' code under tax substitution, which the product register keeps and the item copies.
#pragma once

#include "common/layout_version.h"
#include "engine/database/pedido_itens_records.h"

#include <QString>

// Whether the item goes under ICMS-ST, so that the authority asks its CEST (rejection 806): the
// situations 10, 30, 60, 70, 201, 202, 203 and 500, and 90 with its ST (a base mode chosen, a base
// or a value other than zero). Read from the item's ICMS group alone, in this one place.
bool ItemSobICMSST(const ItemPedido &item);

// The CEST's shape as the layout has it, empty allowed: seven digits.
QString PadraoCEST();

// Why a CEST is refused for its shape alone (the product register's), empty when taken.
QString RecusaFormaCEST(const QString &cest);

// Why the item's CEST is refused, in the clerk's words after the field's caption; empty when it is
// taken. A code of another shape is refused in either layout (the item keeps it for whichever
// layout issues the order); an item under ICMS-ST without one in layout 4.00.
QString RecusaCEST(const ItemPedido &item, Leiaute leiaute);
