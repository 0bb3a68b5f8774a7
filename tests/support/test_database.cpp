#include "test_database.h"

#include "schema.h"

#include <QUuid>

namespace testsupport {

void UsePrivateFirebirdLock() {
    static QTemporaryDir lockFolder;
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK")) PrepareFirebirdLockFolder(lockFolder.path());
}

TestDatabase::TestDatabase()
    : dm_(std::make_unique<TDM1>(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces))) {
    UsePrivateFirebirdLock();
}

QString TestDatabase::Path() const { return dir_.path() + QStringLiteral("/QvAutoIB.GDB"); }

bool TestDatabase::Create(QString *error) {
    DatabaseSettings settings;
    settings.databasePath = Path();
    settings.password = QStringLiteral("masterkey");
    return CreateDatabase(settings, error) && dm_->Connect(settings, error);
}

}  // namespace testsupport
