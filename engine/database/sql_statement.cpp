#include "engine/database/sql_statement.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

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

// Checks that the statement's placeholders and the bound names are the same set, rewrites the
// placeholders of Decimal values so that Firebird reads their text, and binds everything.
bool PrepareAndBind(QSqlQuery &query, const QString &sql, const SqlParams &params, QString *error) {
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
    if (!problems.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("Parâmetros do comando SQL incorretos (%1).").arg(problems.join(QStringLiteral("; ")));
        return false;
    }

    QString text = sql;
    for (auto it = placeholders.crbegin(); it != placeholders.crend(); ++it) {
        const auto param =
            std::find_if(params.begin(), params.end(), [&](const auto &v) { return v.first == it->name; });
        if (IsDecimal(param->second)) {
            text.replace(it->position, it->length, QStringLiteral("CAST(:%1 AS VARCHAR(40))").arg(it->name));
        }
    }
    if (!query.prepare(text)) {
        if (error) *error = query.lastError().text().trimmed();
        return false;
    }
    for (const auto &[name, value] : params) {
        QVariant bound = value;
        if (IsDecimal(value)) bound = value.value<Decimal>().toString();
        query.bindValue(QLatin1Char(':') + name, bound);
    }
    return true;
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

bool executeSql(TDM1 &dm, const QString &sql, const SqlParams &params, StatementResult *result, QString *error,
                SqlCommit commit) {
    std::optional<TransactionScope> scope;
    if (commit == SqlCommit::Retaining) {
        scope.emplace(dm);
        if (!scope->began()) {
            if (error) *error = scope->error();
            return false;
        }
    }
    QSqlQuery query(dm.IBDatabase1.handle());
    if (!PrepareAndBind(query, sql, params, error)) return false;
    if (!query.exec()) {
        if (error) *error = query.lastError().text().trimmed();
        return false;
    }
    StatementResult outcome;
    outcome.rowsAffected = query.numRowsAffected();
    if (query.record().count() > 0 && query.next()) outcome.returned = query.record();
    query.finish();
    if (result) *result = outcome;
    return !scope || scope->commit(error);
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

bool StatementHolder::run(TDM1 &dm, StatementResult *result, QString *error) const {
    if (!isComposed()) {
        if (error) *error = QStringLiteral("Nenhum comando preparado para gravar.");
        return false;
    }
    return executeSql(dm, sql_, params_, result, error);
}

ColumnPositions::ColumnPositions(const QSqlRecord &structure) : structure_(structure) {
    for (int i = 0; i < structure_.count(); ++i) known_.insert(structure_.fieldName(i), i);
}

int ColumnPositions::indexOf(const QString &column) const {
    const auto it = known_.constFind(column);
    if (it != known_.constEnd()) return it.value();
    const int index = structure_.indexOf(column);
    known_.insert(column, index);
    return index;
}

namespace {

QString TextOf(const QVariant &value) {
    if (value.isNull()) return {};
    if (value.metaType() == QMetaType::fromType<QByteArray>()) return QString::fromUtf8(value.toByteArray());
    if (IsDecimal(value)) return value.value<Decimal>().toString();
    return value.toString();
}

}  // namespace

int RowReader::position(const QString &column) const {
    return positions_ ? positions_->indexOf(column) : row_.indexOf(column);
}

bool RowReader::has(const QString &column) const { return position(column) >= 0; }

void RowReader::fail(const QString &message) {
    if (error_.isEmpty()) error_ = message;
}

int RowReader::found(const QString &column) {
    const int index = position(column);
    if (index < 0) fail(QStringLiteral("Campo %1 não encontrado.").arg(column));
    return index;
}

bool RowReader::isNull(const QString &column) {
    const int index = found(column);
    return index < 0 || row_.value(index).isNull();
}

QString RowReader::text(const QString &column) {
    const int index = found(column);
    return index < 0 ? QString() : TextOf(row_.value(index));
}

int RowReader::integer(const QString &column) {
    const int index = found(column);
    if (index < 0) return 0;
    const QVariant value = row_.value(index);
    if (value.isNull()) return 0;
    bool ok = false;
    int number = 0;
    if (value.metaType() == QMetaType::fromType<QString>() || value.metaType() == QMetaType::fromType<QByteArray>()) {
        number = TextOf(value).trimmed().toInt(&ok);
    } else if (IsDecimal(value) || value.metaType() == QMetaType::fromType<double>()) {
        const Decimal d = amount(column);
        ok = d.rounded(0) == d;
        number = int(d.units() / 10000);
    } else {
        number = value.toInt(&ok);
    }
    if (!ok) fail(QStringLiteral("Valor inteiro inválido no campo %1: \"%2\".").arg(column, value.toString()));
    return ok ? number : 0;
}

Decimal RowReader::amount(const QString &column) {
    const int index = found(column);
    if (index < 0) return {};
    const QVariant value = row_.value(index);
    if (value.isNull()) return {};
    if (IsDecimal(value)) return value.value<Decimal>();
    const QSqlField field = row_.field(index);
    const int scale = field.precision();
    const int decimals = scale > 0 && scale <= Decimal::kScale ? scale : Decimal::kScale;
    const int type = value.metaType().id();
    if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short) {
        return Decimal::fromInteger(value.toLongLong());
    }
    QString typed = TextOf(value);
    if (type == QMetaType::Double || field.metaType().id() == QMetaType::Double) {
        // The driver reads a scaled number through a double, also when it hands it over as text
        // (possibly in exponent form); rounding to the column's scale gives the stored value back.
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok) typed = QString::number(number, 'f', 8);
    }
    const std::optional<Decimal> parsed = Decimal::parse(typed, decimals);
    if (!parsed) {
        fail(QStringLiteral("Valor numérico inválido no campo %1: \"%2\".").arg(column, typed));
        return {};
    }
    return *parsed;
}

QDateTime RowReader::dateTime(const QString &column) {
    const int index = found(column);
    if (index < 0) return {};
    const QVariant value = row_.value(index);
    if (value.isNull()) return {};
    if (value.metaType() == QMetaType::fromType<QDateTime>()) return value.toDateTime();
    if (value.metaType() == QMetaType::fromType<QDate>()) return QDateTime(value.toDate(), QTime(0, 0));
    fail(QStringLiteral("Data inválida no campo %1: \"%2\".").arg(column, value.toString()));
    return {};
}

QDate RowReader::date(const QString &column) { return dateTime(column).date(); }

bool BufferedQuery::open(TDM1 &dm, const QString &sql, const SqlParams &params, QString *error) {
    close();
    QSqlQuery query(dm.IBDatabase1.handle());
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!PrepareAndBind(query, sql, params, error)) return false;
    if (!query.exec()) {
        if (error) *error = query.lastError().text().trimmed();
        return false;
    }
    // Qt's Firebird driver builds every record() anew with one catalogue query per scaled numeric
    // column, so the structure is taken once and each row filled from its values by position, as
    // QSqlQuery::record() itself fills it.
    const QSqlRecord structure = query.record();
    const int columns = structure.count();
    positions_ = std::make_shared<const ColumnPositions>(structure);
    while (query.next()) {
        QSqlRecord row = structure;
        for (int i = 0; i < columns; ++i) row.setValue(i, query.value(i));
        rows_.append(std::move(row));
    }
    const QSqlError fetchError = query.lastError();
    query.finish();
    if (fetchError.isValid()) {
        rows_.clear();
        if (error) *error = fetchError.text().trimmed();
        return false;
    }
    return true;
}

void BufferedQuery::close() {
    rows_.clear();
    positions_.reset();
    current_ = 0;
}

QSqlRecord BufferedQuery::record() const { return eof() ? QSqlRecord() : rows_.at(current_); }
