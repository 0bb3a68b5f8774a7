// Small text helpers shared by the record routines of this folder.
#pragma once

#include "sql_statement.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace records {

// A CPF or CNPJ as typed, without its ".", "-" and "/" (taken out in that order).
inline QString SemPontuacaoDocumento(QString document) {
    document.remove(QLatin1Char('.'));
    document.remove(QLatin1Char('-'));
    document.remove(QLatin1Char('/'));
    return document;
}

// Only the digits of a text.
inline QString SomenteDigitos(const QString &text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') digits += c;
    }
    return digits;
}

// A whole number typed in a field; nothing when it is empty or not a number.
inline std::optional<int> NumeroInteiro(const QString &text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return number;
}

// Columns and values of a composed INSERT or UPDATE, in the order the statement names them.
using ColumnValues = QList<std::pair<QString, QVariant>>;

inline QVariant Amount(Decimal value) { return QVariant::fromValue(value); }

// "Insert into <table>" with the column list, "values" and the parameters of the same names, and
// a RETURNING clause for the generated key.
inline void ComposeInsert(StatementHolder &holder, const QString &table, const ColumnValues &values,
                          const QString &keyColumn) {
    QStringList columns;
    QStringList params;
    for (const auto &[column, value] : values) {
        columns << column;
        params << QLatin1Char(':') + column;
        holder.Bind(column, value);
    }
    holder.SetSql({QStringLiteral("Insert into ") + table, QLatin1Char('(') + columns.join(QStringLiteral(", ")) + u')',
                   QStringLiteral(" values "), QLatin1Char('(') + params.join(QStringLiteral(", ")) + u')',
                   QStringLiteral("returning ") + keyColumn});
}

// "update <table> set" with one assignment per column, closed by the key condition.
inline void ComposeUpdate(StatementHolder &holder, const QString &table, const ColumnValues &values,
                          const QString &keyColumn, int key) {
    QStringList assignments;
    for (const auto &[column, value] : values) {
        assignments << column + QStringLiteral(" = :") + column;
        holder.Bind(column, value);
    }
    holder.Bind(keyColumn, key);
    holder.SetSql({QStringLiteral("update ") + table + QStringLiteral(" set"), assignments.join(QStringLiteral(",\n")),
                   QStringLiteral("where ") + keyColumn + QStringLiteral(" = :") + keyColumn});
}

inline bool Fail(QString *error, const QString &message) {
    if (error) *error = message;
    return false;
}

}  // namespace records
