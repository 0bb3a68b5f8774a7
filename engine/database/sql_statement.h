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
#include "engine/database/dm1.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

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

// Runs one statement on `dm`'s connection inside its transaction, by default committing it at once
// and keeping the transaction open. Without an active transaction the statement runs in one of its
// own.
bool executeSql(TDM1 &dm, const QString &sql, const SqlParams &params, StatementResult *result = nullptr,
                QString *error = nullptr, SqlCommit commit = SqlCommit::Retaining);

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
    // nothing is composed or when the placeholders and the bound names differ.
    bool run(TDM1 &dm, StatementResult *result = nullptr, QString *error = nullptr) const;

private:
    QString sql_;
    SqlParams params_;
};

// The positions of a result's columns by name (case-insensitive, as Firebird names columns), shared
// by the rows of the result: each spelling of a name is searched for once and then found by hash,
// without allocating. Not for use from several threads at once.
class ColumnPositions {
public:
    explicit ColumnPositions(const QSqlRecord &structure);
    // -1 when the result has no such column.
    int indexOf(QAnyStringView column) const;

private:
    QSqlRecord structure_;
    mutable QHash<QByteArray, int> known_;  // by spelling, ASCII
};

// Reads a row's values by column name (case-insensitive, as Firebird names columns). A column
// missing from the row, or a value that does not convert, is remembered as the first error and
// reads as empty, 0 or an invalid date. With the positions of the row's result, names are found
// through them instead of by searching the row.
class RowReader {
public:
    explicit RowReader(const QSqlRecord &row, std::shared_ptr<const ColumnPositions> positions = nullptr)
        : row_(row), positions_(std::move(positions)) {}

    bool has(QAnyStringView column) const;
    bool isNull(QAnyStringView column);
    QString text(QAnyStringView column);    // NULL reads ""; text blobs are decoded from UTF-8
    int integer(QAnyStringView column);     // NULL reads 0; an integer stored as text is converted
    Decimal amount(QAnyStringView column);  // NULL reads 0; exact to the column's scale
    QDateTime dateTime(QAnyStringView column);
    QDate date(QAnyStringView column);

    bool ok() const { return error_.isEmpty(); }
    const QString &error() const { return error_; }

private:
    int position(QAnyStringView column) const;
    // The column's position, or -1 after remembering that it is missing.
    int found(QAnyStringView column);
    void fail(const QString &message);

    QSqlRecord row_;
    std::shared_ptr<const ColumnPositions> positions_;
    QString error_;
};

// A SELECT read to its end at once and held in memory, so no cursor keeps the transaction busy.
class BufferedQuery {
public:
    bool open(TDM1 &dm, const QString &sql, const SqlParams &params = {}, QString *error = nullptr);
    void close();

    int recordCount() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    void first() { current_ = 0; }
    void next() {
        if (current_ < rows_.size()) ++current_;
    }
    bool eof() const { return current_ >= rows_.size(); }
    // The current row; an empty record past the end.
    QSqlRecord record() const;
    RowReader reader() const { return RowReader(record(), positions_); }
    // The column positions of the result, shared by its rows; null before a successful open.
    const std::shared_ptr<const ColumnPositions> &positions() const { return positions_; }

private:
    QList<QSqlRecord> rows_;
    std::shared_ptr<const ColumnPositions> positions_;
    qsizetype current_ = 0;
};
