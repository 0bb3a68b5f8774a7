// The client certificate of a service call with no provider installed, as the program runs: the
// certificate that the certificate choice names (the remembered default, else the certificate
// window's row), opened from a PKCS#12 file of the application folder with the password the user
// gives when none is kept, is the one the authority's server sees.
#include "signing/certificate_choice.h"
#include "tests/support/private_keyring.h"
#include "tests/support/scripted_certificate_chooser.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"
#include "transport/service_calls.h"
#include "transport/transport_settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using testsupport::WriteAll;

namespace {

const QString kPassword = QStringLiteral("S3nh@ do certificado ç#1");

}  // namespace

class TestClientCertificate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(scratch_.isValid());
        testsupport::UsePrivateKeyringOrNone(scratch_.path());
        company_ =
            ca_.issue(testsupport::CompanySpec(QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("12345678000195")));
        QVERIFY(ca_.certificate().writeCertificatePem(caFile()));
        QString error;
        QVERIFY2(server_.start(ca_.issue(testsupport::LocalServerSpec()), ca_.certificate(), &error),
                 qPrintable(error));
        server_.setAnswer(SefazTestServer::statusPath(), SefazTestServer::statusAnswer());
    }

    void serverSeesTheChosenCertificate_data() {
        QTest::addColumn<bool>("remembered");
        QTest::newRow("remembered in DefCertificado.res") << true;
        QTest::newRow("chosen in the certificate window") << false;
    }
    void serverSeesTheChosenCertificate() {
        QFETCH(bool, remembered);
        // An application folder and file name of the row's own: the keyring keeps passwords by file name.
        const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
        const testsupport::TemporaryAppFolder appFolder;
        const QDir home(appFolder.path());
        QVERIFY(home.mkpath(QStringLiteral("Certificados")));
        const QString fileName = id + QStringLiteral(".pfx");
        const QString written =
            testsupport::WritePkcs12(home.filePath(QStringLiteral("Certificados/") + fileName), company_, kPassword);
        QVERIFY2(written.isEmpty(), qPrintable(written));
        WriteAll(home.filePath(QStringLiteral("sefaz_hosts_3.10.csv")), server_.hostTable());
        WriteAll(home.filePath(QStringLiteral("QvNFeConfig.ini")),
                 "[Transmissao]\n" + extraCaFileKey().toUtf8() + "=" + caFile().toUtf8() + "\n");
        const QString message = home.filePath(QStringLiteral("message.xml"));
        WriteAll(message, SefazTestServer::statusMessage());

        ScriptedCertificateChooser window;
        if (remembered) {
            WriteAll(defaultCertificateFile(), company_.sha256().toHex().toUpper() + "\n");
        } else {
            window.answer(0);
        }
        ScriptedQuestions questions;
        questions.answerPassword(kPassword);
        const ScopedUserQuestions questionsInUse(questions);
        const ScopedCertificateChooser windowInUse(window);
        server_.clearRecords();

        QCOMPARE(WsStatusServicoArquivo(message, home.filePath(QStringLiteral("answer.xml")), 29, 2,
                                        QStringLiteral("3.10"), 0, false, false, nullptr, Leiaute::V310),
                 int(kArquivoWsRespostaGravada));
        const QList<SefazTestServer::Request> requests = server_.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().clientSha256, company_.sha256().toHex());
        // The password was asked once, as the program asks it; the window only without a default.
        QCOMPARE(questions.texts(),
                 QStringList{QStringLiteral("Informe a senha do certificado \"%1\":").arg(fileName)});
        QVERIFY2(questions.problems().isEmpty(), qPrintable(questions.problems().join(QLatin1Char('\n'))));
        QCOMPARE(questions.unusedAnswers(), 0);
        QCOMPARE(window.shown().size(), remembered ? 0u : 1u);
        QVERIFY2(window.problems().isEmpty(), qPrintable(window.problems().join(QLatin1Char('\n'))));
        QCOMPARE(window.unusedAnswers(), 0);
    }

private:
    QString caFile() const { return scratch_.filePath(QStringLiteral("ca.pem")); }

    QTemporaryDir scratch_;
    testsupport::TestCertificateAuthority ca_;
    testsupport::TestCertificate company_;
    SefazTestServer server_;
};

QTEST_GUILESS_MAIN(TestClientCertificate)
#include "test_client_certificate.moc"
