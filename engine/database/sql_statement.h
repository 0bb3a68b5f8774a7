// Statements and rows: the statement holder of the deferred saves, the buffered query with fields
// by name, and the reader that turns a row's values into texts, integers, amounts and dates.
//
// Parameters are always bound, never spliced into the text. Names are exact: Qt's Firebird driver
// treats ":COD_PEDIDOS" and ":cod_pedidos" as different names, and a statement whose placeholders
// and bound names differ is refused before it reaches the database instead of running with NULLs.
// A Decimal value is handed to Firebird as its decimal text (the driver itself would pass it
// through a double), so amounts arrive exactly and are rounded by the engine, half away from zero.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/preco_unitario.h"
#include "engine/database/dm1.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

// Named parameter values, names without the colon, in binding order.
using SqlParams = QList<std::pair<QString, QVariant>>;

// The placeholder names of `sql` (":NAME" outside strings, quoted names and comments), each once,
// in order of first appearance, spelt as written.
QStringList sqlPlaceholders(const QString &sql);

// Escapes `%`, `_` and the escape character itself in text typed by the user, for a LIKE with
// `ESCAPE '\'`: "10%" matches the three characters 1, 0 and %, nothing else.
QString escapeLikeText(const QString &text);

struct StatementResult {
    int rowsAffected = -1;
    QSqlRecord returned;  // the row of INSERT ... RETURNING; empty otherwise
};

// Whether a statement's work is committed at once (keeping the transaction open), or left in the
// shared transaction so that several statements commit together or not at all.
enum class SqlCommit { Retaining, Later };

// Runs one statement on `dm`'s connection inside its transaction. By default the statement is a
// TransactionScope of its own: committed at once, keeping the transaction open (without an active
// transaction, in one of its own); a failing statement leaves nothing uncommitted behind. With
// Later it is part of the caller's scope. Throws DatabaseError with the database's reason.
StatementResult executeSql(TDM1 &dm, const QString &sql, const SqlParams &params = {},
                           SqlCommit commit = SqlCommit::Retaining);

// A statement composed now and run later: the SQL text and its named parameters wait here until
// the window's deferred save runs them. Composing again replaces what was held.
class StatementHolder {
public:
    // Forgets the statement and its parameters.
    void close();
    // The statement is the lines joined by line breaks.
    void setSql(const QStringList &lines);
    const QString &sql() const { return sql_; }
    bool isComposed() const { return !sql_.isEmpty(); }

    // Binds `value` to the placeholder `name` (without colon); binding a name again replaces it.
    // An invalid QVariant binds NULL.
    void bind(const QString &name, const QVariant &value);
    bool isBound(const QString &name) const;
    QVariant param(const QString &name) const;
    const SqlParams &params() const { return params_; }

    // Prepares, binds, executes, reads the RETURNING row and commits retaining. Nothing runs when
    // nothing is composed or when the placeholders and the bound names differ: DatabaseError then.
    StatementResult run(TDM1 &dm) const;

private:
    QString sql_;
    SqlParams params_;
};

// The columns of a result: their positions by name (case-insensitive, as Firebird names columns),
// shared by the rows of the result, each spelling of a name searched for once and then found by its
// hash and compared in place, without allocating; and each column's type and scale as the driver
// gives them. Not for use from several threads at once.
class ColumnPositions {
public:
    explicit ColumnPositions(const QSqlRecord &structure);
    // -1 when the result has no such column.
    int indexOf(QAnyStringView column) const;
    int count() const { return int(columns_.size()); }
    // The type the driver reads the column as, and the places of a scaled number.
    QMetaType type(int index) const { return columns_[size_t(index)].type; }
    int scale(int index) const { return columns_[size_t(index)].scale; }
    // The columns as an empty record.
    const QSqlRecord &structure() const { return structure_; }

private:
    struct Column {
        QMetaType type;
        int scale;
    };
    QSqlRecord structure_;
    // An ASCII spelling searched for before: its hash, where its bytes lie in spellings_, and the
    // position found for it (-1 for none).
    struct Spelling {
        quint32 hash = 0;
        int offset = 0;
        int size = -1;  // -1 for a free place
        int index = -1;
    };
    void remember(const Spelling &spelling) const;

    std::vector<Column> columns_;
    mutable std::vector<Spelling> known_;  // open addressing, a power of two places
    mutable size_t remembered_ = 0;
    mutable QByteArray spellings_;
};

// One row of a result: its values in the order of the result's columns, which the rows of a
// result share. Reading a value takes no allocation, unlike a QSqlRecord, whose every read makes a
// field object.
struct ResultRow {
    QList<QVariant> values;
    std::shared_ptr<const ColumnPositions> columns;

    // The row as Qt's record, for code that takes records.
    QSqlRecord record() const;
    // A record's values; with nothing in `columns`, its columns are the record's own.
    static ResultRow fromRecord(const QSqlRecord &record, std::shared_ptr<const ColumnPositions> columns = nullptr);
};

// Reads a row's values by column name (case-insensitive, as Firebird names columns). A column
// missing from the row, or a value that does not convert, is remembered as the first error and
// reads as empty, 0 or an invalid date.
class RowReader {
public:
    explicit RowReader(ResultRow row) : row_(std::move(row)) {}
    // With the positions of the record's result, names are found through them.
    explicit RowReader(const QSqlRecord &row, std::shared_ptr<const ColumnPositions> positions = nullptr)
        : row_(ResultRow::fromRecord(row, std::move(positions))) {}

    // A column searched for once, for reading it more than once: its position (-1 when the row has
    // no such column) and the name asked for, which the messages give.
    struct Column {
        QAnyStringView name;
        int index = -1;
    };
    Column column(QAnyStringView name) const;

    bool has(QAnyStringView column) const { return this->column(column).index >= 0; }
    bool isNull(QAnyStringView column) { return isNull(this->column(column)); }
    QString text(QAnyStringView column) { return text(this->column(column)); }
    int integer(QAnyStringView column) { return integer(this->column(column)); }
    Decimal amount(QAnyStringView column) { return amount(this->column(column)); }
    QDateTime dateTime(QAnyStringView column) { return dateTime(this->column(column)); }
    QDate date(QAnyStringView column) { return dateTime(column).date(); }

    bool isNull(const Column &column);
    QString text(const Column &column);    // NULL reads ""; text blobs are decoded from UTF-8
    int integer(const Column &column);     // NULL reads 0; an integer stored as text is converted
    Decimal amount(const Column &column);  // NULL reads 0; exact to the column's scale
    PrecoUnitario price(const Column &column);  // NULL reads 0; exact to ten places
    QDateTime dateTime(const Column &column);
    QDate date(const Column &column) { return dateTime(column).date(); }

    bool ok() const { return error_.isEmpty(); }
    const QString &error() const { return error_; }
    // The first error, which the reader then forgets, reading on as a fresh one.
    QString takeError() { return std::exchange(error_, QString()); }

private:
    // The column's position, or -1 after remembering that it is missing.
    int found(const Column &column);
    const QVariant &valueAt(int index) const { return row_.values[index]; }
    Decimal amountAt(int index, QAnyStringView column);
    void fail(const QString &message);

    ResultRow row_;
    QString error_;
};

// A SELECT read to its end at once and held in memory, so no cursor keeps the transaction busy.
class BufferedQuery {
public:
    // Throws DatabaseError with the database's reason; the query is then empty.
    void open(TDM1 &dm, const QString &sql, const SqlParams &params = {});
    void close();

    int recordCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    void first() { current_ = 0; }
    void next() {
        if (current_ < rows_.size()) ++current_;
    }
    bool eof() const { return current_ >= rows_.size(); }
    // The current row; an empty one past the end.
    ResultRow row() const;
    // Frees the values of the current row, which then reads as empty: for a reader that goes
    // through a large result once.
    void forgetRow() {
        if (!eof()) rows_[current_] = {};
    }
    // The current row as Qt's record; an empty record past the end.
    QSqlRecord record() const;
    RowReader reader() const { return RowReader(row()); }
    // The column positions of the result, shared by its rows; null before a successful open.
    const std::shared_ptr<const ColumnPositions> &positions() const { return positions_; }

private:
    QList<QList<QVariant>> rows_;
    std::shared_ptr<const ColumnPositions> positions_;
    qsizetype current_ = 0;
};
