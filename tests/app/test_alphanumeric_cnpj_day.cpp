// A company of 2026 on the whole program: issuer and customer with alphanumeric CNPJs (the
// Receita's 12.ABC.345/01DE-35 typed in lower case, and AB.CDE.FGH/0001-95) registered through the
// register pages, an invoice authorised in one click in layout 4.00 by the loopback authority
// (which recomputes the key's check digit and refuses a wrong one with 253), the DANFE's bar code
// read back as the key, the nfeProc named with the key, the signed file imported back into an
// order that carries the same CNPJs, and the invoice's correction letter and cancellation registered
// (the authority takes events of a key with letters through the generic event envelope). The
// authority checks what the real one checks (signatures, the key against the document, the
// certificate's CNPJ, the check digits ...). Started through Startup as main() starts it, driven
// through the widgets only; results read from outside once the program has closed.
#include "app/application.h"
#include "app/startup.h"
#include "common/ini_file.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "tests/app/clerk_day.h"
#include "tests/app/loopback_office.h"
#include "tests/reports/pdf_tools.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/private_keyring.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "transport/transport_settings.h"
#include "ui/main_window.h"
#include "ui_main_window.h"

#include <QDirIterator>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>

using clerk::Choose;
using clerk::Click;
using clerk::FrontWindows;
using clerk::kCertificatePassword;
using clerk::kCustomer;
using clerk::kIssuer;
using clerk::OpenTab;
using clerk::Type;
using clerk::WaitFor;

namespace {

constexpr int kDayLimitMs = 10 * 60 * 1000;
const QString kIssuerTyped = QStringLiteral("12abc34501de35");
const QString kIssuerCnpj = QStringLiteral("12ABC34501DE35");
const QString kCustomerCnpj = QStringLiteral("ABCDEFGH000195");

}  // namespace

class TestAlphanumericCnpjDay : public QObject, public clerk::Day, clerk::LoopbackOffice {
    Q_OBJECT


public:
    TestAlphanumericCnpjDay() : clerk::Day(QStringLiteral("alphanumeric_cnpj_")) {}

private:
    // The first start's settings: SP, homologação, the layout a new configuration names (4.00).
    void issuer400() {
        Click(ui()->sbtnEmitente);
        Click(ui()->btnNovo);
        Type(w("sEdit1"), kIssuer);
        Type(w("sEdit2"), QStringLiteral("Ferragens Paulista"));
        Type(w("sEdit25"), kIssuerTyped);
        // Letters go in as upper case as they are typed.
        CLERK_COMPARE(w("sEdit25")->text(), kIssuerCnpj);
        // São Paulo's published example of a valid registration.
        Type(w("sEdit4"), QStringLiteral("110042490114"));
        Type(w("sEdit12"), QStringLiteral("1133334444"));
        Choose(w<QComboBox>("sComboBox1"), QStringLiteral("Regime Normal"));
        Type(w("sEdit71"), clerk::kMailUser);
        Type(w("sEdit7"), QStringLiteral("Rua Augusta"));
        Type(w("sEdit9"), QStringLiteral("1500"));
        Type(w("sEdit11"), QStringLiteral("Consolação"));
        Type(w("sEdit13"), QStringLiteral("01304001"));
        Choose(w<QComboBox>("CombPaisEmi"), QStringLiteral("Brasil"));
        Choose(w<QComboBox>("ComboUFEmi"), QStringLiteral("SP"));
        Choose(w<QComboBox>("ComboMunEmi"), QStringLiteral("São Paulo"));
        Type(w("sEdit78"), QStringLiteral("55"));
        Type(w("sEdit79"), QStringLiteral("1"));
        Type(w("sEdit80"), QStringLiteral("1"));
        Type(w("sEdit118"), issuerFolder_);
        shot(QStringLiteral("issuer_typed"));
        clickThrough(ui()->btnSalvar, "issuer saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        clerk::Search(w("sEdit1"), QStringLiteral("Comércio Paulista"), w<QTableView>("DBGrid1"));
        CLERK_COMPARE(w("sEdit25")->text(), kIssuerCnpj);
        shot(QStringLiteral("issuer_found"));
    }
    void customer400() { cadastro(false, kCustomer, kCustomerCnpj, QStringLiteral("compras@mercearia.com.br")); }
    void carrier400() {
        cadastro(true, clerk::kCarrier, clerk::kCarrierCnpj, QStringLiteral("frete@rapidos.com.br"));
    }

    // "Transmitir" once: the certificate's password, the certificate window, the authorisation.
    void transmit() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        front_->expect(QStringLiteral("Informe a senha do certificado"), FrontWindows::password(kCertificatePassword));
        front_->expect(QStringLiteral("Selecione um Certificado"), certificateRow());
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "transmission");
        shot(QStringLiteral("authorised"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
    }

    void exportXml() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        front_->expect(QStringLiteral("XML gerado com sucesso."), FrontWindows::button(QStringLiteral("OK")));
        clerk::ContextMenu(ui()->sDBGrid1, -1, QStringLiteral("Nota Autorizada"), QStringLiteral("Exportar XML"));
        settle("export");
    }

    // The signed file back into a new order; the issuer and customer picked from the registers.
    void importXml() {
        Click(ui()->sbtnNFe);
        const QString firstSigned = signedFile(1);
        CLERK_VERIFY2(!firstSigned.isEmpty(), "the first invoice's signed file is not there");
        front_->expect(QStringLiteral("Importar XML"), FrontWindows::file(firstSigned));
        clickThrough(ui()->btnAbrir, "import");
        shot(QStringLiteral("imported"));
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        // The document's CNPJ, letters and all, before the registers are picked.
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        CLERK_COMPARE(w("sEdit48")->text(), kCustomerCnpj);
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados NFe"));
        Choose(w<QComboBox>("sComboBox2"), QStringLiteral("1"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Emitente"));
        clerk::Search(w("sEdit35"), QStringLiteral("Comércio"), w<QTableView>("DBGrid3"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        clerk::Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
        clickThrough(ui()->btnSalvar, "imported order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

    QString danfeOf(const QString &prefix) const {
        QDirIterator files(issuerFolder_, {prefix + QStringLiteral("*.pdf")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (QFileInfo(file).dir().dirName() == QLatin1String("DANFE")) return file;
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
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    void firstStart() {
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TestAlphanumericCnpjDay>(form, {{"settings", &TestAlphanumericCnpjDay::settings},
                                                         {"close", &TestAlphanumericCnpjDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // By hand between two starts: the certificate, the 4.00 address table at the loopback
    // authority, its CA and the time-outs.
    void userSetUp() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        PutUserFiles(home_.path(), company_, authority_.addressTable400(QStringLiteral("SP")),
                     scratch_.filePath(QStringLiteral("ca.pem")));
    }

    void day() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                form.showMaximized();
                runSteps<TestAlphanumericCnpjDay>(form, {{"issuer", &TestAlphanumericCnpjDay::issuer400},
                                                         {"customer", &TestAlphanumericCnpjDay::customer400},
                                                         {"carrier", &TestAlphanumericCnpjDay::carrier400},
                                                         {"products", &TestAlphanumericCnpjDay::products},
                                                         {"order", &TestAlphanumericCnpjDay::order},
                                                         {"transmit", &TestAlphanumericCnpjDay::transmit},
                                                         {"export", &TestAlphanumericCnpjDay::exportXml},
                                                         {"import", &TestAlphanumericCnpjDay::importXml},
                                                         {"letter", &TestAlphanumericCnpjDay::correctionLetter},
                                                         {"cancellation", &TestAlphanumericCnpjDay::cancellation},
                                                         {"close", &TestAlphanumericCnpjDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }

    void fromOutside() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        QVERIFY2(authority_.invalidRequests().isEmpty(), qPrintable(authority_.invalidRequests().join('\n')));
        prepareFirebirdLockFolder();
        const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
        QVERIFY(settings);
        DatabaseSettings database = *settings;
        database.databasePath = home_.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        TDM1 dm(QStringLiteral("alphanumeric-cnpj-outside"));
        QVERIFY_RUNS(dm.connect(database));
        const auto rows = [&dm](const QString &sql) {
            QList<QSqlRecord> found;
            BufferedQuery query;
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
        const QList<QSqlRecord> issuers = rows(QStringLiteral("select CGC from SINTEGRA_INFO"));
        QCOMPARE(issuers.size(), 1);
        QCOMPARE(text(issuers[0], "CGC"), kIssuerCnpj);
        const QList<QSqlRecord> customers =
            rows(QStringLiteral("select CGCCPF from CADASTRO where TIPO <> 'T' or TIPO is null"));
        QCOMPARE(customers.size(), 1);
        QCOMPARE(text(customers[0], "CGCCPF"), kCustomerCnpj);

        // The authorised order (the authority answered 100, not 253: its check digit is the
        // authority's), and the imported one with the same parties.
        const QList<QSqlRecord> orders = rows(QStringLiteral(
            "select NUM_NF, STATUS, SITUACAO_NF, CHAVE_NFE, CNPJ_EMITENTE, CNPJ_DESTINATARIO from PEDIDOS "
            "order by COD_PEDIDOS"));
        QCOMPARE(orders.size(), 2);
        QCOMPARE(text(orders[0], "STATUS"), QStringLiteral("1"));
        QCOMPARE(text(orders[0], "SITUACAO_NF"), QStringLiteral("S"));
        const QString key = text(orders[0], "CHAVE_NFE");
        QVERIFY2(QRegularExpression(QStringLiteral("^35\\d{4}12ABC34501DE35\\d{24}$")).match(key).hasMatch(),
                 qPrintable(key));
        for (const QSqlRecord &order : orders) {
            QCOMPARE(text(order, "CNPJ_EMITENTE").remove(QRegularExpression(QStringLiteral("[./-]"))), kIssuerCnpj);
            QCOMPARE(text(order, "CNPJ_DESTINATARIO").remove(QRegularExpression(QStringLiteral("[./-]"))),
                     kCustomerCnpj);
        }

        // The letter and the cancellation of the key with letters, registered with their protocols.
        const QList<QSqlRecord> events = rows(QStringLiteral(
            "select TP_EVENTO, NUM_PROT_RET_EVENTO, XML_RETORNO from EVENTO_NFE order by COD_EVENTO_NFE"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(text(events[0], "TP_EVENTO"), QStringLiteral("110110"));
        QCOMPARE(text(events[1], "TP_EVENTO"), QStringLiteral("110111"));
        for (const QSqlRecord &event : events) {
            QVERIFY(!text(event, "NUM_PROT_RET_EVENTO").isEmpty());
            const QString answer = issuerFolder_ + u'/' + text(event, "XML_RETORNO").replace(u'\\', u'/');
            const QByteArray content = testsupport::ReadAll(answer);
            QVERIFY2(content.contains("<cStat>135</cStat>"), qPrintable(answer));
            QVERIFY2(content.contains("<chNFe>" + key.toLatin1() + "</chNFe>"), qPrintable(answer));
        }
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();

        // The nfeProc named with the key and carrying both CNPJs.
        QStringList exported;
        QDirIterator procs(issuerFolder_, {key + QStringLiteral("-procNfe.xml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (procs.hasNext()) exported << procs.next();
        QCOMPARE(exported.size(), 1);
        const QByteArray proc = testsupport::ReadAll(exported.first());
        QVERIFY(proc.contains("<emit><CNPJ>" + kIssuerCnpj.toLatin1() + "</CNPJ>"));
        QVERIFY(proc.contains("<dest><CNPJ>" + kCustomerCnpj.toLatin1() + "</CNPJ>"));
        QVERIFY(proc.contains("<chNFe>" + key.toLatin1() + "</chNFe>"));

        // The DANFE's bar code reads back as the key, letters and all.
        const QString danfe = danfeOf(QStringLiteral("NFe_1_"));
        QVERIFY2(!danfe.isEmpty(), "no DANFE of invoice 1");
        QCOMPARE(testsupport::ReadBarcodes(testsupport::KeepForReview(danfe, QStringLiteral("alphanumeric_danfe"))),
                 key);
    }

    void cleanupTestCase() { qInfo("the day took %.1f s", clock_.elapsed() / 1000.0); }
};

int main(int argc, char **argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kDayLimitMs + 60000));
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestAlphanumericCnpjDay>(argc, argv, QSize(1366, 768));
}

#include "test_alphanumeric_cnpj_day.moc"
