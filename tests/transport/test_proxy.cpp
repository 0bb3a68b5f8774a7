// The proxy of "proxy_config.res": when it is used, the request going through a loopback proxy that
// asks for a user and password, and the password (on its line, or written into the address) leaving
// the file for the keyring so that it is in no file or log afterwards.
//
// Built twice: with the private test keyring of scripts/with-test-keyring.sh (skipped outside it),
// and with QVNFE_NO_KEYRING, where this process's session bus points nowhere.
#include "common/secret_store.h"
#include "tests/support/auth_proxy.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"
#include "transport/client_certificate.h"
#include "transport/http_request.h"
#include "transport/service_calls.h"
#include "transport/transport_settings.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <optional>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

const QString kUser = QStringLiteral("qvnfe");
const QString kPassword = QStringLiteral("S3nh@ do proxy ç#9");

// Every message the process logs, for the check that no password reaches a log.
QStringList gLogged;
QtMessageHandler gPreviousHandler = nullptr;
void Capture(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    gLogged.append(message);
    if (gPreviousHandler != nullptr) gPreviousHandler(type, context, message);
}

constexpr bool kNoKeyring =
#ifdef QVNFE_NO_KEYRING
    true;
#else
    false;
#endif

}  // namespace

class TestProxy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (kNoKeyring) {
            QVERIFY(noBus_.isValid());
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + noBus_.filePath(QStringLiteral("no-bus")).toUtf8());
        } else if (qEnvironmentVariable("QVNFE_TEST_KEYRING") != QLatin1String("1")) {
            QSKIP("needs the private test keyring: run through scripts/run-tests.sh or scripts/with-test-keyring.sh");
        }
        QVERIFY(certificatesDir_.isValid());
        QVERIFY(ca_.certificate().writeCertificatePem(caFile()));
        client_ =
            ca_.issue(testsupport::CompanySpec(QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("12345678000195")));
        QString error;
        QVERIFY2(server_.start(ca_.issue(testsupport::LocalServerSpec()), ca_.certificate(), &error),
                 qPrintable(error));
        server_.setAnswer(SefazTestServer::statusPath(), SefazTestServer::statusAnswer());
        QVERIFY2(proxy_.start(kUser, kPassword, &error), qPrintable(error));
        gPreviousHandler = qInstallMessageHandler(Capture);
    }
    void cleanupTestCase() { qInstallMessageHandler(gPreviousHandler); }

    void init() {
        home_.emplace();
        QVERIFY(home_->isValid());
        WriteAll(home_->filePath(QStringLiteral("sefaz_hosts_3.10.csv")), server_.hostTable());
        WriteAll(home_->filePath(QStringLiteral("QvNFeConfig.ini")),
                 "[Transmissao]\n" + extraCaFileKey().toUtf8() + "=" + caFile().toUtf8() + "\n");
        WriteAll(home_->filePath(QStringLiteral("message.xml")), SefazTestServer::statusMessage());
        server_.clearRecords();
        questions_.clear();
        UserQuestions::setCurrent(&questions_);
        SecretStore().remove(proxyPasswordKey());
        gLogged.clear();
        provider_.emplace(
            [this] { return ClientCertificate::chosen(client_.sharedCertificate(), client_.sharedPrivateKey()); });
    }
    void cleanup() {
        provider_.reset();
        QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join(QLatin1Char('\n'))));
        UserQuestions::setCurrent(nullptr);
        home_.reset();
    }

    // The proxy is used from a file whose first line is not blank; a missing line is an empty value.
    // Credentials in the address leave it for line 2 and the keyring (where one answers).
    void proxyFileRules_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("asksKeyring");        // a blank password line with a user
        QTest::addColumn<QByteArray>("keyringFile");  // the file afterwards where a keyring took the password
        QTest::newRow("no file") << QByteArray() << false << QString() << QString() << QString() << false
                                 << QByteArray();
        QTest::newRow("two lines: no password, the proxy used")
            << QByteArray("proxy.local:3128\nqvnfe\n") << true << "proxy.local:3128"
            << "qvnfe" << QString() << false << QByteArray("proxy.local:3128\nqvnfe\n");
        QTest::newRow("address only") << QByteArray("proxy.local:3128") << true << "proxy.local:3128" << QString()
                                      << QString() << false << QByteArray("proxy.local:3128");
        QTest::newRow("blank first line") << QByteArray("   \nqvnfe\n\n") << false << "   "
                                          << "qvnfe" << QString() << false << QByteArray("   \nqvnfe\n\n");
        QTest::newRow("without user") << QByteArray("proxy.local:3128\r\n\r\n\r\n") << true << "proxy.local:3128"
                                      << QString() << QString() << false << QByteArray("proxy.local:3128\r\n\r\n\r\n");
        QTest::newRow("further lines ignored")
            << QByteArray("proxy.local:3128\nqvnfe\n\nextra\n") << true << "proxy.local:3128"
            << "qvnfe" << QString() << true << QByteArray("proxy.local:3128\nqvnfe\n\nextra\n");
        QTest::newRow("credentials in the address")
            << QByteArray("http://joao:s%40nha%20x@proxy.local:3128\n\n\n") << true << "http://proxy.local:3128"
            << "joao"
            << "s@nha x" << false << QByteArray("http://proxy.local:3128\njoao\n\n");
        QTest::newRow("credentials in the address win over lines 2 and 3")
            << QByteArray("joao:p@ss@proxy.local:3128/\r\noutro\r\nsenha\r\nextra\r\n") << true << "proxy.local:3128/"
            << "joao"
            << "p@ss" << false << QByteArray("proxy.local:3128/\r\njoao\r\n\r\nextra\r\n");
        QTest::newRow("user only in the address")
            << QByteArray("http://joao@proxy.local:3128") << true << "http://proxy.local:3128"
            << "joao" << QString() << false << QByteArray("http://proxy.local:3128\njoao\n\n");
    }
    void proxyFileRules() {
        QFETCH(QByteArray, file);
        QFETCH(bool, used);
        QFETCH(QString, proxy);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, asksKeyring);
        QFETCH(QByteArray, keyringFile);
        if (!file.isEmpty()) WriteAll(proxyConfigFilePath(), file);
        if (kNoKeyring && asksKeyring) questions_.answerPassword(std::nullopt);
        QString readProxy = QStringLiteral("x"), readUser = QStringLiteral("x"), readPassword = QStringLiteral("x");
        QCOMPARE(LerProxyConfig(readProxy, readUser, readPassword), used);
        QCOMPARE(readProxy, proxy);
        QCOMPARE(readUser, user);
        QCOMPARE(readPassword, password);
        QCOMPARE(questions_.unusedAnswers(), 0);
        if (file.isEmpty()) return;
        // Without a keyring the file is the password's only copy and stays as it is.
        QCOMPARE(ReadAll(proxyConfigFilePath()), kNoKeyring ? file : keyringFile);
        if (!kNoKeyring && keyringFile != file) {
            const SecretStore::Lookup kept = SecretStore().read(proxyPasswordKey());
            QCOMPARE(kept.status, SecretStore::Status::Found);
            QCOMPARE(kept.value, password);
        }
    }

    // Through the proxy; the password leaves the file for the keyring and serves the next call from
    // there. Where no keyring answers it stays in the file, its only copy.
    void requestGoesThroughTheProxy() {
        const QByteArray proxyLine = "127.0.0.1:" + QByteArray::number(proxy_.port());
        WriteAll(proxyConfigFilePath(), proxyLine + "\r\n" + kUser.toUtf8() + "\r\n" + kPassword.toUtf8() + "\r\n");
        const qsizetype before = proxy_.events().size();

        QCOMPARE(statusCall(), int(kArquivoWsRespostaGravada));
        QCOMPARE(server_.requests().size(), 1);
        QCOMPARE(proxy_.events().mid(before).filter(QStringLiteral("CONNECT ok")),
                 QStringList{QStringLiteral("CONNECT ok ") + server_.host()});

        const SecretStore::Lookup kept = SecretStore().read(proxyPasswordKey());
        if (kNoKeyring) {
            QCOMPARE(ReadAll(proxyConfigFilePath()),
                     proxyLine + "\r\n" + kUser.toUtf8() + "\r\n" + kPassword.toUtf8() + "\r\n");
            return;
        }
        QCOMPARE(ReadAll(proxyConfigFilePath()), proxyLine + "\r\n" + kUser.toUtf8() + "\r\n\r\n");
        QCOMPARE(kept.status, SecretStore::Status::Found);
        QCOMPARE(kept.value, kPassword);

        QCOMPARE(statusCall(), int(kArquivoWsRespostaGravada));
        QCOMPARE(server_.requests().size(), 2);
        QVERIFY(questions_.asked().isEmpty());

        // The password is in no file of the application folder and in no log line.
        QDirIterator files(home_->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(!ReadAll(file).contains(kPassword.toUtf8()), qPrintable(file));
        }
        QVERIFY(!gLogged.join(QLatin1Char('\n')).contains(kPassword));
    }

    // Credentials written into the proxy's address serve the request and leave the file.
    void credentialsInTheAddress() {
        const QByteArray address = "http://127.0.0.1:" + QByteArray::number(proxy_.port());
        const QByteArray withCredentials = "http://" + QUrl::toPercentEncoding(kUser) + ':' +
                                           QUrl::toPercentEncoding(kPassword) + '@' + address.mid(7);
        WriteAll(proxyConfigFilePath(), withCredentials + "\r\n");
        const qsizetype before = proxy_.events().size();

        QCOMPARE(statusCall(), int(kArquivoWsRespostaGravada));
        QCOMPARE(server_.requests().size(), 1);
        QCOMPARE(proxy_.events().mid(before).filter(QStringLiteral("CONNECT ok")),
                 QStringList{QStringLiteral("CONNECT ok ") + server_.host()});
        if (kNoKeyring) {
            QCOMPARE(ReadAll(proxyConfigFilePath()), withCredentials + "\r\n");
            return;
        }
        QCOMPARE(ReadAll(proxyConfigFilePath()), address + "\r\n" + kUser.toUtf8() + "\r\n\r\n");
        QCOMPARE(SecretStore().read(proxyPasswordKey()).value, kPassword);
        QCOMPARE(statusCall(), int(kArquivoWsRespostaGravada));
        QCOMPARE(server_.requests().size(), 2);
        QVERIFY(!gLogged.join(QLatin1Char('\n')).contains(kPassword));
    }

    void wrongPasswordIsRefused() {
        if (kNoKeyring) QSKIP("the password is kept in the keyring");
        const QByteArray proxyLine = "127.0.0.1:" + QByteArray::number(proxy_.port());
        WriteAll(proxyConfigFilePath(), proxyLine + "\n" + kUser.toUtf8() + "\n\n");
        QVERIFY(SecretStore().write(proxyPasswordKey(), QStringLiteral("not the password")));
        QCOMPARE(statusCall(), int(kArquivoWsErroGravado));
        QVERIFY2(ReadAll(answerFile()).contains("407"), ReadAll(answerFile()).constData());
        QVERIFY(server_.requests().isEmpty());
    }

private:
    QString caFile() const { return certificatesDir_.filePath(QStringLiteral("ca.pem")); }
    QString answerFile() const { return home_->filePath(QStringLiteral("answer.xml")); }

    int statusCall() {
        return WsStatusServicoArquivo(home_->filePath(QStringLiteral("message.xml")), answerFile(), 29, 2,
                                      QStringLiteral("3.10"), 0, false, false, nullptr, Leiaute::V310);
    }

    QTemporaryDir noBus_;
    QTemporaryDir certificatesDir_;
    testsupport::TestCertificateAuthority ca_;
    testsupport::TestCertificate client_;
    SefazTestServer server_;
    AuthProxy proxy_;
    std::optional<testsupport::TemporaryAppFolder> home_;
    ScriptedQuestions questions_;
    std::optional<ScopedClientCertificateProvider> provider_;
};

QTEST_GUILESS_MAIN(TestProxy)
#include "test_proxy.moc"
