// A real embedded Firebird database for tests, built from the program's own schema script and
// reference data in a temporary folder, and the program's data module connected to it.
#pragma once

#include "dm1.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// Points the embedded engine's lock files at a private folder that lives as long as the process.
// Must run before the process's first database connection.
void UsePrivateFirebirdLock();

class TestDatabase {
public:
    TestDatabase();

    // Creates <temporary folder>/QvAutoIB.GDB and connects `Dm()` to it (transaction started).
    bool Create(QString *error);

    TDM1 &Dm() { return *dm_; }
    QString Path() const;
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<TDM1> dm_;
};

}  // namespace testsupport
