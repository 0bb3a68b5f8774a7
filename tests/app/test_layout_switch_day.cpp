// A company whose configuration still says layout 3.10, on the whole program against the authority
// of today (which answers 239 to every 3.10 message): the order goes out in 3.10 and is refused for
// its version, the window tells the clerk to choose 4.00, the clerk does so on the settings page,
// and the next "Transmitir" of the same order generates it again in 4.00 under the same number and
// has it authorised. Started through Startup as main() starts it, driven through the widgets only;
// results read from outside once the program has closed.
#include "app/application.h"
#include "app/startup.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "tests/app/clerk_day.h"
#include "tests/app/loopback_office.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/private_keyring.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "ui/main_window.h"
#include "ui_main_window.h"

#include <QMessageBox>
#include <QtTest>

using clerk::Choose;
using clerk::Click;
using clerk::FrontWindows;
using clerk::kCertificatePassword;
using clerk::OpenTab;

namespace {

constexpr int kDayLimitMs = 10 * 60 * 1000;
const QString kAdvice =
    QStringLiteral("A SEFAZ não aceita mais o leiaute 3.10: escolha 4.00 em Configurações → Nota Fiscal → Versão XML.");

}  // namespace

class TestLayoutSwitchDay : public QObject, public clerk::Day, clerk::LoopbackOffice {
    Q_OBJECT


public:
    TestLayoutSwitchDay() : clerk::Day(QStringLiteral("layout_switch_")) {}

private:
    // The settings page's layout, saved with "Sim"; 3.10 shows the note that the authorities no
    // longer take it.
    void chooseLayout(const QString &versao) {
        Click(ui()->sbtnConfig);
        OpenTab(ui()->sPageControl4, QStringLiteral("Nota Fiscal"));
        Choose(ui()->sComboBox9, QStringLiteral("SP"));
        Choose(ui()->sComboBox15, QStringLiteral("2. Homologação"));
        Choose(ui()->sEdit75, versao);
        CLERK_COMPARE(ui()->lblAvisoVersaoXML->isVisible(), versao == QLatin1String("3.10"));
        shot(QStringLiteral("settings_") + versao);
        front_->expect(QStringLiteral("Deseja Salvar as Configurações?"), FrontWindows::button(QStringLiteral("Sim")));
        clickThrough(ui()->btnSalvar, "settings");
    }
    void settings310() { chooseLayout(QStringLiteral("3.10")); }
    void settings400() { chooseLayout(QStringLiteral("4.00")); }

    // An order of one item, without the FCP that 3.10 has no place for.
    void order310() {
        orderHeader();
        item(QStringLiteral("Parafuso"), QStringLiteral("10"), QString(), QString(), QStringLiteral("25,00"));
        clickThrough(ui()->btnSalvar, "order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

    // "Transmitir" in 3.10: the authority answers 239, and the clerk is told to choose 4.00.
    void transmitRefused() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        front_->expect(QStringLiteral("Informe a senha do certificado"), FrontWindows::password(kCertificatePassword));
        front_->expect(QStringLiteral("Selecione um Certificado"), certificateRow());
        front_->expect(kAdvice, FrontWindows::button(QStringLiteral("OK")));
        // A rejected batch offers the error report, which the clerk declines.
        front_->expect(QStringLiteral("Deseja enviar relatório de erro"), FrontWindows::button(QStringLiteral("Não")));
        clickThrough(ui()->sBitBtn3, "transmission refused");
        shot(QStringLiteral("refused_310"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("Lote Rejeitado!"));
    }

    // The same order, same click, after the switch: generated again in 4.00 and authorised.
    void transmitAuthorised() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "transmission in 4.00");
        shot(QStringLiteral("authorised_400"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
    }

private slots:
    void initTestCase() {
        clock_.start();
        SefazTestServer::Authority authority;
        authority.uf = QStringLiteral("SP");
        authority.refuse310 = true;
        QString error = openOffice(clerk::kIssuerCnpj, authority);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    void firstStart() {
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TestLayoutSwitchDay>(form, {{"settings in 3.10", &TestLayoutSwitchDay::settings310},
                                                     {"close", &TestLayoutSwitchDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // By hand between two starts: the certificate, both layouts' address tables at the loopback
    // authority, its CA and the time-outs.
    void userSetUp() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        PutUserFiles(home_.path(), company_, authority_.addressTable400(QStringLiteral("SP")),
                     scratch_.filePath(QStringLiteral("ca.pem")));
        testsupport::WriteAll(home_.filePath(QStringLiteral("sefaz_hosts_3.10.csv")),
                              authority_.hostTable(QStringLiteral("SP")));
    }

    void day() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                form.showMaximized();
                runSteps<TestLayoutSwitchDay>(form, {{"issuer", &TestLayoutSwitchDay::issuer},
                                                     {"customer", &TestLayoutSwitchDay::customer},
                                                     {"carrier", &TestLayoutSwitchDay::carrier},
                                                     {"products", &TestLayoutSwitchDay::products},
                                                     {"order", &TestLayoutSwitchDay::order310},
                                                     {"refused in 3.10", &TestLayoutSwitchDay::transmitRefused},
                                                     {"settings in 4.00", &TestLayoutSwitchDay::settings400},
                                                     {"authorised in 4.00", &TestLayoutSwitchDay::transmitAuthorised},
                                                     {"close", &TestLayoutSwitchDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }

    // One order, number 1, authorised in 4.00; the authority saw one 3.10 batch, then only 4.00
    // messages, none of them refused for its form.
    void fromOutside() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        QVERIFY2(authority_.invalidRequests().isEmpty(), qPrintable(authority_.invalidRequests().join('\n')));
        QStringList paths;
        for (const SefazTestServer::Request &request : authority_.requests())
            if (!request.path.isEmpty()) paths << request.path;
        QVERIFY2(!paths.isEmpty() && !paths.first().endsWith(QLatin1String("4.asmx")), qPrintable(paths.join(' ')));
        for (const QString &path : paths.mid(1)) QVERIFY2(path.endsWith(QLatin1String("4.asmx")), qPrintable(path));

        prepareFirebirdLockFolder();
        const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
        QVERIFY(settings);
        DatabaseSettings database = *settings;
        database.databasePath = home_.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        TDM1 dm(QStringLiteral("layout-switch-outside"));
        QVERIFY_RUNS(dm.connect(database));
        QList<QSqlRecord> orders;
        {
            BufferedQuery query;
            QVERIFY_RUNS(query.open(dm, QStringLiteral("select NUM_NF, STATUS, VERSAO_LEIAUTE from PEDIDOS")));
            for (query.first(); !query.eof(); query.next()) orders << query.record();
        }
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders[0].value(QStringLiteral("NUM_NF")).toString().trimmed(), QStringLiteral("1"));
        QCOMPARE(orders[0].value(QStringLiteral("STATUS")).toInt(), 1);
        QCOMPARE(orders[0].value(QStringLiteral("VERSAO_LEIAUTE")).toString().trimmed(), QStringLiteral("4.00"));
    }

    void cleanupTestCase() { qInfo("the day took %.1f s", clock_.elapsed() / 1000.0); }
};

int main(int argc, char **argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kDayLimitMs + 60000));
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestLayoutSwitchDay>(argc, argv, QSize(1366, 768));
}

#include "test_layout_switch_day.moc"
