#include "engine/database/dm1.h"

#include "common/private_runtime_folder.h"
#include "engine/database/database_error.h"
#include "engine/database/firebird_icu.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <ibase.h>

#include <fcntl.h>
#include <unistd.h>

TDM1 *DM1 = nullptr;

namespace {

// The embedded engine opens the database file without close-on-exec, so a program started while
// connected (a browser opened for a link) would inherit the file and its lock, and the next start
// of this program would find the database "already opened" for as long as that program runs.
void keepDescriptorsFromChildren() {
    const QStringList descriptors = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : descriptors) {
        bool number = false;
        const int fd = name.toInt(&number);
        if (!number || fd <= STDERR_FILENO) continue;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// The embedded engine keeps in memory as many pages of a database as the database's header asks,
// and where it asks for none the 2,048 of its configuration: 16 MiB of the program's 8 KiB pages, a
// server's share, held by a desktop program that reads a few pages at a time and finds the others in
// the system's file cache. The program's databases ask for 256 (2 MiB).
constexpr int kEmbeddedCachePages = 256;

// A number the engine tells of the open database (isc_info_set_page_buffers: the page buffers its
// header asks for, 0 for none; isc_info_forced_writes: 1 when each write waits for the disk); -1
// when unknown.
int DatabaseInfo(const QSqlDatabase &db, char item) {
    const QVariant handle = db.driver()->handle();
    if (handle.metaType() != QMetaType::fromType<isc_db_handle>()) return -1;
    isc_db_handle database = *static_cast<const isc_db_handle *>(handle.constData());
    const char items[] = {item, isc_info_end};
    char answer[32] = {};
    ISC_STATUS_ARRAY status{};
    if (isc_database_info(status, &database, short(sizeof items), items, short(sizeof answer), answer) != 0 ||
        answer[0] != item)
        return -1;
    const short length = short(isc_vax_integer(answer + 1, 2));
    return int(isc_vax_integer(answer + 3, length));
}

// Writes `pages` into the database's header, with forced writes, through a connection of its own;
// the engine takes the cache the next time it opens the database.
bool SetHeader(const DatabaseSettings &settings, int pages) {
    QByteArray dpb = firebirdConnectionParameters(settings);
    dpb.append(char(isc_dpb_set_page_buffers)).append(char(4));
    for (int shift = 0; shift < 32; shift += 8) dpb.append(char((pages >> shift) & 0xFF));
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(1));
    const QByteArray name = QFile::encodeName(settings.databasePath);
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &database, short(dpb.size()),
                            dpb.constData()) != 0)
        return false;
    isc_detach_database(status, &database);
    return true;
}

}  // namespace

void prepareFirebirdLockFolder(const QString &folder) {
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return;
    QString path = folder;
    if (path.isEmpty()) {
        QString problem;
        const QString runtime = privateRuntimeFolder(&problem);
        // Without a folder of the user's own the engine would take its shared default: no opening.
        if (runtime.isEmpty())
            throw DatabaseError(QStringLiteral("Não há uma pasta particular para as travas da base de dados: ") +
                                problem);
        path = runtime + QStringLiteral("/qvnfe-firebird");
    }
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(path));
}

Database::Database(const QString &connectionName) : connectionName_(connectionName) {}

Database::~Database() {
    close();
    if (QSqlDatabase::contains(connectionName_)) QSqlDatabase::removeDatabase(connectionName_);
}

void Database::open(const DatabaseSettings &settings) {
    if (connected()) return;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
        throw DatabaseError(QStringLiteral("O driver Firebird do Qt (QIBASE) não está instalado."));
    if (!settings.remote) {
        prepareFirebirdLockFolder();
        shortenFirebirdIcuSearch();
    }
    QSqlDatabase db = QSqlDatabase::contains(connectionName_)
                          ? QSqlDatabase::database(connectionName_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName_);
    db.close();
    db.setHostName(QString());
    db.setDatabaseName(settings.databaseName());
    db.setUserName(settings.userName);
    db.setPassword(settings.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        throw DatabaseError::fromDriver(db.lastError().text(), QStringLiteral("abrir ") + settings.databaseName());
    keepDescriptorsFromChildren();
    // A database that does not ask for the embedded cache yet gets it from its next opening on; one
    // whose writes an upgrade left unforced has them forced again at once.
    if (!settings.remote) {
        const int pages = DatabaseInfo(db, isc_info_set_page_buffers);
        const int forced = DatabaseInfo(db, isc_info_forced_writes);
        if (((pages >= 0 && pages != kEmbeddedCachePages) || forced == 0) && !SetHeader(settings, kEmbeddedCachePages))
            qWarning().noquote() << "The database's header was not set:" << settings.databasePath;
    }
}

void Database::close() {
    if (!QSqlDatabase::contains(connectionName_)) return;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    db.close();
}

bool Database::connected() const {
    if (!QSqlDatabase::contains(connectionName_)) return false;
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isOpen()) return false;
    QSqlQuery probe(db);
    const bool answered = probe.exec(QStringLiteral("select 1 from RDB$DATABASE")) && probe.next();
    probe.finish();
    return answered;
}

QSqlDatabase Database::handle() const { return QSqlDatabase::database(connectionName_, false); }

void Transaction::startTransaction() {
    if (inTransaction()) return;
    active_ = false;
    QSqlDatabase db = database_.handle();
    if (!db.transaction()) throw DatabaseError::fromDriver(db.lastError().text(), QStringLiteral("iniciar a transação"));
    active_ = true;
}

void Transaction::commit() {
    if (!inTransaction()) return;
    QSqlDatabase db = database_.handle();
    if (!db.commit()) throw DatabaseError::fromDriver(db.lastError().text(), QStringLiteral("confirmar a transação"));
    active_ = false;
}

void Transaction::commitRetaining() {
    const bool wasActive = inTransaction();
    commit();
    if (wasActive) startTransaction();
}

void Transaction::rollback() {
    if (!inTransaction()) return;
    QSqlDatabase db = database_.handle();
    active_ = false;
    if (!db.rollback()) throw DatabaseError::fromDriver(db.lastError().text(), QStringLiteral("desfazer a transação"));
}

TransactionScope::TransactionScope(TDM1 &dm) : TransactionScope(dm.IBTransaction1) {}

TransactionScope::TransactionScope(Transaction &transaction) : transaction_(transaction) {
    retaining_ = transaction_.inTransaction();
    transaction_.startTransaction();
}

// Runs while an exception may be unwinding: a failure here has nobody to go to.
TransactionScope::~TransactionScope() {
    if (committed_) return;
    try {
        transaction_.rollback();
    } catch (const DatabaseError &) {
    }
    try {
        if (retaining_) transaction_.startTransaction();
    } catch (const DatabaseError &) {
    }
}

void TransactionScope::commit() {
    if (committed_) return;
    if (retaining_)
        transaction_.commitRetaining();
    else
        transaction_.commit();
    committed_ = true;
}

void TransactionScope::refreshSnapshot() {
    transaction_.commitRetaining();
}

TransactionPause::TransactionPause(Transaction &transaction) : transaction_(transaction) {
    wasActive_ = transaction_.inTransaction();
    transaction_.commit();
}

// Runs while an exception may be unwinding: a failure here has nobody to go to.
TransactionPause::~TransactionPause() {
    try {
        resume();
    } catch (const DatabaseError &) {
    }
}

void TransactionPause::resume() {
    if (resumed_) return;
    resumed_ = true;
    if (wasActive_) transaction_.startTransaction();
}

TDM1::TDM1(const QString &connectionName) : IBDatabase1(connectionName), IBTransaction1(IBDatabase1) {}

void TDM1::connect(const DatabaseSettings &settings) {
    if (!IBDatabase1.connected()) IBDatabase1.open(settings);
    IBTransaction1.startTransaction();
}
