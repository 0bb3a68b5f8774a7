#include "engine/database/schema.h"

#include "engine/database/database_error.h"
#include "engine/database/sql_script.h"
#include "engine/database/sql_statement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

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
    {"pedidos_itens_impostos.sql", 9},
    {"pedidos_busca_achar.sql", 10},
    {"pedidos_emissao_digitada.sql", 11},
    {"pedidos_itens_icms_efetivo.sql", 12},
    {"pedidos_grupos_400.sql", 13},
    {"pedidos_lotes_medicamentos.sql", 14},
    {"ibscbs.sql", 15},
    {"produtos_aliquota_pis.sql", 16},
    {"pedidos_itens_precos.sql", 17},
    {"pedidos_itens_deduz_desonerado.sql", 18},
    {"eventos_pendentes.sql", 19},
    {"pedidos_itens_ibscbs_diferimento.sql", 20},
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

// The page cache of an upgrade that has scripts to apply: 128 MiB of 8 KiB pages, for its duration.
constexpr int kUpgradeCachePages = 16384;

// Attaches to a local database with `dpb`, whose settings change its header, and detaches again.
void Attach(const DatabaseSettings &settings, const QByteArray &dpb) {
    const QByteArray name = QFile::encodeName(settings.databasePath);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.constData()))
        throw DatabaseError(QStringLiteral("Erro ao preparar a atualização da base de dados: ") +
                            FirebirdStatusText(status));
    isc_detach_database(status, &db);
}

// Asks, in the header of a local database, for `pages` of page cache from its next opening on.
void AskPageCache(const DatabaseSettings &settings, int pages) {
    QByteArray dpb = firebirdConnectionParameters(settings);
    dpb.append(char(isc_dpb_set_page_buffers)).append(char(4));
    for (int shift = 0; shift < 32; shift += 8) dpb.append(char((pages >> shift) & 0xFF));
    Attach(settings, dpb);
}

// Whether each page the engine writes of a local database waits until it is on the disk, from now
// on. An upgrade does not force them: with each page of a commit written through on its own, a
// stretch's commit waited on a thousand writes, most of the upgrade's time. It syncs the file after
// each commit instead (SyncFile), as a whole, and forces the writes again when it ends; an upgrade
// that could not (the program killed) leaves it to the program's next opening (Database::open).
void ForceWrites(const DatabaseSettings &settings, bool forced) {
    QByteArray dpb = firebirdConnectionParameters(settings);
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(forced ? 1 : 0));
    Attach(settings, dpb);
}

// The writes of a local database unforced for the life of the object, each attach made through
// `attaching`; forced again however the upgrade ends.
class UnforcedWrites {
public:
    using Attaching = std::function<void(const std::function<void()> &)>;
    UnforcedWrites(const DatabaseSettings &settings, Attaching attaching)
        : settings_(settings), attaching_(std::move(attaching)) {
        attaching_([this] { ForceWrites(settings_, false); });
    }
    ~UnforcedWrites() {
        try {
            attaching_([this] { ForceWrites(settings_, true); });
        } catch (const DatabaseError &) {
            // The program's next opening of the database forces them.
        }
    }
    UnforcedWrites(const UnforcedWrites &) = delete;
    UnforcedWrites &operator=(const UnforcedWrites &) = delete;

private:
    DatabaseSettings settings_;
    Attaching attaching_;
};

// The copy of a local database as it was before its upgrade, beside it: the upgrade does not force
// its writes (UnforcedWrites), so a power cut in the middle of a stretch could leave the file
// damaged, and the copy is then what the office goes back to.
QString CopiaAntesDaAtualizacao(const QString &database) { return database + QStringLiteral(".antes-da-atualizacao"); }

const QString kInterrompida = QStringLiteral("A atualização da base de dados foi interrompida.");

// Waits until what the engine wrote of the file at `path` is on the disk.
void SyncFile(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) throw DatabaseError(QStringLiteral("Não foi possível gravar a base de dados %1 no disco.").arg(path));
}

// An upgrade's control, and whether one of its statements is running in the database engine.
struct Andamento {
    explicit Andamento(const UpgradeControl &upgrade, QString unforced = QString())
        : control(upgrade), unforcedFile(std::move(unforced)) {}

    const UpgradeControl &control;
    std::atomic<bool> running{false};
    // The local file whose writes the engine does not force (ForceWrites); empty: forced.
    QString unforcedFile;

    bool stopped() const { return control.stop && control.stop->load(); }
    void tell(const UpgradeProgress &progress) const {
        if (control.progress) control.progress(progress);
    }
    // After each commit: what it wrote reaches the disk before the upgrade goes on.
    void committed() const {
        if (!unforcedFile.isEmpty()) SyncFile(unforcedFile);
    }
};

// The bytes the copy before the upgrade reads and writes between two reports: a few tenths of a
// second of a disk, so that the count moves and a stop is seen that often.
constexpr qint64 kPedacoDaCopia = 16 << 20;

// Makes the copy, through a temporary file synced before it takes the copy's name, a piece at a
// time, telling the MiB copied after each; one left by an upgrade that did not end is the older
// state, and stays. A stop between two pieces removes the temporary file and throws: the database
// is as it was, and the next start copies it again. False when it could not be made (a full disk):
// the upgrade then forces its writes, slower and as safe.
bool CopiarAntesDaAtualizacao(const QString &database, const Andamento &andamento) {
    const QString copia = CopiaAntesDaAtualizacao(database);
    if (QFileInfo::exists(copia)) return true;
    QFile origem(database);
    QFile temporaria(TemporaryNameBeside(copia));
    auto removida = qScopeGuard([&] {
        temporaria.close();
        temporaria.remove();
    });
    if (!origem.open(QIODevice::ReadOnly) || !temporaria.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const qint64 pedaco =
        andamento.control.bytesPorPedacoDaCopia > 0 ? andamento.control.bytesPorPedacoDaCopia : kPedacoDaCopia;
    const qint64 tamanho = origem.size();
    const auto megabytes = [](qint64 bytes) { return int((bytes + (1 << 20) - 1) >> 20); };
    UpgradeProgress progress{QString(), 0, 0, 0, megabytes(tamanho)};
    andamento.tell(progress);
    QByteArray buffer(int(std::min(pedaco, tamanho) + 1), Qt::Uninitialized);
    for (qint64 copiados = 0; copiados < tamanho;) {
        if (andamento.stopped()) throw DatabaseError(kInterrompida);
        const qint64 lidos = origem.read(buffer.data(), std::min(pedaco, tamanho - copiados));
        if (lidos <= 0 || temporaria.write(buffer.constData(), lidos) != lidos) return false;
        copiados += lidos;
        progress.megabytesCopiados = int(copiados >> 20);
        if (copiados == tamanho) progress.megabytesCopiados = progress.megabytes;
        andamento.tell(progress);
    }
    if (!temporaria.flush() || ::fsync(temporaria.handle()) != 0) return false;
    temporaria.close();
    if (!temporaria.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !temporaria.rename(copia))
        return false;
    removida.dismiss();
    return true;
}

// Cancels the statement that a connection runs once the upgrade is to stop, from a thread of its
// own: the thread that runs the statement waits inside the database engine. Between statements the
// upgrade sees the stop itself, and nothing is cancelled (a cancel would fail the next call, the
// rollback).
class CancelOnStop {
public:
    CancelOnStop(Database &database, const Andamento &andamento) {
        if (!andamento.control.stop) return;
        const QVariant handle = database.handle().driver()->handle();
        if (handle.metaType() != QMetaType::fromType<isc_db_handle>()) return;
        handle_ = *static_cast<const isc_db_handle *>(handle.constData());
        thread_ = std::thread([this, &andamento] { watch(andamento); });
    }
    ~CancelOnStop() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    CancelOnStop(const CancelOnStop &) = delete;
    CancelOnStop &operator=(const CancelOnStop &) = delete;

private:
    void watch(const Andamento &andamento) {
        std::unique_lock lock(mutex_);
        while (!ended_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
            if (!andamento.stopped() || !andamento.running.load()) continue;
            ISC_STATUS_ARRAY status{};
            if (fb_cancel_operation(status, &handle_, fb_cancel_raise) == 0) return;
        }
    }

    isc_db_handle handle_ = 0;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};

// A statement that goes over the orders stretch by stretch: it names the stretch's last key.
bool GoesOverOrders(const QString &statement) {
    return statement.contains(QLatin1String("'ULTIMO_PEDIDO'"), Qt::CaseInsensitive);
}

void Run(QSqlQuery &query, const QString &statement, Andamento &andamento) {
    andamento.running.store(true);
    const bool ran = query.exec(statement);
    andamento.running.store(false);
    const QString refused = query.lastError().text().trimmed();
    query.finish();
    if (!ran) throw DatabaseError(refused);
}

// How long a stretch of a statement that goes over the orders is meant to take: a quarter of the
// longest wait for the count to move on the splash, as a stretch may take twice as long as the one
// before on a busy machine.
constexpr qint64 kStretchMilliseconds = 500;

// The next piece of the keys of PEDIDOS, in order, from `first` on: at most `count` of them, read
// through the primary key's index as one text (fetched row by row through the driver, a hundred
// thousand keys took seconds).
QList<int> OrderKeysFrom(const QSqlDatabase &db, int first, qsizetype count) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool read = query.prepare(QStringLiteral("select list(COD_PEDIDOS) from (select first %1 COD_PEDIDOS "
                                                   "from PEDIDOS where COD_PEDIDOS >= ? order by COD_PEDIDOS)")
                                        .arg(count)) &&
                      (query.addBindValue(first), query.exec()) && query.next();
    const QString refused = query.lastError().text().trimmed();
    const QByteArray text = read ? query.value(0).toByteArray() : QByteArray();
    query.finish();
    if (!read) throw DatabaseError(refused);
    QList<int> keys;
    if (text.isEmpty()) return keys;
    keys.reserve(text.count(',') + 1);
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype to = text.indexOf(',', from);
        if (to < 0) to = text.size();
        keys << QByteArrayView(text).sliced(from, to - from).toInt();
        from = to + 1;
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The keys of PEDIDOS in order, as one transaction sees them, read a piece at a time: read at once,
// a hundred thousand orders of a busy machine's disk kept the splash still for seconds. Each piece
// is sized to take about kStretchMilliseconds, and tells the upgrade's progress after it (no count
// yet) and sees a stop, which nothing read needs undone.
QList<int> OrderKeys(Transaction &transaction, const QSqlDatabase &db, const Andamento &andamento,
                     const UpgradeProgress &progress) {
    TransactionScope scope(transaction);
    QList<int> keys;
    qsizetype piece = 4096;
    for (;;) {
        QElapsedTimer took;
        took.start();
        const QList<int> read = OrderKeysFrom(db, keys.isEmpty() ? INT_MIN : keys.last() + 1, piece);
        keys += read;
        if (read.size() < piece || keys.last() == INT_MAX) break;
        andamento.tell(progress);
        if (andamento.stopped()) throw DatabaseError(kInterrompida);
        const qint64 elapsed = std::max<qint64>(took.elapsed(), 1);
        piece = std::clamp<qsizetype>(piece * kStretchMilliseconds / elapsed, piece / 2, piece * 2);
        piece = std::max<qsizetype>(piece, 1024);
    }
    scope.commit();
    return keys;
}

void SetStretch(const QSqlDatabase &db, qint64 first, qint64 last) {
    QSqlQuery query(db);
    const bool set =
        query.prepare(QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'PRIMEIRO_PEDIDO', ?), "
                                     "rdb$set_context('USER_TRANSACTION', 'ULTIMO_PEDIDO', ?) from rdb$database")) &&
        (query.addBindValue(QString::number(first)), query.addBindValue(QString::number(last)), query.exec()) &&
        query.next();
    const QString refused = query.lastError().text().trimmed();
    query.finish();
    if (!set) throw DatabaseError(refused);
}

// Runs a statement that goes over the orders, a stretch of keys at a time (together they cover
// every key, so that a row of another table without its order is in one too), each stretch in a
// transaction of its own that commits: a stop between two stretches keeps what the ones before did,
// and the statement, run again from its first stretch, finds it done. A stretch is sized to take
// about kStretchMilliseconds (or holds the control's count of orders), so that progress is told and
// a stop is seen that often, and a rollback undoes that much at most; each commit writes the index pages the
// stretch changed, so a shorter stretch writes the same pages more often.
void RunOverOrders(Transaction &transaction, const QSqlDatabase &db, const QString &statement, Andamento &andamento,
                   UpgradeProgress progress) {
    const QList<int> keys = OrderKeys(transaction, db, andamento, progress);
    progress.pedidos = int(keys.size());
    andamento.tell(progress);
    const qsizetype fixed = andamento.control.pedidosPorTrecho;
    qsizetype done = 0;
    qsizetype stretch = fixed > 0 ? fixed : 64;
    do {
        const qsizetype end = std::min(keys.size(), done + stretch);
        QElapsedTimer took;
        took.start();
        {
            TransactionScope scope(transaction);
            SetStretch(db, done == 0 ? qint64(INT_MIN) : qint64(keys.at(done - 1)) + 1,
                       end == keys.size() ? qint64(INT_MAX) : keys.at(end - 1));
            QSqlQuery query(db);
            Run(query, statement, andamento);
            scope.commit();
        }
        andamento.committed();
        const qint64 elapsed = std::max<qint64>(took.elapsed(), 1);
        done = end;
        progress.pedidosFeitos = int(done);
        andamento.tell(progress);
        if (andamento.stopped() && done < keys.size()) throw DatabaseError(kInterrompida);
        if (fixed > 0) continue;
        stretch = std::clamp<qsizetype>(stretch * kStretchMilliseconds / elapsed, stretch / 2, stretch * 2);
        stretch = std::max<qsizetype>(stretch, 16);
    } while (done < keys.size());
}

// applySqlScript's work, telling of each statement and stopping when the control says so.
void ApplyScript(Database &database, Transaction &transaction, const QString &script, Andamento &andamento,
                 const QString &name) {
    const QList<SqlScriptStatement> statements = splitSqlScript(script);
    TransactionPause pause(transaction);
    for (const SqlScriptStatement &statement : statements) {
        if (andamento.stopped()) throw DatabaseError(kInterrompida);
        const UpgradeProgress progress{name, 0, 0};
        andamento.tell(progress);
        try {
            if (GoesOverOrders(statement.text)) {
                RunOverOrders(transaction, database.handle(), statement.text, andamento, progress);
            } else {
                TransactionScope scope(transaction);
                QSqlQuery query(database.handle());
                Run(query, statement.text, andamento);
                scope.commit();
                andamento.committed();
            }
        } catch (const DatabaseError &e) {
            if (andamento.stopped()) throw DatabaseError(kInterrompida);
            throw DatabaseError(
                QStringLiteral("Erro no comando da linha %1 do script: %2").arg(statement.line).arg(e.message()));
        }
    }
    pause.resume();
}

void ApplyUpdate(Database &database, Transaction &transaction, const QString &folder, const SchemaUpdate &update,
                 Andamento &andamento) {
    const QString name = QString::fromLatin1(update.script);
    const QString script = ReadTextFile(folder + QLatin1Char('/') + name);
    try {
        ApplyScript(database, transaction, script, andamento, name);
    } catch (const DatabaseError &e) {
        if (andamento.stopped()) throw;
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
    const UpgradeControl control;
    Andamento andamento(control);
    for (const SchemaUpdate &update : kSchemaUpdates)
        ApplyUpdate(database, transaction, sources.updateFolder, update, andamento);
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
    const UpgradeControl control;
    Andamento andamento(control);
    ApplyScript(database, transaction, script, andamento, QString());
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

bool upgradeSchema(TDM1 &dm, const UpgradeControl &control, const QString &scriptFolder) {
    // The scripts already applied, read once: a start with the schema current costs one statement.
    const QList<VersaoSchema> applied = ReadAppliedScripts(dm);
    bool any = false;
    const bool pending = std::any_of(std::begin(kSchemaUpdates), std::end(kSchemaUpdates),
                                     [&](const SchemaUpdate &update) { return !IsApplied(applied, update); });
    const bool local = pending && control.database && !control.database->remote;
    const auto attaching = [&](const std::function<void()> &attach) {
        if (control.attaching) {
            control.attaching(attach);
        } else {
            attach();
        }
    };
    Andamento andamento(control);
    // Before anything changes the file: a stop during the copy leaves it as it was.
    const bool copiada = local && CopiarAntesDaAtualizacao(control.database->databasePath, andamento);
    // The engine sizes its cache as the header asks when it opens the file; Database::open asks
    // for the program's own again at once, for the opening after this one.
    if (local) {
        attaching([&] {
            AskPageCache(*control.database, kUpgradeCachePages);
            dm.IBTransaction1.commit();
            dm.IBDatabase1.close();
            dm.connect(*control.database);
        });
    }
    std::optional<UnforcedWrites> unforced =
        copiada ? std::make_optional<UnforcedWrites>(*control.database, attaching) : std::nullopt;
    if (copiada) andamento.unforcedFile = control.database->databasePath;
    const CancelOnStop canceller(dm.IBDatabase1, andamento);
    for (const SchemaUpdate &update : kSchemaUpdates) {
        if (IsApplied(applied, update)) continue;
        ApplyUpdate(dm.IBDatabase1, dm.IBTransaction1, scriptFolder, update, andamento);
        const QString name = QString::fromLatin1(update.script);
        TransactionScope scope(dm);
        QSqlQuery record(dm.IBDatabase1.handle());
        // The version the script brings the database to, as the table of updates names it: scripts of
        // versions developed side by side are numbered apart, not one after the other.
        const bool recorded = record.prepare(InsertVersion(QStringLiteral("values (?, ?)"))) &&
                              (record.addBindValue(update.version), record.addBindValue(name), record.exec());
        if (!recorded) throw DatabaseError::fromDriver(record.lastError().text(), record.lastQuery());
        record.finish();
        scope.commit();
        andamento.committed();
        any = true;
    }
    if (copiada) {
        unforced.reset();
        QFile::remove(CopiaAntesDaAtualizacao(control.database->databasePath));
    }
    return any;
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
