// The clerk's day on the whole program: started through Startup exactly as main() starts it (the
// production dialogs, the certificate window), in an empty application folder, offscreen, over
// the embedded database it creates; driven only through its widgets. The test sets what a user sets
// by hand (the application folder, the extra CA, the time-outs and the mail keys of the INI file,
// the 4.00 address table pointing at the loopback authority, the company certificate file) and nothing
// else; every window in front is answered by clicking and typing. Results are read from outside
// once the program has closed: the database, the files, what the loopback servers received. The
// authority is today's: it takes layout 4.00 only and checks every message against the package.
#include "app/application.h"
#include "app/startup.h"
#include "common/ini_file.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "signing/certificate_choice.h"
#include "tests/app/clerk_day.h"
#include "tests/app/loopback_office.h"
#include "tests/reports/pdf_tools.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/private_keyring.h"
#include "tests/support/schema_validation.h"
#include "tests/support/screenshots.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/window_forms.h"
#include "transport/transport_settings.h"
#include "ui/main_window.h"
#include "ui/sel_win_cert_form.h"
#include "ui_main_window.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

using clerk::Choose;
using clerk::Click;
using clerk::Find;
using clerk::FrontWindows;
using clerk::kCarrier;
using clerk::kCarrierCnpj;
using clerk::kCertificatePassword;
using clerk::kCustomer;
using clerk::kCustomerCnpj;
using clerk::kIssuerCnpj;
using clerk::kMailPassword;
using clerk::kMailUser;
using clerk::OpenTab;
using clerk::Type;
using clerk::TypeAndLeave;
using clerk::WaitFor;

namespace {

// The whole day may take this long; past it the program is closed and the test fails.
constexpr int kDayLimitMs = 12 * 60 * 1000;

}  // namespace

class TestClerksDay : public QObject, public clerk::Day, clerk::LoopbackOffice {
    Q_OBJECT

    SmtpTestServer mail_;

public:
    TestClerksDay() : clerk::Day(QStringLiteral("clerks_day_")) {}

private:
    // Step 5: one click of "Transmitir": the certificate's password, the certificate window, the
    // authority's synchronous answer; the DANFE printed; no mail now.
    void transmit() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        front_->expect(QStringLiteral("Informe a senha do certificado"), FrontWindows::password(kCertificatePassword));
        front_->expect(QStringLiteral("Selecione um Certificado"), certificateRow());
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "transmission");
        shot(QStringLiteral("05_authorised"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
        CLERK_COMPARE(ui()->sDBGrid1->model()->rowCount(), 1);
    }

    // Step 7: numbers 50 to 52 voided from the settings page; the service status.
    void inutilizacao() {
        Click(ui()->sbtnConfig);
        OpenTab(ui()->sPageControl4, QStringLiteral("Inutilização de NFe"));
        Type(w("sEdit83"), QStringLiteral("11222333"));
        clerk::PickRow(w<QTableView>("DBGrid9"), -1, QStringLiteral("11222333"));
        Type(w("sEdit105"), QDate::currentDate().toString(QStringLiteral("yy")));
        Type(w("sEdit64"), QStringLiteral("50"));
        Type(w("sEdit65"), QStringLiteral("52"));
        Type(w<QPlainTextEdit>("sMemo6"), QStringLiteral("Numeração saltada por falha na emissão."));
        shot(QStringLiteral("07_inutilizacao_typed"));
        clickThrough(ui()->sBitBtn8, "inutilização");
        shot(QStringLiteral("07_inutilizacao_done"));
        OpenTab(ui()->sPageControl4, QStringLiteral("Nota Fiscal"));
        clickThrough(ui()->sButton2, "service status");
        CLERK_COMPARE(ui()->sLabel14->text(), QStringLiteral("Serviço em Operação"));
        shot(QStringLiteral("07_status"));
    }

    // Step 8: the first invoice by mail; the mail password asked once.
    void mail() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        front_->expect(QStringLiteral("Informe a senha do e-mail"), FrontWindows::password(kMailPassword));
        front_->expect(QStringLiteral("Email Enviado Com Sucesso."), FrontWindows::button(QStringLiteral("OK")));
        clerk::ContextMenu(ui()->sDBGrid1, -1, QStringLiteral("Cancelada"), QStringLiteral("Enviar por E-mail"));
        settle("mail");
        shot(QStringLiteral("08_mail"));
    }

    // Step 9: the nfeProc exported, then imported into a new order that carries the document's
    // totals and payment means, saved and transmitted with the next number; the first order
    // duplicated.
    void exportXml() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        front_->expect(QStringLiteral("XML gerado com sucesso."), FrontWindows::button(QStringLiteral("OK")));
        clerk::ContextMenu(ui()->sDBGrid1, -1, QStringLiteral("Cancelada"), QStringLiteral("Exportar XML"));
        settle("export");
    }
    void importXml() {
        Click(ui()->sbtnNFe);
        QStringList procs;
        QDirIterator found(issuerFolder_, {QStringLiteral("*-procNfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (found.hasNext()) procs << found.next();
        CLERK_COMPARE(procs.size(), 1);
        const QByteArray proc = testsupport::ReadAll(procs.first());
        front_->expect(QStringLiteral("Importar XML"), FrontWindows::file(procs.first()));
        clickThrough(ui()->btnAbrir, "import");
        shot(QStringLiteral("09_imported"));
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        // The window shows the document's totals with a decimal comma.
        const QString totals = QString::fromUtf8(proc.mid(proc.indexOf("<ICMSTot>")));
        const auto amount = [&totals](const char *tag) {
            const QRegularExpression pattern(QStringLiteral("<%1>([0-9.]+)</%1>").arg(QLatin1String(tag)));
            return pattern.match(totals).captured(1).replace(u'.', u',');
        };
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Produtos"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Cálculo do Imposto"));
        CLERK_COMPARE(amount("vProd"), QStringLiteral("56,80"));
        CLERK_COMPARE(w("sCurrencyEdit11")->text(), amount("vProd"));
        CLERK_COMPARE(w("sCurrencyEdit12")->text(), amount("vNF"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados NFe"));
        CLERK_VERIFY(proc.contains("<tPag>01</tPag>"));
        CLERK_COMPARE(ui()->cmbMeioPagamento->currentText(), QStringLiteral("01 - Dinheiro"));
        shot(QStringLiteral("09_imported_totals"));
        // What the document does not carry (the freight's payer, the issuer's e-mail, the customer's
        // IE indicator) comes from the registers, picked as for a new order.
        Choose(w<QComboBox>("sComboBox2"), QStringLiteral("1"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Emitente"));
        clerk::Search(w("sEdit35"), QStringLiteral("Comércio"), w<QTableView>("DBGrid3"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        clerk::Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
        clickThrough(ui()->btnSalvar, "imported order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        selectOrder(QStringLiteral("Nota a Transmitir"));
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "imported order transmitted");
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
        shot(QStringLiteral("09_imported_authorised"));
    }
    void duplicate() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        clerk::ContextMenu(ui()->sDBGrid1, -1, QStringLiteral("Cancelada"), QStringLiteral("Duplicar Nota"));
        settle("duplicate");
        CLERK_VERIFY(WaitFor([this] { return ui()->sDBGrid1->model()->rowCount() == 3; }));
        shot(QStringLiteral("09_duplicated"));
    }

    void reach() {
        QStringList unreachable;
        const auto sweep = [&unreachable](QWidget *page, const QString &where) {
            unreachable << unreachableButtons(page, where);
        };
        const auto pages = [&](QTabWidget *tabs, const QString &where) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                tabs->setCurrentIndex(i);
                sweep(tabs->widget(i), where + QStringLiteral(" / ") + tabs->tabText(i));
            }
        };
        Click(ui()->sbtnEmitente);
        sweep(form_, QStringLiteral("Emitente"));
        Click(ui()->sbtnCliente);
        sweep(form_, QStringLiteral("Cliente"));
        Click(ui()->sbtnProduto);
        sweep(form_, QStringLiteral("Produto"));
        Click(ui()->sbtnNFe);
        pages(ui()->sPageControl3, QStringLiteral("NFe"));
        sweep(form_, QStringLiteral("NFe"));
        Click(ui()->sbtnConfig);
        pages(ui()->sPageControl4, QStringLiteral("Configurações"));
        shot(QStringLiteral("11_settings_1366x768"));
        CLERK_VERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join('\n')));
    }

    // Straight from "Configurações" to "NFe": the waiting copy can be edited and transmitted.
    void fromSettingsToInvoices() {
        Click(ui()->sbtnConfig);
        Click(ui()->sbtnNFe);
        clerk::ClickRow(ui()->sDBGrid1, -1, QStringLiteral("Nota a Transmitir"));
        CLERK_VERIFY2(ui()->sBitBtn3->isEnabled(), "Transmitir is disabled");
        Click(ui()->btnEditar);
        shot(QStringLiteral("11_settings_to_invoice_edit"));
        Click(ui()->btnCancelar);
    }

    // Step 10: the orders, events and files are all there after a new start.
    void everythingThere() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        CLERK_COMPARE(ui()->sDBGrid1->model()->rowCount(), 3);
        selectOrder(QStringLiteral("Cancelada"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Cancelamento"));
        CLERK_COMPARE(w<QTableView>("sDBGrid3")->model()->rowCount(), 1);
        shot(QStringLiteral("10_next_start"));
    }

    // xmlsec1's verdict on the signature of the element `idElement` (by its Id) of `xml`, against the
    // test CA: empty when it verifies.
    QString verifySignature(const QByteArray &xml, const QString &idElement) const {
        const QString file = scratch_.filePath(QStringLiteral("verify.xml"));
        testsupport::WriteAll(file, xml);
        QProcess xmlsec;
        xmlsec.setProcessChannelMode(QProcess::MergedChannels);
        xmlsec.start(
            QStringLiteral("xmlsec1"),
            {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), scratch_.filePath(QStringLiteral("ca.pem")),
             QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + idElement, file});
        if (!xmlsec.waitForFinished(30000)) return QStringLiteral("xmlsec1 did not finish");
        return xmlsec.exitCode() == 0 ? QString() : QString::fromUtf8(xmlsec.readAll());
    }

    // The PDF under the issuer's folder, in a folder named `folder`, whose name starts with `prefix`.
    QString pdfOf(const QString &folder, const QString &prefix) const {
        QDirIterator files(issuerFolder_, {prefix + QStringLiteral("*.pdf")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (QFileInfo(file).dir().dirName() == folder) return file;
        }
        return {};
    }

private slots:
    void initTestCase() {
        clock_.start();
        SefazTestServer::Authority authority;
        authority.uf = QStringLiteral("SP");
        authority.refuse310 = true;
        QString error = openOffice(kIssuerCnpj, authority);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(mail_.start(server_, kMailUser, kMailPassword, SmtpTestServer::Mode::StartTls, &error),
                 qPrintable(error));
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    // Step 1: the first start in an empty folder, the settings saved; the window closed.
    void firstStart() {
        QVERIFY(!QDir(home_.path()).exists());
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                QVERIFY(dynamic_cast<SelWinCertChooser *>(&CertificateChooser::current()));
                runSteps<TestClerksDay>(
                    form, {{"settings", &TestClerksDay::settings}, {"close", &TestClerksDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
        QVERIFY(QFile::exists(home_.filePath(QStringLiteral("Banco/QvAutoIB.GDB"))));
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // Step 2, by hand between two starts: the company certificate in "Certificados", the address
    // table pointing at the loopback authority, the extra CA, the time-outs and the mail account.
    void userSetUp() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        PutUserFiles(
            home_.path(), company_, authority_.addressTable400(QStringLiteral("SP")),
            scratch_.filePath(QStringLiteral("ca.pem")), 10, 60, [this](IniFile &ini) {
                ini.writeString(QStringLiteral("Email"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
                ini.writeString(QStringLiteral("Email"), QStringLiteral("Porta"), QString::number(mail_.port()));
                ini.writeString(QStringLiteral("Email"), QStringLiteral("Usuario"), kMailUser);
                ini.writeString(QStringLiteral("Email"), QStringLiteral("Remetente"), kMailUser);
                ini.writeString(QStringLiteral("Email"), QStringLiteral("EmailSuporte"),
                                QStringLiteral("suporte@velto.com.br"));
            });
    }

    // Steps 3 to 9 and 11 on the second start.
    void day() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                form.showMaximized();
                runSteps<TestClerksDay>(form, {{"issuer", &TestClerksDay::issuer},
                                               {"customer", &TestClerksDay::customer},
                                               {"carrier", &TestClerksDay::carrier},
                                               {"products", &TestClerksDay::products},
                                               {"order", &TestClerksDay::order},
                                               {"transmit", &TestClerksDay::transmit},
                                               {"correction letter", &TestClerksDay::correctionLetter},
                                               {"cancellation", &TestClerksDay::cancellation},
                                               {"inutilização", &TestClerksDay::inutilizacao},
                                               {"mail", &TestClerksDay::mail},
                                               {"export", &TestClerksDay::exportXml},
                                               {"import", &TestClerksDay::importXml},
                                               {"duplicate", &TestClerksDay::duplicate},
                                               {"reach", &TestClerksDay::reach},
                                               {"from settings to invoices", &TestClerksDay::fromSettingsToInvoices},
                                               {"close", &TestClerksDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }

    // Step 10: a new start on the same folder.
    void nextStart() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TestClerksDay>(form, {{"everything there", &TestClerksDay::everythingThere},
                                               {"close", &TestClerksDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }

    // What the day left, read once the program has closed.
    void fromOutside() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        prepareFirebirdLockFolder();
        const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
        QVERIFY(settings);
        DatabaseSettings database = *settings;
        database.databasePath = home_.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        TDM1 dm(QStringLiteral("clerks-day-outside"));
        QString error;
        QVERIFY_RUNS(dm.connect(database));
        const auto rows = [&dm](const QString &sql) {
            QList<QSqlRecord> found;
            BufferedQuery query;
            QString failure;
            try {
                query.open(dm, sql);
            } catch (const DatabaseError &e) {
                QVNFE_FAIL_TEST(e.message());
            }
            for (query.first(); !query.eof(); query.next()) found << query.record();
            return found;
        };
        const auto text = [](const QSqlRecord &row, const char *column) {
            return row.value(QLatin1String(column)).toString().trimmed();
        };

        // The orders: the first authorised and cancelled, the imported one authorised with the
        // next number, the copy waiting.
        const QList<QSqlRecord> orders = rows(QStringLiteral(
            "select COD_PEDIDOS, NUM_NF, STATUS, SITUACAO_NF, CHAVE_NFE, NOME_DESTINATARIO, PDF_PATH, VERSAO_LEIAUTE "
            "from PEDIDOS order by COD_PEDIDOS"));
        QCOMPARE(orders.size(), 3);
        QCOMPARE(text(orders[0], "NUM_NF"), QStringLiteral("1"));
        QCOMPARE(text(orders[0], "STATUS"), QStringLiteral("1"));
        QCOMPARE(text(orders[0], "SITUACAO_NF"), QStringLiteral("S"));
        QCOMPARE(text(orders[1], "NUM_NF"), QStringLiteral("2"));
        QCOMPARE(text(orders[1], "STATUS"), QStringLiteral("1"));
        QCOMPARE(text(orders[2], "STATUS"), QStringLiteral("0"));
        QCOMPARE(text(orders[0], "VERSAO_LEIAUTE"), QStringLiteral("4.00"));
        QCOMPARE(text(orders[1], "VERSAO_LEIAUTE"), QStringLiteral("4.00"));
        for (const QSqlRecord &order : orders) QCOMPARE(text(order, "NOME_DESTINATARIO"), kCustomer);
        const QString key = text(orders[0], "CHAVE_NFE");
        QVERIFY2(QRegularExpression(QStringLiteral("^35\\d{42}$")).match(key).hasMatch(), qPrintable(key));

        // The correction letter and the cancellation, registered with their protocols.
        const QList<QSqlRecord> events = rows(QStringLiteral(
            "select TP_EVENTO, NUM_PROT_RET_EVENTO, XML_RETORNO from EVENTO_NFE order by COD_EVENTO_NFE"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(text(events[0], "TP_EVENTO"), QStringLiteral("110110"));
        QCOMPARE(text(events[1], "TP_EVENTO"), QStringLiteral("110111"));
        for (const QSqlRecord &event : events) {
            QVERIFY(!text(event, "NUM_PROT_RET_EVENTO").isEmpty());
            const QString answer = issuerFolder_ + u'/' + text(event, "XML_RETORNO").replace(u'\\', u'/');
            QVERIFY2(testsupport::ReadAll(answer).contains("<cStat>135</cStat>"), qPrintable(answer));
        }
        const QList<QSqlRecord> voided =
            rows(QStringLiteral("select NUM_INI, NUM_FIN, NUM_PROT_NF, STATUS from INUTILIZACAO_NF"));
        QCOMPARE(voided.size(), 1);
        QCOMPARE(text(voided[0], "STATUS"), QStringLiteral("102"));
        QCOMPARE(text(voided[0], "NUM_INI"), QStringLiteral("50"));
        QCOMPARE(text(voided[0], "NUM_FIN"), QStringLiteral("52"));
        QVERIFY(!text(voided[0], "NUM_PROT_NF").isEmpty());

        // The registers as typed, also after "Editar" and "Salvar" of the customer and carrier.
        const QList<QSqlRecord> cadastro = rows(QStringLiteral(
            "select NOME, TIPO, COD_PAIS, COD_UF, COD_CIDADE, INDIE_CLIENTE from CADASTRO order by CODCLI"));
        QCOMPARE(cadastro.size(), 2);
        for (const QSqlRecord &row : cadastro) {
            QCOMPARE(text(row, "COD_PAIS"), QStringLiteral("1058"));
            QCOMPARE(text(row, "COD_UF"), QStringLiteral("35"));
            QCOMPARE(text(row, "COD_CIDADE"), QStringLiteral("3550308"));
            QCOMPARE(text(row, "INDIE_CLIENTE"), QStringLiteral("9"));
        }
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();

        // The nfeProc as exported: layout 4.00, as the package takes it, the invoice's and the
        // protocol's signatures good; both items at 18 %, the totals as the window showed them, the
        // means of payment as chosen.
        QStringList exported;
        QDirIterator procs(issuerFolder_, {key + QStringLiteral("-procNfe.xml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (procs.hasNext()) exported << procs.next();
        QCOMPARE(exported.size(), 1);
        const QByteArray proc = testsupport::ReadAll(exported.first());
        QVERIFY2(proc.startsWith("<nfeProc versao=\"4.00\""), proc.left(80).constData());
        const QString invalid = testsupport::ValidateAgainstSchema(
            proc, testsupport::SchemasDir() + QStringLiteral("/PL_010_V1.30/procNFe_v4.00.xsd"));
        QVERIFY2(invalid.isEmpty(), qPrintable(invalid));
        const qsizetype nfeAt = proc.indexOf("<NFe");
        const qsizetype protAt = proc.indexOf("<protNFe");
        const QString nfeSignature = verifySignature(proc.mid(nfeAt, protAt - nfeAt), QStringLiteral("infNFe"));
        QVERIFY2(nfeSignature.isEmpty(), qPrintable(nfeSignature));
        const QString protSignature =
            verifySignature(proc.mid(protAt, proc.lastIndexOf("</nfeProc>") - protAt), QStringLiteral("infProt"));
        QVERIFY2(protSignature.isEmpty(), qPrintable(protSignature));
        QVERIFY(proc.contains("<tPag>01</tPag><vPag>54.30</vPag>"));
        QCOMPARE(proc.count("<pICMS>18.00</pICMS>"), 2);
        QVERIFY(proc.contains("<vNF>54.30</vNF>"));
        QVERIFY(proc.contains("<vICMS>5.72</vICMS>"));
        QVERIFY(proc.contains("<vDesc>2.50</vDesc>"));
        // 4.00 numbers the duplicatas in order, as the authority checks them.
        QVERIFY(proc.contains("<nDup>001</nDup>"));
        QVERIFY(proc.contains("<infAdic>") && proc.contains("Pedido 4512 do cliente."));

        // The DANFE: its text and its bar code carry the access key.
        const QString danfe = pdfOf(QStringLiteral("DANFE"), QStringLiteral("NFe_1_"));
        QVERIFY2(!danfe.isEmpty(), "no DANFE of invoice 1");
        QString danfeText = testsupport::PdfText(danfe);
        danfeText.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(danfeText.contains(key), qPrintable(key));
        QCOMPARE(testsupport::ReadBarcodes(testsupport::KeepForReview(danfe, QStringLiteral("clerks_day_danfe"))), key);
        QVERIFY(!pdfOf(QStringLiteral("DANFE"), QStringLiteral("NFe_2_")).isEmpty());
        QVERIFY(!pdfOf(QStringLiteral("Carta_PDF"), QString()).isEmpty());
        QVERIFY(!pdfOf(QStringLiteral("Cancelamento_PDF"), QString()).isEmpty());

        // The service status as the authority answered it.
        QVERIFY(testsupport::ReadAll(issuerFolder_ + QStringLiteral("/StatusServico/Retorno_ConsStatServ.xml"))
                    .contains("<cStat>107</cStat>"));

        // What the authority received, each message as the package takes it and over the company's
        // certificate: two batches of one invoice answered at once (no receipt queried), two
        // events, one inutilização, one status query.
        QCOMPARE(authority_.invalidRequests(), QStringList());
        QMap<QString, int> posted;
        for (const SefazTestServer::Request &request : authority_.requests()) {
            posted[request.path] += 1;
            QCOMPARE(request.clientSha256, company_.sha256().toHex());
            if (request.path == SefazTestServer::path400(QStringLiteral("NFeAutorizacao4"), QStringLiteral("SP")))
                QVERIFY2(request.body.contains("<indSinc>1</indSinc>"), request.body.constData());
        }
        QMap<QString, int> expected;
        expected[SefazTestServer::path400(QStringLiteral("NFeAutorizacao4"), QStringLiteral("SP"))] = 2;
        expected[SefazTestServer::path400(QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("SP"))] = 2;
        expected[SefazTestServer::path400(QStringLiteral("NFeInutilizacao4"), QStringLiteral("SP"))] = 1;
        expected[SefazTestServer::path400(QStringLiteral("NFeStatusServico4"), QStringLiteral("SP"))] = 1;
        QCOMPARE(posted, expected);

        // The mail: to the customer, with the invoice's XML and DANFE.
        const QList<SmtpTestServer::Message> messages = mail_.messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().rcptTos, QStringList{QStringLiteral("compras@mercearia.com.br")});
        QStringList attached;
        for (const SmtpTestServer::Attachment &attachment : messages.first().attachments)
            attached << QFileInfo(attachment.filename).suffix().toLower();
        attached.sort();
        QCOMPARE(attached, (QStringList{QStringLiteral("pdf"), QStringLiteral("xml")}));
    }

    void cleanupTestCase() { qInfo("the day took %.1f s", clock_.elapsed() / 1000.0); }
};

int main(int argc, char **argv) {
    // The day runs longer than Qt Test's default limit for one function.
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kDayLimitMs + 60000));
    // 1366 x 768 is the smallest screen the program is made for.
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestClerksDay>(argc, argv, QSize(1366, 768));
}

#include "test_clerks_day.moc"
