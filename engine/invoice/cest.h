// The CEST (Código Especificador da Substituição Tributária) of layout 4.00's prod/CEST: the
// goods' code under tax substitution, which the product register keeps and the item copies.
#pragma once

#include "common/layout_version.h"
#include "engine/database/pedido_itens_records.h"

#include <QString>

// Whether the item goes under ICMS-ST in `leiaute`, so that the authority asks its CEST (rejection
// 806): as the table of tax groups says of the item's group (10, 30, 60, 70, 201, 202, 203 and 500
// always; 90 where its ST goes into the document).
bool ItemSobICMSST(const ItemPedido &item, Leiaute leiaute);

// The CEST's shape as the layout has it, empty allowed: seven digits.
QString PadraoCEST();

// Why a CEST is refused for its shape alone (the product register's), empty when taken.
QString RecusaFormaCEST(const QString &cest);

// Why the item's CEST is refused, in the clerk's words after the field's caption; empty when it is
// taken. A code of another shape is refused in either layout (the item keeps it for whichever
// layout issues the order); an item under ICMS-ST without one in layout 4.00.
QString RecusaCEST(const ItemPedido &item, Leiaute leiaute);
