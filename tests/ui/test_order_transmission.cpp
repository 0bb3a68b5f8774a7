// "Transmitir" and "Exportar XML" on the invoice page: the real main window over the road's
// embedded database, the simulated authority on loopback, questions scripted. One click runs the
// road of the order the list shows; the answer panel and the list then tell where it stands.
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "engine/configuration.h"
#include "engine/database/sql_statement.h"
#include "engine/mail/email_settings.h"
#include "reports/gerar_relatorios.h"
#include "signing/certificate_choice.h"
#include "signing/certificate_store.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/reports/recording_output.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/main_window.h"
#include "ui/order_page.h"
#include "ui/order_transmission.h"
#include "ui/print_commands.h"
#include "transport/transport_settings.h"
#include "ui_main_window.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

using testsupport::RoadFixture;
using testsupport::SaveScreenshot;

namespace {
// Drives the invoice page's transmit and XML export actions end to end, against a fixture that
// supplies the embedded database, a simulated tax authority on loopback and a box whose questions
// are scripted, plus a loopback SMTP server started once with its own certificate authority. Each
// test has the fixture create an order with a plan of authority answers, opens the main window on
// it through openWindow, clicks, and then checks the stored columns, the reloaded list row, the
// answer panel's caption, memo and colours, the questions asked, and what was printed or mailed.
// cleanup closes the window after every test, so each test builds its own. The mail constants are
// shared by the server login in initTestCase and the account that configureMail writes.
const QString kMailUser = QStringLiteral("nfe@emitente.test");
const QString kMailPassword = QStringLiteral("senha-do-correio");
const QString kSupport = QStringLiteral("suporte@velto.test");
}  // namespace

// The fields below live for the whole run: the mail server and its authority are set up once in
// initTestCase, and every test that configures mail reuses them.
class TestOrderTransmission : public testsupport::WindowTest<testsupport::OverFixture<RoadFixture>> {
    Q_OBJECT

    testsupport::RecordingOutput printed_;
    // Holds the mail authority's PEM and the combined trust file that configureMail writes; the
    // files last as long as the test object.
    QTemporaryDir scratch_;
    testsupport::TestCertificateAuthority mailCa_;
    // Started in initTestCase in StartTLS mode with kMailUser and kMailPassword as its login, and
    // keeps every message it takes, so tests compare counts before and after a click.
    SmtpTestServer mail_;

    // The main window on the invoice page with `order` current in the list.
    void openWindow(int order) {
        // The environment is installed before ShowOnOrder, so the very first click already runs on
        // the fixed clock, the fixed draw and the wait that returns at once.
        makeWindow();
        AmbienteEmissao ambiente;
        // The fixed clock makes the wait texts predictable: the 656 row expects a later click at
        // 10:30:00, 60 minutes after this 9:30.
        ambiente.Relogio = fixedClock(QDateTime(QDate(2015, 12, 10), QTime(9, 30)));
        ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
        ambiente.Sorteio = [](int) { return 4567; };
        // Any wait the road asks for returns immediately, so retry and processing delays cost the
        // test nothing.
        ambiente.Espera = [](int) {};
        page().transmission().setAmbiente(ambiente);
        // Printing goes to printed_, which records offers instead of printing; its offers are
        // cleared on every open, so counts only reflect clicks made after this window opened.
        page().printing().setOutput(&printed_);
        page().printing().setClock(ambiente.Relogio);
        printed_.offers.clear();
        testsupport::ShowOnOrder(*form_, order);
    }
    // Reads the status text in the list's current row, so a test can check that the reloaded list
    // shows the state that was stored.
    QString listedStatus() {
        return page().QryPedidos.index(page().currentRow(), OrderListModel::ColStatus).data().toString();
    }
    // The mail account on the loopback mail server, whose authority is trusted beside the simulated
    // authority's (the configuration is new with every order).
    void configureMail() {
        // Both authorities are concatenated into one file because the transmission section names a
        // single extra CA file, and the loopback mail server's certificate is issued by mailCa_,
        // not by the simulated authority.
        const QString trusted = scratch_.filePath(QStringLiteral("trusted.pem"));
        testsupport::WriteAll(trusted, testsupport::ReadAll(fixture_.CaFile()) +
                                           testsupport::ReadAll(scratch_.filePath(QStringLiteral("mail-ca.pem"))));
        // Written into the generation's configuration file; a failed save stops the test here,
        // before any click depends on these settings.
        IniFile ini(fixture_.Generation().ConfigFile());
        ini.writeString(transmissionSection(), extraCaFileKey(), trusted);
        ini.writeString(kEmailServidor.section, kEmailServidor.key, QStringLiteral("localhost"));
        ini.writeInteger(kEmailPorta.section, kEmailPorta.key, mail_.port());
        ini.writeString(kEmailUsuario.section, kEmailUsuario.key, kMailUser);
        ini.writeString(kEmailRemetente.section, kEmailRemetente.key, kMailUser);
        ini.writeString(kEmailSuporte.section, kEmailSuporte.key, kSupport);
        QVERIFY(ini.save());
        // The password goes to the secret store, not to the ini file, and matches the credentials
        // that mail_ was started with.
        SecretStore().write(emailPasswordKey(), kMailPassword);
    }
    // Builds the expected path of an order's nfeProc export: the issuer folder, the fixed
    // "122015/6. XML_Export" folder, and the order's CHAVE_NFE column followed by "-procNfe.xml".
    QString procFile(int order) {
        return fixture_.IssuerFolder() + QStringLiteral("/122015/6. XML_Export/") +
               fixture_.Column(order, QStringLiteral("CHAVE_NFE")) + QStringLiteral("-procNfe.xml");
    }

private slots:
    void initTestCase() {
        // Order matters: the fixture comes first, an empty result from InstalarLayouts means the
        // layouts installed, and the mail authority's PEM must exist before configureMail reads
        // it.
        QVERIFY_OK(fixture_.SetUp(&error_));
        QVERIFY(InstalarLayouts().isEmpty());
        QVERIFY(scratch_.isValid());
        QVERIFY(mailCa_.certificate().writeCertificatePem(scratch_.filePath(QStringLiteral("mail-ca.pem"))));
        // The server presents a certificate that mailCa_ issued for the local server, which is why
        // the trust file has to include mail-ca.pem.
        QVERIFY_OK(mail_.start(mailCa_.issue(testsupport::LocalServerSpec()), kMailUser, kMailPassword,
                               SmtpTestServer::Mode::StartTls, &error_));
    }
    void cleanup() {
        // Runs after every test; if closing the window over the fixture returns any problem text,
        // the test fails with that text.
        const QString problems = testsupport::CloseWindowOverFixture(form_, questions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // queryPlan scripts the answers to the receipt query and protocolPlan the protocol answers. In
    // the authorised row both plans are empty and the expected message is the 100 answer, so an
    // unscripted authority authorises.
    void transmitir_data() {
        QTest::addColumn<QStringList>("queryPlan");
        QTest::addColumn<QStringList>("protocolPlan");
        QTest::addColumn<int>("sitNFe");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("colour");  // invalid: the standard colour
        QTest::addColumn<QString>("memoLine");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("mailQuestion");  // asked after the panel, answered No

        QTest::newRow("authorised") << QStringList() << QStringList() << 6 << 1 << "NFe Autorizada!"
                                    << QColor(0, 128, 0) << "Nº Protocolo: "
                                    << " - Nota Autorizada - "
                                    << "100: Autorizado o uso da NF-e"
                                    << "Deseja enviar a Nota por E-Mail?";
        QTest::newRow("authorised out of time (150)")
            << QStringList() << QStringList{"150"} << 6 << 1 << "NFe Autorizada!" << QColor(0, 128, 0)
            << "Nº Protocolo: "
            << " - Nota Autorizada - "
            << "150: Autorizado o uso da NF-e, autorização concedida fora de prazo"
            << "Deseja enviar a Nota por E-Mail?";
        // A 105 leaves SITNFE 5 and STATUS 0 with the standard colour; no message box and no mail
        // question are expected.
        QTest::newRow("in process (105)") << QStringList{"105"} << QStringList() << 5 << 0 << "Lote em processamento!"
                                          << QColor() << "105: Lote em processamento"
                                          << " - Nota a Transmitir - "
                                          << ""
                                          << "";
        // A 656 keeps the order to transmit, but the panel turns red and the box names the
        // earliest time for another click: the 9:30 clock plus 60 minutes.
        QTest::newRow("consumo indevido (656)") << QStringList{"656"} << QStringList() << 5 << 0 << "Consumo indevido"
                                                << QColor(255, 0, 0) << "656: Rejeicao: Consumo Indevido"
                                                << " - Nota a Transmitir - "
                                                << "Clique em \"Transmitir\" a partir de 10/12/2015 10:30:00"
                                                << "";
        // A 539 protocol answer stores STATUS -1, and the follow-up question offers the error
        // report instead of the customer's mail.
        QTest::newRow("rejected (539)") << QStringList() << QStringList{"539"} << 5 << -1
                                        << "Rejeição:" << QColor(255, 0, 0) << "539: "
                                        << " - Nota Rejeitada -  "
                                        // The box leads with the rejection, not with the batch's 104.
                                        << "539: Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso"
                                           "\n\nArquivo de NFe retornado com erros."
                                        << "Deseja enviar relatório de erro para Velto Software?";
    }
    void transmitir() {
        QFETCH(QStringList, queryPlan);
        QFETCH(QStringList, protocolPlan);
        QFETCH(int, sitNFe);
        QFETCH(int, status);
        QFETCH(QString, caption);
        QFETCH(QColor, colour);
        QFETCH(QString, memoLine);
        QFETCH(QString, listed);
        QFETCH(QString, message);
        QFETCH(QString, mailQuestion);

        // The plans are set before NewOrder, because the fixture takes them in when it creates the
        // order.
        SefazTestServer::Authority authority;
        authority.queryPlan = queryPlan;
        authority.protocolPlan = protocolPlan;
        const int order = fixture_.NewOrder(authority);
        openWindow(order);
        // Starting state: panel hidden and button enabled, so the later checks can only be
        // explained by the click.
        QVERIFY(!ui()->sPanel30->isVisible());
        QVERIFY(ui()->sBitBtn3->isEnabled());

        // A No is scripted only for rows that expect the mail question; the other rows script
        // nothing.
        if (!mailQuestion.isEmpty()) questions().answerYesNo(false);
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);

        // The mail question comes last, with No as its default; answered No, nothing follows it.
        const QList<ScriptedQuestions::Asked> asked = questions().asked();
        // Counts only YesNo questions: one when the row expects the mail question, none otherwise;
        // Inform boxes are not counted.
        const qsizetype yesNo = std::count_if(asked.begin(), asked.end(), [](const ScriptedQuestions::Asked &a) {
            return a.kind == ScriptedQuestions::Kind::YesNo;
        });
        QCOMPARE(yesNo, mailQuestion.isEmpty() ? 0 : 1);
        if (!mailQuestion.isEmpty()) {
            QCOMPARE(asked.last().kind, ScriptedQuestions::Kind::YesNo);
            QCOMPARE(asked.last().text, mailQuestion);
            QCOMPARE(asked.last().caption, QStringLiteral("Atenção!"));
            QVERIFY(!asked.last().defaultYes);
        }

        // The stored SITNFE and STATUS columns are read back from the database, independent of
        // what the window shows.
        QCOMPARE(fixture_.Column(order, QStringLiteral("SITNFE")).toInt(), sitNFe);
        QCOMPARE(fixture_.Column(order, QStringLiteral("STATUS")).toInt(), status);
        QCOMPARE(form_->CodPedidoAtual, order);
        // The list was read again and keeps the order current, with its stored state.
        QCOMPARE(currentOrder(), order);
        QCOMPARE(listedStatus(), listed);
        // The search's STATUS is optional; value_or(0) turns an empty value into 0, so only the
        // 105 and 656 rows could pass with it empty.
        QCOMPARE(page().SqlPesqPedidos.STATUS.value_or(0), status);

        QVERIFY(ui()->sPanel30->isVisible());
        QVERIFY(ui()->Label182->isVisible());
        QCOMPARE(ui()->Label182->text(), caption);
        QPlainTextEdit *memo = ui()->sMemo4;
        // The memo must open with a line beginning "--  " and contain some line beginning with the
        // row's memoLine; on failure the lines are printed joined by '|'.
        const QStringList lines = memo->toPlainText().split(u'\n');
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("--  ")), qPrintable(lines.join(u'|')));
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(memoLine); }),
                 qPrintable(lines.join(u'|')));
        QCOMPARE(memo->font().pointSize(), 11);
        // An invalid colour in the data means the palette default: Text for the memo and
        // WindowText for the caption, each compared on its own widget.
        const QColor shown = colour.isValid() ? colour : QApplication::palette().color(QPalette::Text);
        QCOMPARE(memo->palette().color(QPalette::Text), shown);
        const QColor label = colour.isValid() ? colour : QApplication::palette().color(QPalette::WindowText);
        QCOMPARE(ui()->Label182->palette().color(QPalette::WindowText), label);
        if (!message.isEmpty()) {
            QVERIFY2(questions().texts().join(u'\n').contains(message), qPrintable(questions().texts().join(u'\n')));
        }
        // The screenshot is named after the data tag, so each row leaves its own image.
        SaveScreenshot(form_.get(), QStringLiteral("order_transmission_%1").arg(QTest::currentDataTag()));

        // An authorisation prints its DANFE at once; nothing else does.
        QCOMPARE(printed_.offers.size(), status == 1 ? 1 : 0);
        // An authorised order stores a PDF path relative to the issuer folder, under
        // "122015/DANFE/", and the file must exist; any other outcome leaves the column empty.
        const QString pdf = fixture_.Column(order, QStringLiteral("PDF_PATH"));
        if (status == 1) {
            QVERIFY2(pdf.startsWith(QStringLiteral("122015/DANFE/")), qPrintable(pdf));
            QVERIFY(QFileInfo(fixture_.IssuerFolder() + u'/' + pdf).isFile());
        } else {
            QVERIFY2(pdf.isEmpty(), qPrintable(pdf));
        }

        if (status == 1) {
            // Without an event mode, an authorised order's click does nothing at all (the button is
            // disabled for it; the handler is called as the events window will call it).
            QVERIFY(!ui()->sBitBtn3->isEnabled());
            questions().clear();
            const int requests = fixture_.Server().requests().size();
            // The handler is called directly because the button is disabled; equal request counts
            // before and after show that nothing was sent.
            page().transmission().sBitBtn3Click();
            QCOMPARE(fixture_.Server().requests().size(), requests);
            QVERIFY(questions().texts().isEmpty());
            QCOMPARE(fixture_.Column(order, QStringLiteral("SITNFE")).toInt(), 6);
            // In an event mode the click runs that event and nothing of the road.
            int cancelamentos = 0;
            // Cancelamento is replaced by a counter that reports Registrado, so a count of 1 with
            // no new server request shows that the event mode ran only the event.
            page().transmission().Cancelamento = [&cancelamentos] {
                ++cancelamentos;
                return ResultadoEvento::Desfecho::Registrado;
            };
            form_->orders().transmission().ModoEvento = EventMode::Cancelamento;
            page().transmission().sBitBtn3Click();
            QCOMPARE(cancelamentos, 1);
            QCOMPARE(fixture_.Server().requests().size(), requests);
        }
    }

    // A double click on "Transmitir": the second click reaches the window while the first one
    // reads the certificate's password from the keyring, whose wait runs an event loop that takes
    // the user's input. It does nothing: one batch sent, one DANFE, one mail question.
    void doubleClickTransmitsOnce() {
        // An empty authority plan leads to authorisation, which the STATUS 1 check below relies
        // on.
        const int order = fixture_.NewOrder({});
        openWindow(order);
        // On the first password question the chooser fires the queued second click exactly once
        // (std::exchange empties secondClick), then qWait spins the event loop for 300 ms so the
        // posted events are delivered during the first click. A question after a wrong password
        // returns nullopt.
        struct KeyringLikeChooser : CertificateChooser {
            Answer selectCertificate(const std::vector<CertificateInfo> &) override { return {}; }
            std::optional<QString> askCertificatePassword(const QString &, bool afterWrongPassword) override {
                if (afterWrongPassword) return std::nullopt;
                if (const std::function<void()> click = std::exchange(secondClick, {})) click();
                QTest::qWait(300);
                return RoadFixture::CertificatePassword();
            }
            std::function<void()> secondClick;
        } keyring;
        QWidget *button = ui()->sBitBtn3;
        // Press and release are posted to the window handle at the button's centre, in window and
        // global coordinates, so they arrive through the event queue rather than as a direct call
        // on the button.
        keyring.secondClick = [this, button] {
            // As the window system queues it.
            const QPointF at = button->mapTo(form_.get(), button->rect().center());
            const QPointF global = button->mapToGlobal(button->rect().center());
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QCoreApplication::postEvent(
                    form_->windowHandle(),
                    new QMouseEvent(type, at, at, global, Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
            }
        };
        // The chooser is installed only for this scope, so later tests get the default chooser
        // back.
        ScopedCertificateChooser installed(keyring);
        // Asked again, as in a new run: the clicks before this one left it kept.
        SecretStore().remove(CertificateStore::passwordKey(QStringLiteral("empresa.pfx")));
        // A single No is scripted; a second mail question would find no scripted answer, and the
        // count below must stay at one.
        questions().answerYesNo(false);
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);

        // An empty secondClick proves the password question was asked and the second click was
        // posted.
        QVERIFY2(!keyring.secondClick, "the password was never asked");
        QCOMPARE(fixture_.Column(order, QStringLiteral("STATUS")).toInt(), 1);
        // Exactly one batch reached the authorisation path and one DANFE was offered, so the
        // second click added nothing.
        QCOMPARE(fixture_.Posted(SefazTestServer::autorizacaoPath()).size(), 1);
        QCOMPARE(printed_.offers.size(), 1);
        const QList<ScriptedQuestions::Asked> asked = questions().asked();
        QCOMPARE(std::count_if(asked.begin(), asked.end(),
                               [](const ScriptedQuestions::Asked &a) { return a.kind == ScriptedQuestions::Kind::YesNo; }),
                 qsizetype(1));
    }

    // A click before the receipt may be queried again sends nothing and says how long to wait,
    // under the caption of the answer that set the wait.
    void clickBeforeTheWaitSendsNothing_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("told");
        // Each row pairs the answer to the first click with the caption that stays up and the wait
        // the second click announces: 1 second after a 105, 60 minutes after a 656.
        QTest::newRow("105") << "105"
                             << "Lote em processamento!"
                             << "Aguarde 1 segundo e clique em \"Transmitir\"";
        QTest::newRow("656") << "656"
                             << "Consumo indevido"
                             << "Aguarde 60 minutos e clique em \"Transmitir\"";
    }
    void clickBeforeTheWaitSendsNothing() {
        QFETCH(QString, answer);
        QFETCH(QString, caption);
        QFETCH(QString, told);
        SefazTestServer::Authority authority;
        authority.queryPlan = QStringList{answer};
        const int order = fixture_.NewOrder(authority);
        openWindow(order);
        // The first click gets the waiting answer; the questions are then cleared and the request
        // count noted, so only the second click's effects are measured.
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);
        QCOMPARE(ui()->Label182->text(), caption);
        questions().clear();
        const int requests = fixture_.Server().requests().size();

        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);
        // Equal counts mean the second click sent nothing, while the caption of the earlier answer
        // stays in place.
        QCOMPARE(fixture_.Server().requests().size(), requests);
        QCOMPARE(ui()->Label182->text(), caption);
        QVERIFY2(questions().texts().join(u'\n').contains(told), qPrintable(questions().texts().join(u'\n')));
        QVERIFY2(ui()->sMemo4->toPlainText().contains(QStringLiteral("Nenhuma consulta enviada")),
                 qPrintable(ui()->sMemo4->toPlainText()));
        SaveScreenshot(form_.get(), QStringLiteral("order_transmission_wait_%1").arg(QTest::currentDataTag()));
        questions().clear();
    }

    // The mail question after "Transmitir" answered Yes: the customer's mail of an authorised order,
    // the error report of a batch refused at reception and that of a rejected order, each taken by
    // the loopback mail server with the stored files the order names.
    void mailQuestionAnsweredYes_data() {
        // batchPlan scripts the answer to the batch itself; the 215 row is refused at reception,
        // before any protocol.
        QTest::addColumn<QStringList>("batchPlan");
        QTest::addColumn<QStringList>("protocolPlan");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("report");
        QTest::addColumn<QStringList>("attached");  // the columns naming the attached files, in order
        QTest::newRow("authorised") << QStringList() << QStringList() << "NFe Autorizada!"
                                    << "Email Enviado Com Sucesso." << false << QStringList{"PDF_PATH"};
        QTest::newRow("batch refused at reception")
            << QStringList{"215"} << QStringList() << "Lote Rejeitado!"
            << "Email enviado com sucesso!" << true << QStringList{"XML", "XML_ASSINATURA", "XML_TRANSMISSAO"};
        QTest::newRow("rejected (539)") << QStringList() << QStringList{"539"} << "Rejeição:"
                                        << "Email enviado com sucesso!" << true
                                        << QStringList{"XML", "XML_ASSINATURA", "PATH"};
    }
    void mailQuestionAnsweredYes() {
        QFETCH(QStringList, batchPlan);
        QFETCH(QStringList, protocolPlan);
        QFETCH(QString, caption);
        QFETCH(QString, told);
        QFETCH(bool, report);
        QFETCH(QStringList, attached);

        SefazTestServer::Authority authority;
        authority.batchPlan = batchPlan;
        authority.protocolPlan = protocolPlan;
        const int order = fixture_.NewOrder(authority);
        // Mail is configured after NewOrder, because each new order comes with a new
        // configuration.
        configureMail();
        // Gives the order a customer address, which the authorised row expects as the only
        // recipient.
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(),
                                QStringLiteral("update PEDIDOS set EMAIL_DESTINATARIO = 'cliente@exemplo.test' where "
                                               "COD_PEDIDOS = :C"),
                                {{QStringLiteral("C"), order}}));
        openWindow(order);
        const qsizetype before = mail_.messages().size();
        // Answering Yes must end with an Inform box carrying the row's success text.
        questions().answerYesNo(true);
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);
        QCOMPARE(ui()->Label182->text(), caption);
        QCOMPARE(questions().asked().last().kind, ScriptedQuestions::Kind::Inform);
        QCOMPARE(questions().texts().last(), told);

        const QList<SmtpTestServer::Message> messages = mail_.messages();
        // Exactly one new message, so the Yes sent one mail whether it was the customer's or the
        // report.
        QCOMPARE(messages.size(), before + 1);
        const SmtpTestServer::Message &m = messages.constLast();
        const QString emitente = fixture_.Column(order, QStringLiteral("NOME_EMITENTE"));
        // The report flag selects both the subject, with the issuer's name appended for a report,
        // and the recipient: kSupport for reports, the customer otherwise.
        QCOMPARE(m.subject,
                 report ? QStringLiteral("Relatorio de erro NFe:") + emitente : QStringLiteral("Emissão NFe"));
        QCOMPARE(m.rcptTos, QStringList{report ? kSupport : QStringLiteral("cliente@exemplo.test")});
        // The customer's mail also carries the export written for it, after the DANFE.
        QCOMPARE(m.attachments.size(), attached.size() + (report ? 0 : 1));
        for (int i = 0; i < attached.size(); ++i) {
            // Stored paths may use backslashes; they are converted to slashes before taking the
            // file name and reading the file under the issuer folder, whose bytes must equal the
            // attachment's.
            const QString stored = fixture_.Column(order, attached[i]).replace(u'\\', u'/');
            QVERIFY2(!stored.isEmpty(), qPrintable(attached[i]));
            QCOMPARE(m.attachments[i].filename, QFileInfo(stored).fileName());
            QCOMPARE(m.attachments[i].content, testsupport::ReadAll(fixture_.IssuerFolder() + u'/' + stored));
        }
        // For the customer's mail the extra last attachment must be the nfeProc export.
        if (!report) QVERIFY(m.attachments.last().content.startsWith("<nfeProc"));
        SaveScreenshot(form_.get(), QStringLiteral("order_transmission_mail_%1").arg(QTest::currentDataTag()));
    }

    // Deleting every item makes the click stop at the "no products" message: SITNFE stays 0, no
    // XML is stored, no request reaches the server, and the panel stays hidden.
    void orderWithoutItems() {
        const int order = fixture_.NewOrder({});
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(),
                                QStringLiteral("delete from PEDIDOS_ITENS where COD_PEDIDOS = :C"),
                                {{QStringLiteral("C"), order}}));
        openWindow(order);
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);
        QCOMPARE(questions().texts(), QStringList{QStringLiteral("Não existem produtos cadastrados nessa nota.")});
        QCOMPARE(fixture_.Column(order, QStringLiteral("SITNFE")).toInt(), 0);
        QVERIFY(fixture_.Column(order, QStringLiteral("XML")).isEmpty());
        QVERIFY(fixture_.Server().requests().isEmpty());
        QVERIFY(!ui()->sPanel30->isVisible());
        QCOMPARE(currentOrder(), order);
    }

    // "Exportar XML" writes the nfeProc of an authorised order again; an order without an
    // authorisation gets the reason, never the success message.
    void exportarXml() {
        // The fixture's own click must authorise and write the proc file; that file is then
        // removed, so the export has to write it again with the same bytes.
        const int order = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        const QString proc = procFile(order);
        const QByteArray written = testsupport::ReadAll(proc);
        QVERIFY(written.contains("<nfeProc"));
        QVERIFY(QFile::remove(proc));
        questions().clear();

        openWindow(order);
        QVERIFY(ui()->E6->isEnabled());
        ui()->E6->trigger();
        // The success message names the file with native separators.
        QCOMPARE(questions().texts(), QStringList{QStringLiteral("XML gerado com sucesso.\nArquivo: ") +
                                                  QDir::toNativeSeparators(proc)});
        QCOMPARE(testsupport::ReadAll(proc), written);
        // The first window is closed before the second order is opened.
        form_.reset();
        questions().clear();

        // This order is opened without an authorisation; E6Click is called directly, and exactly
        // one message is expected, starting with the error text.
        const int pending = fixture_.NewOrder({}, QString(), true);
        openWindow(pending);
        page().transmission().E6Click();
        const QStringList told = questions().texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("Erro na geração do arquivo!")), qPrintable(told.first()));
    }
};

// QTEST_MAIN builds the application and runs every private slot, calling initTestCase once and
// cleanup after each test.
QTEST_MAIN(TestOrderTransmission)
#include "test_order_transmission.moc"
