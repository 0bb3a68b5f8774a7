// The statements of the saves that run inside the caller's transaction: a row inserted with its
// new key read back, a row updated by key, rows deleted, none of them committed here. Each throws
// DatabaseError with the database's reason when a statement fails.
#pragma once

#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QList>
#include <QString>

#include <functional>

namespace records {

// "Insert into <table> (...) values (...) returning <keyColumn>"; gives the new key.
int InsertRow(TDM1 &dm, const QString &table, const ColumnValues &values, const QString &keyColumn);

// "update <table> set ... where <keyColumn> = :<keyColumn>" and, when `ownerColumn` is given,
// "and <ownerColumn> = :<ownerColumn>"; gives the number of rows changed.
int UpdateRow(TDM1 &dm, const QString &table, const ColumnValues &values, const QString &keyColumn, int key,
              const QString &ownerColumn = QString(), int owner = 0);

// Makes the rows of `table` whose `ownerColumn` holds `owner` the rows of `values`, in order: a
// row whose key (`keys`, 0 for a new row) is stored under that owner is updated and keeps its key,
// any other is inserted and receives one; a stored row of the owner that `keys` does not hold is
// deleted, after `beforeDelete` (when given) ran for it. Gives the stored keys in order. A failing
// row is named by `rowName` (its position from 0) before the reason. Nothing is committed.
QList<int> ReplaceOwnedRows(TDM1 &dm, const QString &table, const QString &keyColumn, const QString &ownerColumn,
                            int owner, const QList<int> &keys, const QList<ColumnValues> &values,
                            const std::function<QString(qsizetype)> &rowName,
                            const std::function<void(int key)> &beforeDelete = {});

// The statement run without commit; gives what it changed and returned.
StatementResult Execute(TDM1 &dm, const QString &sql, const SqlParams &params);

}  // namespace records
