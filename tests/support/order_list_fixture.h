// Orders for the order list's search, shared by its tests and its benchmark: customers "CLIENTE
// nnnnn LTDA" in turn, one order every ten minutes, and optionally an old customer who holds the
// oldest orders, so that the list's newest stretch holds none of a text that many orders have; and
// the cancellation files of years of work, which mark the orders whose cancellation is pending.
#pragma once

#include "engine/database/dm1.h"

#include <QDate>
#include <QString>
#include <QStringList>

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

// Cancellation requests as the event steps leave them in an issuer's files folder: a month folder
// for each of `months` months up to `last`'s, each with `perMonth` batches that their answers
// settled, and in `last`'s month one batch without an answer for each access key of `pending`.
struct CancellationFiles {
    QString folder;  // the issuer's PATH_ARQUIVOS
    QDate last;
    int months = 1;
    int perMonth = 0;
    QStringList pending;
};

// Writes the files; false, with `error`, when one cannot be written.
bool WriteCancellationFiles(const CancellationFiles &files, QString *error);

}  // namespace testsupport
