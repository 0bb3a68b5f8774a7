// The column table of a record: one line per column (name, struct member, kind) that drives the
// record's select list, its loading from a row, the values its insert and update write, and the
// row view by column name that the generation reads. A column added to a table is added here once.
//
// NULL in the struct: a text is a null QString, a number std::optional (nothing), a date or a
// timestamp is invalid. A flag (0 or 1) reads NULL as false. A key is a plain int. A number that a
// page keeps as typed text (QString member of an integer column) stores NULL when blank.
#pragma once

#include "engine/database/database_error.h"
#include "engine/database/decimal.h"
#include "engine/database/preco_unitario.h"
#include "engine/database/sql_statement.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlField>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace records {

// Price: a unit price of up to ten decimals (PrecoUnitario), in a NUMERIC(18,10) column.
enum class ColumnKind { Text, Decimal, Integer, Date, Timestamp, Flag, Price };

// Whether the record's own insert and update write the column, or only other routines (the issuing
// steps, the events) write it.
enum class ColumnUse { Saved, ReadOnly };

// Columns and values of a composed INSERT or UPDATE, in the order the statement names them.
using ColumnValues = QList<std::pair<QString, QVariant>>;

[[noreturn]] inline void Fail(const QString &message) { throw DatabaseError(message); }

// Replaces the value of `column`, or appends the column when it is not among the values.
inline void setColumn(ColumnValues &values, const QString &column, const QVariant &value) {
    for (auto &entry : values) {
        if (entry.first == column) {
            entry.second = value;
            return;
        }
    }
    values.append({column, value});
}

inline void dropColumn(ColumnValues &values, const QString &column) {
    values.removeIf([&column](const auto &entry) { return entry.first == column; });
}

inline QVariant amountValue(const std::optional<Decimal> &value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

template <class R>
class Column {
public:
    using Member = std::variant<QString R::*, int R::*, std::optional<int> R::*, std::optional<Decimal> R::*,
                                QDate R::*, QDateTime R::*, bool R::*, std::optional<PrecoUnitario> R::*>;

    template <class M>
    Column(const char *name, M R::*member, ColumnKind kind, ColumnUse use = ColumnUse::Saved)
        : name_(QString::fromLatin1(name)), member_(member), kind_(kind), use_(use) {
        if (!fits()) qFatal("Column %s: the member's type does not hold its kind", name);
    }

    const QString &name() const { return name_; }
    ColumnKind kind() const { return kind_; }
    bool saved() const { return use_ == ColumnUse::Saved; }
    const Member &memberPointer() const { return member_; }
    bool holds(const Member &member) const { return member_ == member; }

    // The column's value in `record` as a statement binds it (an invalid QVariant binds NULL).
    // Nothing only for a number typed as text that is not a whole number, with the reason in
    // `refusal`.
    std::optional<QVariant> value(const R &record, QString *refusal = nullptr) const {
        QVariant out;
        const bool converted = std::visit(
            [&](auto member) {
                using M = std::remove_cvref_t<decltype(record.*member)>;
                const M &field = record.*member;
                if constexpr (std::is_same_v<M, QString>) {
                    if (kind_ != ColumnKind::Integer) {
                        out = field.isNull() ? QVariant() : QVariant(field);
                        return true;
                    }
                    if (field.trimmed().isEmpty()) {
                        out = QVariant();
                        return true;
                    }
                    bool ok = false;
                    const int number = field.trimmed().toInt(&ok);
                    if (!ok) {
                        if (refusal) {
                            *refusal = QStringLiteral("Valor inteiro inválido no campo %1: \"%2\".").arg(name_, field);
                        }
                        return false;
                    }
                    out = number;
                } else if constexpr (std::is_same_v<M, int>) {
                    out = field;
                } else if constexpr (std::is_same_v<M, std::optional<int>>) {
                    out = field ? QVariant(*field) : QVariant();
                } else if constexpr (std::is_same_v<M, std::optional<Decimal>>) {
                    out = amountValue(field);
                } else if constexpr (std::is_same_v<M, std::optional<PrecoUnitario>>) {
                    out = field ? QVariant::fromValue(*field) : QVariant();
                } else if constexpr (std::is_same_v<M, bool>) {
                    out = field ? 1 : 0;
                } else {
                    out = field.isValid() ? QVariant(field) : QVariant();
                }
                return true;
            },
            member_);
        if (!converted) return std::nullopt;
        return out;
    }

    // Reads the column of `row` into `record`; a missing column or a value that does not convert
    // is left in the reader's error.
    void load(RowReader &row, R &record) const {
        std::visit(
            [&](auto member) {
                using M = std::remove_cvref_t<decltype(record.*member)>;
                M &field = record.*member;
                const RowReader::Column column = row.column(name_);
                const bool null = row.isNull(column);
                if constexpr (std::is_same_v<M, QString>) {
                    field = null ? QString() : row.text(column);
                } else if constexpr (std::is_same_v<M, int>) {
                    field = row.integer(column);
                } else if constexpr (std::is_same_v<M, std::optional<int>>) {
                    // A code kept in a text column may be blank: that is no code.
                    if (null || row.text(column).trimmed().isEmpty()) {
                        field.reset();
                    } else {
                        field = row.integer(column);
                    }
                } else if constexpr (std::is_same_v<M, std::optional<Decimal>>) {
                    if (null) {
                        field.reset();
                    } else {
                        field = row.amount(column);
                    }
                } else if constexpr (std::is_same_v<M, std::optional<PrecoUnitario>>) {
                    if (null) {
                        field.reset();
                    } else {
                        field = row.price(column);
                    }
                } else if constexpr (std::is_same_v<M, bool>) {
                    field = row.integer(column) == 1;
                } else if constexpr (std::is_same_v<M, QDate>) {
                    field = row.date(column);
                } else {
                    field = row.dateTime(column);
                }
            },
            member_);
    }

private:
    bool fits() const {
        return std::visit(
            [this](auto member) {
                using M = std::remove_cvref_t<decltype(std::declval<R &>().*member)>;
                switch (kind_) {
                    case ColumnKind::Text:
                        return std::is_same_v<M, QString>;
                    case ColumnKind::Decimal:
                        return std::is_same_v<M, std::optional<Decimal>>;
                    case ColumnKind::Integer:
                        return std::is_same_v<M, int> || std::is_same_v<M, std::optional<int>> ||
                               std::is_same_v<M, QString>;
                    case ColumnKind::Date:
                        return std::is_same_v<M, QDate>;
                    case ColumnKind::Timestamp:
                        return std::is_same_v<M, QDateTime>;
                    case ColumnKind::Flag:
                        return std::is_same_v<M, bool>;
                    case ColumnKind::Price:
                        return std::is_same_v<M, std::optional<PrecoUnitario>>;
                }
                return false;
            },
            member_);
    }

    QString name_;
    Member member_;
    ColumnKind kind_;
    ColumnUse use_;
};

// Values of a composed statement named by the record's members rather than by column names: the
// column table spells the names.
template <class R>
using MemberValues = QList<std::pair<typename Column<R>::Member, QVariant>>;

template <class R>
class ColumnTable {
public:
    using Member = typename Column<R>::Member;

    // `keyColumn` may be empty for a record that is only loaded (it then has no key member).
    ColumnTable(const char *table, const char *keyColumn, int R::*key, std::initializer_list<Column<R>> columns)
        : table_(QString::fromLatin1(table)),
          keyColumn_(QString::fromLatin1(keyColumn)),
          key_(key),
          columns_(columns) {
        composeStatements();
    }

    const QString &table() const { return table_; }
    const QString &keyColumn() const { return keyColumn_; }
    int key(const R &record) const { return key_ ? record.*key_ : 0; }
    // Every column but the key, in table order.
    const QList<Column<R>> &columns() const { return columns_; }

    // The key (when there is one) and every column, separated by commas.
    const QString &selectList() const { return selectList_; }

    // The name of the column that `member` holds, the key's included. A member the table does not
    // map is a fault of the program, not of its data: it stops the program.
    QString name(const Member &member) const { return isKey(member) ? keyColumn_ : column(member).name(); }

    // The same table with only the columns of `members` (the key kept), in their order: the select
    // and load of a few columns of a row.
    ColumnTable only(const QList<Member> &members) const {
        ColumnTable part(*this);
        part.columns_.clear();
        for (const Member &member : members) {
            if (!isKey(member)) part.columns_.append(column(member));
        }
        part.composeStatements();
        return part;
    }

    // The values named by members as the statements name them, by column.
    ColumnValues values(const MemberValues<R> &byMember) const {
        ColumnValues values;
        for (const auto &[member, value] : byMember) values.append({name(member), value});
        return values;
    }

    // The select list with the columns of `first` leading, in their order, for a list whose view
    // shows its first columns.
    QString selectList(const QList<Member> &first) const {
        QStringList names;
        for (const Member &member : first) names << name(member);
        if (!keyColumn_.isEmpty()) names << keyColumn_;
        for (const Column<R> &column : columns_) names << column.name();
        names.removeDuplicates();
        return names.join(QStringLiteral(", "));
    }

    // "select <every column> from <table> where <key> = :<key>".
    const QString &selectByKey() const { return selectByKey_; }

    // Every column of `row` into `record`; a row without one of them throws DatabaseError naming
    // it, and `record` stays as it was.
    void load(const ResultRow &row, R &record) const {
        RowReader reader(row);
        R loaded = record;
        if (key_) loaded.*key_ = reader.integer(keyColumn_);
        for (const Column<R> &column : columns_) column.load(reader, loaded);
        if (!reader.ok()) Fail(reader.error());
        record = std::move(loaded);
    }
    void load(const QSqlRecord &row, R &record) const { load(ResultRow::fromRecord(row), record); }

    // The record's row by key; false when there is no such row, so that the caller names it.
    // Throws DatabaseError when the row cannot be read.
    bool loadByKey(TDM1 &dm, int key, R &record) const {
        BufferedQuery query;
        query.open(dm, selectByKey(), {{keyColumn_, key}});
        if (query.isEmpty()) return false;
        load(query.row(), record);
        return true;
    }

    // The rows whose `owner` column holds `ownerKey`, ordered by the columns of `orderBy` (the key
    // when empty). Throws DatabaseError when they cannot be read.
    QList<R> loadOwned(TDM1 &dm, const Member &owner, int ownerKey, const QList<Member> &orderBy = {}) const {
        QStringList order;
        for (const Member &member : orderBy) order << name(member);
        if (order.isEmpty()) order << keyColumn_;
        const QString ownerColumn = name(owner);
        BufferedQuery query;
        query.open(dm,
                   QStringLiteral("select %1\nfrom %2 where %3 = :%3\norder by %4")
                       .arg(selectList_, table_, ownerColumn, order.join(QStringLiteral(", "))),
                   {{ownerColumn, ownerKey}});
        QList<R> rows;
        for (query.first(); !query.eof(); query.next()) {
            R record;
            load(query.row(), record);
            rows.append(std::move(record));
        }
        return rows;
    }

    // The values of the columns that the record's own insert and update write, in table order.
    // Throws DatabaseError for a number typed as text that is not a whole number.
    ColumnValues savedValues(const R &record) const {
        ColumnValues composed;
        for (const Column<R> &column : columns_) {
            if (!column.saved()) continue;
            QString refusal;
            const std::optional<QVariant> value = column.value(record, &refusal);
            if (!value) Fail(refusal);
            composed.append({column.name(), *value});
        }
        return composed;
    }

    // The record as a row of its table, for readers by column name. A number typed as text keeps
    // its text.
    QSqlRecord row(const R &record) const {
        QSqlRecord row;
        if (key_) {
            QSqlField keyField(keyColumn_, QMetaType::fromType<int>());
            keyField.setValue(record.*key_);
            row.append(keyField);
        }
        for (const Column<R> &column : columns_) {
            const std::optional<QVariant> stored = column.value(record);
            const QVariant value = stored ? *stored : QVariant(record.*std::get<QString R::*>(column.memberPointer()));
            QSqlField field(column.name(), fieldType(column.kind()));
            field.setValue(value);
            row.append(field);
        }
        return row;
    }

private:
    bool isKey(const Member &member) const {
        const auto *key = std::get_if<int R::*>(&member);
        return key && key_ && *key == key_;
    }
    const Column<R> &column(const Member &member) const {
        for (const Column<R> &column : columns_) {
            if (column.holds(member)) return column;
        }
        qFatal("%s: a member without a column", qPrintable(table_));
    }

    static QMetaType fieldType(ColumnKind kind) {
        switch (kind) {
            case ColumnKind::Text:
                return QMetaType::fromType<QString>();
            case ColumnKind::Decimal:
                return QMetaType::fromType<Decimal>();
            case ColumnKind::Date:
                return QMetaType::fromType<QDate>();
            case ColumnKind::Timestamp:
                return QMetaType::fromType<QDateTime>();
            case ColumnKind::Price:
                return QMetaType::fromType<PrecoUnitario>();
            case ColumnKind::Integer:
            case ColumnKind::Flag:
                break;
        }
        return QMetaType::fromType<int>();
    }

    void composeStatements() {
        selectList_ = selectList({});
        selectByKey_ = QStringLiteral("select ") + selectList_ + QStringLiteral("\nfrom ") + table_ +
                       QStringLiteral(" where ") + keyColumn_ + QStringLiteral(" = :") + keyColumn_;
    }

    QString table_;
    QString keyColumn_;
    int R::*key_ = nullptr;
    QList<Column<R>> columns_;
    // Made once: the order is read several times on each step of the road.
    QString selectList_;
    QString selectByKey_;
};

// "Insert into <table>" with the column list, "values" and the parameters of the same names, and
// a RETURNING clause for the generated key.
inline void ComposeInsert(StatementHolder &holder, const QString &table, const ColumnValues &values,
                          const QString &keyColumn) {
    QStringList columns;
    QStringList params;
    for (const auto &[column, value] : values) {
        columns << column;
        params << QLatin1Char(':') + column;
        holder.bind(column, value);
    }
    holder.setSql({QStringLiteral("Insert into ") + table, QLatin1Char('(') + columns.join(QStringLiteral(", ")) + u')',
                   QStringLiteral(" values "), QLatin1Char('(') + params.join(QStringLiteral(", ")) + u')',
                   QStringLiteral("returning ") + keyColumn});
}

// "update <table> set" with one assignment per column, closed by the key condition.
inline void ComposeUpdate(StatementHolder &holder, const QString &table, const ColumnValues &values,
                          const QString &keyColumn, int key) {
    QStringList assignments;
    for (const auto &[column, value] : values) {
        assignments << column + QStringLiteral(" = :") + column;
        holder.bind(column, value);
    }
    holder.bind(keyColumn, key);
    holder.setSql({QStringLiteral("update ") + table + QStringLiteral(" set"), assignments.join(QStringLiteral(",\n")),
                   QStringLiteral("where ") + keyColumn + QStringLiteral(" = :") + keyColumn});
}

}  // namespace records
