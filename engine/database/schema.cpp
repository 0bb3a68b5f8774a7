#include "engine/database/schema.h"

#include "engine/database/database_error.h"
#include "engine/database/sql_script.h"
#include "engine/database/sql_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <ibase.h>

#include <algorithm>
#include <iterator>

namespace {

struct ReferenceTable {
    const char *file;
    const char *table;
};

// The program's update scripts, each with the schema version it brings a database to, in order.
struct SchemaUpdate {
    const char *script;
    int version;
};

// clang-format off
constexpr SchemaUpdate kSchemaUpdates[] = {
    {"pedidos_busca.sql", 2},
    {"pedidos_busca_partes.sql", 3},
    {"pedidos_arquivos.sql", 4},
    {"pedidos_itens_ordem.sql", 5},
    {"pedidos_busca_ordem.sql", 6},
    {"pedidos_leiaute_400.sql", 7},
    {"pedidos_lista.sql", 8},
};
// clang-format on
static_assert(std::end(kSchemaUpdates)[-1].version == kSchemaVersion);

constexpr ReferenceTable kReferenceTables[] = {
    {"uf.csv", "UF"},
    {"municipios.csv", "MUNICIPIO"},
    {"paises.csv", "PAISES"},
    {"cfop.csv", "CFOP_CODIGO"},
    {"situacao_tributaria.csv", "SITUACAO_TRIBUTARIA"},
};

QString FirebirdStatusText(const ISC_STATUS *status) {
    QStringList lines;
    char buffer[512];
    const ISC_STATUS *cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor)) lines << QString::fromLocal8Bit(buffer);
    return lines.join(QLatin1Char(' '));
}

QByteArray SqlLiteral(const QString &text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('\'', "''");
    return '\'' + bytes + '\'';
}

// The engine (embedded or the server) creates the file; Qt's driver cannot create databases.
void CreateDatabaseFile(const QString &connectionString, const DatabaseSettings &settings) {
    const QByteArray sql = "CREATE DATABASE " + SqlLiteral(connectionString) + " USER " +
                           SqlLiteral(settings.userName) + " PASSWORD " + SqlLiteral(settings.password) +
                           " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle transaction = 0;
    if (isc_dsql_execute_immediate(status, &db, &transaction, 0, sql.constData(), SQL_DIALECT_V6, nullptr))
        throw DatabaseError(QStringLiteral("Erro ao criar a base de dados: ") + FirebirdStatusText(status));
    isc_detach_database(status, &db);
}

// Removes a remote database that was created but could not be completed.
void DropRemoteDatabase(const DatabaseSettings &settings) {
    const QByteArray dpb = firebirdConnectionParameters(settings);
    const QByteArray name = settings.databaseName().toUtf8();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData())) {
        return;
    }
    if (isc_drop_database(status, &db)) isc_detach_database(status, &db);
}

QString ReadTextFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Não foi possível ler %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

void LoadTable(QSqlDatabase &db, const QString &path, const QString &table) {
    QStringList lines = ReadTextFile(path).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) throw DatabaseError(QStringLiteral("%1 está vazio.").arg(path));
    const QStringList columns = lines.first().trimmed().split(QLatin1Char(';'));
    QStringList values;
    for (qsizetype i = 0; i < columns.size(); ++i) values << QStringLiteral("CAST(? AS VARCHAR(400))");
    QSqlQuery insert(db);
    // Firebird converts each text to its column's type and refuses what does not fit, instead of
    // the driver's silent conversions.
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))))
        throw DatabaseError(QStringLiteral("%1: %2").arg(path, insert.lastError().text().trimmed()));
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() != columns.size())
            throw DatabaseError(QStringLiteral("%1, linha %2: número de campos incorreto.").arg(path).arg(n + 1));
        for (const QString &field : fields) insert.addBindValue(field);
        if (!insert.exec())
            throw DatabaseError(
                QStringLiteral("%1, linha %2: %3").arg(path).arg(n + 1).arg(insert.lastError().text().trimmed()));
    }
    insert.finish();
}

QString TemporaryNameBeside(const QString &target) {
    const QFileInfo info(target);
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 16);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".creating-") + suffix;
}

void ApplyUpdate(Database &database, Transaction &transaction, const QString &folder, const SchemaUpdate &update) {
    const QString name = QString::fromLatin1(update.script);
    const QString script = ReadTextFile(folder + QLatin1Char('/') + name);
    try {
        applySqlScript(database, transaction, script);
    } catch (const DatabaseError &e) {
        throw DatabaseError(QStringLiteral("Erro ao atualizar a base de dados (%1): %2").arg(name, e.message()));
    }
}

// Schema, reference data and version on a freshly created, empty database: the version row names
// the schema script alone, as the updates are part of the schema it records.
void FillNewDatabase(const DatabaseSettings &settings, const SchemaSources &sources) {
    const QString script = ReadTextFile(sources.scriptFile);
    const QString connectionName =
        QStringLiteral("qvnfe-create-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    Database database(connectionName);
    Transaction transaction(database);
    database.open(settings);
    applySqlScript(database, transaction, script);
    for (const SchemaUpdate &update : kSchemaUpdates) ApplyUpdate(database, transaction, sources.updateFolder, update);
    loadReferenceData(database, sources.dataFolder);
    database.close();
}

QList<VersaoSchema> ReadAppliedScripts(TDM1 &dm) {
    static const records::ColumnTable<VersaoSchema> columns =
        VersaoSchemaColumns().only({&VersaoSchema::SCRIPT, &VersaoSchema::VERSAO});
    BufferedQuery query;
    query.open(dm, QStringLiteral("select %1 from %2").arg(columns.selectList(), columns.table()));
    QList<VersaoSchema> applied;
    for (query.first(); !query.eof(); query.next()) {
        VersaoSchema row;
        columns.load(query.row(), row);
        // Firebird compares texts as if padded with blanks: a name stored with trailing blanks is
        // the same name.
        while (row.SCRIPT.endsWith(QLatin1Char(' '))) row.SCRIPT.chop(1);
        applied << row;
    }
    return applied;
}

// Applied before, or built in by the schema script the database was created with.
bool IsApplied(const QList<VersaoSchema> &applied, const SchemaUpdate &update) {
    const QLatin1String name(update.script);
    return std::any_of(applied.begin(), applied.end(), [&](const VersaoSchema &row) {
        return row.SCRIPT == name || (row.SCRIPT == QLatin1String("schema.sql") && row.VERSAO >= update.version);
    });
}

// "insert into VERSAO_SCHEMA" of the version and the script, `values` giving their values.
QString InsertVersion(const QString &values) {
    const records::ColumnTable<VersaoSchema> &t = VersaoSchemaColumns();
    return QStringLiteral("insert into %1 (%2, %3) %4")
        .arg(t.table(), t.name(&VersaoSchema::VERSAO), t.name(&VersaoSchema::SCRIPT), values);
}

}  // namespace

const records::ColumnTable<VersaoSchema> &VersaoSchemaColumns() {
    using records::Column;
    using records::ColumnKind;
    // clang-format off
    static const records::ColumnTable<VersaoSchema> table("VERSAO_SCHEMA", "COD_VERSAO_SCHEMA",
                                                          &VersaoSchema::COD_VERSAO_SCHEMA, {
        Column<VersaoSchema>("VERSAO", &VersaoSchema::VERSAO, ColumnKind::Integer),
        Column<VersaoSchema>("SCRIPT", &VersaoSchema::SCRIPT, ColumnKind::Text),
        Column<VersaoSchema>("DATAHORA_APLICACAO", &VersaoSchema::DATAHORA_APLICACAO, ColumnKind::Timestamp),
    });
    // clang-format on
    return table;
}

void applySqlScript(Database &database, Transaction &transaction, const QString &script) {
    const QList<SqlScriptStatement> statements = splitSqlScript(script);
    TransactionPause pause(transaction);
    for (const SqlScriptStatement &statement : statements) {
        try {
            TransactionScope scope(transaction);
            QSqlQuery query(database.handle());
            const bool applied = query.exec(statement.text);
            const QString refused = query.lastError().text().trimmed();
            query.finish();
            if (!applied) throw DatabaseError(refused);
            scope.commit();
        } catch (const DatabaseError &e) {
            throw DatabaseError(
                QStringLiteral("Erro no comando da linha %1 do script: %2").arg(statement.line).arg(e.message()));
        }
    }
    pause.resume();
}

void loadReferenceData(Database &database, const QString &folder) {
    Transaction transaction(database);
    TransactionScope scope(transaction);
    QSqlDatabase db = database.handle();
    for (const ReferenceTable &reference : kReferenceTables)
        LoadTable(db, folder + QLatin1Char('/') + QLatin1String(reference.file), QLatin1String(reference.table));
    QSqlQuery version(db);
    const bool recorded =
        version.prepare(InsertVersion(QStringLiteral("values (?, ?)"))) &&
        (version.addBindValue(kSchemaVersion), version.addBindValue(QStringLiteral("schema.sql")), version.exec());
    const QString refused = version.lastError().text().trimmed();
    version.finish();
    if (!recorded) throw DatabaseError(refused);
    scope.commit();
}

void createDatabase(const DatabaseSettings &settings, const SchemaSources &sources) {
    if (settings.remote) {
        CreateDatabaseFile(settings.databaseName(), settings);
        try {
            FillNewDatabase(settings, sources);
        } catch (const DatabaseError &) {
            DropRemoteDatabase(settings);
            throw;
        }
        return;
    }

    const QString target = settings.databasePath;
    if (target.isEmpty()) throw DatabaseError(QStringLiteral("O caminho da base de dados não foi informado."));
    if (QFileInfo::exists(target)) throw DatabaseError(QStringLiteral("A base de dados %1 já existe.").arg(target));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw DatabaseError(QStringLiteral("Não foi possível criar a pasta de %1.").arg(target));
    prepareFirebirdLockFolder();
    DatabaseSettings building = settings;
    building.databasePath = TemporaryNameBeside(target);
    try {
        CreateDatabaseFile(building.databasePath, building);
        FillNewDatabase(building, sources);
        // The engine makes the file 0660 whatever the umask; it holds the business's data, for its
        // owner alone.
        if (!QFile::setPermissions(building.databasePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw DatabaseError(QStringLiteral("Não foi possível restringir o acesso a %1.").arg(target));
        if (!QFile::rename(building.databasePath, target))
            throw DatabaseError(QStringLiteral("Não foi possível gravar a base de dados em %1.").arg(target));
    } catch (const DatabaseError &) {
        QFile::remove(building.databasePath);
        throw;
    }
}

bool createDatabaseIfMissing(const DatabaseSettings &settings, const SchemaSources &sources) {
    if (settings.remote || QFileInfo::exists(settings.databasePath)) return false;
    createDatabase(settings, sources);
    return true;
}

void upgradeSchema(TDM1 &dm, const QString &scriptFolder) {
    // The scripts already applied, read once: a start with the schema current costs one statement.
    const QList<VersaoSchema> applied = ReadAppliedScripts(dm);
    const records::ColumnTable<VersaoSchema> &t = VersaoSchemaColumns();
    const QString nextVersion =
        QStringLiteral("select coalesce(max(%1), 0) + 1, ? from %2").arg(t.name(&VersaoSchema::VERSAO), t.table());
    for (const SchemaUpdate &update : kSchemaUpdates) {
        if (IsApplied(applied, update)) continue;
        ApplyUpdate(dm.IBDatabase1, dm.IBTransaction1, scriptFolder, update);
        const QString name = QString::fromLatin1(update.script);
        TransactionScope scope(dm);
        QSqlQuery record(dm.IBDatabase1.handle());
        const bool recorded = record.prepare(InsertVersion(nextVersion)) && (record.addBindValue(name), record.exec());
        if (!recorded) throw DatabaseError::fromDriver(record.lastError().text(), record.lastQuery());
        record.finish();
        scope.commit();
    }
}

int readSchemaVersion(TDM1 &dm) {
    const records::ColumnTable<VersaoSchema> &t = VersaoSchemaColumns();
    const QString version = t.name(&VersaoSchema::VERSAO);
    BufferedQuery query;
    query.open(dm, QStringLiteral("select max(%1) %1 from %2").arg(version, t.table()));
    RowReader row = query.reader();
    const int found = row.integer(version);
    if (!row.ok()) throw DatabaseError(row.error());
    return found;
}
