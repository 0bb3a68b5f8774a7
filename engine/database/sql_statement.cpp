#include "engine/database/sql_statement.h"

#include "engine/database/database_error.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include <ibase.h>

namespace {

struct Placeholder {
    qsizetype position;  // of the colon
    qsizetype length;    // colon included
    QString name;
};

bool IsNameStart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
bool IsNamePart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

QList<Placeholder> ScanPlaceholders(const QString &sql) {
    QList<Placeholder> found;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            if (end < 0) break;
            i = end;
        } else if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            if (end < 0) break;
            i = end;
        } else if (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) break;
            i = end + 1;
        } else if (c == u':' && i + 1 < sql.size() && IsNameStart(sql[i + 1]) && (i == 0 || !IsNamePart(sql[i - 1]))) {
            qsizetype end = i + 1;
            while (end < sql.size() && IsNamePart(sql[end])) ++end;
            found.append({i, end - i, sql.mid(i + 1, end - i - 1)});
            i = end - 1;
        }
    }
    return found;
}

bool IsDecimal(const QVariant &value) { return value.metaType() == QMetaType::fromType<Decimal>(); }
bool IsPrice(const QVariant &value) { return value.metaType() == QMetaType::fromType<PrecoUnitario>(); }

// Checks that the statement's placeholders and the bound names are the same set, rewrites the
// placeholders of Decimal values so that Firebird reads their text, and binds everything.
void PrepareAndBind(QSqlQuery &query, const QString &sql, const SqlParams &params) {
    const QList<Placeholder> placeholders = ScanPlaceholders(sql);
    QStringList problems;
    for (const Placeholder &p : placeholders) {
        const bool bound = std::any_of(params.begin(), params.end(), [&](const auto &v) { return v.first == p.name; });
        if (!bound && !problems.contains(QStringLiteral("sem valor: ") + p.name)) {
            problems << QStringLiteral("sem valor: ") + p.name;
        }
    }
    for (const auto &param : params) {
        const bool used = std::any_of(placeholders.begin(), placeholders.end(),
                                      [&](const Placeholder &p) { return p.name == param.first; });
        if (!used) problems << QStringLiteral("não usado no comando: ") + param.first;
    }
    if (!problems.isEmpty())
        throw DatabaseError(
            QStringLiteral("Parâmetros do comando SQL incorretos (%1).").arg(problems.join(QStringLiteral("; "))));

    QString text = sql;
    for (auto it = placeholders.crbegin(); it != placeholders.crend(); ++it) {
        const auto param =
            std::find_if(params.begin(), params.end(), [&](const auto &v) { return v.first == it->name; });
        if (IsDecimal(param->second) || IsPrice(param->second)) {
            text.replace(it->position, it->length, QStringLiteral("CAST(:%1 AS VARCHAR(40))").arg(it->name));
        }
    }
    if (!query.prepare(text)) throw DatabaseError::fromDriver(query.lastError().text(), sql);
    for (const auto &[name, value] : params) {
        QVariant bound = value;
        if (IsDecimal(value)) bound = value.value<Decimal>().toString();
        if (IsPrice(value)) bound = value.value<PrecoUnitario>().toString();
        query.bindValue(QLatin1Char(':') + name, bound);
    }
}

}  // namespace

QStringList sqlPlaceholders(const QString &sql) {
    QStringList names;
    for (const Placeholder &p : ScanPlaceholders(sql)) {
        if (!names.contains(p.name)) names << p.name;
    }
    return names;
}

QString escapeLikeText(const QString &text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

StatementResult executeSql(TDM1 &dm, const QString &sql, const SqlParams &params, SqlCommit commit) {
    std::optional<TransactionScope> scope;
    if (commit == SqlCommit::Retaining) scope.emplace(dm);
    QSqlQuery query(dm.IBDatabase1.handle());
    PrepareAndBind(query, sql, params);
    if (!query.exec()) throw DatabaseError::fromDriver(query.lastError().text(), sql);
    StatementResult outcome;
    outcome.rowsAffected = query.numRowsAffected();
    if (query.record().count() > 0 && query.next()) outcome.returned = query.record();
    query.finish();
    if (scope) scope->commit();
    return outcome;
}

void StatementHolder::close() {
    sql_.clear();
    params_.clear();
}

void StatementHolder::setSql(const QStringList &lines) { sql_ = lines.join(QLatin1Char('\n')); }

void StatementHolder::bind(const QString &name, const QVariant &value) {
    for (auto &param : params_) {
        if (param.first == name) {
            param.second = value;
            return;
        }
    }
    params_.append({name, value});
}

bool StatementHolder::isBound(const QString &name) const {
    return std::any_of(params_.begin(), params_.end(), [&](const auto &p) { return p.first == name; });
}

QVariant StatementHolder::param(const QString &name) const {
    for (const auto &param : params_) {
        if (param.first == name) return param.second;
    }
    return {};
}

StatementResult StatementHolder::run(TDM1 &dm) const {
    if (!isComposed()) throw DatabaseError(QStringLiteral("Nenhum comando preparado para gravar."));
    return executeSql(dm, sql_, params_);
}

namespace {

constexpr qsizetype kLongestName = 128;

// Whether `name` is plain ASCII, without NUL: such bytes spell the same name in UTF-8 and Latin-1.
bool IsAscii(const char *name, qsizetype size) {
    for (qsizetype i = 0; i < size; ++i) {
        if (name[i] == 0 || uchar(name[i]) > 0x7F) return false;
    }
    return true;
}

// `name` as ASCII bytes in `buffer`; false for a longer name or one with other characters.
bool AsciiName(QStringView name, char (&buffer)[kLongestName]) {
    if (name.size() > kLongestName) return false;
    const char16_t *codes = name.utf16();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (codes[i] == 0 || codes[i] > 0x7F) return false;
        buffer[i] = char(codes[i]);
    }
    return true;
}

// A hash of a name's length and its first and last eight bytes: the names of one result nearly
// always differ there, and those that do not are told apart by comparing them.
quint32 HashOf(const char *name, qsizetype size) {
    quint64 head = 0;
    quint64 tail = 0;
    if (size >= 8) {
        std::memcpy(&head, name, 8);
        std::memcpy(&tail, name + size - 8, 8);
    } else {
        for (qsizetype i = 0; i < size; ++i) head = head << 8 | uchar(name[i]);
    }
    const quint64 mixed = head * 0x9E3779B97F4A7C15ull + tail * 0xC2B2AE3D27D4EB4Full + quint64(size);
    return quint32(mixed >> 32);
}

}  // namespace

ColumnPositions::ColumnPositions(const QSqlRecord &structure) : structure_(structure) {
    columns_.reserve(size_t(structure_.count()));
    for (int i = 0; i < structure_.count(); ++i) {
        const QSqlField field = structure_.field(i);
        columns_.push_back({field.metaType(), field.precision()});
    }
    size_t places = 16;
    while (places < 2 * columns_.size()) places *= 2;
    known_.resize(places);
}

int ColumnPositions::indexOf(QAnyStringView column) const {
    // A name in bytes is compared where it lies; UTF-16 is first copied as ASCII bytes.
    char buffer[kLongestName];
    const char *name = nullptr;
    const qsizetype size = column.size();
    const bool comparable = column.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            name = buffer;
            return AsciiName(view, buffer);
        } else {
            name = reinterpret_cast<const char *>(view.data());
            return true;
        }
    });
    if (!comparable) return structure_.indexOf(column.toString());
    const quint32 hash = HashOf(name, size);
    const size_t mask = known_.size() - 1;
    for (size_t place = hash & mask; known_[place].size >= 0; place = (place + 1) & mask) {
        const Spelling &known = known_[place];
        if (known.hash == hash && known.size == size &&
            std::memcmp(spellings_.constData() + known.offset, name, size_t(size)) == 0)
            return known.index;
    }
    // The first search for a spelling is the record's own, so that names match as they match there
    // (any case, a name given twice found at its first place).
    const int index = structure_.indexOf(column.toString());
    if (size <= kLongestName && IsAscii(name, size)) {
        remember({hash, int(spellings_.size()), int(size), index});
        spellings_.append(name, size);
    }
    return index;
}

void ColumnPositions::remember(const Spelling &spelling) const {
    // At most half full, so that a search meets a free place soon.
    if (2 * (remembered_ + 1) > known_.size()) {
        std::vector<Spelling> known(2 * known_.size());
        known_.swap(known);
        remembered_ = 0;
        for (const Spelling &old : known)
            if (old.size >= 0) remember(old);
    }
    const size_t mask = known_.size() - 1;
    size_t place = spelling.hash & mask;
    while (known_[place].size >= 0) place = (place + 1) & mask;
    known_[place] = spelling;
    ++remembered_;
}

QSqlRecord ResultRow::record() const {
    if (!columns) return {};
    QSqlRecord row = columns->structure();
    for (int i = 0; i < values.size(); ++i) row.setValue(i, values[i]);
    return row;
}

ResultRow ResultRow::fromRecord(const QSqlRecord &record, std::shared_ptr<const ColumnPositions> columns) {
    ResultRow row;
    row.columns = columns ? std::move(columns) : std::make_shared<const ColumnPositions>(record);
    row.values.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) row.values.append(record.value(i));
    return row;
}

namespace {

// A scaled column's value as the driver hands it over: the text of the double it read the column
// through. Within 13 significant places, that text and the double printed with eight decimals both
// lie far closer to the stored value than half a unit of the column's last place, so both round
// to it alike: the text is read as it is, not through a double and back. Nothing for any other
// value (exponent form, more places).
std::optional<Decimal> ScaledText(const QVariant &value, int scale) {
    if (value.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    const QString *text = static_cast<const QString *>(value.constData());
    qsizetype i = text->startsWith(u'-') ? 1 : 0;
    int integerDigits = 0;
    bool point = false;
    for (; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (c == u'.' && !point) {
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            if (!point) ++integerDigits;
        } else {
            return std::nullopt;
        }
    }
    if (integerDigits + scale > 13) return std::nullopt;
    return Decimal::parse(*text, scale);
}

// A scaled column's value as the driver reads it: the double nearest to the stored number. Within 13
// significant places (the stored integer below 10^13) that double times the column's power of ten
// lies within a hundredth of the stored integer, which rounding gives back exactly. Nothing for any
// other value.
std::optional<Decimal> ScaledDouble(const QVariant &value, int scale) {
    if (value.metaType() != QMetaType::fromType<double>()) return std::nullopt;
    constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
    const double units = *static_cast<const double *>(value.constData()) * kPowers[scale];
    if (!(std::fabs(units) < 1e13)) return std::nullopt;
    return Decimal::fromUnits(std::llround(units) * qint64(kPowers[Decimal::kScale - scale]));
}

QString TextOf(const QVariant &value) {
    if (value.isNull()) return {};
    if (value.metaType() == QMetaType::fromType<QByteArray>()) return QString::fromUtf8(value.toByteArray());
    if (IsDecimal(value)) return value.value<Decimal>().toString();
    if (IsPrice(value)) return value.value<PrecoUnitario>().toString();
    return value.toString();
}

}  // namespace

RowReader::Column RowReader::column(QAnyStringView name) const {
    return {name, row_.columns ? row_.columns->indexOf(name) : -1};
}

void RowReader::fail(const QString &message) {
    if (error_.isEmpty()) error_ = message;
}

int RowReader::found(const Column &column) {
    if (column.index < 0 || column.index >= row_.values.size()) {
        fail(QStringLiteral("Campo %1 não encontrado.").arg(column.name.toString()));
        return -1;
    }
    return column.index;
}

bool RowReader::isNull(const Column &column) {
    const int index = found(column);
    return index < 0 || valueAt(index).isNull();
}

QString RowReader::text(const Column &column) {
    const int index = found(column);
    return index < 0 ? QString() : TextOf(valueAt(index));
}

int RowReader::integer(const Column &column) {
    const int index = found(column);
    if (index < 0) return 0;
    const QVariant &value = valueAt(index);
    if (value.isNull()) return 0;
    bool ok = false;
    int number = 0;
    if (value.metaType() == QMetaType::fromType<QString>() || value.metaType() == QMetaType::fromType<QByteArray>()) {
        number = TextOf(value).trimmed().toInt(&ok);
    } else if (IsDecimal(value) || value.metaType() == QMetaType::fromType<double>()) {
        const Decimal d = amountAt(index, column.name);
        ok = d.rounded(0) == d;
        number = int(d.units() / 10000);
    } else {
        number = value.toInt(&ok);
    }
    if (!ok)
        fail(QStringLiteral("Valor inteiro inválido no campo %1: \"%2\".").arg(column.name.toString(), value.toString()));
    return ok ? number : 0;
}

Decimal RowReader::amount(const Column &column) {
    const int index = found(column);
    return index < 0 ? Decimal() : amountAt(index, column.name);
}

PrecoUnitario RowReader::price(const Column &column) {
    const int index = found(column);
    if (index < 0) return {};
    const QVariant &value = valueAt(index);
    if (value.isNull()) return {};
    if (IsDecimal(value)) return PrecoUnitario::deDecimal(value.value<Decimal>()).value_or(PrecoUnitario());
    // The exact fetch hands a column of ten places over as its exact text; Qt's driver, as a double,
    // which holds fifteen significant places.
    const QString typed =
        value.metaType().id() == QMetaType::Double ? QString::number(value.toDouble(), 'f', 10) : TextOf(value);
    const std::optional<PrecoUnitario> parsed = PrecoUnitario::parse(typed);
    if (!parsed) {
        fail(QStringLiteral("Valor numérico inválido no campo %1: \"%2\".").arg(column.name.toString(), typed));
        return {};
    }
    return *parsed;
}

Decimal RowReader::amountAt(int index, QAnyStringView column) {
    const QVariant &value = valueAt(index);
    if (value.isNull()) return {};
    if (IsDecimal(value)) return value.value<Decimal>();
    const int scale = row_.columns->scale(index);
    const bool scaledColumn = row_.columns->type(index).id() == QMetaType::Double;
    const int decimals = scale > 0 && scale <= Decimal::kScale ? scale : Decimal::kScale;
    if (scaledColumn && scale == decimals) {
        if (const std::optional<Decimal> exact = ScaledDouble(value, scale)) return *exact;
        if (const std::optional<Decimal> exact = ScaledText(value, scale)) return *exact;
    }
    const int type = value.metaType().id();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short) {
        return Decimal::fromInteger(value.toLongLong());
    }
    QString typed = TextOf(value);
    if (type == QMetaType::Double || scaledColumn) {
        // The driver reads a scaled number through a double, also when it hands it over as text
        // (possibly in exponent form); rounding to the column's scale gives the stored value back.
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok) typed = QString::number(number, 'f', 8);
    }
    const std::optional<Decimal> parsed = Decimal::parse(typed, decimals);
    if (!parsed) {
        fail(QStringLiteral("Valor numérico inválido no campo %1: \"%2\".").arg(column.toString(), typed));
        return {};
    }
    return *parsed;
}

QDateTime RowReader::dateTime(const Column &column) {
    const int index = found(column);
    if (index < 0) return {};
    const QVariant &value = valueAt(index);
    if (value.isNull()) return {};
    if (value.metaType() == QMetaType::fromType<QDateTime>()) return value.toDateTime();
    if (value.metaType() == QMetaType::fromType<QDate>()) return QDateTime(value.toDate(), QTime(0, 0));
    fail(QStringLiteral("Data inválida no campo %1: \"%2\".").arg(column.name.toString(), value.toString()));
    return {};
}

namespace {

// The type Qt's Firebird driver gives a column of a Firebird type in its record().
QMetaType DriverType(short sqlType, bool scaled) {
    switch (sqlType & ~1) {
        case SQL_VARYING:
        case SQL_TEXT:
            return QMetaType::fromType<QString>();
        case SQL_LONG:
        case SQL_SHORT:
            return scaled ? QMetaType::fromType<double>() : QMetaType::fromType<int>();
        case SQL_INT64:
            return scaled ? QMetaType::fromType<double>() : QMetaType::fromType<qlonglong>();
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return QMetaType::fromType<double>();
        case SQL_TIMESTAMP:
            return QMetaType::fromType<QDateTime>();
        case SQL_TYPE_TIME:
            return QMetaType::fromType<QTime>();
        case SQL_TYPE_DATE:
            return QMetaType::fromType<QDate>();
        case SQL_ARRAY:
            return QMetaType::fromType<QVariantList>();
        case SQL_BLOB:
            return QMetaType::fromType<QByteArray>();
        case SQL_BOOLEAN:
            return QMetaType::fromType<bool>();
        default:
            return QMetaType();
    }
}

// Firebird's own description of a prepared statement's result; false when it cannot be had.
bool Describe(isc_stmt_handle statement, std::vector<char> &buffer) {
    ISC_STATUS_ARRAY status{};
    short room = 1;
    for (;;) {
        buffer.assign(XSQLDA_LENGTH(room), 0);
        auto *sqlda = reinterpret_cast<XSQLDA *>(buffer.data());
        sqlda->version = SQLDA_VERSION1;
        sqlda->sqln = room;
        if (isc_dsql_describe(status, &statement, SQL_DIALECT_V6, sqlda) != 0) return false;
        if (sqlda->sqld <= room) return true;
        room = sqlda->sqld;
    }
}

// The columns of a query's result with the names, types and scales of QSqlQuery::record(), taken
// from Firebird's description of the statement: for record(), Qt's Firebird driver runs a catalogue
// query for every scaled column, every time, some forty statements for a row of PEDIDOS_ITENS.
// The catalogue's precision and NOT NULL flag, which only those queries give, are left out: nothing
// here reads them.
QSqlRecord ResultColumns(const XSQLDA &sqlda) {
    QSqlRecord columns;
    for (int i = 0; i < sqlda.sqld; ++i) {
        const XSQLVAR &column = sqlda.sqlvar[i];
        QSqlField field(QString::fromLatin1(column.aliasname, column.aliasname_length).simplified(),
                        DriverType(column.sqltype, column.sqlscale < 0),
                        QString::fromLatin1(column.relname, column.relname_length));
        field.setLength(column.sqllen);
        field.setPrecision(qAbs(column.sqlscale));
        columns.append(field);
    }
    return columns;
}

// The statement of a Firebird query that Qt's driver has executed; nothing for another driver.
std::optional<isc_stmt_handle> StatementOf(const QSqlQuery &query) {
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (query.driver()->dbmsType() != QSqlDriver::Interbase ||
        handle.metaType() != QMetaType::fromType<isc_stmt_handle>())
        return std::nullopt;
    return *static_cast<const isc_stmt_handle *>(handle.constData());
}

// The longest text a fetched text blob may have: a VARCHAR's.
constexpr short kLongestBlobText = 32765;

bool IsScaledInt64(const XSQLVAR &column) { return (column.sqltype & ~1) == SQL_INT64 && column.sqlscale < 0; }

// Qt's Firebird driver reads a scaled 64-bit number through a double, which holds only 15 or 16
// significant places: NUMERIC(18,4) holds 18. A select with such columns is fetched here instead,
// with the stored integers. A text blob comes converted by Firebird into a VARCHAR, as Qt's driver
// would need the transaction, which it keeps to itself, to read it. Other values are made as Qt's
// driver makes them.
class ExactFetch {
public:
    // Whether the statement's result is one that this fetch reads, and needs to.
    static bool wanted(const XSQLDA &sqlda) {
        bool scaled = false;
        for (int i = 0; i < sqlda.sqld; ++i) {
            const XSQLVAR &column = sqlda.sqlvar[i];
            const short type = column.sqltype & ~1;
            if (type == SQL_ARRAY || (type == SQL_BLOB && column.sqlsubtype != isc_blob_text)) return false;
            scaled = scaled || IsScaledInt64(column);
        }
        return scaled;
    }

    explicit ExactFetch(const XSQLDA &described) : buffer_(XSQLDA_LENGTH(described.sqld)) {
        std::memcpy(buffer_.data(), &described, XSQLDA_LENGTH(described.sqld));
        XSQLDA &sqlda = this->sqlda();
        sqlda.sqln = sqlda.sqld;
        std::vector<qsizetype> offsets;
        qsizetype size = 0;
        for (int i = 0; i < sqlda.sqld; ++i) {
            XSQLVAR &column = sqlda.sqlvar[i];
            if ((column.sqltype & ~1) == SQL_BLOB) {
                column.sqltype = short(SQL_VARYING | (column.sqltype & 1));
                column.sqllen = kLongestBlobText;
            }
            size = (size + 7) & ~qsizetype(7);
            offsets.push_back(size);
            size += column.sqllen + ((column.sqltype & ~1) == SQL_VARYING ? qsizetype(sizeof(short)) : 0);
        }
        data_.assign(size_t(size), 0);
        nulls_.assign(size_t(sqlda.sqld), 0);
        for (int i = 0; i < sqlda.sqld; ++i) blobs_.push_back((described.sqlvar[i].sqltype & ~1) == SQL_BLOB);
        for (int i = 0; i < sqlda.sqld; ++i) {
            sqlda.sqlvar[i].sqldata = data_.data() + offsets[size_t(i)];
            sqlda.sqlvar[i].sqlind = &nulls_[size_t(i)];
        }
    }

    // Every row of the executed statement; throws DatabaseError with Firebird's message on a failure.
    void fetch(isc_stmt_handle statement, QList<QList<QVariant>> &rows) {
        ISC_STATUS_ARRAY status{};
        for (;;) {
            const ISC_STATUS fetched = isc_dsql_fetch(status, &statement, SQL_DIALECT_V6, &sqlda());
            if (fetched == 100) return;
            if (fetched != 0) throw DatabaseError(FirebirdMessage(status));
            rows.append(row());
        }
    }

private:
    XSQLDA &sqlda() { return *reinterpret_cast<XSQLDA *>(buffer_.data()); }

    QList<QVariant> row() {
        const XSQLDA &sqlda = this->sqlda();
        QList<QVariant> values;
        values.reserve(sqlda.sqld);
        for (int i = 0; i < sqlda.sqld; ++i) values.append(value(sqlda.sqlvar[i], blobs_[size_t(i)]));
        return values;
    }

    // A blob's bytes as Qt's driver gives them, unconverted: a text blob is the database's UTF-8.
    static QVariant value(const XSQLVAR &column, bool blob) {
        const char *data = column.sqldata;
        if ((column.sqltype & 1) && *column.sqlind)
            return QVariant(blob ? QMetaType::fromType<QByteArray>() : DriverType(column.sqltype, column.sqlscale < 0));
        switch (column.sqltype & ~1) {
            case SQL_VARYING: {
                short length = 0;
                std::memcpy(&length, data, sizeof length);
                if (blob) return QByteArray(data + sizeof length, length);
                return QString::fromUtf8(data + sizeof length, length);
            }
            case SQL_TEXT:
                return QString::fromUtf8(data, column.sqllen);
            case SQL_INT64:
                return column.sqlscale < 0 ? Scaled(Read<qint64>(data), -column.sqlscale) : QVariant(Read<qint64>(data));
            case SQL_LONG:
                return column.sqlscale < 0 ? QVariant(Read<qint32>(data) * std::pow(10.0, column.sqlscale))
                                           : QVariant(Read<qint32>(data));
            case SQL_SHORT:
                return column.sqlscale < 0 ? QVariant(Read<short>(data) * std::pow(10.0, column.sqlscale))
                                           : QVariant(int(Read<short>(data)));
            case SQL_FLOAT:
                return double(Read<float>(data));
            case SQL_DOUBLE:
                return Read<double>(data);
            case SQL_TIMESTAMP: {
                const auto stamp = Read<ISC_TIMESTAMP>(data);
                return QDateTime(kFirebirdDay.addDays(stamp.timestamp_date),
                                 QTime(0, 0).addMSecs(int(stamp.timestamp_time / 10)));
            }
            case SQL_TYPE_TIME:
                return QTime(0, 0).addMSecs(int(Read<ISC_TIME>(data) / 10));
            case SQL_TYPE_DATE:
                return kFirebirdDay.addDays(Read<ISC_DATE>(data));
            case SQL_BOOLEAN:
                return bool(Read<FB_BOOLEAN>(data));
            default:
                return {};
        }
    }

    // A stored integer of `scale` places as an exact amount; a double, as Qt's driver gives it,
    // when the amount cannot hold it (more places, or beyond its range), which its reader refuses.
    static QVariant Scaled(qint64 stored, int scale) {
        if (scale <= Decimal::kScale) {
            qint64 units = 0;
            qint64 factor = 1;
            for (int i = scale; i < Decimal::kScale; ++i) factor *= 10;
            if (!__builtin_mul_overflow(stored, factor, &units)) return QVariant::fromValue(Decimal::fromUnits(units));
        }
        // A unit price's ten places: its exact text, which a double would not keep.
        if (scale == PrecoUnitario::kCasas && stored != std::numeric_limits<qint64>::min()) {
            QString digits = QString::number(stored < 0 ? -stored : stored).rightJustified(scale + 1, u'0');
            digits.insert(digits.size() - scale, u'.');
            return stored < 0 ? QStringLiteral("-") + digits : digits;
        }
        return double(stored) * std::pow(10.0, -scale);
    }

    template <class T>
    static T Read(const char *data) {
        T value;
        std::memcpy(&value, data, sizeof value);
        return value;
    }

    static QString FirebirdMessage(const ISC_STATUS *status) {
        QStringList parts;
        char text[512];
        const ISC_STATUS *vector = status;
        while (fb_interpret(text, sizeof text, &vector) > 0) parts << QString::fromUtf8(text);
        return parts.join(QLatin1Char(' '));
    }

    static inline const QDate kFirebirdDay{1858, 11, 17};

    std::vector<char> buffer_;  // the XSQLDA
    std::vector<char> data_;
    std::vector<short> nulls_;
    std::vector<bool> blobs_;  // by column: read as a VARCHAR
};

}  // namespace

void BufferedQuery::open(TDM1 &dm, const QString &sql, const SqlParams &params) {
    close();
    QSqlQuery query(dm.IBDatabase1.handle());
    query.setForwardOnly(true);
    // A scaled number comes as the driver's double, not as that double's text (a conversion of every
    // value read), and is made exact again by RowReader::amount.
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    PrepareAndBind(query, sql, params);
    if (!query.exec()) throw DatabaseError::fromDriver(query.lastError().text(), sql);
    // The structure is taken once; each row holds its values by position.
    const std::optional<isc_stmt_handle> statement = StatementOf(query);
    std::vector<char> described;
    const bool hasDescription = statement && Describe(*statement, described);
    const auto *sqlda = hasDescription ? reinterpret_cast<const XSQLDA *>(described.data()) : nullptr;
    const QSqlRecord structure = sqlda ? ResultColumns(*sqlda) : query.record();
    positions_ = std::make_shared<const ColumnPositions>(structure);
    if (sqlda && query.isSelect() && ExactFetch::wanted(*sqlda)) {
        ExactFetch exact(*sqlda);
        try {
            exact.fetch(*statement, rows_);
        } catch (const DatabaseError &) {
            rows_.clear();
            throw;
        }
        return;
    }
    const int columns = structure.count();
    while (query.next()) {
        QList<QVariant> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) row.append(query.value(i));
        rows_.append(std::move(row));
    }
    const QSqlError fetchError = query.lastError();
    query.finish();
    if (fetchError.isValid()) {
        rows_.clear();
        throw DatabaseError::fromDriver(fetchError.text(), sql);
    }
}

void BufferedQuery::close() {
    rows_.clear();
    positions_.reset();
    current_ = 0;
}

ResultRow BufferedQuery::row() const { return eof() ? ResultRow() : ResultRow{rows_.at(current_), positions_}; }

QSqlRecord BufferedQuery::record() const { return row().record(); }
