#include "tests/support/test_database.h"

#include "engine/database/schema.h"

#include <QUuid>

namespace testsupport {

void UsePrivateFirebirdLock() {
    static QTemporaryDir lockFolder;
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK")) prepareFirebirdLockFolder(lockFolder.path());
}

TestDatabase::TestDatabase()
    : dm_(std::make_unique<TDM1>(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces))) {
    UsePrivateFirebirdLock();
}

int RunComposed(TDM1 &dm, const StatementHolder &holder) {
    StatementResult result;
    QVNFE_RUN_OR_FAIL(result = holder.run(dm));
    return result.returned.value(0).toInt();
}

QSqlRecord RowOf(TDM1 &dm, const QString &table, const QString &keyColumn, int key) {
    BufferedQuery query;
    QVNFE_RUN_OR_FAIL(query.open(dm, QStringLiteral("select * from %1 where %2 = :K").arg(table, keyColumn),
                                 {{QStringLiteral("K"), key}}));
    return query.record();
}

QString TestDatabase::Path() const { return dir_.path() + QStringLiteral("/QvAutoIB.GDB"); }

bool TestDatabase::Create(QString *error) {
    DatabaseSettings settings;
    settings.databasePath = Path();
    settings.password = QStringLiteral("masterkey");
    return ranThrough<DatabaseError>(
        [&] {
            createDatabase(settings);
            dm_->connect(settings);
        },
        error);
}

}  // namespace testsupport
