// The data module: the program's one database connection and its one transaction.
//
// Every statement of the program runs on IBDatabase1 inside IBTransaction1, which start-up opens
// once; each routine commits its work keeping the transaction open (commit retaining).
#pragma once

#include "engine/database/database_error.h"
#include "engine/database/database_settings.h"

#include <QSqlDatabase>
#include <QString>

// Points the embedded engine's lock files at `folder` unless FIREBIRD_LOCK is set already. The
// engine reads the variable once, at the first connection of the process, and its default
// (/tmp/firebird) may belong to another user. An empty `folder` means "qvnfe-firebird" in the
// user's private runtime folder (common/private_runtime_folder.h); DatabaseError when there is none.
void prepareFirebirdLockFolder(const QString &folder = QString());

// One Firebird connection through Qt's QIBASE driver, UTF8 on the wire.
class Database {
public:
    explicit Database(const QString &connectionName);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Connects with the user and password of `settings` to "server:path" (remote) or to the file
    // through the embedded engine (local). A connection that is already live is left as it is.
    // Throws DatabaseError with the reason when it cannot connect.
    void open(const DatabaseSettings &settings);
    void close();
    // Open and answering: the live test that decides whether to connect.
    bool connected() const;

    QSqlDatabase handle() const;
    const QString &connectionName() const { return connectionName_; }

private:
    QString connectionName_;
};

// The shared transaction over a Database. Qt has no commit retaining; committing and starting
// again at once gives the same effect for this single-connection program. Each step throws
// DatabaseError with the database's reason when it fails.
class Transaction {
public:
    explicit Transaction(Database &database) : database_(database) {}

    void startTransaction();
    void commit();
    void commitRetaining();
    void rollback();
    bool inTransaction() const { return active_ && database_.handle().isOpen(); }

private:
    Database &database_;
    bool active_ = false;
};

class TDM1;

// One unit of work on a transaction, by default DM1's shared one: it begins the transaction when
// none is active; commit() commits, retaining (the transaction goes on) when it was active before
// the scope; leaving the scope without commit() (a return, an exception) rolls back whatever the
// transaction holds uncommitted, and starts the shared transaction again when the scope found it
// active. So a save of several rows happens whole or not at all. Throws DatabaseError when the
// transaction cannot begin.
class TransactionScope {
public:
    explicit TransactionScope(TDM1 &dm);
    explicit TransactionScope(Transaction &transaction);
    ~TransactionScope();
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    // Commits the scope's work; throws DatabaseError when it cannot. A
    // failed commit leaves the work uncommitted, to be rolled back when the scope ends.
    void commit();
    bool committed() const { return committed_; }
    // Commits what the transaction holds so far and goes on in a fresh snapshot, so that the
    // scope's work sees what other connections committed since the transaction began (a Firebird
    // transaction sees the database as it stood at its start). The scope stays open: leaving it
    // without commit() rolls back what it did after the refresh. Call it before the scope writes.
    // Throws DatabaseError when it cannot.
    void refreshSnapshot();

private:
    Transaction &transaction_;
    bool retaining_ = false;
    bool committed_ = false;
};

// Work that runs in transactions of its own, one TransactionScope each, not in the shared one (a
// script's statements, an update's scripts): commits what the shared transaction holds and ends
// it for the life of the pause; resume(), or the end of the pause, starts it again when it was
// active. Throws DatabaseError when the shared transaction cannot be committed.
class TransactionPause {
public:
    explicit TransactionPause(Transaction &transaction);
    ~TransactionPause();
    TransactionPause(const TransactionPause &) = delete;
    TransactionPause &operator=(const TransactionPause &) = delete;

    // Starts the shared transaction again when it was active; throws DatabaseError when it cannot.
    // The end of the pause resumes without throwing.
    void resume();

private:
    Transaction &transaction_;
    bool wasActive_ = false;
    bool resumed_ = false;
};

class TDM1 {
public:
    explicit TDM1(const QString &connectionName = QStringLiteral("IBDatabase1"));
    TDM1(const TDM1 &) = delete;
    TDM1 &operator=(const TDM1 &) = delete;

    // Start-up's connection steps: user name and password, then the database name by the
    // remote flag ("server:path" or the path), connect when the connection is not live, and start
    // the transaction. Throws DatabaseError with the reason when the database cannot be reached.
    void connect(const DatabaseSettings &settings);

    Database IBDatabase1;
    Transaction IBTransaction1;
};

// The program's data module, created first at start-up; null until then.
extern TDM1 *DM1;
