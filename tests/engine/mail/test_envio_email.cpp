// The mail of an authorised invoice and the error reports of a refused one, sent to a loopback SMTP
// server that requires STARTTLS and a login: what the server took (envelope, headers, text,
// attachment bytes), the refusals that never connect, the failures that show "Sem Conexão." with
// their reason, and the password, which lives in the keyring and in no file or log.
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "engine/configuration.h"
#include "engine/mail/email_settings.h"
#include "engine/mail/envio_email.h"
#include "engine/mail/smtp_client.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"
#include "transport/transport_settings.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QtTest>

using testsupport::ReadAll;
using testsupport::RoadFixture;
using testsupport::WriteAll;

namespace {

// kUser serves as login, sender and the name in the server's login records. The server accepts
// only kPassword with it.
const QString kUser = QStringLiteral("nfe@padaria.test");
const QString kPassword = QStringLiteral("s3nh@-D0-Email-Teste");
const QString kSupport = QStringLiteral("suporte@velto.test");
const QString kVersion = QStringLiteral("1.0.0.0");
// The clock handed to the sending code is fixed at this moment, so the report's "Data:11122015"
// line never changes.
const QDateTime kMoment(QDate(2015, 12, 11), QTime(8, 15));

// Every message the process logs while a test runs, to show that the password is never among them.
QMutex gLogMutex;
// gLog is filled from any thread under gLogMutex and is never cleared, so each cleanup checks
// every message logged since the handler was installed.
QStringList gLog;
QtMessageHandler gPreviousHandler = nullptr;
// Records the text, then passes it on to the handler that was installed before, so the usual test
// output still appears.
void KeepLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    {
        QMutexLocker lock(&gLogMutex);
        gLog << message;
    }
    if (gPreviousHandler != nullptr) gPreviousHandler(type, context, message);
}

// Every file under `folder` whose content holds `text`.
QStringList FilesHolding(const QString &folder, const QByteArray &text) {
    QStringList files;
    // Hidden files and subdirectories are searched too, so no settings or cache file below the
    // folder is missed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Compares raw bytes, so callers pass the UTF-8 form of the text they look for.
        if (ReadAll(file).contains(text)) files << file;
    }
    return files;
}

// Carriage returns and one trailing line feed are removed before splitting. A CRLF body ending in
// a line break becomes exactly its lines, with no empty last item. An empty text still yields one
// empty line.
QStringList Lines(QString text) {
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.split(QLatin1Char('\n'));
}

}  // namespace

class TestEnvioEmail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The fixture points the keyring nowhere; with the private test keyring the mail's password
        // goes there instead (no other part of these tests uses a keyring).
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // SetUp changes the bus address, which is why it was read just before.
        QVERIFY_OK(fixture_.SetUp(&error_));
        keyring_ = qEnvironmentVariable("QVNFE_TEST_KEYRING") == QLatin1String("1");
        // Only when QVNFE_TEST_KEYRING is "1" is the saved bus address put back, so the password
        // reaches the test keyring. Otherwise it stays where the fixture pointed it.
        if (keyring_) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QVERIFY(scratch_.isValid());
        // The server certificate comes from ca_, whose own certificate is written to the scratch
        // file that Configure names as the extra CA file. That is how the client can verify the
        // loopback server.
        server_certificate_ = ca_.issue(testsupport::LocalServerSpec());
        QVERIFY(ca_.certificate().writeCertificatePem(CaFile()));
        QString error;
        // The shared server requires STARTTLS and accepts only kUser with kPassword.
        QVERIFY2(server_.start(server_certificate_, kUser, kPassword, SmtpTestServer::Mode::StartTls, &error),
                 qPrintable(error));

        // One authorised order and one refused at the receipt query, by the road itself.
        authorised_ = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(authorised_).STATUS, 1);
        SefazTestServer::Authority refusing;
        // A one-entry plan makes the receipt query answer "539". The second order then ends with
        // STATUS -1 after its files were written.
        refusing.protocolPlan = QStringList{QStringLiteral("539")};
        refused_ = fixture_.NewOrder(refusing);
        QCOMPARE(fixture_.Click(refused_).STATUS, -1);
        // The error reports attach the files named in these columns, so each must be filled before
        // any report test runs.
        for (const char *column : {"XML", "XML_ASSINATURA", "XML_TRANSMISSAO", "PATH"})
            QVERIFY2(!fixture_.Column(refused_, QLatin1String(column)).isEmpty(), column);

        // The DANFE as its print left it: a PDF in the month's folder, its path in the Windows form.
        const QString pdf = fixture_.IssuerFolder() + QStringLiteral("/122015/DANFE/DANFE_Café.pdf");
        QVERIFY(QDir().mkpath(QFileInfo(pdf).path()));
        // The body holds 3000 bytes of 0xE7, which is not valid UTF-8. Any text conversion of the
        // PDF on its way to the server would show up in the byte comparison later.
        WriteAll(pdf, QByteArray("%PDF-1.4\n% teste\n") + QByteArray(3000, '\xe7') + "\n%%EOF\n");
        pdfBytes_ = ReadAll(pdf);
        // PDF_PATH is stored relative to the issuer folder with backslashes, as the Windows
        // program writes it. The issuer name carries "&" and "é" into the From header and the
        // text.
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), authorised_,
                                     {{QStringLiteral("PDF_PATH"), QStringLiteral("122015\\DANFE\\DANFE_Café.pdf")},
                                      {QStringLiteral("NOME_EMITENTE"), QStringLiteral("Padaria Alfa & Café Ltda")},
                                      {QStringLiteral("EMAIL_DESTINATARIO"), QStringLiteral("cliente@exemplo.test")}});
        // Installed only after setup, so gLog holds what is logged while the test functions run.
        gPreviousHandler = qInstallMessageHandler(KeepLog);
    }
    void cleanupTestCase() { qInstallMessageHandler(gPreviousHandler); }

    // Runs before each test function. Configure rewrites server, port and sender for the shared
    // server, undoing any changes made by refusedBeforeConnecting or failures. The password is
    // written again because failures and passwordAskedWhenMissing replace or remove it.
    void init() {
        Configure(server_.port());
        // With the keyring the write must succeed. Without it, the result is ignored and the value
        // lasts for the run only.
        QVERIFY(!keyring_ || SecretStore().write(emailPasswordKey(), kPassword));
        if (!keyring_) SecretStore().write(emailPasswordKey(), kPassword);  // kept for the run
        // Clears the questions shown and asked, so each test sees only its own.
        Questions().clear();
    }
    void cleanup() {
        // Any problem recorded by the scripted questions fails the test that caused it.
        QVERIFY2(Questions().problems().isEmpty(), qPrintable(Questions().problems().join(u'\n')));
        // The password in no file of the application folder or the server's records, in no message to
        // the user and in no log.
        const QByteArray secret = kPassword.toUtf8();
        // Both the application's home folder and the server's record folder are searched for the
        // password bytes.
        QCOMPARE(FilesHolding(fixture_.Generation().Home(), secret), QStringList());
        QCOMPARE(FilesHolding(server_.recordFolder(), secret), QStringList());
        for (const QString &text : Questions().texts()) QVERIFY2(!text.contains(kPassword), qPrintable(text));
        QMutexLocker lock(&gLogMutex);
        for (const QString &line : std::as_const(gLog)) QVERIFY2(!line.contains(kPassword), qPrintable(line));
    }

    void customerMail() {
        // server_ is shared across tests, so the count is taken first and exactly one new message
        // is expected.
        const qsizetype before = server_.messages().size();
        const ResultadoEmail result = shown(EnviarEmailNFe(fixture_.Generation().Dm(), authorised_, Ambiente()));
        QVERIFY2(result.enviado, qPrintable(result.error));
        QCOMPARE(Questions().texts(), QStringList{QStringLiteral("Email Enviado Com Sucesso.")});

        const QList<SmtpTestServer::Message> messages = server_.messages();
        QCOMPARE(messages.size(), before + 1);
        const SmtpTestServer::Message &m = messages.constLast();
        QCOMPARE(m.mailFrom, kUser);
        QCOMPARE(m.rcptTos, QStringList{QStringLiteral("cliente@exemplo.test")});
        QCOMPARE(m.subject, QStringLiteral("Emissão NFe"));
        QCOMPARE(m.fromName, QStringLiteral("Padaria Alfa & Café Ltda"));
        QCOMPARE(m.fromAddress, kUser);
        // The raw header must hold a base64 encoded word, because "Emissão" is not ASCII.
        QVERIFY2(m.rawHeaders.contains(QLatin1String("Subject: =?UTF-8?B?")), qPrintable(m.rawHeaders));
        QCOMPARE(m.textCharset, QStringLiteral("utf-8"));
        const QString cnpj = fixture_.Column(authorised_, QStringLiteral("CNPJ_EMITENTE"));
        const QString fone = fixture_.Column(authorised_, QStringLiteral("FONE_EMITENTE"));
        const QString email = fixture_.Column(authorised_, QStringLiteral("EMAIL_EMITENTE"));
        // Apart from the fixed lines, the issuer's name, CNPJ, phone and e-mail come from the
        // order row, and the version comes from Ambiente.
        QCOMPARE(Lines(m.text),
                 QStringList({"Sr.(a) Contribuinte,", "",
                              "Em anexo segue o arquivo XML da Nota Fiscal Eletronica, recomenda-se o armazenamento.",
                              "Acompanhando a NF-e, tambem em anexo esta o arquivo PDF do DANFE gerado no momento da "
                              "emissao.",
                              "", "Este e-mail foi enviado automaticamente pelo sistema. Favor nao responder.", "",
                              "Emitente:Padaria Alfa & Café Ltda", "CNPJ:" + cnpj, "Telefone:" + fone,
                              "E-Mail:" + email, "Versão do aplicativo:" + kVersion}));

        // The DANFE first, then the export written anew, both whole and in base64.
        const QString chave = fixture_.Column(authorised_, QStringLiteral("CHAVE_NFE"));
        const QString xml = fixture_.Column(authorised_, QStringLiteral("XML"));
        // The export lies under the month folder, taken as the first six characters of the stored
        // XML column. For a column starting "122015\" the file is IssuerFolder/122015/6.
        // XML_Export/<chave>-procNfe.xml.
        const QString proc =
            fixture_.IssuerFolder() + u'/' + xml.left(6) + QStringLiteral("/6. XML_Export/") + chave + "-procNfe.xml";
        QCOMPARE(m.attachments.size(), 2);
        QCOMPARE(m.attachments[0].filename, QStringLiteral("DANFE_Café.pdf"));
        QCOMPARE(m.attachments[0].contentType, QStringLiteral("application/pdf"));
        QCOMPARE(m.attachments[0].content, pdfBytes_);
        QCOMPARE(m.attachments[1].filename, chave + QStringLiteral("-procNfe.xml"));
        // Read from disk after the sending, so the attachment must match the export as it was
        // rewritten.
        QCOMPARE(m.attachments[1].content, ReadAll(proc));
        QVERIFY(m.attachments[1].content.startsWith("<nfeProc"));
        for (const SmtpTestServer::Attachment &a : m.attachments)
            QCOMPARE(a.encoding.toLower(), QStringLiteral("base64"));

        // STARTTLS before the login, the login before the message.
        const QStringList commands = server_.commands();
        QVERIFY(commands.indexOf(QStringLiteral("STARTTLS")) >= 0);
        QVERIFY(commands.indexOf(QStringLiteral("STARTTLS")) < commands.indexOf(QStringLiteral("AUTH")));
        // lastIndexOf ties the last login and the last MAIL to this test's own sending, since the
        // server keeps commands from earlier tests.
        QVERIFY(commands.lastIndexOf(QStringLiteral("AUTH")) < commands.lastIndexOf(QStringLiteral("MAIL")));
        // The server records each login as "ok " or "refused " followed by the user.
        QCOMPARE(server_.logins().constLast(), QStringLiteral("ok ") + kUser);
    }

    void twoRecipients() {
        // Blanks around the addresses, both ";" and "," as separators, and an empty last entry.
        SetColumn(authorised_, QStringLiteral("EMAIL_DESTINATARIO"),
                  QStringLiteral(" compras@cliente.test ; fiscal@cliente.test, "));
        const ResultadoEmail result = shown(EnviarEmailNFe(fixture_.Generation().Dm(), authorised_, Ambiente()));
        // The row is restored before the checks, so a failing check does not leave the shared
        // order changed for later tests.
        SetColumn(authorised_, QStringLiteral("EMAIL_DESTINATARIO"), QStringLiteral("cliente@exemplo.test"));
        QVERIFY2(result.enviado, qPrintable(result.error));
        const SmtpTestServer::Message m = server_.messages().constLast();
        QCOMPARE(m.rcptTos, QStringList({"compras@cliente.test", "fiscal@cliente.test"}));
        // The To header joins the recipients with ", ".
        QCOMPARE(m.to, QStringLiteral("compras@cliente.test, fiscal@cliente.test"));
    }

    // The reports reread the row: the issuer's name set after the road is the one sent.
    void errorReport_data() {
        // Both reports attach XML and XML_ASSINATURA. The receipt-query report adds the file named
        // in PATH, and the transmission report the one named in XML_TRANSMISSAO.
        QTest::addColumn<bool>("transmission");
        QTest::addColumn<QString>("thirdColumn");
        QTest::newRow("receipt query refused") << false << "PATH";
        QTest::newRow("batch refused at reception") << true << "XML_TRANSMISSAO";
    }
    void errorReport() {
        QFETCH(bool, transmission);
        QFETCH(QString, thirdColumn);
        // Set after the road ran, so a report that used a name kept from the road would fail the
        // subject check.
        SetColumn(refused_, QStringLiteral("NOME_EMITENTE"), QStringLiteral("Padaria Alfa"));
        const ResultadoEmail result =
            transmission ? shown(EnviarRelatorioErroTransmissao(fixture_.Generation().Dm(), refused_, Ambiente()))
                         : shown(EnviarRelatorioErro(fixture_.Generation().Dm(), refused_, Ambiente()));
        QVERIFY2(result.enviado, qPrintable(result.error));
        QCOMPARE(Questions().texts(), QStringList{QStringLiteral("Email enviado com sucesso!")});
        const SmtpTestServer::Message m = server_.messages().constLast();
        QCOMPARE(m.subject, QStringLiteral("Relatorio de erro NFe:Padaria Alfa"));
        QCOMPARE(m.rcptTos, QStringList{kSupport});
        QCOMPARE(m.fromName, QStringLiteral("Padaria Alfa"));
        const QStringList lines = Lines(m.text);
        // The Data line is the fixed clock as day, month and year with no separators: 11 December
        // 2015 gives "11122015".
        QCOMPARE(lines.mid(0, 4),
                 QStringList({"Segue o relatorio de erro.", "", "Data:11122015", "Emitente:Padaria Alfa"}));
        QCOMPARE(lines.constLast(), "Versão do aplicativo:" + kVersion);
        QCOMPARE(m.attachments.size(), 3);
        const QStringList columns = {QStringLiteral("XML"), QStringLiteral("XML_ASSINATURA"), thirdColumn};
        for (int i = 0; i < 3; ++i) {
            const QString stored = fixture_.Column(refused_, columns[i]);
            // The expected name is the last segment of the stored path once backslashes become
            // slashes. The expected content is the file at the issuer folder joined with that
            // path.
            QCOMPARE(m.attachments[i].filename, QFileInfo(QString(stored).replace(u'\\', u'/')).fileName());
            QCOMPARE(m.attachments[i].content,
                     ReadAll(fixture_.IssuerFolder() + u'/' + QString(stored).replace(u'\\', u'/')));
        }
    }

    // A name with a line break stays inside its own header: no header or recipient is added.
    void nameCannotAddHeaders() {
        // A CR LF followed by a Bcc line, which the mail must not treat as a new header.
        SetColumn(refused_, QStringLiteral("NOME_EMITENTE"), QStringLiteral("Padaria\r\nBcc: intruso@exemplo.test"));
        const ResultadoEmail result = shown(EnviarRelatorioErro(fixture_.Generation().Dm(), refused_, Ambiente()));
        QVERIFY2(result.enviado, qPrintable(result.error));
        const SmtpTestServer::Message m = server_.messages().constLast();
        QCOMPARE(m.rcptTos, QStringList{kSupport});
        QVERIFY2(!m.headerNames.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive), qPrintable(m.rawHeaders));
        // The expected subject has two blanks where the CR and the LF stood, one for each.
        QCOMPARE(m.subject, QStringLiteral("Relatorio de erro NFe:Padaria  Bcc: intruso@exemplo.test"));
        // Compared after simplified(), so only the words count, not how the line break became
        // blanks.
        QCOMPARE(m.fromName.simplified(), QStringLiteral("Padaria Bcc: intruso@exemplo.test"));
        QCOMPARE(m.fromAddress, kUser);
    }

    // Refused before connecting: the server hears nothing, the user is told why.
    void refusedBeforeConnecting_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        // " ; " leaves no address once blanks and empty entries are dropped.
        QTest::newRow("no recipient") << "EMAIL_DESTINATARIO"
                                      << " ; "
                                      << "Nenhum endereço de e-mail";
        QTest::newRow("header injection") << "EMAIL_DESTINATARIO"
                                          << "cliente@exemplo.test\r\nBcc: outro@exemplo.test"
                                          << "não é válido";
        QTest::newRow("one address of a list malformed") << "EMAIL_DESTINATARIO"
                                                         << "cliente@exemplo.test; fiscal@"
                                                         << "\"fiscal@\" não é válido";
        QTest::newRow("display name in the address") << "EMAIL_DESTINATARIO"
                                                     << "Cliente <cliente@exemplo.test>"
                                                     << "não é válido";
        QTest::newRow("no PDF") << "PDF_PATH"
                                << ""
                                << "PDF do DANFE";
        QTest::newRow("PDF missing") << "PDF_PATH"
                                     << "122015\\DANFE\\outro.pdf"
                                     << "não foi encontrado";
        // With XML_RETORNO emptied the order counts as not authorised, and the refusal names
        // nfeProc.
        QTest::newRow("not authorised: no export") << "XML_RETORNO"
                                                   << ""
                                                   << "nfeProc";
        // Rows whose column starts with "[Email]" change that key in the configuration file
        // instead of the order row. The next init's Configure writes it back.
        QTest::newRow("no mail server") << "[Email]Servidor"
                                        << ""
                                        << "servidor de e-mail";
        QTest::newRow("sender malformed") << "[Email]Remetente"
                                          << "nfe@padaria.test>"
                                          << "remetente";
    }
    void refusedBeforeConnecting() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        const QStringList commandsBefore = server_.commands();
        const qsizetype messagesBefore = server_.messages().size();
        QString previous;
        // "[Email]" is seven characters, so mid(7) leaves the key name, e.g. "Servidor". It is
        // written in kEmailServidor's section.
        if (column.startsWith(QLatin1String("[Email]"))) {
            IniFile ini(fixture_.Generation().ConfigFile());
            ini.writeString(kEmailServidor.section, column.mid(7), value);
            QVERIFY(ini.save());
        } else {
            previous = fixture_.Column(authorised_, column);
            SetColumn(authorised_, column, value);
        }
        const ResultadoEmail result = shown(EnviarEmailNFe(fixture_.Generation().Dm(), authorised_, Ambiente()));
        // The row value is restored before the checks, for the same reason as in twoRecipients.
        if (!column.startsWith(QLatin1String("[Email]"))) SetColumn(authorised_, column, previous);

        QVERIFY(!result.enviado);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        const QString told = Questions().texts().constLast();
        QVERIFY2(told.startsWith(QStringLiteral("O e-mail não foi enviado.\n")) && told.contains(reason),
                 qPrintable(told));
        // The whole command list must be unchanged, so the refusal happened before any connection
        // to the server.
        QCOMPARE(server_.commands(), commandsBefore);
        QCOMPARE(server_.messages().size(), messagesBefore);
        // No password question may be asked, since the refusal comes before any login.
        for (const auto &asked : Questions().asked()) QVERIFY(asked.kind != ScriptedQuestions::Kind::Password);
    }

    // Failures while sending: "Sem Conexão." with the reason, nothing taken, no login seen where
    // the connection was not secure.
    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("server without STARTTLS") << "plain"
                                                 << "STARTTLS";
        QTest::newRow("server certificate of an unknown CA") << "unknownCa"
                                                             << "certificate";
        QTest::newRow("wrong password") << "password"
                                        << "Login denied";
        QTest::newRow("nothing listening") << "closed"
                                           << "onnect";
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // A second server local to this test. foreignCa's certificate is not in the CA file
        // Configure writes, so the client cannot verify it.
        SmtpTestServer other;
        testsupport::TestCertificateAuthority foreignCa(QStringLiteral("Outra AC"));
        QString error;
        SmtpTestServer *server = &other;
        if (kind == QLatin1String("plain")) {
            QVERIFY2(other.start({}, kUser, kPassword, SmtpTestServer::Mode::Plain, &error), qPrintable(error));
        } else if (kind == QLatin1String("unknownCa")) {
            QVERIFY2(other.start(foreignCa.issue(testsupport::LocalServerSpec()), kUser, kPassword,
                                 SmtpTestServer::Mode::StartTls, &error),
                     qPrintable(error));
        } else if (kind == QLatin1String("password")) {
            // "password" uses the shared server, with a wrong password left in the store.
            server = &server_;
            SecretStore().write(emailPasswordKey(), QStringLiteral("senha-errada"));
        } else {
            // "closed" starts a valid server only to get a free port. It is stopped below, so
            // nothing listens there when the sending connects.
            QVERIFY2(other.start(server_certificate_, kUser, kPassword, SmtpTestServer::Mode::StartTls, &error),
                     qPrintable(error));
        }
        const quint16 port = server->port();
        if (kind == QLatin1String("closed")) other.stop();
        Configure(port);
        // `other` starts fresh, so its counts begin at zero. The shared server's counts must be
        // taken first.
        const qsizetype loginsBefore = server == &server_ ? server_.logins().size() : 0;
        const qsizetype messagesBefore = server == &server_ ? server_.messages().size() : 0;

        const ResultadoEmail result = shown(EnviarRelatorioErro(fixture_.Generation().Dm(), refused_, Ambiente()));
        QVERIFY(!result.enviado);
        // Case-insensitive. "onnect" matches both "Connect" and "connect".
        QVERIFY2(result.error.contains(reason, Qt::CaseInsensitive), qPrintable(result.error));
        QCOMPARE(Questions().texts(), QStringList{QStringLiteral("Sem Conexão.\n") + result.error});
        // Nothing was reached on a closed port, so there is nothing more to inspect.
        if (kind == QLatin1String("closed")) return;
        QCOMPARE(server->messages().size(), messagesBefore);
        if (kind == QLatin1String("password")) {
            // Exactly one new login was seen, and it was refused.
            QCOMPARE(server_.logins().mid(loginsBefore), QStringList{QStringLiteral("refused ") + kUser});
            // The refused password is forgotten: the next sending asks, and keeps the answer.
            Questions().clear();
            Questions().answerPassword(kPassword);
            const ResultadoEmail again = shown(EnviarRelatorioErro(fixture_.Generation().Dm(), refused_, Ambiente()));
            QVERIFY2(again.enviado, qPrintable(again.error));
            // The first question asked is the password question, naming the user. The answer given
            // lets the second sending succeed.
            QCOMPARE(Questions().asked().constFirst().kind, ScriptedQuestions::Kind::Password);
            QCOMPARE(Questions().asked().constFirst().text, QStringLiteral("Informe a senha do e-mail %1:").arg(kUser));
        } else {
            // For "plain" and "unknownCa" the client stopped before logging in, so the server saw
            // no login, AUTH or MAIL.
            QCOMPARE(server->logins(), QStringList());
            QVERIFY2(!server->commands().contains(QStringLiteral("AUTH")), qPrintable(server->commands().join(u' ')));
            QVERIFY(!server->commands().contains(QStringLiteral("MAIL")));
        }
    }

    // Asked when missing, then kept in the keyring (or for the run where none answers).
    void passwordAskedWhenMissing() {
        // Removal may fail only when no keyring is in use.
        QVERIFY(SecretStore().remove(emailPasswordKey()) || !keyring_);
        // std::nullopt declines the question, and the sending must fail naming "senha".
        Questions().answerPassword(std::nullopt);
        const ResultadoEmail declined = shown(EnviarRelatorioErro(fixture_.Generation().Dm(), refused_, Ambiente()));
        QVERIFY(!declined.enviado);
        QVERIFY(declined.error.contains(QLatin1String("senha")));

        Questions().clear();
        Questions().answerPassword(kPassword);
        const ResultadoEmail sent = shown(EnviarRelatorioErro(fixture_.Generation().Dm(), refused_, Ambiente()));
        QVERIFY2(sent.enviado, qPrintable(sent.error));
        const SecretStore::Lookup kept = SecretStore().read(emailPasswordKey());
        QCOMPARE(kept.status, SecretStore::Status::Found);
        QCOMPARE(kept.value, kPassword);
        Questions().clear();
        // A third sending asks nothing: the only text shown is the success message.
        QVERIFY(shown(EnviarRelatorioErro(fixture_.Generation().Dm(), refused_, Ambiente())).enviado);
        QCOMPARE(Questions().texts(), QStringList{QStringLiteral("Email enviado com sucesso!")});
    }

    void addressesAndEncodedWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("one") << "a@b.test" << QStringList{"a@b.test"};
        QTest::newRow("list with blanks and empties")
            << " a@b.test;; c.d+e@f-g.test , " << QStringList({"a@b.test", "c.d+e@f-g.test"});
        QTest::newRow("line break") << "a@b.test\nBcc: c@d.test" << QStringList();
        QTest::newRow("no domain") << "a@" << QStringList();
        QTest::newRow("blank inside") << "a b@c.test" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }
    void addressesAndEncodedWords() {
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        QStringList parsed;
        const QString error = reasonOf<MailError>([&] { parsed = parseAddressList(text); });
        QCOMPARE(parsed, addresses);
        // Each row either yields addresses and no MailError, or a MailError and no addresses.
        // Empty text counts as an error.
        QCOMPARE(error.isEmpty(), !addresses.isEmpty());
        // Encoded words stay under 75 characters and carry no line break.
        const QByteArray word = encodedWord(QString(40, QChar(0x00e7)) + QStringLiteral("\r\nBcc: x@y.test"));
        QVERIFY(!word.contains('\n') && !word.contains('\r'));
        for (const QByteArray &part : word.split(' ')) QVERIFY(part.size() <= 75);
    }

private:
    ScriptedQuestions &Questions() { return fixture_.Generation().Questions(); }
    QString CaFile() const { return scratch_.filePath(QStringLiteral("mail-ca.pem")); }
    // Gives every sending the same version line and the fixed clock.
    AmbienteEmail Ambiente() const {
        AmbienteEmail ambiente;
        ambiente.VersaoAplicativo = kVersion;
        ambiente.Relogio = fixedClock(kMoment);
        return ambiente;
    }
    // An empty value is passed as a null QVariant rather than an empty string.
    void SetColumn(int order, const QString &column, const QString &value) {
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{column, value.isEmpty() ? QVariant() : QVariant(value)}});
    }
    // Points the mail settings at localhost on the given port and trusts the scratch CA file. Both
    // timeouts are short, so the "closed" case ends quickly.
    void Configure(quint16 port) {
        IniFile ini(fixture_.Generation().ConfigFile());
        ini.writeString(transmissionSection(), extraCaFileKey(), CaFile());
        ini.writeString(transmissionSection(), connectTimeoutKey(), QStringLiteral("5"));
        ini.writeString(transmissionSection(), totalTimeoutKey(), QStringLiteral("30"));
        ini.writeString(kEmailServidor.section, kEmailServidor.key, QStringLiteral("localhost"));
        ini.writeInteger(kEmailPorta.section, kEmailPorta.key, port);
        ini.writeString(kEmailUsuario.section, kEmailUsuario.key, kUser);
        ini.writeString(kEmailRemetente.section, kEmailRemetente.key, kUser);
        ini.writeString(kEmailSuporte.section, kEmailSuporte.key, kSupport);
        QVERIFY(ini.save());
    }

    RoadFixture fixture_;
    bool keyring_ = false;
    QTemporaryDir scratch_;
    testsupport::TestCertificateAuthority ca_;
    testsupport::TestCertificate server_certificate_;
    SmtpTestServer server_;
    // Row codes of the two orders set up in initTestCase, shared by every test.
    int authorised_ = 0;
    int refused_ = 0;
    QByteArray pdfBytes_;
};

QTEST_GUILESS_MAIN(TestEnvioEmail)
#include "test_envio_email.moc"
