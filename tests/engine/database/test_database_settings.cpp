// The connection settings start-up takes from the configuration: the [IBDB] keys and the password
// from the keyring (here no keyring answers, so the password is asked for once per run).
#include "configuration.h"
#include "database_settings.h"
#include "scripted_questions.h"
#include "secret_store.h"
#include "test_helpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestDatabaseSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.filePath(QStringLiteral("no-bus")).toUtf8());
        qputenv("QVNFE_HOME", home_.path().toUtf8());
    }
    void init() {
        questions_.clear();
        UserQuestions::setCurrent(&questions_);
        SecretStore().remove(DatabasePasswordKey());
        QFile::remove(home_.filePath(QStringLiteral("QvNFeConfig.ini")));
    }
    void cleanup() {
        QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join(QLatin1Char('\n'))));
        UserQuestions::setCurrent(nullptr);
    }

    void readFromTheConfiguration_data() {
        QTest::addColumn<QByteArray>("ibdb");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("serverName");

        QTest::newRow("local file written on Windows")
            << QByteArray(
                   "UserName=ADMIN\r\nConexaoRemota=0\r\nQvFcIbServerName= \r\n"
                   "QvFcIbDBPath=C:\\Velto\\Banco\\QVAUTOIB.GDB\r\n")
            << false << "C:/Velto/Banco/QVAUTOIB.GDB"
            << "ADMIN" << QString();
        QTest::newRow("remote server with its port")
            << QByteArray(
                   "UserName=SYSDBA\nConexaoRemota=1\nQvFcIbServerName=servidor/3051\n"
                   "QvFcIbDBPath=C:\\Banco\\QVAUTOIB.GDB\n")
            << true << "servidor/3051:C:\\Banco\\QVAUTOIB.GDB"
            << "SYSDBA"
            << "servidor/3051";
    }
    void readFromTheConfiguration() {
        QFETCH(QByteArray, ibdb);
        QFETCH(bool, remote);
        QFETCH(QString, databaseName);
        QFETCH(QString, userName);
        QFETCH(QString, serverName);
        testsupport::WriteAll(home_.filePath(QStringLiteral("QvNFeConfig.ini")), "[IBDB]\n" + ibdb);
        questions_.answerPassword(QStringLiteral("segredo"));

        const std::optional<DatabaseSettings> settings = DatabaseSettingsFromConfiguration();
        QVERIFY(settings.has_value());
        QCOMPARE(settings->remote, remote);
        QCOMPARE(settings->DatabaseName(), databaseName);
        QCOMPARE(settings->userName, userName);
        QCOMPARE(settings->serverName, serverName);
        QCOMPARE(settings->password, QStringLiteral("segredo"));
        // Asked once for the run.
        QCOMPARE(DatabaseSettingsFromConfiguration()->password, QStringLiteral("segredo"));
        QCOMPARE(questions_.asked().size(), 1);
    }

    void freshConfigurationNamesTheProgramsDatabase() {
        questions_.answerPassword(QStringLiteral("segredo"));
        const std::optional<DatabaseSettings> settings = DatabaseSettingsFromConfiguration();
        QVERIFY(settings.has_value());
        QVERIFY(!settings->remote);
        QCOMPARE(settings->databasePath, home_.path() + QStringLiteral("/Banco/QvAutoIB.GDB"));
        QCOMPARE(settings->userName, QStringLiteral("SYSDBA"));
    }

    void declinedPasswordGivesNoSettings() {
        questions_.answerPassword(std::nullopt);
        QVERIFY(!DatabaseSettingsFromConfiguration().has_value());
    }

private:
    QTemporaryDir home_;
    ScriptedQuestions questions_;
};

QTEST_GUILESS_MAIN(TestDatabaseSettings)
#include "test_database_settings.moc"
