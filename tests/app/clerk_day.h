// The clerk's day as the whole-program tests play it: the program started through Startup as main()
// starts it, the windows in front answered as they come, and what a clerk does on the way (the
// settings, the registers, an order typed whole, the road's windows). Each day derives from
// clerk::Day and runs its own steps.
#pragma once

#include "app/startup.h"
#include "common/ini_file.h"
#include "tests/app/clerk_hands.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"
#include "transport/transport_settings.h"
#include "tests/support/screenshots.h"
#include "tests/support/window_forms.h"
#include "ui/main_window.h"
#include "ui_main_window.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace clerk {

const QString kCertificatePassword = QStringLiteral("senha-do-certificado");
const QString kMailUser = QStringLiteral("nfe@comercio.com.br");
const QString kMailPassword = QStringLiteral("senha-do-email");
const QString kIssuer = QStringLiteral("Comércio Paulista de Ferragens Ltda");
const QString kIssuerCnpj = QStringLiteral("11222333000181");
const QString kCustomer = QStringLiteral("Mercearia Bom Preço Ltda");
const QString kCustomerCnpj = QStringLiteral("11444777000161");
const QString kCarrier = QStringLiteral("Transportes Rápidos Ltda");
const QString kCarrierCnpj = QStringLiteral("33444555000181");

// The main window of the running program, once its first activation has run.
inline TForm2 *RunningWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<TForm2 *>(widget);
        if (form && form->isVisible() && form->firstActivationDone()) return form;
    }
    return nullptr;
}

// Starts the program as main() does and runs `day` inside its loop once the main window is up; at
// the end (or on a failure) every window in front is shut and the main window closed. Past
// `limitMs` the program is closed and the test fails. The program's exit code.
inline int RunProgram(const std::function<void(TForm2 &)> &day, int limitMs) {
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
    limit.start(limitMs);
    StartupOptions options;
    Startup startup(options);
    return startup.run();
}

// What a clerk does on the running program; the steps of a day are its member functions.
class Day {
protected:
    explicit Day(QString shotPrefix) : shotPrefix_(std::move(shotPrefix)) {}

    QElapsedTimer clock_;
    QString issuerFolder_;
    QString regime_ = QStringLiteral("Regime Normal");  // the issuer's "Regime Tributário"
    // Where the customer is: its state, city and CEP.
    QString customerUf_ = QStringLiteral("SP");
    QString customerCity_ = QStringLiteral("São Paulo");
    QString customerCep_ = QStringLiteral("03104000");
    bool stepsDone_ = true;  // every step so far went through; the later ones stand on them

    TForm2 *form_ = nullptr;
    std::unique_ptr<FrontWindows> front_;

    template <class T = QLineEdit>
    T *w(const char *name) const {
        return Find<T>(form_, QLatin1String(name));
    }
    testsupport::WindowForms ui() const { return testsupport::WindowForms(*form_); }
    void shot(const QString &name) { testsupport::SaveScreenshot(form_, shotPrefix_ + name); }
    const QString &shotPrefix() const { return shotPrefix_; }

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
    // A step of this class called through a pointer to a member of the test's class is a correct
    // call; GCC's vptr check looks for the test's class at this base's address and reports it.
    template <class Self>
    __attribute__((no_sanitize("vptr"))) void runSteps(TForm2 &form, const QList<std::pair<const char *, void (Self::*)()>> &steps) {
        form_ = &form;
        front_ = std::make_unique<FrontWindows>();
        for (const auto &[name, step] : steps) {
            qInfo("step %s at %.1f s", name, clock_.elapsed() / 1000.0);
            try {
                (static_cast<Self *>(this)->*step)();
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

    // The settings page on the first start: SP, homologação, saved with "Sim".
    void settings() {
        shot(QStringLiteral("01_first_start"));
        Click(ui()->sbtnConfig);
        OpenTab(ui()->sPageControl4, QStringLiteral("Nota Fiscal"));
        Choose(ui()->sComboBox9, QStringLiteral("SP"));
        Choose(ui()->sComboBox15, QStringLiteral("2. Homologação"));
        // A new configuration issues layout 4.00, the one the authority takes; the 3.10 note is for
        // an older configuration.
        CLERK_COMPARE(ui()->sEdit75->currentText(), QStringLiteral("4.00"));
        CLERK_VERIFY(!ui()->lblAvisoVersaoXML->isVisible());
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

    // What the user puts in place by hand between the first and the second start, in the program's
    // folder `home`: the company's certificate in "Certificados", the 4.00 address table
    // `addresses`, and in the settings the extra CA `caFile` and the time-outs; `more` adds to the
    // settings before they are saved.
    static void PutUserFiles(const QString &home, const testsupport::TestCertificate &company,
                             const QByteArray &addresses, const QString &caFile, int connectSeconds = 10,
                             int totalSeconds = 60, const std::function<void(IniFile &)> &more = {}) {
        const QDir folder(home);
        QVERIFY(folder.mkpath(QStringLiteral("Certificados")));
        QCOMPARE(testsupport::WritePkcs12(folder.filePath(QStringLiteral("Certificados/comercio.pfx")), company,
                                          kCertificatePassword),
                 QString());
        testsupport::WriteAll(folder.filePath(QStringLiteral("sefaz_urls_4.00.csv")), addresses);
        IniFile ini(folder.filePath(QStringLiteral("QvNFeConfig.ini")));
        ini.writeString(transmissionSection(), extraCaFileKey(), caFile);
        ini.writeString(transmissionSection(), connectTimeoutKey(), QString::number(connectSeconds));
        ini.writeString(transmissionSection(), totalTimeoutKey(), QString::number(totalSeconds));
        if (more) more(ini);
        QVERIFY(ini.save());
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
        Type(w("sEdit4"), QStringLiteral("110042490114"));
        Type(w("sEdit12"), QStringLiteral("1133334444"));
        Choose(w<QComboBox>("sComboBox1"), regime_);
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
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        // Found again by part of its name.
        clerk::Search(w("sEdit1"), QStringLiteral("Comércio Paulista"), w<QTableView>("DBGrid1"));
        CLERK_COMPARE(w("sEdit25")->text(), kIssuerCnpj);
        CLERK_COMPARE(w<QComboBox>("ComboMunEmi")->currentText(), QStringLiteral("São Paulo"));
        shot(QStringLiteral("03_issuer_found"));
    }

    // The customer or carrier page, filled and saved, then found again, edited and saved as it
    // stands: the stored values stay.
    void cadastro(bool carrier, const QString &name, const QString &cnpj, const QString &email,
                  const QString &telephone = QStringLiteral("1155556666")) {
        Click(carrier ? static_cast<QWidget *>(ui()->sSpeedButton1) : ui()->sbtnCliente);
        Click(ui()->btnNovo);
        const QString uf = carrier ? QStringLiteral("SP") : customerUf_;
        const QString city = carrier ? QStringLiteral("São Paulo") : customerCity_;
        Type(w("sEdit14"), name);
        Type(w("sEdit10"), cnpj);
        Choose(w<QComboBox>("sComboBox20"), QStringLiteral("9 - Não Contribuinte"));
        Type(w("sEdit24"), telephone);
        Type(w("sEdit17"), carrier ? QStringLiteral("Rodovia Anhanguera") : QStringLiteral("Rua da Mooca"));
        Type(w("sEdit18"), QStringLiteral("250"));
        Type(w("sEdit20"), QStringLiteral("Mooca"));
        Type(w("sEdit21"), carrier ? QStringLiteral("03104000") : customerCep_);
        Type(w("sEdit15"), email);
        Choose(w<QComboBox>("sDBLookupComboBox3"), QStringLiteral("Brasil"));
        Choose(w<QComboBox>("sDBLookupComboBox4"), uf);
        Choose(w<QComboBox>("sDBLookupComboBox2"), city);
        const QString tag = carrier ? QStringLiteral("03_carrier") : QStringLiteral("03_customer");
        shot(tag + QStringLiteral("_typed"));
        clickThrough(ui()->btnSalvar, "register saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        shot(tag + QStringLiteral("_saved"));
        // The page shows what was stored.
        CLERK_COMPARE(w<QComboBox>("sComboBox20")->currentText().left(1), QStringLiteral("9"));
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox3")->currentText(), QStringLiteral("BRASIL"));
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox4")->currentText(), uf);
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox2")->currentText(), city);
        // Found again by part of its name, then "Editar" and "Salvar" as it stands: the stored
        // values stay (read from outside at the end).
        clerk::Search(w("sEdit14"), name.left(12), w<QTableView>("DBGrid2"));
        CLERK_COMPARE(w("sEdit10")->text(), cnpj);
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox4")->currentText(), uf);
        CLERK_COMPARE(w<QComboBox>("sDBLookupComboBox2")->currentText(), city);
        shot(tag + QStringLiteral("_found"));
        clickThrough(ui()->btnEditar, "register edit");
        clickThrough(ui()->btnSalvar, "register saved again");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }
    void customer() { cadastro(false, kCustomer, kCustomerCnpj, QStringLiteral("compras@mercearia.com.br")); }
    void carrier() { cadastro(true, kCarrier, kCarrierCnpj, QStringLiteral("frete@rapidos.com.br")); }

    // `extra`: further fields of the product page (by name) and the values typed into them.
    void product(const QString &reference, const QString &name, const QString &ncm, const QString &price,
                 const QList<std::pair<QString, QString>> &extra = {}) {
        Click(ui()->sbtnProduto);
        Click(ui()->btnNovo);
        Type(w("sEdit26"), reference);
        Type(w("sEdit28"), name);
        Type(w("sEdit32"), QStringLiteral("7891234567895"));
        Type(w("sEdit29"), ncm);
        Type(w("sEdit27"), QStringLiteral("UN"));
        TypeAndLeave(w("sCurrencyEdit4"), price);
        TypeAndLeave(w("sCurrencyEdit1"), QStringLiteral("18,00"));
        for (const auto &[field, value] : extra) {
            if (auto *combo = qobject_cast<QComboBox *>(w<QWidget>(field.toLatin1().constData()))) {
                clerk::Choose(combo, value);
            } else {
                TypeAndLeave(w(field.toLatin1().constData()), value);
            }
        }
        shot(QStringLiteral("03_product_") + reference);
        clickThrough(ui()->btnSalvar, "product saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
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

    // `base` empty: the clerk keeps the ICMS base the editor proposes, `proposed`. `fcp`: the
    // rate of the Fundo de Combate à Pobreza, its value then proposed as `fcpValue`.
    void item(const QString &product, const QString &quantity, const QString &discount, const QString &base,
              const QString &proposed = QString(), const QString &fcp = QString(),
              const QString &fcpValue = QString()) {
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
        if (base.isEmpty()) {
            CLERK_COMPARE(w("Base_ICMS")->text(), proposed);
        } else {
            TypeAndLeave(w("Base_ICMS"), base);
        }
        TypeAndLeave(w("Aliquota_ICMS"), QStringLiteral("18,00"));
        // The clerk passes through "Valor ICMS" without changing it.
        TypeAndLeave(w("Valor_ICMS"), w("Valor_ICMS")->text());
        if (!fcp.isEmpty()) {
            OpenTab(ui()->sPageControlTributos, QStringLiteral("FCP"));
            TypeAndLeave(w("Perc_FCP"), fcp);
            CLERK_COMPARE(w("Valor_FCP")->text(), fcpValue);
            shot(QStringLiteral("04_item_fcp_") + product.left(7));
        }
        OpenTab(ui()->sPageControlTributos, QStringLiteral("PIS"));
        Choose(w<QComboBox>("sDBLookupComboBox16"), QStringLiteral("99"));
        OpenTab(ui()->sPageControlTributos, QStringLiteral("COFINS"));
        Choose(w<QComboBox>("sDBLookupComboBox17"), QStringLiteral("99"));
        shot(QStringLiteral("04_item_") + product.left(7));
        clickThrough(ui()->sButton1, "item added");
        shot(QStringLiteral("04_item_added_") + product.left(7));
    }

    // A new order's header: SP, paid in cash, the issuer and the customer picked from the registers.
    void orderHeader() {
        Click(ui()->sbtnNFe);
        Click(ui()->btnNovo);
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados NFe"));
        Type(w("sEdit61"), QStringLiteral("1"));
        Type(ui()->sComboBox7->lineEdit(), QStringLiteral("Venda de mercadoria"));
        Choose(w<QComboBox>("sDBLookupComboBox1"), QStringLiteral("SP"));
        Choose(w<QComboBox>("sDBLookupComboBox12"), QStringLiteral("São Paulo"));
        Choose(w<QComboBox>("sComboBox2"), QStringLiteral("1"));
        Choose(w<QComboBox>("cmbMeioPagamento"), QStringLiteral("01 - Dinheiro"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Emitente"));
        clerk::Search(w("sEdit35"), QStringLiteral("Comércio"), w<QTableView>("DBGrid3"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        clerk::Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
    }

    void order() {
        orderHeader();
        OpenTab(ui()->sPageControl3, QStringLiteral("Transportadora"));
        Type(w("sEdit89"), QStringLiteral("Transportes"));
        QTest::keyClick(w("sEdit89"), Qt::Key_Return);
        clerk::PickRow(w<QTableView>("DBGrid7"), 0, QStringLiteral("Transportes"));
        shot(QStringLiteral("04_order_header"));
        // 10 × 2,50 less 10 %: the base proposed; 2 % of it is the FCP, 0,45.
        item(QStringLiteral("Parafuso"), QStringLiteral("10"), QStringLiteral("10,00"), QString(),
             QStringLiteral("22,50"), QStringLiteral("2,00"), QStringLiteral("0,45"));
        // 18 % of 31,80 is 5,724: the value shown, 5,72, is no exact 18 % of its base.
        item(QStringLiteral("Porca"), QStringLiteral("20"), QString(), QStringLiteral("31,80"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Cálculo do Imposto"));
        shot(QStringLiteral("04_order_totals"));
        CLERK_COMPARE(w("sCurrencyEdit12")->text(), QStringLiteral("54,30"));
        CLERK_COMPARE(w("sCurrencyEdit18")->text(), QStringLiteral("9,77"));
        CLERK_COMPARE(w("Total_FCP")->text(), QStringLiteral("0,45"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Cobrança"));
        Type(w("sEdit103"), QStringLiteral("001"));
        Type(w("sDateEdit3"), QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy")));
        TypeAndLeave(w("sCurrencyEdit16"), QStringLiteral("54,30"));
        Click(ui()->sBitBtn10);
        shot(QStringLiteral("04_order_billing"));
        clickThrough(ui()->btnSalvar, "order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        // Edited and saved again.
        clickThrough(ui()->btnEditar, "order edit");
        OpenTab(ui()->sPageControl3, QStringLiteral("Informações Adicionais"));
        Type(w<QPlainTextEdit>("sMemo2"), QStringLiteral("Pedido 4512 do cliente."));
        clickThrough(ui()->btnSalvar, "order saved again");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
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

    // The protocol's authorisation, the DANFE printed at once, and no mail now.
    void expectAuthorisation() {
        front_->expect(QStringLiteral("100: Autorizado o uso da NF-e"), FrontWindows::button(QStringLiteral("OK")));
        expectPrint();
        front_->expect(QStringLiteral("Deseja enviar a Nota por E-Mail?"), FrontWindows::button(QStringLiteral("Não")));
    }

    // A correction letter of the authorised order and its print, then its cancellation and its print.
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

    // The signed NF-e of invoice `number`, as the clerk finds it in the issuer's folder.
    QString signedFile(int number) const {
        QDirIterator files(issuerFolder_, {QStringLiteral("NFe_%1_*.xml").arg(number)}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (file.contains(QStringLiteral("/2. Assinadas_ATransmitir/"))) return file;
        }
        return {};
    }

    // Why each shown button of `page` cannot be reached on the screen, "<where>: <button> <why>".
    static QStringList unreachableButtons(QWidget *page, const QString &where) {
        QStringList unreachable;
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            if (!button->isVisibleTo(page) || qobject_cast<QTabBar *>(button->parentWidget())) continue;
            if (!button->isVisible()) continue;
            const QString why = clerk::Unreachable(button);
            if (!why.isEmpty()) unreachable << where + QStringLiteral(": ") + clerk::Describe(button) + u' ' + why;
        }
        return unreachable;
    }

private:
    QString shotPrefix_;
};

}  // namespace clerk
