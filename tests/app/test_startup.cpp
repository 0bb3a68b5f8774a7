// The program's start-up, run as separate processes through the start-up driver (the same
// start-up library as the program, with scripted answers): first start in an empty application
// folder, the splash argument, a second start, a start after the first was killed, the database
// failures, and the starts that cannot go on (a folder that takes no file, a configuration file
// that cannot be read).
#include "app/single_instance.h"
#include "common/ini_file.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/schema.h"
#include "engine/database/sql_statement.h"
#include "engine/events/event_steps.h"
#include "engine/text_helpers.h"
#include "tests/app/process_signal.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/order_list_fixture.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_database.h"
#include "tests/support/test_helpers.h"
#include "transport/transport_settings.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace {

// The invoice page of the supplier's document of the import fixtures, as the driver prints it.
const QString kFornecedor = QStringLiteral("invoice: Papelaria Açoriana Ltda | Escola Estadual Modelo | items 2");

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
    // schema, the folder of the certificates, the certificate window installed, the start panel in mode "Browse", no password
    // asked; a folder open to others is closed to its owner, and everything the start makes in it
    // is its owner's alone.
    void firstStart() {
        QFile::setPermissions(home_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ExeGroup |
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
        // Every folder the start made is 0700, every file 0600, the database included.
        QStringList open;
        const QStringList entries = Modes(home_.path(), &open);
        for (const char *entry :
             {". 700", "QvNFeConfig.ini 600", "Banco 700", "Banco/QvAutoIB.GDB 600", "Certificados 700"}) {
            QVERIFY2(entries.contains(QLatin1String(entry)), qPrintable(entries.join('\n')));
        }
        QVERIFY2(open.isEmpty(), qPrintable(open.join('\n')));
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

    // Qt's own texts in Portuguese on an English system, whose locale stays the default one.
    void portugueseTextsEnglishLocale() {
        const Run run = Start(home_.path(), {QStringLiteral("ns")}, QString(),
                              {{QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8")}});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.has(QStringLiteral("qt text: Cancelar")), qPrintable(run.lines.join('\n')));
        QVERIFY(run.has(QStringLiteral("locale: en_US")));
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

    // An NF-e document named on the command line (the file manager's "Abrir com", the menu entry's
    // %f) opens in "Importar XML" once the window is up: a new invoice with the document's values.
    // A relative name is taken in the working folder; a file that is no NF-e is refused with its
    // reason, and the window stays as it was.
    void documentArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<bool>("imported");
        const QString fixtures = QStringLiteral(QVNFE_IMPORT_FIXTURES);
        const QString document = fixtures + QStringLiteral("/fornecedor_4.00.xml");
        QTest::newRow("splash hidden") << QStringList{QStringLiteral("ns"), document} << QString() << true;
        QTest::newRow("splash shown") << QStringList{document} << QString() << true;
        QTest::newRow("relative name") << QStringList{QStringLiteral("ns"), QStringLiteral("fornecedor_4.00.xml")}
                                       << fixtures << true;
        QTest::newRow("no NF-e") << QStringList{QStringLiteral("ns"), QStringLiteral(QVNFE_STARTUP_DRIVER)} << QString()
                                 << false;
    }
    void documentArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, workingFolder);
        QFETCH(bool, imported);
        QTemporaryDir home;
        RegisterSupplier(home.path());
        const QString screenshot = QStringLiteral("--screenshot=startup_document_") +
                                   QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        const Run run = Start(home.path(), QStringList{screenshot, QStringLiteral("--")} + arguments, workingFolder);
        QCOMPARE(run.exitCode, 0);
        if (imported) {
            QVERIFY2(run.has(QStringLiteral("mode: Novo")), qPrintable(run.lines.join('\n')));
            QVERIFY(run.has(QStringLiteral("page: 3")));
            QVERIFY(run.has(kFornecedor));
            QVERIFY(!run.startsWith(QStringLiteral("inform:")));
        } else {
            QVERIFY2(run.has(QStringLiteral("mode: Browse")), qPrintable(run.lines.join('\n')));
            // The message's lines are the output's lines.
            QVERIFY(run.has(QStringLiteral("inform: Atenção! | O arquivo não foi importado:")));
            QVERIFY(run.has(QStringLiteral(QVNFE_STARTUP_DRIVER)));
        }
        QVERIFY(!run.startsWith(QStringLiteral("problem:")));
    }

    // A second start with a document hands it to the running program, which opens it in "Importar
    // XML" and comes forward; the second says nothing and ends. Any file name is handed over whole.
    void secondStartHandsOverItsDocument_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("nota.xml");
        QTest::newRow("space, newline, accent") << QStringLiteral("nota fiscal\nação.xml");
    }
    void secondStartHandsOverItsDocument() {
        QFETCH(QString, name);
        QTemporaryDir home;
        QTemporaryDir files;
        const QString document = files.filePath(name);
        QVERIFY(QFile::copy(QStringLiteral(QVNFE_IMPORT_FIXTURES "/fornecedor_4.00.xml"), document));
        RegisterSupplier(home.path());
        QProcess first;
        StartStaying(first, home.path());
        const Run second = Start(home.path(), {QStringLiteral("--"), QStringLiteral("ns"), document});
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(!second.startsWith(QStringLiteral("inform:")), qPrintable(second.lines.join('\n')));
        QVERIFY(!second.startsWith(QStringLiteral("mode:")));
        QVERIFY(first.waitForFinished(60000));
        const QStringList firstLines =
            QString::fromUtf8(first.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(firstLines.contains(QStringLiteral("mode: Novo")), qPrintable(firstLines.join('\n')));
        QVERIFY(firstLines.contains(kFornecedor));
        QVERIFY(!firstLines.contains(QStringLiteral("come forward")));
        QCOMPARE(first.exitCode(), 0);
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

    // SIGTERM (a session's end, `kill`) and SIGINT end the real program as its close button does
    // after "Sim": it exits by itself, its database closed, and the next start is normal.
    void terminationSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void terminationSignal() {
        QFETCH(int, signal);
        QTemporaryDir home;
        QProcess program;
        program.setProcessEnvironment(Environment(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QVNFE_PROGRAM), {QStringLiteral("ns")});
        QVERIFY(program.waitForStarted());
        QVERIFY2(LoopAnswers(home.path(), program), "the program's event loop never answered");
        clerk::EndsBySignal(program, signal);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("qvnfe.lock"))));

        const Run next = Start(home.path(), {QStringLiteral("ns")});
        QCOMPARE(next.exitCode, 0);
        QVERIFY2(next.has(QStringLiteral("mode: Browse")) && next.has(QStringLiteral("schema: %1").arg(kSchemaVersion)),
                 qPrintable(next.lines.join('\n')));
        QCOMPARE(Said(next), QStringList());
        QVERIFY(!next.startsWith(QStringLiteral("problem:")));
    }

    // SIGTERM while "Testar Status" waits on an authority that holds the request without an answer:
    // the program ends within 5 s, as after "Sim" (the request is stopped, not waited for until its
    // time-out), and the next start is normal.
    void terminationSignalWhileARequestWaits() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const testsupport::TestCertificateAuthority ca;
        const testsupport::TestCertificate company =
            ca.issue(testsupport::CompanySpec(QStringLiteral("INDUSTRIA ACORIANA LTDA"), QStringLiteral("11222333000181")));
        // Started before this process opens the database, so that it holds none of its files.
        SefazTestServer authority;
        QString error;
        QVERIFY2(authority.start(ca.issue(testsupport::LocalServerSpec()), ca.certificate(), &error), qPrintable(error));
        authority.setAnswer(SefazTestServer::path400(QStringLiteral("NFeStatusServico4")),
                            SefazTestServer::Answer::Hanging());

        QCOMPARE(Start(home.path(), {QStringLiteral("ns")}).exitCode, 0);
        {
            TDM1 dm(QStringLiteral("issuer-for-the-query"));
            DatabaseSettings settings;
            settings.databasePath = home.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
            settings.password = QStringLiteral("masterkey");
            QVERIFY_RUNS(dm.connect(settings));
            QVERIFY_RUNS(executeSql(dm, QStringLiteral("insert into SINTEGRA_INFO (PATH_ARQUIVOS) values (:P)"),
                                    {{QStringLiteral("P"), home.filePath(QStringLiteral("Documentos"))}}));
            QVERIFY_RUNS(dm.IBTransaction1.commit());
            dm.IBDatabase1.close();
        }
        const QString password = QStringLiteral("senha-do-certificado");
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Certificados"))));
        QCOMPARE(testsupport::WritePkcs12(home.filePath(QStringLiteral("Certificados/empresa.pfx")), company, password),
                 QString());
        testsupport::WriteAll(home.filePath(QStringLiteral("DefCertificado.res")),
                              company.sha256().toHex().toUpper() + "\n");
        QVERIFY(ca.certificate().writeCertificatePem(home.filePath(QStringLiteral("ca.pem"))));
        testsupport::WriteAll(home.filePath(QStringLiteral("sefaz_urls_4.00.csv")), authority.addressTable400());
        IniFile ini(home.filePath(QStringLiteral("QvNFeConfig.ini")));
        ini.writeString(transmissionSection(), extraCaFileKey(), home.filePath(QStringLiteral("ca.pem")));
        ini.writeString(transmissionSection(), totalTimeoutKey(), QStringLiteral("60"));
        ini.writeString(QStringLiteral("NFe"), QStringLiteral("AmbieteDestino"), QStringLiteral("1"));
        QVERIFY(ini.save());

        QProcess program;
        program.setProcessEnvironment(Environment(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QVNFE_STARTUP_DRIVER),
                      {QStringLiteral("--stay"), QStringLiteral("--query-status"),
                       QStringLiteral("--answers=pw:") + password, QStringLiteral("ns")});
        QVERIFY(program.waitForStarted());
        QDeadlineTimer deadline(120000);
        while (authority.held().isEmpty() && !deadline.hasExpired() && program.state() == QProcess::Running)
            QThread::msleep(50);
        const QByteArray said = program.readAllStandardOutput();
        QVERIFY2(!authority.held().isEmpty(), said.constData());
        clerk::EndsBySignal(program);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("qvnfe.lock"))));

        const Run next = Start(home.path(), {QStringLiteral("ns")});
        QCOMPARE(next.exitCode, 0);
        QVERIFY2(next.has(QStringLiteral("mode: Browse")), qPrintable(next.lines.join('\n')));
    }

    // A database built by an earlier program, without the order list's search copy: the start
    // brings it up to this program's schema, with the orders it already held in the copy.
    void olderDatabaseIsUpgraded() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        DatabaseSettings settings;
        settings.databasePath = home.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        settings.password = QStringLiteral("masterkey");
        MakeDatabase(settings.databasePath,
                     kWithoutSearchCopy + QStringLiteral(" UPDATE VERSAO_SCHEMA SET VERSAO = 1; INSERT INTO PEDIDOS "
                                                         "(NOME_DESTINATARIO) VALUES ('Cliente Antigo');"));
        const Run run = Start(home.path(), {QStringLiteral("ns")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.has(QStringLiteral("mode: Browse")), qPrintable(run.lines.join('\n')));
        QVERIFY2(run.has(QStringLiteral("schema: %1").arg(kSchemaVersion)), qPrintable(run.lines.join('\n')));
        TDM1 dm(QStringLiteral("older-database"));
        QString error;
        QVERIFY_RUNS(dm.connect(settings));
        BufferedQuery copy;
        QVERIFY_RUNS(copy.open(dm, QStringLiteral("select NOME_DESTINATARIO from PEDIDOS_BUSCA")));
        QCOMPARE(copy.recordCount(), 1);
        QCOMPARE(copy.record().value(0).toString(), QStringLiteral("Cliente Antigo"));
        BufferedQuery found;
        QVERIFY_RUNS(found.open(dm, QStringLiteral("select COD_PEDIDOS from PEDIDOS_BUSCA_ACHAR(2, 'antigo')")));
        QCOMPARE(found.recordCount(), 1);
        QVERIFY_RUNS(dm.IBTransaction1.commit());
    }

    // A start that goes over every order (rewriting their search parts from schema 5, adding the
    // pieces that end in blanks from the release before) tells on the splash how far it is, stretch
    // by stretch, and leaves the session as fast as a fresh start: the search of a part that every
    // order has reads a page of rows, not every order (the session's connection planned the search
    // procedures before their index existed).
    void upgradeShowsItsProgress_data() {
        QTest::addColumn<QString>("older");
        QTest::newRow("parts' emission") << kWithoutPartsEmission +
                                                QStringLiteral("UPDATE VERSAO_SCHEMA SET VERSAO = 5;");
        QTest::newRow("blank ends of the release before") << ReleaseBefore();
    }
    void upgradeShowsItsProgress() {
        QFETCH(QString, older);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        MakeDatabase(home.filePath(QStringLiteral("Banco/QvAutoIB.GDB")), InsertOrders(300) + older);
        const Run run = Start(home.path(), {QStringLiteral("--upgrade-stretch=100"), QStringLiteral("--search=LTD")});
        QCOMPARE(run.exitCode, 0);
        const QStringList told = run.lines.filter(QStringLiteral("splash progress: Atualizando a base de dados: "));
        QCOMPARE(told.filter(QStringLiteral(" de 300 pedidos")).size(), told.size());
        QVERIFY2(
            told.size() >= 4 &&
                told.contains(QStringLiteral("splash progress: Atualizando a base de dados: 0 de 300 pedidos")) &&
                told.contains(QStringLiteral("splash progress: Atualizando a base de dados: 100 de 300 pedidos")) &&
                told.contains(QStringLiteral("splash progress: Atualizando a base de dados: 300 de 300 pedidos")),
            qPrintable(run.lines.join('\n')));
        QVERIFY(run.has(QStringLiteral("schema: %1").arg(kSchemaVersion)));
        // Before it, the copy of the file, in MB.
        const QRegularExpression copied(
            QStringLiteral("^splash progress: Copiando a base de dados: ([0-9]+) de \\1 MB$"));
        QVERIFY2(!run.lines.filter(copied).isEmpty(), qPrintable(run.lines.join('\n')));
        QCOMPARE(Said(run), QStringList());
        const QString reads = run.lines.filter(QStringLiteral("search reads: ")).value(0).mid(14);
        QVERIFY2(!reads.isEmpty() && reads.toInt() >= 0 && reads.toInt() < 100, qPrintable(run.lines.join('\n')));
    }

    // The first start after the update that keeps the marks of pending events in the database (schema
    // 19) reads the issuer's folder into them: the order whose cancellation request the folder holds
    // unanswered is marked in the order list. The folder is read that once: a request that reaches it
    // later is not marked at the next start, and the first order's mark stays.
    void pendingEventsAreReadOnceAfterTheUpgrade() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString folder = home.filePath(QStringLiteral("NFe"));
        const QString firstKey = QStringLiteral("35151211222333000181550010000000011000000011");
        const QString secondKey = QStringLiteral("35151211222333000181550010000000021000000021");
        MakeDatabase(home.filePath(QStringLiteral("Banco/QvAutoIB.GDB")),
                     QStringLiteral("DROP TABLE EVENTO_PENDENTE; DROP TABLE EVENTO_PENDENTE_PASTA; "
                                    "INSERT INTO PEDIDOS (NUM_NF, NOME_DESTINATARIO, CHAVE_NFE, STATUS, SITUACAO_NF, "
                                    "DATAHORA_EMISSAO) VALUES (1, 'LOJA PENDENTE', '%1', 1, 'N', CURRENT_TIMESTAMP); "
                                    "INSERT INTO PEDIDOS (NUM_NF, NOME_DESTINATARIO, CHAVE_NFE, STATUS, SITUACAO_NF, "
                                    "DATAHORA_EMISSAO) VALUES (2, 'LOJA PENDENTE', '%2', 1, 'N', CURRENT_TIMESTAMP); "
                                    "INSERT INTO SINTEGRA_INFO (NOME_CONTRIBUINTE, PATH_ARQUIVOS) VALUES ('EMITENTE', "
                                    "'%3'); UPDATE VERSAO_SCHEMA SET VERSAO = 18;")
                         .arg(firstKey, secondKey, folder));
        testsupport::CancellationFiles files;
        files.folder = folder;
        files.last = QDate::currentDate();
        files.pending = {firstKey};
        QVERIFY_OK(testsupport::WriteCancellationFiles(files, &error_));
        const QString marked = QStringLiteral("| - ") + LegendaCancelamentoPendente() + QStringLiteral(" -");
        const auto statusOf = [](const Run &run, int number) {
            return run.lines.filter(QStringLiteral("listed: %1 | ").arg(number)).value(0);
        };

        const Run upgraded = Start(home.path(), {QStringLiteral("--list"), QStringLiteral("ns")});
        QCOMPARE(upgraded.exitCode, 0);
        QVERIFY2(upgraded.has(QStringLiteral("schema: %1").arg(kSchemaVersion)), qPrintable(upgraded.lines.join('\n')));
        QVERIFY2(statusOf(upgraded, 1).endsWith(marked), qPrintable(upgraded.lines.join('\n')));
        QVERIFY2(!statusOf(upgraded, 2).isEmpty() && !statusOf(upgraded, 2).endsWith(marked),
                 qPrintable(upgraded.lines.join('\n')));

        files.last = QDate::currentDate().addMonths(-1);
        files.pending = {secondKey};
        QVERIFY_OK(testsupport::WriteCancellationFiles(files, &error_));
        const Run next = Start(home.path(), {QStringLiteral("--list"), QStringLiteral("ns")});
        QCOMPARE(next.exitCode, 0);
        QVERIFY2(statusOf(next, 1).endsWith(marked), qPrintable(next.lines.join('\n')));
        QVERIFY2(!statusOf(next, 2).isEmpty() && !statusOf(next, 2).endsWith(marked),
                 qPrintable(next.lines.join('\n')));
        QCOMPARE(Said(next), QStringList());
    }

    // SIGTERM or SIGINT while the start goes over the orders (a clerk who takes the splash for a
    // hang, a logout) ends the program within 5 s, with no question: the update is not recorded,
    // the stretches done stay committed and the one running is rolled back, and the next start
    // completes it. The longest statement of the upgrade from the release before (schema 7) writes
    // the pieces of the recipients' names that end in blanks; its stretches are made small, so that
    // a few thousand orders take many of them.
    void signalDuringUpgrade_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("older");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("orders");
        QTest::addColumn<int>("stretch");  // orders per stretch; 0: the program's own
        const QString parts = kWithoutPartsEmission + QStringLiteral("UPDATE VERSAO_SCHEMA SET VERSAO = 5;");
        QTest::newRow("SIGTERM, parts' emission") << int(SIGTERM) << parts << 5 << 1500 << 0;
        QTest::newRow("SIGINT, parts' emission") << int(SIGINT) << parts << 5 << 1500 << 0;
        QTest::newRow("SIGTERM, blank ends of the release before") << int(SIGTERM) << ReleaseBefore() << 7 << 2000 << 4;
    }
    void signalDuringUpgrade() {
        QFETCH(int, signal);
        QFETCH(QString, older);
        QFETCH(int, version);
        QFETCH(int, orders);
        QFETCH(int, stretch);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        DatabaseSettings settings;
        settings.databasePath = home.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        settings.password = QStringLiteral("masterkey");
        MakeDatabase(settings.databasePath, InsertOrders(orders) + older);
        const QStringList stretchArgument =
            stretch > 0 ? QStringList{QStringLiteral("--upgrade-stretch=%1").arg(stretch)} : QStringList();
        QProcess program;
        program.setProcessEnvironment(Environment(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QVNFE_STARTUP_DRIVER), stretchArgument);
        QVERIFY(program.waitForStarted());
        // Under way: a stretch of the orders done, others to go.
        const QString total = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(orders);
        const QRegularExpression underWay(
            QStringLiteral("splash progress: Atualizando a base de dados: ([1-9][0-9.]*) de %1 pedidos\n").arg(total));
        QByteArray output;
        QDeadlineTimer deadline(120000);
        QRegularExpressionMatch seen;
        while (!deadline.hasExpired() && program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            output += program.readAllStandardOutput();
            // The last count told.
            for (QRegularExpressionMatchIterator told = underWay.globalMatch(QString::fromUtf8(output));
                 told.hasNext();)
                seen = told.next();
            // In the middle of the statement when its stretches are small: a quarter done.
            const int done = seen.captured(1).remove(QLatin1Char('.')).toInt();
            if (seen.hasMatch() && seen.captured(1) != total && (stretch == 0 || done >= orders / 4)) break;
        }
        QVERIFY2(seen.hasMatch(), output.constData());
        if (program.state() != QProcess::Running) output += program.readAllStandardOutput();
        QVERIFY2(program.state() == QProcess::Running, output.right(1000).constData());
        clerk::EndsBySignal(program, signal);
        output += program.readAllStandardOutput();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(!output.contains("question:") && !output.contains("inform:") && !output.contains("mode:"),
                 output.constData());
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("qvnfe.lock"))));
        // The writes that the upgrade left unforced are forced again.
        QCOMPARE(testsupport::ForcedWrites(settings.databasePath), 1);
        {
            TDM1 dm(QStringLiteral("after-the-signal"));
            QVERIFY_RUNS(dm.connect(settings));
            int found = 0;
            QVERIFY_RUNS(found = readSchemaVersion(dm));
            QCOMPARE(found, version);
            QVERIFY_RUNS(dm.IBTransaction1.commit());
            dm.IBDatabase1.close();
        }

        const Run next =
            Start(home.path(), stretchArgument + QStringList{QStringLiteral("--search=LTD"), QStringLiteral("ns")});
        QCOMPARE(next.exitCode, 0);
        QVERIFY2(next.has(QStringLiteral("mode: Browse")) && next.has(QStringLiteral("schema: %1").arg(kSchemaVersion)),
                 qPrintable(next.lines.join('\n')));
        QCOMPARE(Said(next), QStringList());
        QVERIFY(next.startsWith(QStringLiteral("search reads: ")));
        // Every order's name is found by a piece that ends in a blank ("CLIENTE n ..."), those of
        // the stretches before the signal and after it.
        TDM1 dm(QStringLiteral("after-the-next-start"));
        QVERIFY_RUNS(dm.connect(settings));
        BufferedQuery found;
        QVERIFY_RUNS(found.open(dm, QStringLiteral("select count(*) from PEDIDOS_BUSCA_ACHAR(2, 'TE ')")));
        QCOMPARE(found.record().value(0).toInt(), orders);
        QVERIFY_RUNS(dm.IBTransaction1.commit());
    }

    // SIGTERM or SIGINT while the start's question about the database waits (a configuration
    // without the database's path) ends the real program within 5 s, as the window's close would.
    void signalWhileTheStartAsks_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalWhileTheStartAsks() {
        QFETCH(int, signal);
        QTemporaryDir home;
        testsupport::WriteAll(home.filePath(QStringLiteral("QvNFeConfig.ini")), "[NFe]\r\nFisco=Observação\r\n");
        QProcess program;
        program.setProcessEnvironment(Environment(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QVNFE_PROGRAM), {QStringLiteral("ns")});
        QVERIFY(program.waitForStarted());
        // The failure is logged just before the question; the loop that answers afterwards is the
        // question's.
        const QString log = home.filePath(QStringLiteral("VeltoLog%1.log").arg(monthText(QDate::currentDate())));
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running &&
               !testsupport::ReadAll(log).contains("Problemas ao tentar acessar Base de Dados")) {
            QThread::msleep(50);
        }
        QVERIFY2(LoopAnswers(home.path(), program), "the question's event loop never answered");
        clerk::EndsBySignal(program, signal);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("qvnfe.lock"))));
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
        // The reason stands on a line of its own between the first line and the question.
        const QStringList said = Said(run);
        QVERIFY2(said.size() == 1 &&
                     said.first().startsWith(
                         QStringLiteral("question: Atenção! | Erro ao tentar acessar Base de Dados.\\r")) &&
                     said.first().contains(QStringLiteral("\\rEste programa não funcionará corretamente e por isso "
                                                          "será fechado.\\r\\rDeseja Verificar as Configurações?")) &&
                     !said.first().contains(QStringLiteral("Dados.\\rEste")),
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

    // An application folder that takes no file: one message names the folder and the system's
    // reason, and the program ends with a code that says it did not run, before writing anything.
    void appFolderThatCannotBeWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("below a file") << "below a file";
        QTest::newRow("a file") << "a file";
        QTest::newRow("no room") << "no room";
    }
    void appFolderThatCannotBeWritten() {
        QFETCH(QString, kind);
        QTemporaryDir root;
        const QString file = root.filePath(QStringLiteral("arquivo"));
        testsupport::WriteAll(file, "x");
        QString home = root.filePath(QStringLiteral("home"));
        if (kind == QLatin1String("below a file")) home = file + QStringLiteral("/home");
        if (kind == QLatin1String("a file")) home = file;
        std::optional<testsupport::FileSizeLimit> noRoom;
        if (kind == QLatin1String("no room")) noRoom.emplace(rlim_t(1024));
        const Run run = Start(home, {QStringLiteral("ns")});
        noRoom.reset();
        QCOMPARE(run.exitCode, 1);
        const QStringList said = Said(run);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(QStringLiteral("inform: Atenção! | Não é possível gravar na pasta do "
                                                        "aplicativo:\\r") +
                                         home + QStringLiteral("\\rMotivo: ")) &&
                     said.first().endsWith(QStringLiteral("\\r\\rO programa será fechado.")),
                 qPrintable(said.first()));
        QVERIFY(!run.startsWith(QStringLiteral("mode:")));
        QCOMPARE(testsupport::ReadAll(file), QByteArray("x"));
        if (kind == QLatin1String("no room")) {
            QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
    }

    // Only a lock that another program holds means one runs; a lock file that cannot be made is
    // a failure with its reason.
    void lockFileThatCannotBeMade() {
        QTemporaryDir root;
        testsupport::WriteAll(root.filePath(QStringLiteral("arquivo")), "x");
        SingleInstance blocked(root.filePath(QStringLiteral("arquivo/home")));
        QCOMPARE(blocked.acquire(), SingleInstance::Acquisition::Failed);
        QVERIFY(!blocked.failureReason().isEmpty());
        SingleInstance first(root.path());
        QCOMPARE(first.acquire(), SingleInstance::Acquisition::Acquired);
        SingleInstance second(root.path());
        QCOMPARE(second.acquire(), SingleInstance::Acquisition::HeldByAnotherCopy);
    }

    // Something else at the socket's path (a file, another user's socket) is neither removed nor
    // listened in place of, nor spoken to.
    void foreignThingAtTheSocketPath_data() {
        QTest::addColumn<bool>("socket");
        QTest::newRow("a file") << false;
        QTest::newRow("another user's socket") << true;
    }
    void foreignThingAtTheSocketPath() {
        QFETCH(bool, socket);
        if (socket && ::geteuid() != 0) QSKIP("giving a socket to another user needs root");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        QTemporaryDir root;
        const QString path = SingleInstance::socketPath(root.path());
        QVERIFY(path.startsWith(runtime_.path() + QLatin1Char('/')));
        QLocalServer foreign;
        if (socket) {
            QVERIFY(foreign.listen(path));
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        } else {
            testsupport::WriteAll(path, "not the program's");
        }
        SingleInstance first(root.path());
        QCOMPARE(first.acquire(), SingleInstance::Acquisition::Acquired);
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(bool(S_ISSOCK(status.st_mode)), socket);
        if (socket) QCOMPARE(status.st_uid, uid_t(65534));
        if (!socket) QCOMPARE(testsupport::ReadAll(path), QByteArray("not the program's"));
        SingleInstance second(root.path());
        QCOMPARE(second.acquire(), SingleInstance::Acquisition::HeldByAnotherCopy);
        QVERIFY(!second.askFirstToComeForward(QString(), 1000));
        if (socket) QVERIFY(!foreign.hasPendingConnections() && !foreign.waitForNewConnection(100));
    }

    // Without a runtime folder of the user's own (none set, and the shared temporary folder's
    // fallback taken by another user), the database's lock folder and the socket live in a folder
    // the program makes for the user alone: never the file system's root, never a fixed name in a
    // shared folder.
    void privatePlacesWithoutARuntimeFolder() {
        QTemporaryDir home;
        QTemporaryDir shared;
        QTemporaryDir cache;
        QVERIFY(QFile::setPermissions(cache.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner));
        QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
        const QString taken = shared.filePath(QStringLiteral("runtime-") + QFileInfo(home.path()).owner());
        QVERIFY(QDir().mkpath(taken));
        if (::geteuid() == 0) QCOMPARE(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        const Run run = Start(home.path(), {QStringLiteral("ns")}, QString(),
                              {{QStringLiteral("XDG_RUNTIME_DIR"), QString()},
                               {QStringLiteral("FIREBIRD_LOCK"), QString()},
                               {QStringLiteral("TMPDIR"), shared.path()},
                               {QStringLiteral("XDG_CACHE_HOME"), cache.path()}});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.has(QStringLiteral("mode: Browse")), qPrintable(run.lines.join('\n')));
        const QString own = cache.filePath(QStringLiteral("qvnfe-runtime"));
        QVERIFY2(run.has(QStringLiteral("firebird lock: ") + own + QStringLiteral("/qvnfe-firebird")),
                 qPrintable(run.lines.join('\n')));
        QVERIFY2(run.startsWith(QStringLiteral("socket: ") + own + QStringLiteral("/qvnfe-")),
                 qPrintable(run.lines.join('\n')));
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
    }

    // A lock file that cannot be made in a folder that takes files (a folder in its place): the
    // start names the lock file and the reason, once, and ends before any window or database.
    void lockFileThatCannotBeMadeAtStart() {
        QTemporaryDir home;
        const QString lock = home.filePath(QStringLiteral("qvnfe.lock"));
        QVERIFY(QDir().mkpath(lock));
        const Run run = Start(home.path(), {QStringLiteral("ns")});
        QCOMPARE(run.exitCode, 1);
        const QStringList said = Said(run);
        QCOMPARE(said.size(), 1);
        QCOMPARE(said.first(), QStringLiteral("inform: Atenção! | Não é possível criar o arquivo de trava do "
                                              "aplicativo:\\r") +
                                   lock + QStringLiteral("\\rMotivo: ") + QString::fromLocal8Bit(std::strerror(EISDIR)) +
                                   QStringLiteral("\\r\\rO programa será fechado."));
        QVERIFY(!run.startsWith(QStringLiteral("mode:")));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Banco"))));
        QVERIFY(QFileInfo(lock).isDir());
    }

    // A configuration file that cannot be read: its name and the reason, once; the file as it was;
    // no database opened or made, not even at the path the file may name.
    void configurationFileThatCannotBeRead_data() {
        QTest::addColumn<QByteArray>("bytes");  // empty: a folder in the file's place
        QTest::addColumn<QString>("reason");
        QTest::newRow("NUL bytes without a mark")
            << QByteArray("[IBDB]\r\nConexaoRemota=0\r\nQvFcIbDBPath=BASE\0.GDB\r\n", 49) << "bytes nulos";
        // Qt's own words, in Portuguese.
        QTest::newRow("a folder") << QByteArray() << "é uma pasta";
    }
    void configurationFileThatCannotBeRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir home;
        const QString ini = home.filePath(QStringLiteral("QvNFeConfig.ini"));
        if (bytes.isEmpty()) {
            QVERIFY(QDir().mkpath(ini));
        } else {
            testsupport::WriteAll(ini, bytes);
        }
        const Run run = Start(home.path(), {QStringLiteral("ns")});
        QCOMPARE(run.exitCode, 1);
        const QStringList said = Said(run);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith(QStringLiteral("inform: Atenção! | O arquivo de configuração não pode ser "
                                                        "lido:\\r") +
                                         ini + QStringLiteral("\\rMotivo: ")) &&
                     said.first().contains(reason) &&
                     said.first().endsWith(QStringLiteral("\\r\\rO programa será fechado.")),
                 qPrintable(said.first()));
        if (!bytes.isEmpty()) QCOMPARE(testsupport::ReadAll(ini), bytes);
        QCOMPARE(
            QDir(home.path())
                .entryList({QStringLiteral("*.GDB"), QStringLiteral("Banco")}, QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
        const QString log = QString::fromUtf8(
            testsupport::ReadAll(home.filePath(QStringLiteral("VeltoLog%1.log").arg(monthText(QDate::currentDate())))));
        QVERIFY2(log.contains(QStringLiteral("Erro :: Arquivo de configuração ilegível - ") + ini), qPrintable(log));
    }

    // A file a Windows editor saved in UTF-16: read as such, so the program runs on the database it
    // names, and written back in UTF-8 with its values whole.
    void utf16Configuration() {
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        const QString database = elsewhere.filePath(QStringLiteral("Dados Fiscais/BASE.GDB"));
        MakeDatabase(database, QString());
        const QString text = QStringLiteral("[IBDB]\r\nConexaoRemota=0\r\nQvFcIbDBPath=") + database +
                             QStringLiteral("\r\n[NFe]\r\nFisco=Observação ao fisco\r\n");
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        const QString ini = home.filePath(QStringLiteral("QvNFeConfig.ini"));
        testsupport::WriteAll(ini, utf16.encode(text));
        const Run run = Start(home.path(), {QStringLiteral("ns")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.has(QStringLiteral("mode: Browse")) && Said(run).isEmpty(), qPrintable(run.lines.join('\n')));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Banco"))));
        const QString after = QString::fromUtf8(testsupport::ReadAll(ini));
        QVERIFY2(after.startsWith(QStringLiteral("[IBDB]\r\nConexaoRemota=0\r\nQvFcIbDBPath=") + database + "\r\n") &&
                     after.contains(QStringLiteral("\r\n[NFe]\r\nFisco=Observação ao fisco\r\n")),
                 qPrintable(after));
    }

    // A local database that is missing is made on the first start and at the default path, never
    // at another path the configuration names (a disk not mounted, a file moved): that is a
    // failure to connect.
    void missingDatabase_data() {
        QTest::addColumn<QString>("path");  // relative: in the application folder
        QTest::addColumn<bool>("created");
        QTest::newRow("default path") << "Banco/QvAutoIB.GDB" << true;
        QTest::newRow("default path, Windows separators") << "Banco\\QvAutoIB.GDB" << true;
        QTest::newRow("elsewhere") << "Outra/BASE.GDB" << false;
    }
    void missingDatabase() {
        QFETCH(QString, path);
        QFETCH(bool, created);
        QTemporaryDir home;
        testsupport::WriteAll(home.filePath(QStringLiteral("QvNFeConfig.ini")),
                              "[IBDB]\nConexaoRemota=0\nQvFcIbDBPath=" + path.toUtf8() + "\n");
        const Run run = Start(home.path(), {QStringLiteral("--answers=no"), QStringLiteral("ns")});
        QCOMPARE(run.exitCode, created ? 0 : 1);
        QCOMPARE(run.has(QStringLiteral("mode: Browse")), created);
        QCOMPARE(run.startsWith(QStringLiteral("question: Atenção! | Erro ao tentar acessar Base de Dados.")),
                 !created);
        QCOMPARE(QFileInfo::exists(home.filePath(AppFolderPath(path))), created);
    }

    // A configuration file that names no database (or names it where the program does not read
    // it) is no first start: the failure question names the file and the missing key, no database
    // is made, and the file is not given the default path, so the next start says the same.
    void configurationWithoutDatabasePath_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no [IBDB]") << QByteArray("[NFe]\r\nFisco=Observação\r\n");
        QTest::newRow("misspelt key") << QByteArray("[IBDB]\r\nConexaoRemota=0\r\nQvFcIbDBPth=Banco/QvAutoIB.GDB\r\n");
        QTest::newRow("key in another section")
            << QByteArray("[IBD]\r\nQvFcIbDBPath=Banco/QvAutoIB.GDB\r\n[IBDB]\r\nConexaoRemota=0\r\n");
        QByteArray binary;
        for (int i = 0; i < 600; ++i) binary.append(char(1 + (i * 37) % 255));
        QTest::newRow("binary without NUL bytes") << binary;
    }
    void configurationWithoutDatabasePath() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir home;
        const QString ini = home.filePath(QStringLiteral("QvNFeConfig.ini"));
        testsupport::WriteAll(ini, bytes);
        for (int start = 1; start <= 2; ++start) {
            const Run run = Start(home.path(), {QStringLiteral("--answers=no"), QStringLiteral("ns")});
            QCOMPARE(run.exitCode, 1);
            const QStringList said = Said(run);
            QVERIFY2(said.size() == 1 &&
                         said.first().startsWith(
                             QStringLiteral("question: Atenção! | Erro ao tentar acessar Base de Dados.\\rO arquivo de "
                                            "configuração não informa o caminho da base de dados (chave QvFcIbDBPath "
                                            "da seção [IBDB]): ") +
                             ini + QStringLiteral("\\rEste programa")),
                     qPrintable(run.lines.join('\n')));
            QCOMPARE(QDir(home.path()).entryList({QStringLiteral("*.GDB"), QStringLiteral("Banco")},
                                                 QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList());
        }
        // "Sim" opens the settings, where the clerk names the database.
        const Run settings = Start(home.path(), {QStringLiteral("--answers=yes"), QStringLiteral("ns")});
        QCOMPARE(settings.exitCode, 0);
        QVERIFY2(settings.has(QStringLiteral("mode: Config")) && settings.has(QStringLiteral("page: 4")),
                 qPrintable(settings.lines.join('\n')));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Banco"))));
    }

    // A database its owner made read-only stays so, and the start says it cannot be written,
    // naming the file, before an order is typed that could not be saved.
    void readOnlyDatabase() {
        QTemporaryDir home;
        const QString database = home.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        MakeDatabase(database, QString());
        QCOMPARE(::chmod(QFile::encodeName(database).constData(), 0400), 0);
        const Run run = Start(home.path(), {QStringLiteral("--answers=no"), QStringLiteral("ns")});
        QCOMPARE(run.exitCode, 1);
        const QStringList said = Said(run);
        QVERIFY2(said.size() == 1 &&
                     said.first().startsWith(
                         QStringLiteral("question: Atenção! | Erro ao tentar acessar Base de Dados.\\rA base de dados "
                                        "não pode ser gravada: ") +
                         database + QStringLiteral(" (dono ")) &&
                     said.first().contains(QStringLiteral(", modo 0400)\\rEste programa")),
                 qPrintable(run.lines.join('\n')));
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(database).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0400));
    }

    // The connection works but the schema cannot be brought up to date: the database is not used,
    // and "Sim" opens the settings page in mode "Config", as for a failed connection.
    void failedSchemaUpgrade() {
        QTemporaryDir home;
        MakeDatabase(home.filePath(QStringLiteral("Banco/QvAutoIB.GDB")),
                     kWithoutSearchCopy + QStringLiteral(" CREATE TABLE PEDIDOS_BUSCA (COD_PEDIDOS INTEGER NOT "
                                                         "NULL); UPDATE VERSAO_SCHEMA SET VERSAO = 1;"));
        const Run run =
            Start(home.path(), {QStringLiteral("--answers=yes"),
                                QStringLiteral("--screenshot=startup_failed_schema_upgrade"), QStringLiteral("ns")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.startsWith(QStringLiteral("question: Atenção! | Erro ao tentar acessar Base de Dados.")),
                 qPrintable(run.lines.join('\n')));
        QVERIFY2(run.has(QStringLiteral("mode: Config")) && run.has(QStringLiteral("page: 4")),
                 qPrintable(run.lines.join('\n')));
        QVERIFY(run.has(QStringLiteral("schema: none")));
    }

private:
    // Drops the order list's search copy and everything built on it, as in a database made before
    // the copy existed.
    inline static const QString kWithoutSearchCopy = QStringLiteral(
        "DROP TRIGGER PEDIDOS_BUSCA_PARTES_AIUD; DROP PROCEDURE PEDIDOS_BUSCA_ACHAR; DROP PROCEDURE "
        "PEDIDOS_BUSCA_GRAVAR_PARTES; DROP PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES; DROP TABLE PEDIDOS_BUSCA_PARTES; "
        "DROP INDEX IX_PEDIDOS_AUTORIZACAO; DROP TRIGGER PEDIDOS_BUSCA_AIUD; DROP INDEX IX_PEDIDOS_LISTA; DROP TABLE "
        "PEDIDOS_BUSCA;");

    // Takes a database back to before the search parts had their emission (schema version 5).
    inline static const QString kWithoutPartsEmission = QStringLiteral(
        "DELETE FROM PEDIDOS_BUSCA_PARTES WHERE POSITION(ASCII_CHAR(1) IN PARTE) > 0; DROP TRIGGER "
        "PEDIDOS_BUSCA_PARTES_AIUD; DROP PROCEDURE PEDIDOS_BUSCA_ACHAR; "
        "DROP PROCEDURE PEDIDOS_BUSCA_GRAVAR_PARTES; "
        "DROP PROCEDURE PEDIDOS_BUSCA_APAGAR_PARTES; DROP INDEX IX_PEDIDOS_BUSCA_PARTES_LISTA; "
        "ALTER TABLE PEDIDOS_BUSCA_PARTES DROP DATAHORA_EMISSAO; ");

    // Takes a database back to the release before (schema version 7): the search of its time,
    // without the pieces that end in blanks and the index of the access keys.
    static QString ReleaseBefore() {
        QFile ordem(QStringLiteral(":/qvnfe/database/sql/pedidos_busca_ordem.sql"));
        if (!ordem.open(QIODevice::ReadOnly)) return QString();
        return QString::fromUtf8(ordem.readAll()) +
               QStringLiteral(
                   "DELETE FROM PEDIDOS_BUSCA_PARTES WHERE POSITION(ASCII_CHAR(1) IN PARTE) > 0; "
                   "DROP INDEX IX_PEDIDOS_CHAVE_NFE; UPDATE VERSAO_SCHEMA SET VERSAO = 7;");
    }

    // A script that stores `count` orders, each recipient with the part "LTD".
    static QString InsertOrders(int count) {
        return QStringLiteral(
                   "SET TERM ^ ; EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                   "INSERT INTO PEDIDOS (NUM_NF, NOME_DESTINATARIO, DATAHORA_EMISSAO) VALUES (:I, "
                   "'CLIENTE ' || :I || ' COMERCIO LTDA', DATEADD(:I MINUTE TO TIMESTAMP '2024-01-01 08:00')); "
                   "I = I + 1; END END^ SET TERM ; ^ ")
            .arg(count);
    }

    // What the start told or asked the user.
    static QStringList Said(const Run &run) {
        QStringList said;
        for (const QString &line : run.lines) {
            if (line.startsWith(QLatin1String("inform:")) || line.startsWith(QLatin1String("question:"))) said << line;
        }
        return said;
    }

    // A relative path of the configuration as the application folder holds it.
    static QString AppFolderPath(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

    // Every entry of `folder` and below, with its mode ("Banco 700"); `open` gets those that are not
    // 0700 (folders) or 0600 (files).
    static QStringList Modes(const QString &folder, QStringList *open) {
        QStringList entries;
        const auto note = [&](const QFileInfo &info, const QString &name) {
            struct stat status {};
            if (::lstat(QFile::encodeName(info.filePath()).constData(), &status) != 0) return;
            const mode_t mode = status.st_mode & 07777;
            const QString entry = name + QLatin1Char(' ') + QString::number(mode, 8);
            entries << entry;
            if (mode != (S_ISDIR(status.st_mode) ? 0700 : 0600)) *open << entry;
        };
        note(QFileInfo(folder), QStringLiteral("."));
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            note(it.fileInfo(), QDir(folder).relativeFilePath(it.filePath()));
        }
        return entries;
    }

    // The application folder `home` made by a first start, with the issuer of the import fixtures'
    // supplier document registered: a document is imported only for a registered issuer.
    void RegisterSupplier(const QString &home) {
        QCOMPARE(Start(home, {QStringLiteral("ns")}).exitCode, 0);
        TDM1 dm(QStringLiteral("supplier-register"));
        DatabaseSettings settings;
        settings.databasePath = QDir(home).filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        settings.password = QStringLiteral("masterkey");
        QVERIFY_RUNS(dm.connect(settings));
        QVERIFY_RUNS(
            executeSql(dm, QStringLiteral("insert into SINTEGRA_INFO (CGC) values ('11.222.333/0001-81')"), {}));
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();
    }

    // A database at `path` built as this program builds it, then changed by `script`.
    void MakeDatabase(const QString &path, const QString &script) {
        prepareFirebirdLockFolder();
        DatabaseSettings settings;
        settings.databasePath = path;
        settings.password = QStringLiteral("masterkey");
        QString error;
        QVERIFY_RUNS(createDatabase(settings));
        if (script.isEmpty()) return;
        TDM1 dm(QStringLiteral("changed-database"));
        QVERIFY_RUNS(dm.connect(settings));
        QVERIFY_RUNS(applySqlScript(dm, script));
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();  // the started program opens the file on its own
    }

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

    // Variables changed for one start: an empty value removes the variable.
    using EnvironmentChanges = QList<std::pair<QString, QString>>;

    Run Start(const QString &home, const QStringList &arguments, const QString &workingFolder = QString(),
              const EnvironmentChanges &changes = {}) {
        QProcess process;
        QProcessEnvironment environment = Environment(home);
        for (const auto &[name, value] : changes) {
            if (value.isEmpty()) {
                environment.remove(name);
            } else {
                environment.insert(name, value);
            }
        }
        process.setProcessEnvironment(environment);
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

    // Whether the program started in `home` reaches its event loop: its single-instance socket takes
    // a "come forward" and closes the connection once the loop has read it. The program's own
    // signal handlers are in place before the loop runs.
    bool LoopAnswers(const QString &home, const QProcess &program) {
        const QString path = QDir(runtime_.path()).filePath(QFileInfo(SingleInstance::socketPath(home)).fileName());
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running) {
            QLocalSocket socket;
            socket.connectToServer(path);
            if (!socket.waitForConnected(1000)) {
                QThread::msleep(100);
                continue;
            }
            socket.write(SingleInstance::comeForwardMessage());
            if (socket.waitForBytesWritten(5000) && socket.waitForDisconnected(60000)) return true;
        }
        return false;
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
