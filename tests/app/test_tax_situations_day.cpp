// A business of the normal regime on the whole program, layout 4.00: one order whose items take
// seven ICMS situations (00 with a 2 % FCP, 10 with its ST by margin and a 2 % FCP ST, 20 with a
// reduced base, 40, 51 with half the ICMS deferred, 60, 90), every base and value proposed by the
// item editor and not typed, the totals of "Cálculo do Imposto" equal to a calculation written
// here, authorised in one click by the loopback authority (which checks each total against the
// items and vNF by the authority's rule), the DANFE showing the FCP, and the signed document
// imported back into an order whose items carry the same situations, bases and values. Started
// through Startup as main() starts it, driven through the widgets only.
#include "app/application.h"
#include "app/startup.h"
#include "common/ini_file.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "tests/app/clerk_day.h"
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
#include <QtTest>

using clerk::Choose;
using clerk::Click;
using clerk::FrontWindows;
using clerk::kCertificatePassword;
using clerk::OpenTab;
using clerk::Type;
using clerk::TypeAndLeave;

namespace {

constexpr int kDayLimitMs = 10 * 60 * 1000;

// A field the clerk fills: its tab under "Tributos", its name, the value typed or the entry chosen.
struct Campo {
    const char *tab;
    const char *name;
    QString value;
};
// A field the editor proposes and the value worked out by hand.
struct Proposta {
    const char *name;
    QString value;
};

// Every item is 10 × 2,50 = 25,00 of its own product, with no discount and no freight.
struct ItemDoDia {
    QString produto;
    QString situacao;
    QList<Campo> digitados;
    QList<Proposta> propostos;
};

const QList<ItemDoDia> &Itens() {
    static const QList<ItemDoDia> itens = {
        // 25,00 × 18 % = 4,50; FCP 25,00 × 2 % = 0,50.
        {"Arruela", "00",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}, {"FCP", "Perc_FCP", "2,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}, {"Valor_FCP", "0,50"}}},
        // Own 4,50; ST base 25,00 × 1,40 = 35,00, ST 35,00 × 18 % − 4,50 = 1,80; FCP ST 35,00 × 2 % = 0,70.
        {"Bucha", "10",
         {{"ICMS", "sComboBox19", "3"},
          {"ICMS", "Aliquota_ICMS", "18,00"},
          {"ICMS", "sComboBox24", "Margem Valor Agregado (%)"},
          {"ICMS", "sCurrencyEdit37", "40,00"},
          {"ICMS", "Aliquota_ICMSST", "18,00"},
          {"FCP", "Perc_FCPST", "2,00"}},
         {{"Base_ICMS", "25,00"},
          {"Valor_ICMS", "4,50"},
          {"Base_ICMSST", "35,00"},
          {"Valor_ICMSST", "1,80"},
          {"Valor_FCPST", "0,70"}}},
        // 25,00 less 10 % = 22,50; × 18 % = 4,05.
        {"Chaveta", "20",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Perc_RedBC", "10,00"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Base_ICMS", "22,50"}, {"Valor_ICMS", "4,05"}}},
        {"Dobradiça", "40", {}, {}},
        // 25,00 × 18 % = 4,50 of the operation, half deferred: 2,25 deferred, 2,25 due.
        {"Engate", "51",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}, {"ICMS", "Perc_Dif", "50,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS_Op", "4,50"}, {"Valor_ICMS_Dif", "2,25"}, {"Valor_ICMS", "2,25"}}},
        {"Fecho", "60", {}, {}},
        // 25,00 × 18 % = 4,50.
        {"Gancho", "90",
         {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}}},
    };
    return itens;
}

}  // namespace

class TestTaxSituationsDay : public QObject, public clerk::Day {
    Q_OBJECT

    testsupport::TemporaryAppFolder home_{QStringLiteral("QvNFe")};
    QTemporaryDir scratch_;
    testsupport::TestCertificateAuthority ca_;
    testsupport::TestCertificate company_;
    testsupport::TestCertificate server_;
    SefazTestServer authority_;

public:
    TestTaxSituationsDay() : clerk::Day(QStringLiteral("tax_situations_")) {}

private:
    void settings400() {
        Click(ui()->sbtnConfig);
        OpenTab(ui()->sPageControl4, QStringLiteral("Nota Fiscal"));
        Choose(ui()->sComboBox9, QStringLiteral("SP"));
        Choose(ui()->sComboBox15, QStringLiteral("2. Homologação"));
        CLERK_COMPARE(ui()->sEdit75->currentText(), QStringLiteral("4.00"));
        front_->expect(QStringLiteral("Deseja Salvar as Configurações?"), FrontWindows::button(QStringLiteral("Sim")));
        clickThrough(ui()->btnSalvar, "settings");
    }

    void taxItem(const ItemDoDia &item) {
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Produtos"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Produtos da Nota"));
        Click(ui()->sButton9);
        clerk::Search(w("sEdit31"), item.produto, w<QTableView>("DBGrid6"));
        clerk::Search(w("sEdit70"), QStringLiteral("5102"), w<QTableView>("DBGrid8"));
        TypeAndLeave(w("Quantidade"), QStringLiteral("10"));
        OpenTab(ui()->sPageControl9, QStringLiteral("Tributos"));
        OpenTab(ui()->sPageControlTributos, QStringLiteral("ICMS"));
        Choose(w<QComboBox>("sDBLookupComboBox14"), item.situacao);
        Choose(w<QComboBox>("sComboBox5"), QStringLiteral("0 - Nacional"));
        for (const Campo &c : item.digitados) {
            OpenTab(ui()->sPageControlTributos, QString::fromLatin1(c.tab));
            if (auto *combo = qobject_cast<QComboBox *>(w<QWidget>(c.name))) {
                Choose(combo, c.value);
            } else {
                TypeAndLeave(w(c.name), c.value);
            }
        }
        for (const Proposta &p : item.propostos) {
            CLERK_COMPARE(QString::fromLatin1(p.name) + u'=' + w(p.name)->text(),
                          QString::fromLatin1(p.name) + u'=' + p.value);
        }
        OpenTab(ui()->sPageControlTributos, QStringLiteral("PIS"));
        Choose(w<QComboBox>("sDBLookupComboBox16"), QStringLiteral("99"));
        OpenTab(ui()->sPageControlTributos, QStringLiteral("COFINS"));
        Choose(w<QComboBox>("sDBLookupComboBox17"), QStringLiteral("99"));
        shot(QStringLiteral("item_") + item.situacao);
        clickThrough(ui()->sButton1, "item added");
    }

    void productsOfTheDay() {
        int n = 0;
        for (const ItemDoDia &item : Itens()) {
            product(QStringLiteral("SIT-%1").arg(++n), item.produto, QStringLiteral("73181500"), QStringLiteral("2,50"));
        }
    }

    void orderOfSituations() {
        orderHeader();
        for (const ItemDoDia &item : Itens()) taxItem(item);
        OpenTab(ui()->sPageControl5, QStringLiteral("Cálculo do Imposto"));
        shot(QStringLiteral("totals"));
        // vBC 25,00 + 25,00 + 22,50 + 25,00 + 25,00; vICMS 4,50 + 4,50 + 4,05 + 2,25 + 4,50;
        // vNF 7 × 25,00 + ST 1,80 + FCP ST 0,70 (the own FCP is no part of it).
        CLERK_COMPARE(w("sCurrencyEdit11")->text(), QStringLiteral("175,00"));
        CLERK_COMPARE(w("sCurrencyEdit20")->text(), QStringLiteral("122,50"));
        CLERK_COMPARE(w("sCurrencyEdit18")->text(), QStringLiteral("19,80"));
        CLERK_COMPARE(w("sCurrencyEdit24")->text(), QStringLiteral("35,00"));
        CLERK_COMPARE(w("sCurrencyEdit19")->text(), QStringLiteral("1,80"));
        CLERK_COMPARE(w("Total_FCP")->text(), QStringLiteral("0,50"));
        CLERK_COMPARE(w("Total_FCPST")->text(), QStringLiteral("0,70"));
        CLERK_COMPARE(w("sCurrencyEdit12")->text(), QStringLiteral("177,50"));
        clickThrough(ui()->btnSalvar, "order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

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

    void importXml() {
        Click(ui()->sbtnNFe);
        const QString firstSigned = signedFile(1);
        CLERK_VERIFY2(!firstSigned.isEmpty(), "the invoice's signed file is not there");
        front_->expect(QStringLiteral("Importar XML"), FrontWindows::file(firstSigned));
        clickThrough(ui()->btnAbrir, "import");
        shot(QStringLiteral("imported"));
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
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
        QVERIFY(home_.isValid());
        QVERIFY(scratch_.isValid());
        testsupport::UsePrivateKeyringOrNone(scratch_.path());
        company_ = ca_.issue(testsupport::CompanySpec(QStringLiteral("COMERCIO PAULISTA"), clerk::kIssuerCnpj));
        server_ = ca_.issue(testsupport::LocalServerSpec());
        QVERIFY(ca_.certificate().writeCertificatePem(scratch_.filePath(QStringLiteral("ca.pem"))));
        QVERIFY(server_.writeCertificatePem(scratch_.filePath(QStringLiteral("sign.pem"))));
        QVERIFY(server_.writePrivateKeyPem(scratch_.filePath(QStringLiteral("sign.key"))));
        QString error;
        QVERIFY2(authority_.start(server_, ca_.certificate(), &error), qPrintable(error));
        SefazTestServer::Authority authority;
        authority.uf = QStringLiteral("SP");
        authority.refuse310 = true;
        authority.signCertificate = scratch_.filePath(QStringLiteral("sign.pem"));
        authority.signKey = scratch_.filePath(QStringLiteral("sign.key"));
        authority_.setAuthority(authority);
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    void firstStart() {
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TestTaxSituationsDay>(form, {{"settings", &TestTaxSituationsDay::settings400},
                                                      {"close", &TestTaxSituationsDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // By hand between two starts: the certificate, the 4.00 address table at the loopback
    // authority, its CA and the time-outs.
    void userSetUp() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        QVERIFY(QDir().mkpath(home_.filePath(QStringLiteral("Certificados"))));
        QCOMPARE(testsupport::WritePkcs12(home_.filePath(QStringLiteral("Certificados/comercio.pfx")), company_,
                                          kCertificatePassword),
                 QString());
        testsupport::WriteAll(home_.filePath(QStringLiteral("sefaz_urls_4.00.csv")),
                              authority_.addressTable400(QStringLiteral("SP")));
        IniFile ini(home_.filePath(QStringLiteral("QvNFeConfig.ini")));
        ini.writeString(transmissionSection(), extraCaFileKey(), scratch_.filePath(QStringLiteral("ca.pem")));
        ini.writeString(transmissionSection(), connectTimeoutKey(), QStringLiteral("10"));
        ini.writeString(transmissionSection(), totalTimeoutKey(), QStringLiteral("60"));
        QVERIFY(ini.save());
    }

    void day() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                form.showMaximized();
                runSteps<TestTaxSituationsDay>(form, {{"issuer", &TestTaxSituationsDay::issuer},
                                                      {"customer", &TestTaxSituationsDay::customer},
                                                      {"products", &TestTaxSituationsDay::productsOfTheDay},
                                                      {"order", &TestTaxSituationsDay::orderOfSituations},
                                                      {"transmit", &TestTaxSituationsDay::transmit},
                                                      {"import", &TestTaxSituationsDay::importXml},
                                                      {"close", &TestTaxSituationsDay::closeWindow}});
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
        TDM1 dm(QStringLiteral("tax-situations-outside"));
        QVERIFY_RUNS(dm.connect(database));
        // The authorised order and the imported one: the same items, situation, base and value.
        const QStringList columns = {"S_TRIB",         "BASE_ICMS",     "ALIQUOTA_ICMS",   "VALOR_ICMS",
                                     "PERC_REDBC",     "PERC_DIF",      "VALOR_ICMS_OP",   "VALOR_ICMS_DIF",
                                     "MODBCST",        "PERC_MVAST",    "VALOR_BCST",      "ALIQ_ICMSST",
                                     "VALOR_ICMSST",   "PERC_FCP",      "VALOR_FCP",       "BASE_FCPST",
                                     "PERC_FCPST",     "VALOR_FCPST"};
        QList<QStringList> byOrder;
        BufferedQuery query;
        try {
            query.open(dm, QStringLiteral("select p.STATUS, i.%1 from PEDIDOS_ITENS i join PEDIDOS p on "
                                          "p.COD_PEDIDOS = i.COD_PEDIDOS order by p.COD_PEDIDOS, i.NUM_ITEM")
                               .arg(columns.join(QStringLiteral(", i."))));
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
        }
        QStringList rows;
        for (query.first(); !query.eof(); query.next()) {
            QStringList values;
            for (const QString &c : columns) {
                const QVariant v = query.record().value(c);
                // The document has no zero where a value is absent; compare what it carries.
                values << (v.isNull() || v.toString().toDouble() == 0 ? QString() : v.toString().trimmed());
            }
            rows << values.join(QLatin1Char('|'));
        }
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();
        const qsizetype n = Itens().size();
        QCOMPARE(rows.size(), 2 * n);
        for (qsizetype i = 0; i < n; ++i) QCOMPARE(rows[n + i], rows[i]);

        const QString danfe = danfeOf(QStringLiteral("NFe_1_"));
        QVERIFY2(!danfe.isEmpty(), "no DANFE of invoice 1");
        testsupport::KeepForReview(danfe, QStringLiteral("tax_situations_danfe"));
        const QString text = testsupport::PdfText(danfe);
        QVERIFY2(text.contains(QStringLiteral("V. FCP")), qPrintable(text.left(2000)));
    }

    void cleanupTestCase() { qInfo("the day took %.1f s", clock_.elapsed() / 1000.0); }
};

int main(int argc, char **argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kDayLimitMs + 60000));
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestTaxSituationsDay>(argc, argv, QSize(1366, 768));
}

#include "test_tax_situations_day.moc"
