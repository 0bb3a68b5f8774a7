#include "tests/support/test_database.h"

#include "engine/database/schema.h"

#include <QFile>
#include <QUuid>

#include <ibase.h>

namespace testsupport {

int ForcedWrites(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, 0, nullptr)) return -1;
    const char items[] = {isc_info_forced_writes, isc_info_end};
    char answer[16] = {};
    const bool told = isc_database_info(status, &db, short(sizeof items), items, short(sizeof answer), answer) == 0 &&
                      answer[0] == isc_info_forced_writes;
    isc_detach_database(status, &db);
    return told ? int(isc_vax_integer(answer + 3, short(isc_vax_integer(answer + 1, 2)))) : -1;
}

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

namespace {

DatabaseSettings Settings(const QString &path) {
    DatabaseSettings settings;
    settings.databasePath = path;
    settings.password = QStringLiteral("masterkey");
    return settings;
}

}  // namespace

bool TestDatabase::Create(QString *error) {
    return ranThrough<DatabaseError>(
        [&] {
            createDatabase(Settings(Path()));
            dm_->connect(Settings(Path()));
        },
        error);
}

bool TestDatabase::DropConnection(QString *error) {
    return ranThrough<DatabaseError>(
        [&] {
            TDM1 other(QStringLiteral("drop-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
            other.connect(Settings(Path()));
            executeSql(other,
                       QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
            other.IBTransaction1.commit();
            other.IBDatabase1.close();
        },
        error);
}

bool TestDatabase::Reconnect(QString *error) {
    // The dropped connection's transaction is gone with it: forgotten, not rolled back.
    ranThrough<DatabaseError>([&] { dm_->IBTransaction1.rollback(); });
    dm_->IBDatabase1.close();
    return ranThrough<DatabaseError>([&] { dm_->connect(Settings(Path())); }, error);
}

}  // namespace testsupport
