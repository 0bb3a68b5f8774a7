// The sample records the engine's tests save: an order with every group of the document filled,
// used as it stands by the generation tests and with a few changes by the order record tests.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/pedido_records.h"

namespace testsupport {

// An exact amount from its decimal text.
Decimal amount(const char *text);

// The sample order of the issuer `codEmitente`: punctuated documents, a pickup and a delivery place
// of their own, a carrier with two trailers, totals and an invoice.
Pedido SampleOrder(int codEmitente);

}  // namespace testsupport
