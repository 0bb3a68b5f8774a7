#include "engine/database/record_statements.h"

#include <QSet>
#include <QStringList>

namespace records {

int InsertRow(TDM1 &dm, const QString &table, const ColumnValues &values, const QString &keyColumn) {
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
    const StatementResult result = Execute(dm, sql, bound);
    if (result.returned.isEmpty()) Fail(QStringLiteral("A inclusão em %1 não devolveu a chave.").arg(table));
    return result.returned.value(0).toInt();
}

int UpdateRow(TDM1 &dm, const QString &table, const ColumnValues &values, const QString &keyColumn, int key,
              const QString &ownerColumn, int owner) {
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
    return Execute(dm, sql, bound).rowsAffected;
}

QList<int> ReplaceOwnedRows(TDM1 &dm, const QString &table, const QString &keyColumn, const QString &ownerColumn,
                            int owner, const QList<int> &keys, const QList<ColumnValues> &values,
                            const std::function<QString(qsizetype)> &rowName,
                            const std::function<void(int key)> &beforeDelete) {
    BufferedQuery existing;
    existing.open(dm,
                  QStringLiteral("select ") + keyColumn + QStringLiteral(" from ") + table + QStringLiteral(" where ") +
                      ownerColumn + QStringLiteral(" = :") + ownerColumn,
                  {{ownerColumn, owner}});
    const QSet<int> kept(keys.cbegin(), keys.cend());
    for (existing.first(); !existing.eof(); existing.next()) {
        const int key = existing.reader().integer(keyColumn);
        if (key <= 0 || kept.contains(key)) continue;
        if (beforeDelete) beforeDelete(key);
        Execute(dm,
                QStringLiteral("delete from ") + table + QStringLiteral(" where ") + keyColumn +
                    QStringLiteral(" = :") + keyColumn,
                {{keyColumn, key}});
    }
    QList<int> result;
    QSet<int> used;
    for (qsizetype i = 0; i < values.size(); ++i) {
        int key = 0;
        try {
            // A key met twice in the list: the second row is a row of its own.
            const int changed = keys[i] > 0 && !used.contains(keys[i])
                                    ? UpdateRow(dm, table, values[i], keyColumn, keys[i], ownerColumn, owner)
                                    : 0;
            key = changed > 0 ? keys[i] : InsertRow(dm, table, values[i], keyColumn);
        } catch (const DatabaseError &e) {
            Fail(rowName(i) + QStringLiteral(": ") + e.message());
        }
        used.insert(key);
        result.append(key);
    }
    return result;
}

StatementResult Execute(TDM1 &dm, const QString &sql, const SqlParams &params) {
    return executeSql(dm, sql, params, SqlCommit::Later);
}

}  // namespace records
