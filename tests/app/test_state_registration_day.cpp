// A clerk registers an issuer of São Paulo and a customer of Rio de Janeiro on the whole program,
// each first with a state registration whose check digit its state would not give: "Salvar" tells
// the field and the state and keeps the page as typed; with the state's published example
// (SINTEGRA, sintegra.gov.br/Cad_Estados: SP 110.042.490.114, RJ 99.999.99-3) the register is
// saved. Started through Startup as main() starts it, driven through the widgets only.
#include "app/application.h"
#include "tests/app/clerk_day.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/private_keyring.h"
#include "tests/support/temporary_app_folder.h"
#include "ui/main_window.h"
#include "ui_main_window.h"

#include <QtTest>

using clerk::Choose;
using clerk::Click;
using clerk::FrontWindows;
using clerk::Type;

namespace {

constexpr int kDayLimitMs = 5 * 60 * 1000;

}  // namespace

class TestStateRegistrationDay : public QObject, public clerk::Day {
    Q_OBJECT

    testsupport::TemporaryAppFolder home_{QStringLiteral("QvNFe")};
    QTemporaryDir scratch_;

public:
    TestStateRegistrationDay() : clerk::Day(QStringLiteral("state_registration_")) {}

private:
    // Refused with the field and the state named, the page still "Novo"; then mended and saved.
    void refusedThenSaved(QLineEdit *field, const QString &wrong, const QString &refusal, const QString &right,
                          const QString &tag) {
        Type(field, wrong);
        front_->expect(refusal, FrontWindows::button(QStringLiteral("OK")));
        clickThrough(ui()->btnSalvar, "refused");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        shot(tag + QStringLiteral("_refused"));
        Type(field, right);
        clickThrough(ui()->btnSalvar, "saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        shot(tag + QStringLiteral("_saved"));
    }

    void issuerOfSaoPaulo() {
        Click(ui()->sbtnEmitente);
        Click(ui()->btnNovo);
        Type(w("sEdit1"), clerk::kIssuer);
        Type(w("sEdit25"), clerk::kIssuerCnpj);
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
        refusedThenSaved(
            w("sEdit4"), QStringLiteral("110.042.490.115"),
            QStringLiteral("Insc. Est.: \"110042490115\" não é uma inscrição válida em SP: o dígito verificador não confere."),
            QStringLiteral("110.042.490.114"), QStringLiteral("issuer"));
    }

    void contributorOfRio() {
        Click(ui()->sbtnCliente);
        Click(ui()->btnNovo);
        Type(w("sEdit14"), clerk::kCustomer);
        Type(w("sEdit10"), clerk::kCustomerCnpj);
        Choose(w<QComboBox>("sComboBox20"), QStringLiteral("1 - Contribuinte ICMS"));
        Type(w("sEdit24"), QStringLiteral("2122223333"));
        Type(w("sEdit17"), QStringLiteral("Rua do Ouvidor"));
        Type(w("sEdit18"), QStringLiteral("50"));
        Type(w("sEdit20"), QStringLiteral("Centro"));
        Type(w("sEdit21"), QStringLiteral("20040030"));
        Type(w("sEdit15"), QStringLiteral("compras@mercearia.com.br"));
        Choose(w<QComboBox>("sDBLookupComboBox3"), QStringLiteral("Brasil"));
        Choose(w<QComboBox>("sDBLookupComboBox4"), QStringLiteral("RJ"));
        Choose(w<QComboBox>("sDBLookupComboBox2"), QStringLiteral("Rio de Janeiro"));
        refusedThenSaved(w("sEdit16"), QStringLiteral("99.999.99-4"),
                         QStringLiteral("Insc. Est.: \"99999994\" não é uma inscrição válida em RJ: o dígito "
                                        "verificador não confere."),
                         QStringLiteral("99.999.99-3"), QStringLiteral("customer"));
    }

private slots:
    void initTestCase() {
        clock_.start();
        QVERIFY(home_.isValid());
        QVERIFY(scratch_.isValid());
        testsupport::UsePrivateKeyringOrNone(scratch_.path());
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    void registers() {
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TestStateRegistrationDay>(form,
                                                   {{"settings", &TestStateRegistrationDay::settings},
                                                    {"issuer", &TestStateRegistrationDay::issuerOfSaoPaulo},
                                                    {"customer", &TestStateRegistrationDay::contributorOfRio},
                                                    {"close", &TestStateRegistrationDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }
};

int main(int argc, char **argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kDayLimitMs + 60000));
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestStateRegistrationDay>(argc, argv, QSize(1366, 768));
}
#include "test_state_registration_day.moc"
