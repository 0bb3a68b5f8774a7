// The remote connection: a Firebird server on 127.0.0.1, reached as "server:path" with a user and
// a password. scripts/run-tests.sh starts the server and exports where it is; without it the test
// is skipped.
#include "engine/database/cadastro_records.h"
#include "engine/database/schema.h"
#include "tests/support/test_database.h"

#include <QUuid>
#include <QtTest>

class TestRemoteConnection : public QObject {
    Q_OBJECT

    DatabaseSettings settings_;

    DatabaseSettings NewDatabase() const {
        DatabaseSettings s = settings_;
        s.databasePath +=
            QStringLiteral("/remote-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
        return s;
    }

private slots:
    void initTestCase() {
        const QString server = qEnvironmentVariable("QVNFE_TEST_FB_SERVER");
        const QString folder = qEnvironmentVariable("QVNFE_TEST_FB_DIR");
        if (server.isEmpty() || folder.isEmpty() || !qEnvironmentVariableIsSet("QVNFE_TEST_FB_PASSWORD")) {
            QSKIP(
                "No Firebird server given: QVNFE_TEST_FB_SERVER, QVNFE_TEST_FB_DIR, QVNFE_TEST_FB_USER and "
                "QVNFE_TEST_FB_PASSWORD are set by scripts/run-tests.sh when it starts one on 127.0.0.1.");
        }
        testsupport::UsePrivateFirebirdLock();
        settings_.remote = true;
        settings_.serverName = server;
        settings_.databasePath = folder;
        settings_.userName = qEnvironmentVariable("QVNFE_TEST_FB_USER", QStringLiteral("SYSDBA"));
        settings_.password = qEnvironmentVariable("QVNFE_TEST_FB_PASSWORD");
    }

    void createsConnectsAndKeepsRecords() {
        const DatabaseSettings settings = NewDatabase();
        QCOMPARE(settings.databaseName(), settings.serverName + ':' + settings.databasePath);
        QVERIFY_RUNS(createDatabase(settings));

        TDM1 dm(QStringLiteral("remote"));
        QVERIFY_RUNS(dm.connect(settings));
        QVERIFY(dm.IBDatabase1.connected());
        QVERIFY(dm.IBTransaction1.inTransaction());
        int version = 0;
        QVERIFY_RUNS(version = readSchemaVersion(dm));
        QCOMPARE(version, kSchemaVersion);

        Cliente c;
        c.NOME = QStringLiteral("Cliente Remoto Ação");
        c.CGCCPF = QStringLiteral("123.456.789-09");
        c.UF = QStringLiteral("EX");
        c.CIDADE = QStringLiteral("Lisboa");
        c.TIPO = QStringLiteral("C");
        c.INDIE_CLIENTE = 9;
        StatementHolder qryCliIns;
        QVERIFY_RUNS(InserirCliente(qryCliIns, c));
        StatementResult result;
        QVERIFY_RUNS(result = qryCliIns.run(dm));
        const int codcli = result.returned.value(0).toInt();
        QVERIFY(codcli > 0);

        BufferedQuery row;
        QVERIFY_RUNS(row.open(dm, "select * from CADASTRO where CODCLI = :CODCLI", {{"CODCLI", codcli}}));
        Cliente loaded;
        QVERIFY_RUNS(CarregarCliente(row.record(), loaded));
        QCOMPARE(loaded.NOME, c.NOME);
        QCOMPARE(loaded.CGCCPF, QStringLiteral("12345678909"));
        QCOMPARE(loaded.INDIE_CLIENTE, 9);
        QCOMPARE(row.reader().text("CIDADE"), QStringLiteral("Exterior"));

        // A connection that is live is not opened a second time.
        QVERIFY_RUNS(dm.connect(settings));
        QVERIFY(dm.IBDatabase1.connected());
    }

    void wrongPasswordIsRefused() {
        const DatabaseSettings settings = NewDatabase();
        QVERIFY_RUNS(createDatabase(settings));
        DatabaseSettings wrong = settings;
        wrong.password += QStringLiteral("-wrong");
        TDM1 dm(QStringLiteral("remote-wrong"));
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, dm.connect(wrong));
        QVERIFY(!error.isEmpty());
        QVERIFY(!dm.IBDatabase1.connected());
    }

    void failedRemoteCreationIsDropped() {
        QTemporaryDir folder;
        SchemaSources broken;
        broken.scriptFile = folder.filePath(QStringLiteral("broken.sql"));
        QFile script(broken.scriptFile);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y NO_SUCH_TYPE);\n");
        script.close();

        const DatabaseSettings settings = NewDatabase();
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, createDatabase(settings, broken));
        QVERIFY(error.contains(QLatin1String("linha 2")));
        TDM1 dm(QStringLiteral("remote-dropped"));
        QVERIFY_REFUSED(DatabaseError, error, dm.connect(settings));
        QVERIFY(!QFile::exists(settings.databasePath));  // the server runs on this machine
    }
};

QTEST_GUILESS_MAIN(TestRemoteConnection)
#include "test_remote_connection.moc"
