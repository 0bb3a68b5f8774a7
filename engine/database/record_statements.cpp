#include "engine/database/record_statements.h"

#include <QSet>
#include <QStringList>

namespace records {

bool InsertRow(TDM1 &dm, const QString &table, const ColumnValues &values, const QString &keyColumn, int &key,
               QString *error) {
    QStringList columns;
    QStringList params;
    SqlParams bound;
    for (const auto &[column, value] : values) {
        columns << column;
        params << QLatin1Char(':') + column;
        bound.append({column, value});
    }
    const QString sql = QStringLiteral("Insert into ") + table + QStringLiteral(" (") +
                        columns.join(QStringLiteral(", ")) + QStringLiteral(")\nvalues (") +
                        params.join(QStringLiteral(", ")) + QStringLiteral(")\nreturning ") + keyColumn;
    StatementResult result;
    if (!executeSql(dm, sql, bound, &result, error, SqlCommit::Later)) return false;
    if (result.returned.isEmpty())
        return Fail(error, QStringLiteral("A inclusão em %1 não devolveu a chave.").arg(table));
    key = result.returned.value(0).toInt();
    return true;
}

bool UpdateRow(TDM1 &dm, const QString &table, const ColumnValues &values, const QString &keyColumn, int key, int &rows,
               QString *error, const QString &ownerColumn, int owner) {
    QStringList assignments;
    SqlParams bound;
    for (const auto &[column, value] : values) {
        assignments << column + QStringLiteral(" = :") + column;
        bound.append({column, value});
    }
    QString sql = QStringLiteral("update ") + table + QStringLiteral(" set\n") +
                  assignments.join(QStringLiteral(",\n")) + QStringLiteral("\nwhere ") + keyColumn +
                  QStringLiteral(" = :KEY_") + keyColumn;
    bound.append({QStringLiteral("KEY_") + keyColumn, key});
    if (!ownerColumn.isEmpty()) {
        sql += QStringLiteral(" and ") + ownerColumn + QStringLiteral(" = :OWNER_") + ownerColumn;
        bound.append({QStringLiteral("OWNER_") + ownerColumn, owner});
    }
    StatementResult result;
    if (!executeSql(dm, sql, bound, &result, error, SqlCommit::Later)) return false;
    rows = result.rowsAffected;
    return true;
}

bool ReplaceOwnedRows(TDM1 &dm, const QString &table, const QString &keyColumn, const QString &ownerColumn, int owner,
                      const QList<int> &keys, const QList<ColumnValues> &values, QList<int> &stored,
                      const std::function<QString(qsizetype)> &rowName, QString *error,
                      const std::function<bool(int key, QString *error)> &beforeDelete) {
    BufferedQuery existing;
    if (!existing.open(dm,
                       QStringLiteral("select ") + keyColumn + QStringLiteral(" from ") + table +
                           QStringLiteral(" where ") + ownerColumn + QStringLiteral(" = :") + ownerColumn,
                       {{ownerColumn, owner}}, error)) {
        return false;
    }
    const QSet<int> kept(keys.cbegin(), keys.cend());
    for (existing.first(); !existing.eof(); existing.next()) {
        const int key = existing.reader().integer(keyColumn);
        if (key <= 0 || kept.contains(key)) continue;
        if (beforeDelete && !beforeDelete(key, error)) return false;
        if (!Execute(dm,
                     QStringLiteral("delete from ") + table + QStringLiteral(" where ") + keyColumn +
                         QStringLiteral(" = :") + keyColumn,
                     {{keyColumn, key}}, error)) {
            return false;
        }
    }
    QList<int> result;
    QSet<int> used;
    for (qsizetype i = 0; i < values.size(); ++i) {
        QString reason;
        int key = 0;
        int changed = 0;
        // A key met twice in the list: the second row is a row of its own.
        if (keys[i] > 0 && !used.contains(keys[i]) &&
            !UpdateRow(dm, table, values[i], keyColumn, keys[i], changed, &reason, ownerColumn, owner)) {
            return Fail(error, rowName(i) + QStringLiteral(": ") + reason);
        }
        if (changed > 0) {
            key = keys[i];
        } else if (!InsertRow(dm, table, values[i], keyColumn, key, &reason)) {
            return Fail(error, rowName(i) + QStringLiteral(": ") + reason);
        }
        used.insert(key);
        result.append(key);
    }
    stored = result;
    return true;
}

bool Execute(TDM1 &dm, const QString &sql, const SqlParams &params, QString *error) {
    return executeSql(dm, sql, params, nullptr, error, SqlCommit::Later);
}

}  // namespace records
