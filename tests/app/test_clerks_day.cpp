// The clerk's day on the whole program: started through Startup exactly as main() starts it (the
// production dialogs, the certificate window), in an empty application folder, offscreen, over
// the embedded database it creates; driven only through its widgets. The test sets what a user sets
// by hand (the application folder, the extra CA, the time-outs and the mail keys of the INI file,
// the host table pointing at the loopback authority, the company certificate file) and nothing
// else; every window in front is answered by clicking and typing. Results are read from outside
// once the program has closed: the database, the files, what the loopback servers received.
#include "app/application.h"
#include "app/startup.h"
#include "common/ini_file.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "signing/certificate_choice.h"
#include "tests/app/clerk_hands.h"
#include "tests/reports/pdf_tools.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/private_keyring.h"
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
using clerk::OpenTab;
using clerk::Type;
using clerk::TypeAndLeave;
using clerk::WaitFor;

namespace {

const QString kCertificatePassword = QStringLiteral("senha-do-certificado");
const QString kMailUser = QStringLiteral("nfe@comercio.com.br");
const QString kMailPassword = QStringLiteral("senha-do-email");
const QString kIssuer = QStringLiteral("Comércio Paulista de Ferragens Ltda");
const QString kIssuerCnpj = QStringLiteral("11222333000181");
const QString kCustomer = QStringLiteral("Mercearia Bom Preço Ltda");
const QString kCustomerCnpj = QStringLiteral("11444777000161");
const QString kCarrier = QStringLiteral("Transportes Rápidos Ltda");
const QString kCarrierCnpj = QStringLiteral("33444555000181");

// The whole day may take this long; past it the program is closed and the test fails.
constexpr int kDayLimitMs = 12 * 60 * 1000;

// The main window of the running program, once its first activation has run.
TForm2 *RunningWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<TForm2 *>(widget);
        if (form && form->isVisible() && form->firstActivationDone()) return form;
    }
    return nullptr;
}

// Starts the program as main() does and runs `day` inside its loop once the main window is up; at
// the end (or on a failure) every window in front is shut and the main window closed. The
// program's exit code.
int RunProgram(const std::function<void(TForm2 &)> &day) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&poll, &day] {
        TForm2 *form = RunningWindow();
        if (!form) return;
        poll.stop();
        day(*form);
        // Whatever is left in front goes first, then the window.
        for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dialog->reject();
            QTest::qWait(50);
        }
        form->close();
    });
    poll.start();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
        QVNFE_FAIL_TEST(QStringLiteral("the day ran out of time"));
        QCoreApplication::exit(2);
    });
    limit.start(kDayLimitMs);
    StartupOptions options;
    Startup startup(options);
    return startup.run();
}

}  // namespace

class TestClerksDay : public QObject {
    Q_OBJECT

    testsupport::TemporaryAppFolder home_{QStringLiteral("QvNFe")};
    QTemporaryDir scratch_;
    testsupport::TestCertificateAuthority ca_;
    testsupport::TestCertificate company_;
    testsupport::TestCertificate server_;
    SefazTestServer authority_;
    SmtpTestServer mail_;
    QElapsedTimer clock_;
    QString issuerFolder_;
    bool stepsDone_ = true;  // every step so far went through; the later ones stand on them

    TForm2 *form_ = nullptr;
    std::unique_ptr<FrontWindows> front_;

    template <class T = QLineEdit>
    T *w(const char *name) const {
        return Find<T>(form_, QLatin1String(name));
    }
    testsupport::WindowForms ui() const { return testsupport::WindowForms(*form_); }
    void shot(const QString &name) { testsupport::SaveScreenshot(form_, QStringLiteral("clerks_day_") + name); }

    // Waits until every expected window has been answered and nothing stands in front.
    void settle(const char *what) {
        // A window nobody expected ends the wait at once.
        const bool done = WaitFor([this] {
            return !front_->problems().isEmpty() ||
                   (front_->pending().isEmpty() && QApplication::activeModalWidget() == nullptr);
        });
        CLERK_VERIFY2(front_->problems().isEmpty(), qPrintable(front_->problems().join('\n')));
        CLERK_VERIFY2(
            done,
            qPrintable(
                QStringLiteral("%1: still waiting for %2").arg(QLatin1String(what), front_->pending().join(", "))));
    }
    // Clicks `button`, which brings up the windows expected before; waits until they are answered.
    void clickThrough(QWidget *button, const char *what) {
        Click(button);
        settle(what);
    }

    // Runs the steps one after the other inside the program's loop, stopping at the first failure.
    void runSteps(TForm2 &form, const QList<std::pair<const char *, void (TestClerksDay::*)()>> &steps) {
        form_ = &form;
        front_ = std::make_unique<FrontWindows>();
        for (const auto &[name, step] : steps) {
            qInfo("step %s at %.1f s", name, clock_.elapsed() / 1000.0);
            try {
                (this->*step)();
            } catch (const clerk::Stop &) {
            }
            if (QTest::currentTestFailed()) {
                qWarning().noquote() << "step" << name << "failed; windows seen:" << front_->seen().join(" / ");
                // The captions of the fields the window marked as missing.
                for (QLabel *caption : form_->findChildren<QLabel *>()) {
                    if (caption->font().bold() && caption->palette().color(QPalette::WindowText) == QColor(Qt::red))
                        qWarning().noquote() << "marked missing:" << caption->text();
                }
                shot(QStringLiteral("failed_") + QLatin1String(name));
                break;
            }
        }
        front_->stop();
        front_->forgetPending();
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // ---- first start ----

    // Step 1: the settings page: SP, homologação, saved with "Sim".
    void settings() {
        shot(QStringLiteral("01_first_start"));
        Click(ui()->sbtnConfig);
        OpenTab(ui()->sPageControl4, QStringLiteral("Nota Fiscal"));
        Choose(ui()->sComboBox9, QStringLiteral("SP"));
        Choose(ui()->sComboBox15, QStringLiteral("2. Homologação"));
        shot(QStringLiteral("01_settings"));
        // Yes, No and Cancel, Yes the default (Enter keeps what was typed).
        front_->expect(QStringLiteral("Deseja Salvar as Configurações?"), [](QWidget *window) {
            auto *box = qobject_cast<QMessageBox *>(window);
            QStringList buttons;
            for (QAbstractButton *button : box->buttons()) buttons << button->text();
            buttons.sort();
            if (buttons != QStringList{QStringLiteral("Cancelar"), QStringLiteral("Não"), QStringLiteral("Sim")})
                QVNFE_FAIL_TEST(QStringLiteral("the settings question offers ") + buttons.join(", "));
            if (!box->defaultButton() || box->defaultButton()->text() != QStringLiteral("Sim"))
                QVNFE_FAIL_TEST(QStringLiteral("the settings question's default is not Sim"));
            FrontWindows::button(QStringLiteral("Sim"))(window);
        });
        clickThrough(ui()->btnSalvar, "settings");
    }

    void closeWindow() {
        // "Fechar" first leaves the page, then closes the window.
        Click(ui()->sbtnFechar);
        if (form_->isVisible() && ui()->sbtnFechar->isVisible()) Click(ui()->sbtnFechar);
        CLERK_VERIFY(WaitFor([this] { return !form_->isVisible(); }));
    }

    // ---- the registers ----

    void issuer() {
        Click(ui()->sbtnEmitente);
        Click(ui()->btnNovo);
        Type(w("sEdit1"), kIssuer);
        Type(w("sEdit2"), QStringLiteral("Ferragens Paulista"));
        Type(w("sEdit25"), kIssuerCnpj);
        Type(w("sEdit4"), QStringLiteral("111222333444"));
        Type(w("sEdit12"), QStringLiteral("1133334444"));
        Choose(w<QComboBox>("sComboBox1"), QStringLiteral("Regime Normal"));
        Type(w("sEdit71"), kMailUser);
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
        shot(QStringLiteral("03_issuer_typed"));
        clickThrough(ui()->btnSalvar, "issuer saved");
        CLERK_COMPARE(form_->ModoTela, QStringLiteral("Browse"));
        // Found again by part of its name.
        clerk::Search(w("sEdit1"), QStringLiteral("Comércio Paulista"), w<QTableView>("DBGrid1"));
        CLERK_COMPARE(w("sEdit25")->text(), kIssuerCnpj);
        CLERK_COMPARE(w<QComboBox>("ComboMunEmi")->currentText(), QStringLiteral("São Paulo"));
        shot(QStringLiteral("03_issuer_found"));
    }

    // The customer or carrier page, filled and saved, then found again, edited and saved as it
    // stands: the stored values stay.
    void cadastro(bool carrier, const QString &name, const QString &cnpj, const QString &email) {
        Click(carrier ? static_cast<QWidget *>(ui()->sSpeedButton1) : ui()->sbtnCliente);
        Click(ui()->btnNovo);
        Type(w("sEdit14"), name);
        Type(w("sEdit10"), cnpj);
        Choose(w<QComboBox>("sComboBox20"), QStringLiteral("9 - Não Contribuinte"));
        Type(w("sEdit24"), QStringLiteral("1155556666"));
        Type(w("sEdit17"), carrier ? QStringLiteral("Rodovia Anhanguera") : QStringLiteral("Rua da Mooca"));
        Type(w("sEdit18"), QStringLiteral("250"));
        Type(w("sEdit20"), QStringLiteral("Mooca"));
        Type(w("sEdit21"), QStringLiteral("03104000"));
        Type(w("sEdit15"), email);
        Choose(w<QComboBox>("sDBLookupComboBox3"), QStringLiteral("Brasil"));
        Choose(w<QComboBox>("sDBLookupComboBox4"), QStringLiteral("SP"));
        Choose(w<QComboBox>("sDBLookupComboBox2"), QStringLiteral("São Paulo"));
        const QString tag = carrier ? QStringLiteral("03_carrier") : QStringLiteral("03_customer");
        shot(tag + QStringLiteral("_typed"));
        clickThrough(ui()->btnSalvar, "register saved");
        CLERK_COMPARE(form_->ModoTela, QStringLiteral("Browse"));
        shot(tag + QStringLiteral("_saved"));
        // The page shows what was stored.
        CLERK_COMPARE(w<QComboBox>("sComboBox20")->currentText().left(1), QStringLiteral("9"));
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox3")->currentText(), QStringLiteral("BRASIL"));
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox4")->currentText(), QStringLiteral("SP"));
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox2")->currentText(), QStringLiteral("São Paulo"));
        // Found again by part of its name, then "Editar" and "Salvar" as it stands: the stored
        // values stay (read from outside at the end).
        clerk::Search(w("sEdit14"), name.left(12), w<QTableView>("DBGrid2"));
        CLERK_COMPARE(w("sEdit10")->text(), cnpj);
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox4")->currentText(), QStringLiteral("SP"));
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox2")->currentText(), QStringLiteral("São Paulo"));
        shot(tag + QStringLiteral("_found"));
        clickThrough(ui()->btnEditar, "register edit");
        clickThrough(ui()->btnSalvar, "register saved again");
        CLERK_COMPARE(form_->ModoTela, QStringLiteral("Browse"));
    }
    void customer() { cadastro(false, kCustomer, kCustomerCnpj, QStringLiteral("compras@mercearia.com.br")); }
    void carrier() { cadastro(true, kCarrier, kCarrierCnpj, QStringLiteral("frete@rapidos.com.br")); }

    void product(const QString &reference, const QString &name, const QString &ncm, const QString &price) {
        Click(ui()->sbtnProduto);
        Click(ui()->btnNovo);
        Type(w("sEdit26"), reference);
        Type(w("sEdit28"), name);
        Type(w("sEdit32"), QStringLiteral("7891234567895"));
        Type(w("sEdit29"), ncm);
        Type(w("sEdit27"), QStringLiteral("UN"));
        TypeAndLeave(w("sCurrencyEdit4"), price);
        TypeAndLeave(w("sCurrencyEdit1"), QStringLiteral("18,00"));
        shot(QStringLiteral("03_product_") + reference);
        clickThrough(ui()->btnSalvar, "product saved");
        CLERK_COMPARE(form_->ModoTela, QStringLiteral("Browse"));
        clerk::Search(w("sEdit28"), name.left(8), w<QTableView>("DBGrid5"));
        CLERK_COMPARE(w("sEdit26")->text(), reference);
    }
    void products() {
        product(QStringLiteral("PAR-01"), QStringLiteral("Parafuso Sextavado"), QStringLiteral("73181500"),
                QStringLiteral("2,50"));
        product(QStringLiteral("POR-01"), QStringLiteral("Porca Sextavada"), QStringLiteral("73181600"),
                QStringLiteral("1,59"));
        shot(QStringLiteral("03_products"));
    }

    // ---- the order ----

    void item(const QString &product, const QString &quantity, const QString &discount, const QString &base) {
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Produtos"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Produtos da Nota"));
        Click(ui()->sButton9);
        clerk::Search(w("sEdit31"), product, w<QTableView>("DBGrid6"));
        clerk::Search(w("sEdit70"), QStringLiteral("5102"), w<QTableView>("DBGrid8"));
        TypeAndLeave(w("Quantidade"), quantity);
        if (!discount.isEmpty()) TypeAndLeave(w("Perc_Desc"), discount);
        shot(QStringLiteral("04_item_product_") + product.left(7));
        OpenTab(ui()->sPageControl9, QStringLiteral("Tributos"));
        OpenTab(ui()->sPageControlTributos, QStringLiteral("ICMS"));
        Choose(w<QComboBox>("sDBLookupComboBox14"), QStringLiteral("00"));
        Choose(w<QComboBox>("sComboBox5"), QStringLiteral("0 - Nacional"));
        Choose(w<QComboBox>("sComboBox19"), QStringLiteral("3"));
        TypeAndLeave(w("Base_ICMS"), base);
        TypeAndLeave(w("Aliquota_ICMS"), QStringLiteral("18,00"));
        // The clerk passes through "Valor ICMS" without changing it.
        TypeAndLeave(w("Valor_ICMS"), w("Valor_ICMS")->text());
        OpenTab(ui()->sPageControlTributos, QStringLiteral("PIS"));
        Choose(w<QComboBox>("sDBLookupComboBox16"), QStringLiteral("99"));
        OpenTab(ui()->sPageControlTributos, QStringLiteral("COFINS"));
        Choose(w<QComboBox>("sDBLookupComboBox17"), QStringLiteral("99"));
        shot(QStringLiteral("04_item_") + product.left(7));
        clickThrough(ui()->sButton1, "item added");
        shot(QStringLiteral("04_item_added_") + product.left(7));
    }

    void order() {
        Click(ui()->sbtnNFe);
        Click(ui()->btnNovo);
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados NFe"));
        Type(w("sEdit61"), QStringLiteral("1"));
        Type(ui()->sComboBox7->lineEdit(), QStringLiteral("Venda de mercadoria"));
        Choose(w<QComboBox>("sDBLookupComboBox1"), QStringLiteral("SP"));
        Choose(w<QComboBox>("sDBLookupComboBox12"), QStringLiteral("São Paulo"));
        Choose(w<QComboBox>("sComboBox2"), QStringLiteral("1"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Emitente"));
        clerk::Search(w("sEdit35"), QStringLiteral("Comércio"), w<QTableView>("DBGrid3"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        clerk::Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Transportadora"));
        Type(w("sEdit89"), QStringLiteral("Transportes"));
        QTest::keyClick(w("sEdit89"), Qt::Key_Return);
        clerk::PickRow(w<QTableView>("DBGrid7"), 0, QStringLiteral("Transportes"));
        shot(QStringLiteral("04_order_header"));
        item(QStringLiteral("Parafuso"), QStringLiteral("10"), QStringLiteral("10,00"), QStringLiteral("22,50"));
        // 18 % of 31,80 is 5,724: the value shown, 5,72, is no exact 18 % of its base.
        item(QStringLiteral("Porca"), QStringLiteral("20"), QString(), QStringLiteral("31,80"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Cálculo do Imposto"));
        shot(QStringLiteral("04_order_totals"));
        CLERK_COMPARE(w("sCurrencyEdit12")->text(), QStringLiteral("54,30"));
        CLERK_COMPARE(w("sCurrencyEdit18")->text(), QStringLiteral("9,77"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Cobrança"));
        Type(w("sEdit103"), QStringLiteral("001"));
        Type(w("sDateEdit3"), QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy")));
        TypeAndLeave(w("sCurrencyEdit16"), QStringLiteral("54,30"));
        Click(ui()->sBitBtn10);
        shot(QStringLiteral("04_order_billing"));
        clickThrough(ui()->btnSalvar, "order saved");
        CLERK_COMPARE(form_->ModoTela, QStringLiteral("Browse"));
        // Edited and saved again.
        clickThrough(ui()->btnEditar, "order edit");
        OpenTab(ui()->sPageControl3, QStringLiteral("Informações Adicionais"));
        Type(w<QPlainTextEdit>("sMemo2"), QStringLiteral("Pedido 4512 do cliente."));
        clickThrough(ui()->btnSalvar, "order saved again");
        CLERK_COMPARE(form_->ModoTela, QStringLiteral("Browse"));
        // Found in the list by part of the customer's name.
        Click(ui()->sBitBtn11);
        QWidget *search = nullptr;
        CLERK_VERIFY(WaitFor([&search] { return (search = QApplication::activePopupWidget()) != nullptr; }));
        for (QAbstractButton *option : search->findChildren<QAbstractButton *>()) {
            if (option->text() == QStringLiteral("Destinatário")) Click(option);
        }
        Type(Find<QLineEdit>(search, QStringLiteral("sEdit111")), QStringLiteral("Bom Pre"));
        settle("order found");
        CLERK_VERIFY(WaitFor([this] { return ui()->sDBGrid1->model()->rowCount() == 1; }));
        shot(QStringLiteral("04_order_found"));
        QTest::keyClick(search, Qt::Key_Escape);
    }

    // ---- the road ----

    // Every order in the list again, and the row showing `text` clicked.
    void selectOrder(const QString &text) {
        Click(ui()->sBitBtn9);
        clerk::ClickRow(ui()->sDBGrid1, -1, text);
    }
    static FrontWindows::Answer certificateRow() {
        return [](QWidget *window) {
            auto *list = window->findChild<QTreeWidget *>(QStringLiteral("lvCerificates"));
            auto *remember = window->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
            auto *ok = window->findChild<QPushButton *>(QStringLiteral("btnOK"));
            if (!list || !list->topLevelItem(0) || !remember || !ok) {
                QVNFE_FAIL_TEST(QStringLiteral("the certificate window has no certificate to pick"));
                window->close();
                return;
            }
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->topLevelItem(0)).center());
            QTest::mouseClick(remember, Qt::LeftButton);
            QTest::mouseClick(ok, Qt::LeftButton);
        };
    }
    // A print: no logo was chosen for the issuer, then the preview, which the clerk closes.
    void expectPrint(const QString &title = QStringLiteral("DANFE")) {
        front_->expect(QStringLiteral("Nenhuma Logo"), FrontWindows::button(QStringLiteral("OK")));
        front_->expect(title, FrontWindows::key(Qt::Key_Escape));
    }

    // The batch processed, the DANFE printed at once, and no mail now.
    void expectAuthorisation() {
        front_->expect(QStringLiteral("104: Lote processado"), FrontWindows::button(QStringLiteral("OK")));
        expectPrint();
        front_->expect(QStringLiteral("Deseja enviar a Nota por E-Mail?"), FrontWindows::button(QStringLiteral("Não")));
    }

    // Step 5: "Transmitir": the certificate's password, the certificate window, the authority's
    // answer; the DANFE printed; no mail now.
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

    // Step 6: a correction letter and its print, then the cancellation and its print.
    void correctionLetter() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota Autorizada"));
        Click(ui()->sBitBtn5);
        Type(w<QPlainTextEdit>("sMemo3"), QStringLiteral("Entrega na Rua da Mooca, 250, fundos, e não no número 205."));
        shot(QStringLiteral("06_correction_typed"));
        clickThrough(ui()->sBitBtn3, "correction letter");
        shot(QStringLiteral("06_correction_registered"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("Evento Processado"));
        selectOrder(QStringLiteral("Nota Autorizada"));
        Click(ui()->sBitBtn5);
        clerk::ClickRow(w<QTableView>("sDBGrid2"), -1, QStringLiteral("Carta"));
        expectPrint(QStringLiteral("Carta de Correção"));
        clickThrough(w<QPushButton>("sButton11"), "correction letter printed");
        Click(ui()->btnCancelar);
    }
    void cancellation() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota Autorizada"));
        Click(ui()->sBitBtn6);
        Type(w<QPlainTextEdit>("sMemo5"), QStringLiteral("Pedido cancelado pelo cliente antes da saída."));
        shot(QStringLiteral("06_cancellation_typed"));
        clickThrough(ui()->sBitBtn3, "cancellation");
        shot(QStringLiteral("06_cancelled"));
        selectOrder(QStringLiteral("Cancelada"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Cancelamento"));
        expectPrint(QStringLiteral("Cancelamento"));
        clickThrough(w<QPushButton>("sButton12"), "cancellation printed");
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

    // Step 9: the nfeProc exported; the first invoice's signed file imported into a new order, saved
    // and transmitted with the next number; the first order duplicated.
    void exportXml() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        front_->expect(QStringLiteral("XML gerado com sucesso."), FrontWindows::button(QStringLiteral("OK")));
        clerk::ContextMenu(ui()->sDBGrid1, -1, QStringLiteral("Cancelada"), QStringLiteral("Exportar XML"));
        settle("export");
    }
    void importXml() {
        Click(ui()->sbtnNFe);
        const QString signedFile = firstSignedFile();
        CLERK_VERIFY2(!signedFile.isEmpty(), "the first invoice's signed file is not there");
        front_->expect(QStringLiteral("Importar XML"), FrontWindows::file(signedFile));
        clickThrough(ui()->btnAbrir, "import");
        shot(QStringLiteral("09_imported"));
        CLERK_COMPARE(form_->ModoTela, QStringLiteral("Novo"));
        // What the document does not carry (the freight's payer, the issuer's e-mail, the customer's
        // IE indicator) comes from the registers, picked as for a new order.
        Choose(w<QComboBox>("sComboBox2"), QStringLiteral("1"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Emitente"));
        clerk::Search(w("sEdit35"), QStringLiteral("Comércio"), w<QTableView>("DBGrid3"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        clerk::Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
        clickThrough(ui()->btnSalvar, "imported order saved");
        CLERK_COMPARE(form_->ModoTela, QStringLiteral("Browse"));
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

    // The signed NF-e of the first invoice, as the clerk finds it in the issuer's folder.
    QString firstSignedFile() const {
        QDirIterator files(issuerFolder_, {QStringLiteral("NFe_1_*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (file.contains(QStringLiteral("/2. Assinadas_ATransmitir/"))) return file;
        }
        return {};
    }

    // Step 11: every button of the pages the day visited can be reached on the 1366 x 768 screen.
    void reach() {
        QStringList unreachable;
        const auto sweep = [&unreachable](QWidget *page, const QString &where) {
            for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
                if (!button->isVisibleTo(page) || qobject_cast<QTabBar *>(button->parentWidget())) continue;
                if (!button->isVisible()) continue;
                const QString why = clerk::Unreachable(button);
                if (!why.isEmpty()) unreachable << where + QStringLiteral(": ") + clerk::Describe(button) + u' ' + why;
            }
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
        QVERIFY(home_.isValid());
        QVERIFY(scratch_.isValid());
        // Passwords go to the private test keyring, or are kept for the run where there is none.
        testsupport::UsePrivateKeyringOrNone(scratch_.path());
        company_ = ca_.issue(testsupport::CompanySpec(QStringLiteral("COMERCIO PAULISTA"), kIssuerCnpj));
        server_ = ca_.issue(testsupport::LocalServerSpec());
        QVERIFY(ca_.certificate().writeCertificatePem(scratch_.filePath(QStringLiteral("ca.pem"))));
        QVERIFY(server_.writeCertificatePem(scratch_.filePath(QStringLiteral("sign.pem"))));
        QVERIFY(server_.writePrivateKeyPem(scratch_.filePath(QStringLiteral("sign.key"))));
        // The servers start before any database is open (a child process would keep its file).
        QString error;
        QVERIFY2(authority_.start(server_, ca_.certificate(), &error), qPrintable(error));
        SefazTestServer::Authority authority;
        authority.uf = QStringLiteral("SP");
        authority.signCertificate = scratch_.filePath(QStringLiteral("sign.pem"));
        authority.signKey = scratch_.filePath(QStringLiteral("sign.key"));
        authority_.setAuthority(authority);
        QVERIFY2(mail_.start(server_, kMailUser, kMailPassword, SmtpTestServer::Mode::StartTls, &error),
                 qPrintable(error));
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    // Step 1: the first start in an empty folder, the settings saved; the window closed.
    void firstStart() {
        QVERIFY(!QDir(home_.path()).exists());
        const int code = RunProgram([this](TForm2 &form) {
            QVERIFY(dynamic_cast<SelWinCertChooser *>(&CertificateChooser::current()));
            runSteps(form, {{"settings", &TestClerksDay::settings}, {"close", &TestClerksDay::closeWindow}});
        });
        QCOMPARE(code, 0);
        QVERIFY(QFile::exists(home_.filePath(QStringLiteral("Banco/QvAutoIB.GDB"))));
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // Step 2, by hand between two starts: the company certificate in "Certificados", the host table
    // pointing at the loopback authority, the extra CA, the time-outs and the mail account.
    void userSetUp() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        QVERIFY(QDir().mkpath(home_.filePath(QStringLiteral("Certificados"))));
        QCOMPARE(testsupport::WritePkcs12(home_.filePath(QStringLiteral("Certificados/comercio.pfx")), company_,
                                          kCertificatePassword),
                 QString());
        testsupport::WriteAll(home_.filePath(QStringLiteral("sefaz_hosts_3.10.csv")),
                              authority_.hostTable(QStringLiteral("SP")));
        IniFile ini(home_.filePath(QStringLiteral("QvNFeConfig.ini")));
        ini.writeString(transmissionSection(), extraCaFileKey(), scratch_.filePath(QStringLiteral("ca.pem")));
        ini.writeString(transmissionSection(), connectTimeoutKey(), QStringLiteral("10"));
        ini.writeString(transmissionSection(), totalTimeoutKey(), QStringLiteral("60"));
        ini.writeString(QStringLiteral("Email"), QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
        ini.writeString(QStringLiteral("Email"), QStringLiteral("Porta"), QString::number(mail_.port()));
        ini.writeString(QStringLiteral("Email"), QStringLiteral("Usuario"), kMailUser);
        ini.writeString(QStringLiteral("Email"), QStringLiteral("Remetente"), kMailUser);
        ini.writeString(QStringLiteral("Email"), QStringLiteral("EmailSuporte"),
                        QStringLiteral("suporte@velto.com.br"));
        QVERIFY(ini.save());
    }

    // Steps 3 to 9 and 11 on the second start.
    void day() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = RunProgram([this](TForm2 &form) {
            form.showMaximized();
            runSteps(form, {{"issuer", &TestClerksDay::issuer},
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
        });
        QCOMPARE(code, 0);
    }

    // Step 10: a new start on the same folder.
    void nextStart() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = RunProgram([this](TForm2 &form) {
            runSteps(form,
                     {{"everything there", &TestClerksDay::everythingThere}, {"close", &TestClerksDay::closeWindow}});
        });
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
            "select COD_PEDIDOS, NUM_NF, STATUS, SITUACAO_NF, CHAVE_NFE, NOME_DESTINATARIO, PDF_PATH from PEDIDOS "
            "order by COD_PEDIDOS"));
        QCOMPARE(orders.size(), 3);
        QCOMPARE(text(orders[0], "NUM_NF"), QStringLiteral("1"));
        QCOMPARE(text(orders[0], "STATUS"), QStringLiteral("1"));
        QCOMPARE(text(orders[0], "SITUACAO_NF"), QStringLiteral("S"));
        QCOMPARE(text(orders[1], "NUM_NF"), QStringLiteral("2"));
        QCOMPARE(text(orders[1], "STATUS"), QStringLiteral("1"));
        QCOMPARE(text(orders[2], "STATUS"), QStringLiteral("0"));
        for (const QSqlRecord &order : orders) QCOMPARE(text(order, "NOME_DESTINATARIO"), kCustomer);
        const QString key = text(orders[0], "CHAVE_NFE");
        QVERIFY2(QRegularExpression(QStringLiteral("^35\\d{42}$")).match(key).hasMatch(), qPrintable(key));

        // The correction letter and the cancellation, registered with their protocols.
        const QList<QSqlRecord> events =
            rows(QStringLiteral("select TP_EVENTO, NUM_PROT_RET_EVENTO from EVENTO_NFE order by COD_EVENTO_NFE"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(text(events[0], "TP_EVENTO"), QStringLiteral("110110"));
        QCOMPARE(text(events[1], "TP_EVENTO"), QStringLiteral("110111"));
        for (const QSqlRecord &event : events) QVERIFY(!text(event, "NUM_PROT_RET_EVENTO").isEmpty());
        const QList<QSqlRecord> voided =
            rows(QStringLiteral("select NUM_INI, NUM_FIN, NUM_PROT_NF from INUTILIZACAO_NF"));
        QCOMPARE(voided.size(), 1);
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

        // The nfeProc as exported: both items at 18 %, the totals as the window showed them.
        QStringList exported;
        QDirIterator procs(issuerFolder_, {key + QStringLiteral("-procNfe.xml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (procs.hasNext()) exported << procs.next();
        QCOMPARE(exported.size(), 1);
        const QByteArray proc = testsupport::ReadAll(exported.first());
        QCOMPARE(proc.count("<pICMS>18.00</pICMS>"), 2);
        QVERIFY(proc.contains("<vNF>54.30</vNF>"));
        QVERIFY(proc.contains("<vICMS>5.72</vICMS>"));
        QVERIFY(proc.contains("<vDesc>2.50</vDesc>"));
        QVERIFY(proc.contains("<nDup>001/1</nDup>"));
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

        // What the authority received: two batches, two events, one inutilização, one status
        // query, each over the company's certificate.
        QMap<QString, int> posted;
        for (const SefazTestServer::Request &request : authority_.requests()) {
            posted[request.path] += 1;
            QCOMPARE(request.clientSha256, company_.sha256().toHex());
        }
        QCOMPARE(posted.value(QStringLiteral("/ws/nfeautorizacao.asmx")), 2);
        QCOMPARE(posted.value(QStringLiteral("/ws/recepcaoevento.asmx")), 2);
        QCOMPARE(posted.value(QStringLiteral("/ws/nfeinutilizacao2.asmx")), 1);
        QCOMPARE(posted.value(QStringLiteral("/ws/nfestatusservico2.asmx")), 1);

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
