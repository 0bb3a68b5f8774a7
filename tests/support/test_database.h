// A real embedded Firebird database for tests, built from the program's own schema script and
// reference data in a temporary folder, and the program's data module connected to it.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "tests/support/test_helpers.h"

#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Checks a call that reports failure through an error text, which is declared here as `error_` for
// the call to fill: QVERIFY_OK(db.Create(&error_)). A failure shows that text.
#define QVERIFY_OK(call)                      \
    do {                                      \
        QString error_;                       \
        QVERIFY2((call), qPrintable(error_)); \
    } while (false)

namespace testsupport {

// Points the embedded engine's lock files at a private folder that lives as long as the process.
// Must run before the process's first database connection.
void UsePrivateFirebirdLock();

// Whether the engine forces each write of the database at `path` to the disk, as its header says
// (read through a connection of its own, which changes nothing); -1 when it cannot tell.
int ForcedWrites(const QString &path);

// Runs a composed statement on `dm` and gives the first value it returned (the new key of an
// insert); the running test fails when the statement fails.
int RunComposed(TDM1 &dm, const StatementHolder &holder);

// The row of `table` whose `keyColumn` holds `key` (an empty record when none, or when the
// query fails, which fails the running test).
QSqlRecord RowOf(TDM1 &dm, const QString &table, const QString &keyColumn, int key);

class TestDatabase {
public:
    TestDatabase();

    // Creates <temporary folder>/QvAutoIB.GDB and connects `Dm()` to it (transaction started).
    bool Create(QString *error);

    TDM1 &Dm() { return *dm_; }
    // Ends Dm()'s connection from another one, as a server that drops it does: Dm()'s next statement
    // fails with the database's reason.
    bool DropConnection(QString *error);
    // Connects Dm() again, with its transaction started.
    bool Reconnect(QString *error);
    QString Path() const;
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TDM1> dm_;
};

}  // namespace testsupport
