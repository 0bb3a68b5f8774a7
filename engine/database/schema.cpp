#include "engine/database/schema.h"

#include "engine/database/sql_script.h"
#include "engine/database/sql_statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <ibase.h>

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

constexpr SchemaUpdate kSchemaUpdates[] = {
    {"pedidos_busca.sql", 2},
    {"pedidos_busca_partes.sql", 3},
};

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
bool CreateDatabaseFile(const QString &connectionString, const DatabaseSettings &settings, QString *error) {
    const QByteArray sql = "CREATE DATABASE " + SqlLiteral(connectionString) + " USER " +
                           SqlLiteral(settings.userName) + " PASSWORD " + SqlLiteral(settings.password) +
                           " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle transaction = 0;
    if (isc_dsql_execute_immediate(status, &db, &transaction, 0, sql.constData(), SQL_DIALECT_V6, nullptr)) {
        if (error) *error = QStringLiteral("Erro ao criar a base de dados: ") + FirebirdStatusText(status);
        return false;
    }
    isc_detach_database(status, &db);
    return true;
}

// Removes a remote database that was created but could not be completed.
void DropRemoteDatabase(const DatabaseSettings &settings) {
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const QByteArray user = settings.userName.toUtf8().left(255);
    const QByteArray password = settings.password.toUtf8().left(255);
    dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
    dpb.append(char(isc_dpb_password)).append(char(password.size())).append(password);
    const QByteArray name = settings.databaseName().toUtf8();
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData())) {
        return;
    }
    if (isc_drop_database(status, &db)) isc_detach_database(status, &db);
}

bool ReadTextFile(const QString &path, QString &text, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Não foi possível ler %1: %2").arg(path, file.errorString());
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

bool LoadTable(QSqlDatabase &db, const QString &path, const QString &table, QString *error) {
    QString text;
    if (!ReadTextFile(path, text, error)) return false;
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) {
        if (error) *error = QStringLiteral("%1 está vazio.").arg(path);
        return false;
    }
    const QStringList columns = lines.first().trimmed().split(QLatin1Char(';'));
    QStringList values;
    for (qsizetype i = 0; i < columns.size(); ++i) values << QStringLiteral("CAST(? AS VARCHAR(400))");
    QSqlQuery insert(db);
    // Firebird converts each text to its column's type and refuses what does not fit, instead of
    // the driver's silent conversions.
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))))) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, insert.lastError().text().trimmed());
        return false;
    }
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() != columns.size()) {
            if (error) *error = QStringLiteral("%1, linha %2: número de campos incorreto.").arg(path).arg(n + 1);
            return false;
        }
        for (const QString &field : fields) insert.addBindValue(field);
        if (!insert.exec()) {
            if (error) {
                *error =
                    QStringLiteral("%1, linha %2: %3").arg(path).arg(n + 1).arg(insert.lastError().text().trimmed());
            }
            return false;
        }
    }
    insert.finish();
    return true;
}

QString TemporaryNameBeside(const QString &target) {
    const QFileInfo info(target);
    const QString suffix = QString::number(QRandomGenerator::global()->generate64(), 16);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".creating-") + suffix;
}

// Schema, reference data and version on a freshly created, empty database.
bool FillNewDatabase(const DatabaseSettings &settings, const SchemaSources &sources, QString *error) {
    QString script;
    if (!ReadTextFile(sources.scriptFile, script, error)) return false;
    const QString connectionName =
        QStringLiteral("qvnfe-create-") + QString::number(QRandomGenerator::global()->generate64(), 16);
    Database database(connectionName);
    Transaction transaction(database);
    if (!database.open(settings, error)) return false;
    const bool filled =
        applySqlScript(database, transaction, script, error) && loadReferenceData(database, sources.dataFolder, error);
    database.close();
    return filled;
}

}  // namespace

bool applySqlScript(Database &database, Transaction &transaction, const QString &script, QString *error) {
    QList<SqlScriptStatement> statements;
    if (!splitSqlScript(script, statements, error)) return false;
    TransactionPause pause(transaction);
    if (!pause.began()) {
        if (error) *error = pause.error();
        return false;
    }
    bool applied = true;
    for (const SqlScriptStatement &statement : statements) {
        TransactionScope scope(transaction);
        QString reason = scope.error();
        applied = scope.began();
        if (applied) {
            QSqlQuery query(database.handle());
            applied = query.exec(statement.text);
            if (!applied) reason = query.lastError().text().trimmed();
            query.finish();
        }
        if (applied) applied = scope.commit(&reason);
        if (!applied) {
            if (error)
                *error = QStringLiteral("Erro no comando da linha %1 do script: %2").arg(statement.line).arg(reason);
            break;
        }
    }
    if (!pause.resume(applied ? error : nullptr)) return false;
    return applied;
}

bool loadReferenceData(Database &database, const QString &folder, QString *error) {
    Transaction transaction(database);
    TransactionScope scope(transaction);
    if (!scope.began()) {
        if (error) *error = scope.error();
        return false;
    }
    QSqlDatabase db = database.handle();
    for (const ReferenceTable &reference : kReferenceTables) {
        if (!LoadTable(db, folder + QLatin1Char('/') + QLatin1String(reference.file), QLatin1String(reference.table),
                       error)) {
            return false;
        }
    }
    QSqlQuery version(db);
    bool recorded = version.prepare(QStringLiteral("INSERT INTO VERSAO_SCHEMA (VERSAO, SCRIPT) VALUES (?, ?)"));
    version.addBindValue(kSchemaVersion);
    version.addBindValue(QStringLiteral("schema.sql"));
    recorded = recorded && version.exec();
    if (!recorded && error) *error = version.lastError().text().trimmed();
    version.finish();
    return recorded && scope.commit(error);
}

bool createDatabase(const DatabaseSettings &settings, QString *error, const SchemaSources &sources) {
    if (settings.remote) {
        if (!CreateDatabaseFile(settings.databaseName(), settings, error)) return false;
        if (FillNewDatabase(settings, sources, error)) return true;
        DropRemoteDatabase(settings);
        return false;
    }

    const QString target = settings.databasePath;
    if (target.isEmpty()) {
        if (error) *error = QStringLiteral("O caminho da base de dados não foi informado.");
        return false;
    }
    if (QFileInfo::exists(target)) {
        if (error) *error = QStringLiteral("A base de dados %1 já existe.").arg(target);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        if (error) *error = QStringLiteral("Não foi possível criar a pasta de %1.").arg(target);
        return false;
    }
    prepareFirebirdLockFolder();
    DatabaseSettings building = settings;
    building.databasePath = TemporaryNameBeside(target);
    if (!CreateDatabaseFile(building.databasePath, building, error)) {
        QFile::remove(building.databasePath);
        return false;
    }
    bool done = FillNewDatabase(building, sources, error);
    // The engine makes the file 0660 whatever the umask; it holds the business's data, for its
    // owner alone.
    if (done && !QFile::setPermissions(building.databasePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error) *error = QStringLiteral("Não foi possível restringir o acesso a %1.").arg(target);
        done = false;
    }
    if (done && !QFile::rename(building.databasePath, target)) {
        if (error) *error = QStringLiteral("Não foi possível gravar a base de dados em %1.").arg(target);
        done = false;
    }
    if (!done) QFile::remove(building.databasePath);
    return done;
}

bool createDatabaseIfMissing(const DatabaseSettings &settings, bool *created, QString *error,
                             const SchemaSources &sources) {
    if (created) *created = false;
    if (settings.remote || QFileInfo::exists(settings.databasePath)) return true;
    if (!createDatabase(settings, error, sources)) return false;
    if (created) *created = true;
    return true;
}

bool upgradeSchema(TDM1 &dm, QString *error, const QString &scriptFolder) {
    for (const SchemaUpdate &update : kSchemaUpdates) {
        const QString name = QString::fromLatin1(update.script);
        // Applied before, or built in by the schema script the database was created with.
        BufferedQuery done;
        if (!done.open(dm,
                       QStringLiteral("select count(*) FEITOS from VERSAO_SCHEMA where SCRIPT = :SCRIPT or "
                                      "(SCRIPT = 'schema.sql' and VERSAO >= :VERSAO)"),
                       {{QStringLiteral("SCRIPT"), name}, {QStringLiteral("VERSAO"), update.version}}, error)) {
            return false;
        }
        RowReader row = done.reader();
        const int feitos = row.integer(QStringLiteral("FEITOS"));
        if (!row.ok()) {
            if (error) *error = row.error();
            return false;
        }
        if (feitos > 0) continue;
        QString script;
        if (!ReadTextFile(scriptFolder + QLatin1Char('/') + name, script, error)) return false;
        QString reason;
        if (!applySqlScript(dm, script, &reason)) {
            if (error) *error = QStringLiteral("Erro ao atualizar a base de dados (%1): %2").arg(name, reason);
            return false;
        }
        TransactionScope scope(dm);
        if (!scope.began()) {
            if (error) *error = scope.error();
            return false;
        }
        QSqlQuery record(dm.IBDatabase1.handle());
        const bool recorded =
            record.prepare(QStringLiteral("insert into VERSAO_SCHEMA (VERSAO, SCRIPT) select coalesce(max(VERSAO), 0) "
                                          "+ 1, ? from VERSAO_SCHEMA")) &&
            (record.addBindValue(name), record.exec());
        if (!recorded) {
            if (error) *error = record.lastError().text().trimmed();
            return false;
        }
        record.finish();
        if (!scope.commit(error)) return false;
    }
    return true;
}

bool readSchemaVersion(TDM1 &dm, int *version, QString *error) {
    BufferedQuery query;
    if (!query.open(dm, QStringLiteral("select max(VERSAO) VERSAO from VERSAO_SCHEMA"), {}, error)) return false;
    RowReader row = query.reader();
    const int found = row.integer(QStringLiteral("VERSAO"));
    if (!row.ok()) {
        if (error) *error = row.error();
        return false;
    }
    if (version) *version = found;
    return true;
}
