// The program's start-up, run as separate processes through the start-up driver (the same
// start-up library as the program, with scripted answers): first start in an empty application
// folder, the splash argument, a second start, a start after the first was killed, and the
// database failures.
#include "engine/database/schema.h"
#include "engine/database/sql_statement.h"
#include "engine/text_helpers.h"
#include "tests/support/test_helpers.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

struct Run {
    int exitCode = -1;
    QStringList lines;
    bool has(const QString &line) const { return lines.contains(line); }
    bool startsWith(const QString &prefix) const {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        QVERIFY(runtime_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // An empty application folder: the configuration with its defaults, a new database with its
    // schema, the certificate window installed, the start panel in mode "Browse", no password
    // asked; a folder open to others is closed to its owner.
    void firstStart() {
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QFile::setPermissions(home_.path(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther);
        const Run run = Start(home_.path(), {QStringLiteral("--screenshot=startup_first_start"), QStringLiteral("ns")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.has(QStringLiteral("mode: Browse")), qPrintable(run.lines.join('\n')));
        QVERIFY(run.has(QStringLiteral("splash: hidden")));
        QVERIFY(run.has(QStringLiteral("certificate chooser: window")));
        QVERIFY(run.has(QStringLiteral("start panel: visible")));
        QVERIFY(run.has(QStringLiteral("schema: %1").arg(kSchemaVersion)));
        QVERIFY(!run.startsWith(QStringLiteral("password:")));
        QVERIFY(!run.startsWith(QStringLiteral("problem:")));
        QVERIFY(QFile::exists(home_.filePath(QStringLiteral("QvNFeConfig.ini"))));
        QVERIFY(QFile::exists(home_.filePath(QStringLiteral("Banco/QvAutoIB.GDB"))));
        QCOMPARE(
            QFile::permissions(home_.path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
            ownerOnly);
        QCOMPARE(QFile::permissions(home_.filePath(QStringLiteral("QvNFeConfig.ini"))) &
                     ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Only argument 1 equal to "ns", exactly, hides the splash.
    void splashArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("splash");
        QTest::newRow("ns") << QStringList{QStringLiteral("ns")} << "hidden";
        QTest::newRow("NS") << QStringList{QStringLiteral("NS")} << "shown";
        QTest::newRow("-ns") << QStringList{QStringLiteral("-ns")} << "shown";
        QTest::newRow("none") << QStringList() << "shown";
        QTest::newRow("ns second") << QStringList{QStringLiteral("x"), QStringLiteral("ns")} << "shown";
    }
    void splashArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, splash);
        const Run run = Start(home_.path(), QStringList{QStringLiteral("--")} + arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.has(QStringLiteral("splash: ") + splash), qPrintable(run.lines.join('\n')));
        QVERIFY(run.has(QStringLiteral("mode: Browse")));
    }

    // A second start while one runs: the message, two log lines, the first comes forward, exit 0.
    void secondStart() {
        QProcess first;
        StartStaying(first, home_.path());
        const Run second = Start(home_.path(), {QStringLiteral("ns")});
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(second.has(QStringLiteral("inform: Atenção! | Velto Software\\rO Aplicativo \"Qv-NFe v1.0\" já está "
                                           "sendo executado.\\rVerifique!")),
                 qPrintable(second.lines.join('\n')));
        QVERIFY(!second.startsWith(QStringLiteral("mode:")));
        QVERIFY(first.waitForFinished(30000));
        const QString firstOutput = QString::fromUtf8(first.readAllStandardOutput());
        QVERIFY2(firstOutput.contains(QStringLiteral("come forward\n")), qPrintable(firstOutput));
        QCOMPARE(first.exitCode(), 0);
        const QString log = QString::fromUtf8(testsupport::ReadAll(
            home_.filePath(QStringLiteral("VeltoLog%1.log").arg(monthText(QDate::currentDate())))));
        QVERIFY(
            log.contains(QStringLiteral("Erro :: Tentativa de Abertura de mais de uma Instância \"Qv-NFe v1.0\".")));
        QVERIFY(log.contains(QStringLiteral("- Msg  :: O Aplicativo \"Qv-NFe v1.0\" já está sendo executado.")));
    }

    // The first instance killed: its lock does not block the next start.
    void startAfterTheFirstWasKilled() {
        QProcess first;
        StartStaying(first, home_.path());
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        const Run again = Start(home_.path(), {QStringLiteral("ns")});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.has(QStringLiteral("mode: Browse")), qPrintable(again.lines.join('\n')));
    }

    // A database built by an earlier program, without the order list's search copy: the start
    // brings it up to this program's schema, with the orders it already held in the copy.
    void olderDatabaseIsUpgraded() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        prepareFirebirdLockFolder();
        DatabaseSettings settings;
        settings.databasePath = home.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        settings.password = QStringLiteral("masterkey");
        QString error;
        QVERIFY2(createDatabase(settings, &error), qPrintable(error));
        const auto withDatabase = [&](const std::function<void(TDM1 &)> &work) {
            TDM1 dm(QStringLiteral("older-database"));
            QVERIFY2(dm.connect(settings, &error), qPrintable(error));
            work(dm);
            QVERIFY2(dm.IBTransaction1.commit(&error), qPrintable(error));
            dm.IBDatabase1.close();  // the started program opens the file on its own
        };
        withDatabase([&](TDM1 &dm) {
            QVERIFY2(
                applySqlScript(dm,
                               QStringLiteral("DROP TRIGGER PEDIDOS_BUSCA_PARTES_AIUD; DROP PROCEDURE "
                                              "PEDIDOS_BUSCA_ACHAR; DROP PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES; "
                                              "DROP PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES; DROP TABLE "
                                              "PEDIDOS_BUSCA_PARTES; DROP INDEX IX_PEDIDOS_AUTORIZACAO; "
                                              "DROP TRIGGER PEDIDOS_BUSCA_AIUD; DROP INDEX IX_PEDIDOS_LISTA; "
                                              "DROP TABLE PEDIDOS_BUSCA; UPDATE VERSAO_SCHEMA SET VERSAO = 1; "
                                              "INSERT INTO PEDIDOS (NOME_DESTINATARIO) VALUES ('Cliente Antigo');"),
                               &error),
                qPrintable(error));
        });
        const Run run = Start(home.path(), {QStringLiteral("ns")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.has(QStringLiteral("mode: Browse")), qPrintable(run.lines.join('\n')));
        QVERIFY2(run.has(QStringLiteral("schema: %1").arg(kSchemaVersion)), qPrintable(run.lines.join('\n')));
        withDatabase([&](TDM1 &dm) {
            BufferedQuery copy;
            QVERIFY2(copy.open(dm, QStringLiteral("select NOME_DESTINATARIO from PEDIDOS_BUSCA"), {}, &error),
                     qPrintable(error));
            QCOMPARE(copy.recordCount(), 1);
            QCOMPARE(copy.record().value(0).toString(), QStringLiteral("Cliente Antigo"));
            BufferedQuery found;
            QVERIFY2(found.open(dm, QStringLiteral("select COD_PEDIDOS from PEDIDOS_BUSCA_ACHAR(2, 'antigo')"), {},
                                &error),
                     qPrintable(error));
            QCOMPARE(found.recordCount(), 1);
        });
    }

    // A server that does not answer: the question; Yes opens the settings, No ends with code 1.
    void unreachableServer_data() {
        QTest::addColumn<bool>("verify");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void unreachableServer() {
        QFETCH(bool, verify);
        QTemporaryDir home;
        testsupport::WriteAll(home.filePath(QStringLiteral("QvNFeConfig.ini")),
                              "[IBDB]\nConexaoRemota=1\nQvFcIbServerName=127.0.0.1/1\n"
                              "QvFcIbDBPath=D:\\Dados\\BASE.GDB\n");
        const Run run =
            Start(home.path(),
                  {QStringLiteral("--answers=pw:segredo,") + (verify ? QStringLiteral("yes") : QStringLiteral("no")),
                   QStringLiteral("--screenshot=startup_unreachable_server"), QStringLiteral("ns")});
        QVERIFY2(run.startsWith(QStringLiteral("question: Atenção! | Erro ao tentar acessar Base de Dados.\\rEste "
                                               "programa não funcionará corretamente e por isso será fechado.\\r\\r"
                                               "Deseja Verificar as Configurações?")),
                 qPrintable(run.lines.join('\n')));
        QCOMPARE(run.exitCode, verify ? 0 : 1);
        QCOMPARE(run.has(QStringLiteral("mode: Config")), verify);
        QCOMPARE(run.has(QStringLiteral("page: 4")), verify);
        QCOMPARE(run.startsWith(QStringLiteral("mode:")), verify);
        const QString log = QString::fromUtf8(
            testsupport::ReadAll(home.filePath(QStringLiteral("VeltoLog%1.log").arg(monthText(QDate::currentDate())))));
        QVERIFY(log.contains(QStringLiteral("Erro :: Problemas ao tentar acessar Base de Dados do Interbase")));
        QVERIFY(
            log.contains(QStringLiteral("Msg  :: Erro ao tentar acessar Base de Dados. Verifique sua configuração.")));
    }

    // A path of a Windows drive cannot be opened here: the failure question, and no new empty
    // database anywhere.
    void windowsDrivePath() {
        QTemporaryDir home;
        QTemporaryDir workingFolder;
        testsupport::WriteAll(home.filePath(QStringLiteral("QvNFeConfig.ini")),
                              "[IBDB]\nConexaoRemota=0\nQvFcIbDBPath=C:\\Velto\\Banco\\QVAUTOIB.GDB\n");
        const Run run =
            Start(home.path(), {QStringLiteral("--answers=no"), QStringLiteral("ns")}, workingFolder.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.startsWith(QStringLiteral("question: Atenção! | Erro ao tentar acessar Base de Dados.")));
        QVERIFY(!run.startsWith(QStringLiteral("password:")));
        QVERIFY(QDir(workingFolder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("C:"))));
    }

private:
    QProcessEnvironment Environment(const QString &home) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QVNFE_HOME"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No keyring: a password would have to be asked, and the test sees every question.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + runtime_.filePath(QStringLiteral("no-bus")));
        return environment;
    }

    Run Start(const QString &home, const QStringList &arguments, const QString &workingFolder = QString()) {
        QProcess process;
        process.setProcessEnvironment(Environment(home));
        if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QVNFE_STARTUP_DRIVER), arguments);
        Run run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    // Starts an instance that keeps running until asked to come forward; returns once it is ready.
    void StartStaying(QProcess &process, const QString &home) {
        process.setProcessEnvironment(Environment(home));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QVNFE_STARTUP_DRIVER), {QStringLiteral("--stay"), QStringLiteral("ns")});
        QVERIFY(process.waitForStarted());
        QByteArray output;
        QDeadlineTimer deadline(120000);
        while (!output.contains("ready\n") && !deadline.hasExpired() && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            output += process.readAllStandardOutput();
        }
        QVERIFY2(output.contains("ready\n"), output.constData());
    }

    QTemporaryDir home_;
    QTemporaryDir runtime_;
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
