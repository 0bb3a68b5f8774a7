// A day of contingency on the whole program, started as main() starts it and driven only through its
// widgets, in layout 4.00: the state's service (behind a relay) refuses connections, the clerk enters
// the contingency SVC-AN on the settings page with a justification, and one "Transmitir" has the
// invoice authorised by the contingency service (the loopback authority checks dhCont and xJust as
// the authority does: 556, 557, 558); a correction letter is then refused with its reason; once
// the contingency is left, the next invoice goes to the state again.
#include "app/application.h"
#include "tests/app/clerk_day.h"
#include "tests/app/loopback_office.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/loopback_relay.h"
#include "tests/support/private_keyring.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "ui/order_list_model.h"

#include <QtTest>

using clerk::Choose;
using clerk::Click;
using clerk::FrontWindows;
using clerk::kCertificatePassword;
using clerk::OpenTab;
using clerk::Type;
using clerk::WaitFor;

namespace {

constexpr int kDayLimitMs = 10 * 60 * 1000;
const QString kUf = QStringLiteral("SP");
const QString kJustification = QStringLiteral("SEFAZ de SP sem resposta desde o início da tarde");
const QString kLetter = QStringLiteral("Entrega no depósito dos fundos, portão 3, e não na loja da frente.");

}  // namespace

class TestContingencyDay : public QObject, public clerk::Day, clerk::LoopbackOffice {
    Q_OBJECT

    LoopbackRelay relay_;

public:
    TestContingencyDay() : clerk::Day(QStringLiteral("contingency_day_")) {}

private:
    static QString path(const char *service) { return SefazTestServer::path400(QLatin1String(service), kUf); }
    QList<QByteArray> posted(const char *service) const {
        QList<QByteArray> bodies;
        for (const SefazTestServer::Request &request : authority_.requests()) {
            if (request.path == path(service)) bodies << request.body;
        }
        return bodies;
    }
    void expectAnyBox(const QString &shows = QString()) { front_->expect(shows, FrontWindows::key(Qt::Key_Return)); }

    void openContingency() {
        Click(ui()->sbtnConfig);
        OpenTab(ui()->sPageControl4, QStringLiteral("Nota Fiscal"));
    }
    void saveSettings(const char *what) {
        front_->expect(QStringLiteral("Deseja Salvar as Configurações?"), FrontWindows::button(QStringLiteral("Sim")));
        clickThrough(ui()->btnSalvar, what);
    }

    // The state's service refuses the connection: the reason is said, nothing reaches an authority.
    void stateUnreachable() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        CLERK_VERIFY(relay_.refuse());
        front_->expect(QStringLiteral("Informe a senha do certificado"), FrontWindows::password(kCertificatePassword));
        front_->expect(QStringLiteral("Selecione um Certificado"), certificateRow());
        expectAnyBox(QStringLiteral("Conexão recusada"));
        clickThrough(ui()->sBitBtn3, "the state unreachable");
        shot(QStringLiteral("01_state_unreachable"));
        CLERK_COMPARE(posted("NFeAutorizacao4").size(), 0);
    }

    // The settings page proposes the state's contingency service; a state whose row the table does
    // not confirm is shown with a warning; a justification too short is refused; the contingency
    // entered is shown with its moment and justification.
    void enterContingency() {
        openContingency();
        auto *service = w<QComboBox>("cmbServicoContingencia");
        auto *warning = w<QLabel>("lblAvisoServicoContingencia");
        CLERK_COMPARE(service->currentText(), QStringLiteral("SVC-AN"));
        CLERK_VERIFY(!warning->isVisible());
        Choose(ui()->sComboBox9, QStringLiteral("RN"));
        CLERK_VERIFY(warning->isVisible());
        CLERK_VERIFY2(warning->text().contains(QStringLiteral("RN")), qPrintable(warning->text()));
        CLERK_COMPARE(service->currentText(), QStringLiteral("SVC-RS"));
        shot(QStringLiteral("02_uncertain_state"));
        Choose(ui()->sComboBox9, kUf);
        CLERK_COMPARE(service->currentText(), QStringLiteral("SVC-AN"));
        Type(w("edtJustificativaContingencia"), QStringLiteral("Sem internet"));
        expectAnyBox(QStringLiteral("de 15 a 256 caracteres"));
        clickThrough(w<QPushButton>("btnEntrarContingencia"), "a justification too short");
        Type(w("edtJustificativaContingencia"), kJustification);
        clickThrough(w<QPushButton>("btnEntrarContingencia"), "contingency entered");
        const QString situation = w<QLabel>("lblSituacaoContingencia")->text();
        CLERK_VERIFY2(situation.startsWith(QStringLiteral("Em contingência SVC-AN desde ")), qPrintable(situation));
        CLERK_VERIFY2(situation.contains(kJustification), qPrintable(situation));
        CLERK_VERIFY(w<QPushButton>("btnSairContingencia")->isEnabled());
        shot(QStringLiteral("03_contingency_entered"));
        saveSettings("settings saved in contingency");
    }

    // One click: the invoice generated again for SVC-AN and authorised there, with dhCont and xJust.
    void issuedInContingency() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "authorised in contingency");
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
        shot(QStringLiteral("04_authorised_in_contingency"));
        const QList<QByteArray> batches = posted("NFeAutorizacao4");
        CLERK_COMPARE(batches.size(), 1);
        CLERK_VERIFY(batches.last().contains("<tpEmis>6</tpEmis>"));
        CLERK_VERIFY(batches.last().contains("<dhCont>"));
        CLERK_VERIFY(batches.last().contains("<xJust>" + kJustification.toUtf8() + "</xJust>"));
    }

    // A correction letter in contingency: refused with its reason, nothing sent.
    void letterRefused() {
        selectOrder(QStringLiteral("Nota Autorizada"));
        Click(ui()->sBitBtn5);
        Type(w<QPlainTextEdit>("sMemo3"), kLetter);
        expectAnyBox(QStringLiteral("A contingência SVC-AN não registra Carta de Correção"));
        clickThrough(ui()->sBitBtn3, "letter refused in contingency");
        shot(QStringLiteral("05_letter_refused"));
        CLERK_COMPARE(posted("NFeRecepcaoEvento4").size(), 0);
        // The letter's page stays with the text, for after the contingency; the clerk leaves it.
        CLERK_COMPARE(w<QPlainTextEdit>("sMemo3")->toPlainText(), kLetter);
        Click(ui()->btnCancelar);
    }

    void leaveContingency() {
        openContingency();
        clickThrough(w<QPushButton>("btnSairContingencia"), "contingency left");
        CLERK_VERIFY(w<QLabel>("lblSituacaoContingencia")->text().startsWith(QStringLiteral("Emissão normal")));
        CLERK_VERIFY(w<QPushButton>("btnEntrarContingencia")->isEnabled());
        shot(QStringLiteral("06_contingency_left"));
        saveSettings("settings saved after the contingency");
    }

    // The next invoice (a copy of the one of the contingency) goes to the state: refused while the
    // state is silent, authorised once it answers, as a normal emission.
    void nextToTheState() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        const int before = ui()->sDBGrid1->model()->rowCount();
        clerk::ContextMenu(ui()->sDBGrid1, -1, QStringLiteral("Autorizada"), QStringLiteral("Duplicar Nota"));
        settle("duplicate");
        CLERK_VERIFY(WaitFor([this, before] { return ui()->sDBGrid1->model()->rowCount() == before + 1; }));
        selectOrder(QStringLiteral("Nota a Transmitir"));
        expectAnyBox(QStringLiteral("Conexão recusada"));
        clickThrough(ui()->sBitBtn3, "the state still silent");
        CLERK_COMPARE(posted("NFeAutorizacao4").size(), 1);
        CLERK_VERIFY(relay_.pass());
        selectOrder(QStringLiteral("Nota a Transmitir"));
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "authorised by the state");
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
        shot(QStringLiteral("07_authorised_by_the_state"));
        const QList<QByteArray> batches = posted("NFeAutorizacao4");
        CLERK_COMPARE(batches.size(), 2);
        CLERK_VERIFY(batches.last().contains("<tpEmis>1</tpEmis>"));
        CLERK_VERIFY(!batches.last().contains("<dhCont>"));
        CLERK_VERIFY(!batches.last().contains("<xJust>"));
    }

private slots:
    void initTestCase() {
        clock_.start();
        SefazTestServer::Authority authority;
        authority.uf = kUf;
        authority.refuse310 = true;
        authority.contingencyRules = true;
        QString error = openOffice(clerk::kIssuerCnpj, authority);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(relay_.start(authority_.port(), authority_.recordFolder(), &error), qPrintable(error));
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    void firstStart() {
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TestContingencyDay>(form, {{"settings", &TestContingencyDay::settings},
                                                    {"close", &TestContingencyDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // By hand between the starts: the state's addresses behind the relay, SVC-AN's straight at the
    // authority.
    void userSetUp() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const QByteArray state =
            authority_.addressTable400(kUf).replace(authority_.host().toUtf8(), relay_.host().toUtf8());
        const QByteArray svc = authority_.addressTable400(QStringLiteral("SVC-AN"));
        PutUserFiles(home_.path(), company_, state + svc.mid(svc.indexOf('\n') + 1),
                     scratch_.filePath(QStringLiteral("ca.pem")), 5, 20);
    }

    void secondStart() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                form.showMaximized();
                runSteps<TestContingencyDay>(
                    form, {{"issuer", &TestContingencyDay::issuer},
                           {"customer", &TestContingencyDay::customer},
                           {"carrier", &TestContingencyDay::carrier},
                           {"products", &TestContingencyDay::products},
                           {"order", &TestContingencyDay::order},
                           {"the state unreachable", &TestContingencyDay::stateUnreachable},
                           {"contingency entered", &TestContingencyDay::enterContingency},
                           {"issued in contingency", &TestContingencyDay::issuedInContingency},
                           {"letter refused", &TestContingencyDay::letterRefused},
                           {"contingency left", &TestContingencyDay::leaveContingency},
                           {"next invoice to the state", &TestContingencyDay::nextToTheState},
                           {"close", &TestContingencyDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
        QCOMPARE(authority_.invalidRequests(), QStringList());
    }

    void cleanupTestCase() { qInfo("the contingency day took %.1f s", clock_.elapsed() / 1000.0); }
};

int main(int argc, char **argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kDayLimitMs + 60000));
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestContingencyDay>(argc, argv, QSize(1366, 768));
}
#include "test_contingency_day.moc"
