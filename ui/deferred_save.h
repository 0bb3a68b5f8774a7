// The work of a deferred save: the page's statements run one after the other when the save timer
// fires, inside one transaction that is committed once, or rolled back whole on a failure.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"

#include <QList>
#include <QSqlRecord>

#include <functional>

class DeferredSave {
public:
    // One piece of the save; `first` is the row the first statement returned (RETURNING).
    using Piece = std::function<bool(TDM1 &dm, const QSqlRecord &first, QString *error)>;

    // The first piece, which may hand back a row (RETURNING).
    using First = std::function<bool(TDM1 &dm, QSqlRecord *returned, QString *error)>;

    DeferredSave() = default;
    // The save of a register: the statement composed on the page's scratch query.
    static DeferredSave Statement(const StatementHolder &holder);
    // A save whose first piece is the page's own (an order's header with its checks).
    static DeferredSave Starting(First first);
    // The pieces that follow the first statement (an order's items, billing and references).
    DeferredSave &then(Piece piece);

    bool isEmpty() const { return !first_; }
    // Runs everything without committing; stops at the first failure.
    bool run(TDM1 &dm, QSqlRecord *returned, QString *error) const;

private:
    First first_;
    QList<Piece> rest_;
};
