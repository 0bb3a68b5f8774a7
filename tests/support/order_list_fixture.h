// Orders for the order list's search, shared by its tests and its benchmark: customers "CLIENTE
// nnnnn LTDA" in turn, one order every ten minutes, and optionally an old customer who holds the
// oldest orders, so that the list's newest stretch holds none of a text that many orders have.
#pragma once

#include "engine/database/dm1.h"

#include <QString>

namespace testsupport {

struct OrderListFixture {
    int orders = 0;
    int customers = 1;
    // The oldest `oldOrders` orders are `kOldCustomer`'s.
    int oldOrders = 0;
    static constexpr const char *kOldCustomer = "ANTIGO COMERCIO DE FERRAGENS LTDA";
};

// The name of the customer `index` ("CLIENTE 00421 LTDA").
QString OrderListCustomer(int index);

// Stores the fixture's customers and orders in one transaction, committed (retaining); the number
// of an order is its place in time from the oldest, 1 on. False, with `error`, when a row is refused.
bool FillOrderList(TDM1 &dm, const OrderListFixture &fixture, QString *error);

}  // namespace testsupport
