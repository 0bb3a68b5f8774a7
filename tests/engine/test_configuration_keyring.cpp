// The database password with the private test keyring of scripts/with-test-keyring.sh: a password
// line of the Windows program moves into the keyring, and the settings page reads and writes it
// there. Outside that keyring the cases are skipped, so no test writes into a user's own keyring.
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "engine/configuration.h"
#include "tests/support/scripted_questions.h"

#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::ReadAll;

// What the Secret Service itself holds for the program's database password.
QString KeyringPassword() {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("user"), databasePasswordKey(),
                                               QStringLiteral("server"), SecretStore::defaultService()});
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

class TestConfigurationKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qEnvironmentVariable("QVNFE_TEST_KEYRING") != QLatin1String("1")) {
            QSKIP("needs the private test keyring: run through scripts/run-tests.sh or scripts/with-test-keyring.sh");
        }
    }

    void init() {
        dir_.emplace();
        QVERIFY(dir_->isValid());
        ini_ = dir_->filePath(QStringLiteral("QvNFeConfig.ini"));
        QVERIFY(SecretStore().remove(databasePasswordKey()));
        questions_.clear();
        UserQuestions::setCurrent(&questions_);
    }
    void cleanup() {
        QVERIFY(questions_.problems().isEmpty());
        UserQuestions::setCurrent(nullptr);
        dir_.reset();
    }

    void passwordLineMovesIntoTheKeyring() {
        QFile file(ini_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[IBDB]\r\nUserName=SYSDBA\r\nPassword= masterkey \r\nConexaoRemota=1\r\n");
        file.close();

        CreateIniFile();
        QCOMPARE(KeyringPassword(), QStringLiteral("masterkey"));
        const QByteArray after = ReadAll(ini_);
        QVERIFY(after.startsWith("[IBDB]\r\nUserName=SYSDBA\r\nConexaoRemota=1\r\n"));
        QVERIFY(!after.contains("masterkey"));
        QVERIFY(!IniFile(ini_).valueExists(QStringLiteral("IBDB"), QStringLiteral("Password")));

        QCOMPARE(databasePassword(), std::optional<QString>(QStringLiteral("masterkey")));
        QCOMPARE(CarregarConfiguracao().Password, QStringLiteral("masterkey"));
        QVERIFY(questions_.asked().isEmpty());
    }

    // A hand-edited file may repeat the section or the line, or be saved in UTF-16: every copy
    // leaves the file, and the keyring keeps the last one written.
    void everyPasswordLineLeavesTheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("kept");
        QTest::newRow("two lines in one section")
            << QByteArray("[IBDB]\nPassword=primeira\nUserName=SYSDBA\nPassword= segunda \n") << "segunda";
        QTest::newRow("second [IBDB] section")
            << QByteArray("[IBDB]\nUserName=SYSDBA\n[NFe]\nSerieNF=001\n[ibdb]\nPASSWORD=segunda\n") << "segunda";
        QTest::newRow("both sections")
            << QByteArray("[IBDB]\nPassword=primeira\n[NFe]\nSerieNF=001\n[IBDB]\nPassword=segunda\n") << "segunda";
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("saved in UTF-16 by a Windows editor")
            << QByteArray(utf16.encode(QStringLiteral("[IBDB]\r\nUserName=SYSDBA\r\nPassword=segunda\r\n")))
            << "segunda";
    }
    void everyPasswordLineLeavesTheFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, kept);
        testsupport::WriteAll(ini_, file);
        CreateIniFile();
        QCOMPARE(KeyringPassword(), kept);
        const QByteArray after = ReadAll(ini_);
        QVERIFY2(!after.contains("primeira") && !after.contains("segunda"), after.constData());
        QVERIFY(!after.toLower().contains("password"));
        CreateIniFile();  // nothing left to move
        QCOMPARE(KeyringPassword(), kept);
        QCOMPARE(databasePassword(), std::optional<QString>(kept));
    }

    // Nothing stored: the default password, without asking; the keyring stays empty.
    void defaultWhenTheKeyringHoldsNone() {
        QCOMPARE(databasePassword(), std::optional<QString>(QStringLiteral("qorvanite")));
        QCOMPARE(CarregarConfiguracao().Password, QStringLiteral("qorvanite"));
        QCOMPARE(KeyringPassword(), QString());
        QVERIFY(questions_.asked().isEmpty());
    }

    void settingsPageWritesTheKeyring() {
        Configuracoes c = CarregarConfiguracao();
        questions_.answerYesNo(true);
        QCOMPARE(SalvarConfiguracao(c), SaveOutcome::Saved);
        QCOMPARE(KeyringPassword(), QString());  // unchanged default: nothing written

        c.Password = QStringLiteral("outra senha");
        questions_.answerYesNo(true);
        QCOMPARE(SalvarConfiguracao(c), SaveOutcome::Saved);
        QCOMPARE(KeyringPassword(), QStringLiteral("outra senha"));
        QVERIFY(!ReadAll(ini_).contains("outra senha"));
        QCOMPARE(databasePassword(), std::optional<QString>(QStringLiteral("outra senha")));
    }

private:
    std::optional<testsupport::TemporaryAppFolder> dir_;
    QString ini_;
    ScriptedQuestions questions_;
};

QTEST_GUILESS_MAIN(TestConfigurationKeyring)
#include "test_configuration_keyring.moc"
