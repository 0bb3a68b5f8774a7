// Building a new database: the file, the schema script, the reference data and the version row.
#pragma once

#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/record_columns.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// The schema version that the script and the program's update scripts build; each update script
// applied later adds a row.
constexpr int kSchemaVersion = 20;

// A row of VERSAO_SCHEMA: a script applied and the version it brought the database to.
struct VersaoSchema {
    int COD_VERSAO_SCHEMA = 0;
    int VERSAO = 0;
    QString SCRIPT;
    QDateTime DATAHORA_APLICACAO;
};
const records::ColumnTable<VersaoSchema> &VersaoSchemaColumns();

// Where a new database's definition comes from; by default the copies built into the program.
struct SchemaSources {
    QString scriptFile = QStringLiteral(":/qvnfe/database/sql/schema.sql");
    QString updateFolder = QStringLiteral(":/qvnfe/database/sql");
    QString dataFolder = QStringLiteral(":/qvnfe/database/data");
};

// Runs the statements of `script` in order, each committed on its own: Firebird completes a DDL
// statement only at commit, and the next one may depend on it. A statement that goes over the
// orders (below, UpgradeProgress) runs stretch by stretch. Stops at the first failure, naming
// the statement's line. The transaction is active afterwards if it was before. The routines here
// throw DatabaseError with the reason.
void applySqlScript(Database &database, Transaction &transaction, const QString &script);
inline void applySqlScript(TDM1 &dm, const QString &script) {
    applySqlScript(dm.IBDatabase1, dm.IBTransaction1, script);
}

// Fills the reference tables UF, MUNICIPIO, PAISES, CFOP_CODIGO and SITUACAO_TRIBUTARIA from the
// data files of `folder` (the header line names the columns) and records the schema version, all
// in one transaction: either every row is there or none.
void loadReferenceData(Database &database, const QString &folder);

// Creates the database that `settings` names, UTF8 throughout, with the schema (the script, then
// every update script in order, as upgradeSchema brings an older database up) and the reference
// data. A local file is built under a temporary name in the target's folder and renamed into place
// only when everything succeeded, so a failure leaves no file behind; it is its owner's alone
// (0600). A remote database is created by its server and dropped again on failure. An existing
// database is never touched.
void createDatabase(const DatabaseSettings &settings, const SchemaSources &sources = {});

// What start-up calls for a local configuration: creates the database when its file does not
// exist. True when it created it.
bool createDatabaseIfMissing(const DatabaseSettings &settings, const SchemaSources &sources = {});

// How far an upgrade is. A statement of an update script that goes over every order (it reads the
// context variables PRIMEIRO_PEDIDO and ULTIMO_PEDIDO of its transaction, the keys of a stretch of
// PEDIDOS, and works on the orders of that stretch only) is run stretch by stretch, each stretch
// committed on its own, and tells how many orders it has done. Such a statement is written so that,
// run again from its first stretch after a stop, it completes what the stretches before left.
struct UpgradeProgress {
    QString script;         // the update script being applied
    int pedidosFeitos = 0;  // orders that the running statement has done
    int pedidos = 0;        // the orders it goes over; 0 for a statement that goes over none
    // The copy of a local database made before its upgrade (below, upgradeSchema): MiB copied and
    // the file's MiB; 0 of 0 once the copy is made, or when there is none to make.
    int megabytesCopiados = 0;
    int megabytes = 0;
};

struct UpgradeControl {
    // Told as the copy before the upgrade begins and after each of its pieces, as each statement
    // begins, while one that goes over the orders reads their keys (every half second or so), as it
    // has counted them, and after each of its stretches; on the calling thread.
    std::function<void(const UpgradeProgress &)> progress;
    // Once it is set (from any thread, or a signal handler) the upgrade ends within a fraction of a
    // second: the statement or stretch running is cancelled and rolled back with its transaction,
    // the script is not recorded, and upgradeSchema throws DatabaseError. Statements and stretches
    // committed before stay: each is safe to run again, and the next start applies the script again.
    const std::atomic<bool> *stop = nullptr;
    // Orders per stretch; 0: each stretch sized to take about half a second.
    int pedidosPorTrecho = 0;
    // Bytes the copy before the upgrade reads and writes between two reports; 0: 16 MiB.
    qint64 bytesPorPedacoDaCopia = 0;
    // The connection's settings. For a local database with scripts to apply, the upgrade opens it
    // again with a page cache that holds what a rewrite of every order goes back to (its next
    // opening has the program's small cache again): in the small one every row written into a large
    // index wrote a page to the file. None: the upgrade runs on the connection as it is.
    std::optional<DatabaseSettings> database;
    // Runs the work that attaches to the database (start-up holds the termination signals back
    // meanwhile: the database client puts handlers of its own in place); empty: runs it directly.
    std::function<void(const std::function<void()> &)> attaching;
};

// Brings a database built by an earlier program up to the schema version this one builds: each of
// the program's own update scripts that VERSAO_SCHEMA does not record (and that the schema script
// the database was built with already held) runs statement by statement, each statement committed
// and safe to run again, and is then recorded. Start-up calls it after connecting; the
// transaction is active afterwards. True when a script was applied: the connection compiled the
// procedures of the scripts before the indexes they search by existed, so the caller connects
// again before it searches. A local database is first copied beside itself (the copy's MiB told as
// it goes); a stop during the copy removes what was copied and leaves the database as it was.
bool upgradeSchema(TDM1 &dm, const UpgradeControl &control = {},
                   const QString &scriptFolder = QStringLiteral(":/qvnfe/database/sql"));

// The highest schema version recorded in the database.
int readSchemaVersion(TDM1 &dm);
