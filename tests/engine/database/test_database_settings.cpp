// The connection settings start-up takes from the configuration: the [IBDB] keys and the password
// from the keyring for a remote connection (here no keyring answers, so the password is asked for
// once per run); a local file needs none, so nobody is asked.
#include "common/secret_store.h"
#include "engine/configuration.h"
#include "engine/database/database_settings.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// Tests how databaseSettingsFromConfiguration builds connection settings from an [IBDB] section
// written into a temporary application folder, with scripted answers in place of the user's
// password question. Each test starts with no configuration file and no stored password, and with
// an emptied script installed as the current UserQuestions. Cleanup fails the test if the script
// recorded any problem, then uninstalls it. Remote rows expect exactly one password question
// across two reads, local rows and a fresh configuration expect none, and a declined question
// yields no settings.
class TestDatabaseSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Points the session bus at a path inside the temporary folder where nothing listens, so
        // no keyring service can answer and the password can only come from the scripted question.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.filePath(QStringLiteral("no-bus")).toUtf8());
    }
    void init() {
        questions_.clear();
        // Clearing first keeps answers or records from the previous data row from carrying into
        // this one.
        UserQuestions::setCurrent(&questions_);
        // Drops any password an earlier row stored, so this row's question is really asked.
        SecretStore().remove(databasePasswordKey());
        // With no file the settings come from defaults, which
        // freshConfigurationNamesTheProgramsDatabase relies on.
        QFile::remove(home_.filePath(QStringLiteral("QvNFeConfig.ini")));
    }
    void cleanup() {
        // Any problem the script recorded fails the test, listed one per line in the message.
        QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join(QLatin1Char('\n'))));
        // Uninstalls the script so nothing asks through it after this test.
        UserQuestions::setCurrent(nullptr);
    }

    void readFromTheConfiguration_data() {
        QTest::addColumn<QByteArray>("ibdb");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("password");

        // Windows-style text: CRLF line ends, a server name of one blank, and a backslashed path
        // that is expected back with forward slashes.
        QTest::newRow("local file written on Windows")
            << QByteArray(
                   "UserName=ADMIN\r\nConexaoRemota=0\r\nQvFcIbServerName= \r\n"
                   "QvFcIbDBPath=C:\\Velto\\Banco\\QVAUTOIB.GDB\r\n")
            << false << "C:/Velto/Banco/QVAUTOIB.GDB"
            << "ADMIN" << QString() << QString();
        // For a server, the database name is the server, a colon, then the path with its
        // backslashes kept, as in servidor/3051:C:\Banco\QVAUTOIB.GDB.
        QTest::newRow("remote server with its port")
            << QByteArray(
                   "UserName=SYSDBA\nConexaoRemota=1\nQvFcIbServerName=servidor/3051\n"
                   "QvFcIbDBPath=C:\\Banco\\QVAUTOIB.GDB\n")
            << true << "servidor/3051:C:\\Banco\\QVAUTOIB.GDB"
            << "SYSDBA"
            << "servidor/3051"
            << "segredo";
    }
    void readFromTheConfiguration() {
        QFETCH(QByteArray, ibdb);
        QFETCH(bool, remote);
        QFETCH(QString, databaseName);
        QFETCH(QString, userName);
        QFETCH(QString, serverName);
        QFETCH(QString, password);
        // The row's keys are written under an [IBDB] header before the settings are read.
        testsupport::WriteAll(home_.filePath(QStringLiteral("QvNFeConfig.ini")), "[IBDB]\n" + ibdb);
        // Only the remote row queues an answer, so a local read that asked anyway would find none.
        if (remote) questions_.answerPassword(QStringLiteral("segredo"));

        const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
        QVERIFY(settings.has_value());
        QCOMPARE(settings->remote, remote);
        QCOMPARE(settings->databaseName(), databaseName);
        QCOMPARE(settings->userName, userName);
        QCOMPARE(settings->serverName, serverName);
        QCOMPARE(settings->password, password);
        // Asked once for the run, and only for a server.
        QCOMPARE(databaseSettingsFromConfiguration()->password, password);
        QCOMPARE(questions_.asked().size(), remote ? 1 : 0);
    }

    void freshConfigurationNamesTheProgramsDatabase() {
        const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
        QVERIFY(settings.has_value());
        QVERIFY(!settings->remote);
        // With no file, the path defaults to Banco/QvAutoIB.GDB under the application folder and
        // the user to SYSDBA.
        QCOMPARE(settings->databasePath, home_.path() + QStringLiteral("/Banco/QvAutoIB.GDB"));
        QCOMPARE(settings->userName, QStringLiteral("SYSDBA"));
        QVERIFY(questions_.asked().isEmpty());
    }

    void declinedPasswordGivesNoSettings() {
        testsupport::WriteAll(home_.filePath(QStringLiteral("QvNFeConfig.ini")),
                              "[IBDB]\nConexaoRemota=1\nQvFcIbServerName=servidor\n");
        // std::nullopt plays the declined question; ConexaoRemota=1 with a server and no path is
        // enough to make it ask.
        questions_.answerPassword(std::nullopt);
        QVERIFY(!databaseSettingsFromConfiguration().has_value());
    }

private:
    testsupport::TemporaryAppFolder home_;
    ScriptedQuestions questions_;
};

QTEST_GUILESS_MAIN(TestDatabaseSettings)
#include "test_database_settings.moc"
