// The item pages of the invoice over a real embedded database: the editor's required fields, the
// duplicate product, the "ICMS ST" group by situation, the ICMS situations by the issuer's regime,
// a row taken back and put back, "Excluir Item" forgotten by "Cancelar", and an order shown and
// saved again unchanged.
#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/database/importacao_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/sql_statement.h"
#include "engine/invoice/aliquotas_ibscbs.h"
#include "engine/invoice/propostas_pedido.h"
#include "engine/orders/importacao_do_pedido.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_records.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "tests/ui/items_page_driver.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using testsupport::ItemTyped;
using testsupport::SaveScreenshot;

namespace {

Decimal Amount(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

ItemTyped Plain(const QString &produto) {
    ItemTyped i;
    i.produto = produto;
    i.cfop = QStringLiteral("5102");
    i.quantidade = QStringLiteral("2");
    i.preco = QStringLiteral("10,00");
    i.icms = QStringLiteral("00");
    i.baseIcms = QStringLiteral("20,00");
    i.aliqIcms = QStringLiteral("18,00");
    i.pis = QStringLiteral("01");
    i.cofins = QStringLiteral("01");
    return i;
}

}  // namespace

class TestItemsPage : public testsupport::WindowTest<> {
    Q_OBJECT

    testsupport::InvoiceDriver driver() { return testsupport::InvoiceDriver(*form_); }
    // A new invoice of the issuer found by `emitente` to the customer, with the carrier.
    bool newInvoice(const QString &emitente = QStringLiteral("normal")) {
        return driver().newInvoice(emitente, QStringLiteral("cliente"), QStringLiteral("transp"));
    }
    QTreeWidget *list() { return ui()->sListView1; }
    int count(const QString &sql, const SqlParams &params = {}) {
        BufferedQuery q;
        try {
            q.open(dm(), sql, params);
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
            return -1;
        }
        return q.record().value(0).toInt();
    }
    int issuer(const QString &name, int crt) {
        return testsupport::InsertWindowIssuer(dm(), name, QStringLiteral("Rua da Loja"), crt);
    }
    QLabel *caption(const char *field) { return form_->captionOf(driver().w<QWidget>(QLatin1String(field))); }
    bool isMarked(const char *field) {
        QLabel *label = caption(field);
        return label && label->font().bold() && label->palette().color(QPalette::WindowText) == QColor(Qt::red);
    }
    QList<ItemPedido> stored(int cod) {
        QList<ItemPedido> rows;
        QVNFE_RUN_OR_FAIL(MostrarItensPedidos(dm(), cod, rows));
        return rows;
    }
    // A saved order of the normal-regime issuer with the given items, shown in the window.
    int savedOrder(const QList<ItemTyped> &items, const QString &emitente = QStringLiteral("normal")) {
        auto d = driver();
        if (!newInvoice(emitente)) return 0;
        for (const ItemTyped &item : items) {
            if (!d.addItem(item)) return 0;
        }
        form_->btnSalvarClick();
        return modeName(form_->mode()) == QLatin1String("Browse") ? form_->CodPedidoAtual : 0;
    }
    void answerYes() { questions_.answerYesNo(true); }
    // The layout the settings name ([NFe] VersaoXML), until the test's cleanup gives back the one
    // named before.
    QString layoutAntes_;
    void layout(const QString &versao) {
        IniFile ini(CreateIniFile());
        if (layoutAntes_.isNull()) layoutAntes_ = ini.readString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), QString());
        ini.writeString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), versao);
        QVERIFY(ini.save());
    }
    // The ICMS situation `codigo` picked from the combo's popup, as the clerk does.
    bool chooseSituation(const QString &codigo) {
        LookupComboBox *combo = driver().w<LookupComboBox>(QStringLiteral("sDBLookupComboBox14"));
        combo->showPopup();
        combo->hidePopup();
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).startsWith(codigo + QStringLiteral(" -")))
                return testsupport::ChooseInPopup(combo, combo->itemText(i));
        }
        qWarning("no situation %s listed", qPrintable(codigo));
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
        issuer(QStringLiteral("LOJA SIMPLES"), 1);
        issuer(QStringLiteral("LOJA NORMAL"), 3);
        testsupport::InsertWindowCadastro(dm(), QStringLiteral("Cliente Carioca"), QStringLiteral("C"),
                                          QStringLiteral("12345678909"));
        insert(
            QStringLiteral("insert into CADASTRO (NOME, ENDERECO, NRO, BAIRRO, CEP, CIDADE, UF, PAIS, COD_PAIS, "
                           "COD_UF, COD_CIDADE, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, TIPO) values "
                           "('Transportes Rápidos', 'Rua do Frete', '1', 'Centro', '01010000', 'São Paulo', "
                           "'SP', 'Brasil', 1058, 35, 3550308, '11222333000181', '', '', '', 9, 'T') returning "
                           "CODCLI"));
        for (const auto &[ref, nome] : {std::pair{"P-100", "Parafuso açoriano"}, std::pair{"P-200", "Porca sextavada"},
                                        std::pair{"P-300", "Arruela lisa"}}) {
            insert(QStringLiteral("insert into PRODUTOS (REFERENCIA, NOME, EAN, NCM, APR_UND, PRC_VENDA, "
                                  "ALIQUOTA_ICMS, ALIQUOTA_COFINS) values (:R, :N, '7891234567895', '73181500', 'UN', "
                                  "12.5, 18, 7.6) returning COD_PRODUTOS"),
                   {{QStringLiteral("R"), QString::fromUtf8(ref)}, {QStringLiteral("N"), QString::fromUtf8(nome)}});
        }
        // The washer is sold under ICMS-ST and has its CEST; the others have none.
        insert(QStringLiteral("update PRODUTOS set CEST = '0100100' where REFERENCIA = 'P-300'"));
    }
    void init() {
        // Before the window opens: it would show the last test's order, then find it gone.
        insert(QStringLiteral("delete from PEDIDOS"));
        QVERIFY(testsupport::OpenMainWindow(form_, dm(), questions_, 0, [](TForm2 &form) { form.resize(1280, 860); }));
    }
    void cleanup() {
        if (!layoutAntes_.isNull()) {
            IniFile ini(CreateIniFile());
            ini.writeString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), layoutAntes_);
            QVERIFY(ini.save());
            layoutAntes_ = QString();
        }
        const QString problems = testsupport::CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Every missing field is marked at once, with one message; the ST modality only while the
    // "ICMS ST" group shows, the ICMS modality not for 202.
    void requiredFields_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QStringList>("notMarked");
        QTest::newRow("empty editor") << QString()
                                      << QStringList{"sEdit22",
                                                     "sEdit31",
                                                     "sEdit30",
                                                     "sEdit33",
                                                     "sEdit70",
                                                     "Quantidade",
                                                     "Valor_Produto",
                                                     "sComboBox5",
                                                     "sComboBox19",
                                                     "sDBLookupComboBox14",
                                                     "sDBLookupComboBox16",
                                                     "sDBLookupComboBox17"}
                                      << QStringList{"sEdit34", "sComboBox24", "sDBLookupComboBox15"};
        QTest::newRow("202 without ST modality")
            << "202" << QStringList{"sComboBox24"} << QStringList{"sComboBox19", "sEdit22", "Quantidade"};
        QTest::newRow("10 without ST modality")
            << "10" << QStringList{"sComboBox24"} << QStringList{"sComboBox19", "sEdit31"};
    }
    void requiredFields() {
        QFETCH(QString, situacao);
        QFETCH(QStringList, marked);
        QFETCH(QStringList, notMarked);
        auto d = driver();
        const bool simples = situacao == QLatin1String("202");
        QVERIFY(newInvoice(simples ? QStringLiteral("simples") : QStringLiteral("normal")));
        if (situacao.isEmpty()) {
            ui()->sButton9->click();
        } else {
            ItemTyped item = Plain(QStringLiteral("porca"));
            item.icms = situacao;
            item.pis = item.cofins = QStringLiteral("99");
            QVERIFY(d.startItem(item.produto));
            QVERIFY(d.fillItem(item));
        }
        ui()->sButton1->click();
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY(questions_.texts().first().startsWith(QStringLiteral("Campo(s) obrigatório(s) não prenchido(s)")));
        // The captions of what is missing follow on a line of their own, by the tab that holds them.
        const QString missing = questions_.texts().first().section(QLatin1Char('\n'), 1);
        if (situacao.isEmpty()) {
            QCOMPARE(missing,
                     QStringLiteral("Dados do Produto: Referência, Descrição, Un. Com., NCM, CFOP, Quantidade, "
                                    "Valor Un Produto; ICMS: Origem, Modalidade, Situação Tributária; PIS: "
                                    "Situação Tributária; COFINS: Situação Tributária"));
        }
        for (const QString &name : marked) {
            QVERIFY2(missing.contains(form_->captionOf(driver().w<QWidget>(name))->text()), qPrintable(missing));
        }
        for (const QString &name : marked) QVERIFY2(isMarked(qPrintable(name)), qPrintable(name));
        for (const QString &name : notMarked) QVERIFY2(!isMarked(qPrintable(name)), qPrintable(name));
        QCOMPARE(list()->topLevelItemCount(), 0);
        QVERIFY(ui()->sTabSheet20->isVisible());
        SaveScreenshot(form_.get(),
                       QStringLiteral("items_page_required_%1").arg(situacao.isEmpty() ? "all" : situacao));
    }

    // A zero quantity or unit price is missing, as the Parts say; a negative one is refused at
    // "Adicionar", naming the field; either way its caption alone is marked and nothing is added.
    void valueRefused_data() {
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("preco");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral(
            "Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e os campos "
            "de Cliente, então tente novamente...\nDados do Produto: ");
        QTest::newRow("negative quantity") << "-2"
                                           << "10,00"
                                           << "Quantidade"
                                           << "Quantidade: o valor deve ser maior que zero.";
        QTest::newRow("zero quantity") << "0"
                                       << "10,00"
                                       << "Quantidade" << missing + "Quantidade";
        QTest::newRow("negative unit price") << "2"
                                             << "-10,00"
                                             << "Valor_Produto"
                                             << "Valor Un Produto: o valor deve ser maior que zero.";
        QTest::newRow("zero unit price") << "2"
                                         << "0,00"
                                         << "Valor_Produto" << missing + "Valor Un Produto";
    }
    void valueRefused() {
        QFETCH(QString, quantidade);
        QFETCH(QString, preco);
        QFETCH(QString, field);
        QFETCH(QString, message);
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("porca"));
        item.quantidade = quantidade;
        item.preco = preco;
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sButton1->click();
        QCOMPARE(questions_.texts(), QStringList{message});
        QCOMPARE(questions_.asked().first().caption, QStringLiteral("Atenção!"));
        for (const char *name : {"Quantidade", "Valor_Produto"}) {
            QCOMPARE(isMarked(name), field == QLatin1String(name));
        }
        QCOMPARE(list()->topLevelItemCount(), 0);
        SaveScreenshot(form_.get(),
                       QStringLiteral("items_page_value_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    // A product already in the list is refused and nothing changes.
    void duplicateProduct() {
        auto d = driver();
        QVERIFY(newInvoice());
        QVERIFY(d.addItem(Plain(QStringLiteral("parafuso"))));
        QCOMPARE(list()->topLevelItemCount(), 1);
        const QStringList row = ItemsPage::textos(d.items().itens().first());
        QCOMPARE(row.at(0), QStringLiteral("P-100"));
        QCOMPARE(row.at(6), QStringLiteral("2,000"));
        QCOMPARE(row.at(9), QStringLiteral("20,00"));
        QCOMPARE(row.at(12), QStringLiteral("3,60"));
        QVERIFY(d.startItem(QStringLiteral("parafuso")));
        QVERIFY(d.fillItem(Plain(QStringLiteral("parafuso"))));
        ui()->sButton1->click();
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Produto já adicionado.")});
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(d.w("sEdit22")->text(), QStringLiteral("P-100"));
        QVERIFY(ui()->sTabSheet20->isVisible());
    }

    // Each situation picked from the combo's popup shows the fields its group holds in the layout
    // issued and hides the others; the item's own ICMS is disabled where the group has none (a 202
    // item keeps its ST values there). The "FCP" tab shows only where the group has an FCP.
    void fieldsBySituation_data() {
        QTest::addColumn<QString>("emitente");
        QTest::addColumn<QString>("versao");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");
        const QStringList proprio{"sComboBox19", "Base_ICMS", "Aliquota_ICMS", "Valor_ICMS"};
        QTest::newRow("00") << "normal" << "4.00" << "00" << QStringList{"Perc_FCP", "Valor_FCP"}
                            << QStringList{"sGroupBox40", "Base_FCP", "Perc_RedBC", "Mot_Des_ICMS", "Base_ST_Ret",
                                           "Perc_Dif", "Base_FCPST", "pRedBCEfet"}
                            << proprio << QStringList{};
        QTest::newRow("00 in 3.10") << "normal" << "3.10" << "00" << QStringList{}
                                    << QStringList{"Perc_FCP", "Valor_FCP", "tabFCP"} << proprio << QStringList{};
        QTest::newRow("10") << "normal" << "4.00" << "10"
                            << QStringList{"sGroupBox40", "Base_FCP", "Perc_FCP", "Base_FCPST", "Perc_FCPST"}
                            << QStringList{"Perc_RedBC", "Valor_ICMS_Deson", "Base_FCPST_Ret", "IndDeduzDeson"} << proprio
                            << QStringList{};
        QTest::newRow("20") << "normal" << "4.00" << "20"
                            << QStringList{"Perc_RedBC", "Valor_ICMS_Deson", "Mot_Des_ICMS", "Base_FCP", "IndDeduzDeson"}
                            << QStringList{"sGroupBox40", "Perc_Dif"} << proprio << QStringList{};
        QTest::newRow("40") << "normal" << "4.00" << "40"
                            << QStringList{"Valor_ICMS_Deson", "Mot_Des_ICMS", "IndDeduzDeson"}
                            << QStringList{"sGroupBox40", "Perc_RedBC", "tabFCP"} << QStringList{} << proprio;
        QTest::newRow("40 in 3.10") << "normal" << "3.10" << "40" << QStringList{"Valor_ICMS_Deson", "Mot_Des_ICMS"}
                                    << QStringList{"IndDeduzDeson"} << QStringList{} << proprio;
        QTest::newRow("51") << "normal" << "4.00" << "51"
                            << QStringList{"Perc_RedBC", "Perc_Dif", "Valor_ICMS_Op", "Valor_ICMS_Dif", "Perc_FCP"}
                            << QStringList{"Valor_ICMS_Deson", "sGroupBox40"} << proprio << QStringList{};
        QTest::newRow("60") << "normal" << "4.00" << "60"
                            << QStringList{"Base_ST_Ret", "Perc_ST_Ret", "Valor_ICMS_Substituto", "Valor_ICMSST_Ret",
                                           "Base_FCPST_Ret", "Perc_FCPST_Ret", "Valor_FCPST_Ret", "pRedBCEfet",
                                           "vBCEfet", "pICMSEfet", "vICMSEfet"}
                            << QStringList{"Perc_FCP", "Base_FCPST", "sGroupBox40"} << QStringList{} << proprio;
        QTest::newRow("60 in 3.10") << "normal" << "3.10" << "60"
                                    << QStringList{"Base_ST_Ret", "Valor_ICMSST_Ret"}
                                    << QStringList{"Perc_ST_Ret", "Valor_ICMS_Substituto", "tabFCP", "vICMSEfet"}
                                    << QStringList{}
                                    << proprio;
        QTest::newRow("90") << "normal" << "4.00" << "90"
                            << QStringList{"Perc_RedBC", "sGroupBox40", "Base_FCP", "Base_FCPST", "Mot_Des_ICMS"}
                            << QStringList{"Base_ST_Ret", "Perc_CredSN"} << proprio << QStringList{};
        QTest::newRow("101") << "simples" << "4.00" << "101" << QStringList{"Perc_CredSN", "Valor_CredSN"}
                             << QStringList{"sGroupBox40", "tabFCP"} << QStringList{} << proprio;
        // The own operation's rate stays: the ST deducts what it would pay.
        QTest::newRow("201") << "simples" << "4.00" << "201"
                             << QStringList{"sGroupBox40", "Perc_FCPST", "Perc_CredSN", "Valor_CredSN"}
                             << QStringList{"Perc_FCP", "Base_ST_Ret"} << QStringList{"Aliquota_ICMS"}
                             << QStringList{"sComboBox19", "Base_ICMS", "Valor_ICMS"};
        QTest::newRow("202") << "simples" << "4.00" << "202" << QStringList{"sGroupBox40", "Base_ICMSST", "Perc_FCPST"}
                             << QStringList{"Perc_FCP"} << QStringList{"Base_ICMSST"} << proprio;
        QTest::newRow("500") << "simples" << "4.00" << "500"
                             << QStringList{"Base_ST_Ret", "Valor_ICMSST_Ret", "vBCEfet", "vICMSEfet"}
                             << QStringList{"sGroupBox40"} << QStringList{} << proprio;
        QTest::newRow("900") << "simples" << "4.00" << "900"
                             << QStringList{"Perc_RedBC", "sGroupBox40", "Perc_CredSN", "Valor_CredSN"}
                             << QStringList{"Base_ST_Ret", "Perc_FCP"} << proprio << QStringList{};
    }
    void fieldsBySituation() {
        QFETCH(QString, emitente);
        QFETCH(QString, versao);
        QFETCH(QString, situacao);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        layout(versao);
        auto d = driver();
        QVERIFY(newInvoice(emitente));
        QVERIFY(d.startItem(QStringLiteral("arruela")));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabICMS);
        QVERIFY(chooseSituation(situacao));
        QTabWidget *tabs = ui()->sPageControlTributos;
        // Shown: not hidden on its tab, and its tab offered.
        auto isShown = [&](const QString &name) {
            if (name == QLatin1String("tabFCP")) return tabs->isTabVisible(tabs->indexOf(ui()->tabFCP));
            QWidget *field = d.w<QWidget>(name);
            for (int i = 0; i < tabs->count(); ++i) {
                QWidget *page = tabs->widget(i);
                if (page->isAncestorOf(field)) return tabs->isTabVisible(i) && field->isVisibleTo(page);
            }
            return false;
        };
        for (const QString &name : shown) QVERIFY2(isShown(name), qPrintable(name));
        for (const QString &name : hidden) QVERIFY2(!isShown(name), qPrintable(name));
        for (const QString &name : enabled) QVERIFY2(d.w<QWidget>(name)->isEnabled(), qPrintable(name));
        for (const QString &name : disabled) QVERIFY2(!d.w<QWidget>(name)->isEnabled(), qPrintable(name));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        SaveScreenshot(form_.get(), QStringLiteral("items_page_icms_%1").arg(tag));
        if (tabs->isTabVisible(tabs->indexOf(ui()->tabFCP))) {
            tabs->setCurrentWidget(ui()->tabFCP);
            SaveScreenshot(form_.get(), QStringLiteral("items_page_icms_%1_fcp").arg(tag));
            // The FCP fields shown sit together from the left, whatever the situation hides.
            int left = ui()->tabFCP->width();
            for (const QWidget *edit : ui()->tabFCP->findChildren<CurrencyEdit *>()) {
                if (edit->isVisibleTo(ui()->tabFCP)) left = std::min(left, edit->x());
            }
            QCOMPARE(left, ui()->grid_tabFCP->geometry().left());
        }
    }

    // The PIS and COFINS fields (and their captions) show where the situation's group holds them:
    // by rate, by quantity, none, or either. A field the situation hides keeps nothing in the item
    // (a quantity typed for 03 does not stay behind under 01), and a row taken back shows the fields
    // of its own situation again.
    void contributionFieldsBySituation_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QStringList>("shown");  // the PIS fields; the COFINS ones alike
        const QStringList rate{"Base_PIS", "Aliquota_PIS"};
        const QStringList quantity{"Qtd_BC_PIS", "Valor_Aliq_PIS"};
        QTest::newRow("03 by quantity") << "03" << quantity + QStringList{"Valor_PIS"};
        QTest::newRow("01 by rate") << "01" << rate + QStringList{"Valor_PIS"};
        QTest::newRow("07 not taxed") << "07" << QStringList{};
        QTest::newRow("99 either") << "99" << rate + quantity + QStringList{"Valor_PIS"};
    }
    void contributionFieldsBySituation() {
        QFETCH(QString, situacao);
        QFETCH(QStringList, shown);
        const QStringList pis{"Base_PIS", "Aliquota_PIS", "Valor_PIS", "Qtd_BC_PIS", "Valor_Aliq_PIS"};
        const QList<std::optional<Decimal> ItemPedido::*> colunas{
            &ItemPedido::VALOR_BC_PIS, &ItemPedido::ALIQ_PIS,      &ItemPedido::VALOR_PIS,
            &ItemPedido::QTD_BC_PIS,   &ItemPedido::VALOR_ALIQ_PIS};
        const QList<std::optional<Decimal> ItemPedido::*> colunasCofins{
            &ItemPedido::VALOR_BC_COFINS, &ItemPedido::ALIQ_COFINS,      &ItemPedido::VALOR_COFINS,
            &ItemPedido::QTD_BC_COFINS,   &ItemPedido::VALOR_ALIQ_COFINS};
        auto d = driver();
        auto checkShown = [&](const char *when) {
            for (const QString &tributo : {QStringLiteral("PIS"), QStringLiteral("COFINS")}) {
                QWidget *tab = tributo == QLatin1String("PIS") ? ui()->tabPIS : ui()->tabCOFINS;
                for (const QString &name : pis) {
                    const QString field = QString(name).replace(QStringLiteral("PIS"), tributo);
                    QWidget *edit = d.w<QWidget>(field);
                    const QString what = QStringLiteral("%1 %2").arg(field, QLatin1String(when));
                    QVERIFY2(edit->isVisibleTo(tab) == shown.contains(name), qPrintable(what));
                    QVERIFY2(form_->captionOf(edit)->isVisibleTo(tab) == shown.contains(name), qPrintable(what));
                }
            }
        };
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("porca"));
        item.pis = item.cofins = QStringLiteral("03");
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabPIS);
        d.leave(QStringLiteral("Valor_Aliq_PIS"), QStringLiteral("0,10"));
        d.leave(QStringLiteral("Valor_Aliq_COFINS"), QStringLiteral("0,50"));
        // 2 units at 0,10 and at 0,50 a unit.
        QCOMPARE(d.amount("Qtd_BC_PIS"), Amount("2"));
        QCOMPARE(d.amount("Valor_PIS"), Amount("0.2"));
        QCOMPARE(d.amount("Valor_COFINS"), Amount("1"));
        d.w<LookupComboBox>(QStringLiteral("sDBLookupComboBox16"))->setKeyValue(situacao);
        d.w<LookupComboBox>(QStringLiteral("sDBLookupComboBox17"))->setKeyValue(situacao);
        checkShown("chosen");
        SaveScreenshot(form_.get(), QStringLiteral("items_page_pis_%1").arg(situacao));
        ui()->sButton1->click();
        QCOMPARE(questions_.texts(), QStringList{});
        QCOMPARE(list()->topLevelItemCount(), 1);
        const ItemPedido added = d.items().itens().first();
        for (int i = 0; i < pis.size(); ++i) {
            QVERIFY2((added.*colunas.at(i)).has_value() == shown.contains(pis.at(i)), qPrintable(pis.at(i)));
            QVERIFY2((added.*colunasCofins.at(i)).has_value() == shown.contains(pis.at(i)), qPrintable(pis.at(i)));
        }
        // A quantity the situation holds is the one typed.
        if (shown.contains(QStringLiteral("Qtd_BC_PIS"))) {
            QCOMPARE(added.QTD_BC_PIS, std::optional<Decimal>(Amount("2")));
            QCOMPARE(added.VALOR_ALIQ_COFINS, std::optional<Decimal>(Amount("0.5")));
        }

        list()->setCurrentItem(list()->topLevelItem(0));
        answerYes();
        d.items().sListView1DblClick();
        ui()->sPageControl9->setCurrentIndex(1);
        checkShown("taken back");
    }

    // A quantity typed, then hidden by another situation, is gone: back on 03 the editor proposes
    // the item's quantity again rather than leave the field empty.
    void hiddenQuantityProposedAgain() {
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("porca"));
        item.pis = QStringLiteral("03");
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabPIS);
        d.leave(QStringLiteral("Qtd_BC_PIS"), QStringLiteral("5"));
        auto *situacao = d.w<LookupComboBox>(QStringLiteral("sDBLookupComboBox16"));
        situacao->setKeyValue(QStringLiteral("01"));
        QCOMPARE(d.amount("Qtd_BC_PIS"), Decimal());
        situacao->setKeyValue(QStringLiteral("03"));
        QCOMPARE(questions_.texts(), QStringList{});
        QCOMPARE(d.amount("Qtd_BC_PIS"), Amount("2"));
    }

    // The "ICMS UF Dest." tab shows only for an interstate sale to a final consumer who pays no
    // ICMS, as the order's header and customer say. There the rates typed propose the
    // destination's base, its share and its FCP, and "Adicionar" keeps them in the item; any other
    // sale keeps none.
    void destinationShare_data() {
        QTest::addColumn<int>("destino");       // "Destino da Operação": 1 internal, 2 interstate
        QTest::addColumn<int>("indicadorIE");   // the customer's IE indicator: 1 contributor, 3 (9) none
        QTest::addColumn<bool>("partilha");
        QTest::newRow("internal sale") << 1 << 3 << false;
        QTest::newRow("interstate to a contributor") << 2 << 1 << false;
        QTest::newRow("interstate to a final non-contributor") << 2 << 3 << true;
    }
    void destinationShare() {
        QFETCH(int, destino);
        QFETCH(int, indicadorIE);
        QFETCH(bool, partilha);
        auto d = driver();
        QVERIFY(newInvoice());
        ui()->sComboBox17->setCurrentIndex(destino);
        ui()->sComboBox16->setCurrentIndex(1);  // "1 - Sim": a final consumer
        ui()->sComboBox22->setCurrentIndex(indicadorIE);
        ItemTyped item = Plain(QStringLiteral("porca"));
        item.quantidade = QStringLiteral("4");
        item.preco = QStringLiteral("12,50");
        item.percDesc = QStringLiteral("10");
        item.baseIcms.clear();
        item.aliqIcms = QStringLiteral("12,00");
        QVERIFY(d.startItem(item.produto));
        QTabWidget *tabs = ui()->sPageControlTributos;
        const int tab = tabs->indexOf(ui()->tabICMSUFDest);
        QCOMPARE(tabs->isTabVisible(tab), partilha);
        QVERIFY(d.fillItem(item));
        QCOMPARE(tabs->isTabVisible(tab), partilha);
        if (partilha) {
            ui()->sPageControl9->setCurrentIndex(1);
            tabs->setCurrentIndex(tab);
            d.leave(QStringLiteral("Perc_ICMS_UFDest"), QStringLiteral("18,00"));
            d.leave(QStringLiteral("Perc_ICMS_Inter"), QStringLiteral("12,00"));
            d.leave(QStringLiteral("Perc_FCP_UFDest"), QStringLiteral("2,00"));
            // 4 × 12,50 less 10 %: 45,00; the destination's share 18 % − 12 % of it, 2,70; its FCP
            // 2 %, 0,90; nothing left to the sender.
            QCOMPARE(d.amount("Base_ICMS_UFDest"), Amount("45"));
            QCOMPARE(d.amount("Valor_ICMS_UFDest"), Amount("2.7"));
            QCOMPARE(d.amount("Valor_FCP_UFDest"), Amount("0.9"));
            QCOMPARE(d.amount("Valor_ICMS_UFRemet"), Decimal());
            SaveScreenshot(form_.get(), QStringLiteral("items_page_icms_uf_dest"));
        }
        ui()->sButton1->click();
        QCOMPARE(questions_.texts(), QStringList{});
        QCOMPARE(list()->topLevelItemCount(), 1);
        const ItemPedido added = d.items().itens().first();
        auto amount = [&](const char *text) { return partilha ? std::optional<Decimal>(Amount(text)) : std::nullopt; };
        QCOMPARE(added.BASE_ICMS_UFDEST, amount("45"));
        QCOMPARE(added.PERC_ICMS_UFDEST, amount("18"));
        QCOMPARE(added.PERC_ICMS_INTER, amount("12"));
        QCOMPARE(added.PERC_FCP_UFDEST, amount("2"));
        QCOMPARE(added.VALOR_ICMS_UFDEST, amount("2.7"));
        QCOMPARE(added.VALOR_FCP_UFDEST, amount("0.9"));
        QCOMPARE(added.VALOR_ICMS_UFREMET, amount("0"));
    }

    // The editor proposes the ICMS base and value and the FCP as the item is typed; a base typed
    // over the proposal stays, and when the quantity changes the clerk is asked whether to
    // recompute it: "Sim" takes the new proposal, "Não" keeps what was typed.
    void basesProposed_data() {
        QTest::addColumn<bool>("recompute");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("valor");
        QTest::newRow("recomputed") << true << "30,00" << "5,40";
        QTest::newRow("kept") << false << "15,00" << "2,70";
    }
    void basesProposed() {
        QFETCH(bool, recompute);
        QFETCH(QString, base);
        QFETCH(QString, valor);
        const QString tag = QStringLiteral("items_page_proposed_%1_").arg(QString::fromLatin1(QTest::currentDataTag()));
        auto d = driver();
        QVERIFY(newInvoice());
        QVERIFY(d.startItem(QStringLiteral("parafuso")));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabICMS);
        QVERIFY(chooseSituation(QStringLiteral("00")));
        ui()->sPageControl9->setCurrentIndex(0);
        d.leave(QStringLiteral("Quantidade"), QStringLiteral("2"));
        d.leave(QStringLiteral("Valor_Produto"), QStringLiteral("10,00"));
        SaveScreenshot(form_.get(), tag + QStringLiteral("1_typed"));
        // 2 × 10,00 at the product's 18 %, worked out by hand.
        QCOMPARE(d.amount("Base_ICMS"), Amount("20"));
        QCOMPARE(d.amount("Valor_ICMS"), Amount("3.6"));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabFCP);
        d.leave(QStringLiteral("Perc_FCP"), QStringLiteral("2,00"));
        QCOMPARE(d.amount("Valor_FCP"), Amount("0.4"));
        SaveScreenshot(form_.get(), tag + QStringLiteral("2_fcp"));
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabICMS);
        d.leave(QStringLiteral("Base_ICMS"), QStringLiteral("15,00"));
        d.leave(QStringLiteral("Aliquota_ICMS"), QStringLiteral("18,00"));
        QCOMPARE(d.amount("Base_ICMS"), Amount("15"));
        SaveScreenshot(form_.get(), tag + QStringLiteral("3_base_typed"));
        QVERIFY(questions_.texts().isEmpty());
        questions_.answerYesNo(recompute);
        ui()->sPageControl9->setCurrentIndex(0);
        d.leave(QStringLiteral("Quantidade"), QStringLiteral("3"));
        QCOMPARE(questions_.texts(),
                 QStringList{QStringLiteral("O item mudou e estes valores foram digitados: Base ICMS. Deseja recalculá-los?")});
        ui()->sPageControl9->setCurrentIndex(1);
        QCOMPARE(d.amount("Base_ICMS"), *Decimal::parse(base));
        SaveScreenshot(form_.get(), tag + QStringLiteral("4_answered"));
        d.leave(QStringLiteral("Aliquota_ICMS"), QStringLiteral("18,00"));
        QCOMPARE(d.amount("Valor_ICMS"), *Decimal::parse(valor));
    }

    // The freight typed before the items or after them: every row not typed over is proposed again
    // over the whole order, each with the share its det will carry.
    void freightSharedOverTheOrder_data() {
        QTest::addColumn<bool>("freteAntes");
        QTest::newRow("freight first") << true;
        QTest::newRow("freight last") << false;
    }
    void freightSharedOverTheOrder() {
        QFETCH(bool, freteAntes);
        auto d = driver();
        QVERIFY(newInvoice());
        const auto frete = [&] {
            ui()->sPageControl5->setCurrentIndex(1);
            d.leave(QStringLiteral("sCurrencyEdit29"), QStringLiteral("10,00"));
            ui()->sPageControl5->setCurrentIndex(0);
        };
        if (freteAntes) frete();
        for (const char *produto : {"parafuso", "arruela"}) {
            ItemTyped item = Plain(QLatin1String(produto));
            item.baseIcms.clear();  // the clerk keeps what the editor proposes
            QVERIFY(d.addItem(item));
        }
        if (!freteAntes) frete();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        // Two items of 2 × 10,00: 5,00 of the freight each; base 25,00, ICMS 25,00 × 18 % = 4,50.
        for (const ItemPedido &row : d.items().itens()) {
            QCOMPARE(row.BASE_ICMS.value_or(Decimal()), Amount("25"));
            QCOMPARE(row.VALOR_ICMS.value_or(Decimal()), Amount("4.5"));
        }
        QCOMPARE(d.amount("sCurrencyEdit20"), Amount("50"));
        QCOMPARE(d.amount("sCurrencyEdit18"), Amount("9"));
        SaveScreenshot(form_.get(), QStringLiteral("items_page_freight_%1").arg(freteAntes ? "first" : "last"));
    }

    // The settings are read when the order goes into editing, not at every change: the PIS/COFINS
    // convention changed on disk meanwhile does not reach the item being typed, whose base stays
    // without the ICMS the invoice shows (20,00 − 3,60).
    void settingsReadOncePerOrder() {
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("arruela"));
        item.baseIcms.clear();
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        {
            IniFile ini(CreateIniFile());
            ini.writeString(QStringLiteral("NFe"), QStringLiteral("PISCOFINSSemICMS"), QStringLiteral("0"));
            QVERIFY(ini.save());
        }
        d.leave(QStringLiteral("Aliquota_PIS"), QStringLiteral("1,65"));
        d.leave(QStringLiteral("Aliquota_COFINS"), QStringLiteral("7,60"));
        const Decimal basePis = d.amount("Base_PIS");
        const Decimal baseCofins = d.amount("Base_COFINS");
        {
            IniFile ini(CreateIniFile());
            ini.writeString(QStringLiteral("NFe"), QStringLiteral("PISCOFINSSemICMS"), QStringLiteral("1"));
            QVERIFY(ini.save());
        }
        QCOMPARE(basePis, Amount("16.4"));
        QCOMPARE(baseCofins, Amount("16.4"));
        QCOMPARE(d.amount("Valor_PIS"), Amount("0.27"));
    }

    // What the editor worked out for each item as it was typed is what the order's one calculation
    // gives for it: the order proposed again over all its items, with the freight typed first,
    // changes nothing and finds nothing typed.
    void editorAndOrderAgree() {
        auto d = driver();
        QVERIFY(newInvoice());
        ui()->sPageControl5->setCurrentIndex(1);
        d.leave(QStringLiteral("sCurrencyEdit29"), QStringLiteral("30,00"));
        ui()->sPageControl5->setCurrentIndex(0);
        ItemTyped primeiro = Plain(QStringLiteral("parafuso"));
        primeiro.baseIcms.clear();
        primeiro.aliqPis = QStringLiteral("1,65");
        primeiro.aliqCofins = QStringLiteral("7,60");
        ItemTyped segundo = primeiro;
        segundo.produto = QStringLiteral("arruela");
        segundo.quantidade = QStringLiteral("3");
        segundo.percDesc = QStringLiteral("10,00");
        QVERIFY(d.addItem(primeiro));
        QVERIFY(d.addItem(segundo));
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        const QList<ItemPedido> rows = d.items().itens();
        const PedidoReproposto outra =
            ProporNovamente(rows, QList<std::optional<Decimal>>(rows.size()), Amount("30"), DestinoPropostas{});
        QCOMPARE(outra.digitados, QStringList{});
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVERIFY(rows[i].VALOR_BC_PIS.value_or(Decimal()) > Decimal());
            QVERIFY2(outra.itens[i] == rows[i], qPrintable(rows[i].REF_PRODUTOS));
        }
    }

    // Whether the relief is deducted is the item's choice where its group has it: a new item keeps
    // the relief in the total, as the authority reads a group that does not say; chosen, the total
    // deducts it. The choice is stored with the item.
    void reliefDeductedAsChosen_data() {
        QTest::addColumn<int>("escolha");  // -1: left as offered
        QTest::addColumn<QString>("total");
        QTest::newRow("as offered") << -1 << "20.00";
        QTest::newRow("deducted") << 1 << "16.40";
        QTest::newRow("kept in the total") << 0 << "20.00";
    }
    void reliefDeductedAsChosen() {
        QFETCH(int, escolha);
        QFETCH(QString, total);
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("arruela"));
        item.icms = QStringLiteral("40");
        item.baseIcms.clear();
        item.aliqIcms.clear();
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabICMS);
        d.leave(QStringLiteral("Valor_ICMS_Deson"), QStringLiteral("3,60"));
        QComboBox *motivo = d.w<QComboBox>(QStringLiteral("Mot_Des_ICMS"));
        QVERIFY(testsupport::ChooseInPopup(motivo, motivo->itemText(0)));
        QComboBox *deduz = d.w<QComboBox>(QStringLiteral("IndDeduzDeson"));
        QCOMPARE(deduz->currentData().toInt(), 0);
        if (escolha >= 0) QVERIFY(testsupport::ChooseInPopup(deduz, deduz->itemText(deduz->findData(escolha))));
        SaveScreenshot(form_.get(), QStringLiteral("items_page_relief_%1").arg(escolha));
        ui()->sButton1->click();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(d.items().itens().first().IND_DEDUZ_DESON, std::optional<int>(std::max(escolha, 0)));
        QCOMPARE(d.amount("sCurrencyEdit12"), *Decimal::parse(total));
    }

    // A rate the situation greys is cleared, not refused: the product's 150 % (a register written
    // before the rule) never reaches an item of 40, which the clerk adds without a word.
    void greyedRateCleared() {
        insert(QStringLiteral("update PRODUTOS set ALIQUOTA_ICMS = 150 where REFERENCIA = 'P-300'"));
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("arruela"));
        item.icms = QStringLiteral("40");
        item.baseIcms.clear();
        item.aliqIcms.clear();
        const bool added = d.addItem(item);
        insert(QStringLiteral("update PRODUTOS set ALIQUOTA_ICMS = 18 where REFERENCIA = 'P-300'"));
        QVERIFY2(added, qPrintable(questions_.texts().join('\n')));
        QVERIFY(questions_.texts().isEmpty());
        QCOMPARE(d.items().itens().first().ALIQUOTA_ICMS.value_or(Decimal()), Decimal());
    }

    // The nature of the operation the clerk typed stays while items are added; the bill's net value
    // is its original value less its discount.
    void headerKeptAndBillNet() {
        auto d = driver();
        QVERIFY(newInvoice());
        ui()->sComboBox7->setEditText(QStringLiteral("Remessa para conserto"));
        ItemTyped outro = Plain(QStringLiteral("arruela"));
        outro.cfop = QStringLiteral("5101");
        QVERIFY(d.addItem(Plain(QStringLiteral("parafuso"))));
        QVERIFY(d.addItem(outro));
        QCOMPARE(ui()->sComboBox7->currentText(), QStringLiteral("Remessa para conserto"));
        d.leave(QStringLiteral("sCurrencyEdit13"), QStringLiteral("100,00"));
        d.leave(QStringLiteral("sCurrencyEdit14"), QStringLiteral("12,50"));
        QCOMPARE(d.amount("sCurrencyEdit15"), Amount("87.5"));
    }

    // The product's benefit code comes into the item when the product is picked, and is stored
    // with it; a code of a shape the layout refuses (a register written before) is refused at
    // "Adicionar", naming the field, and nothing is added.
    void cBenefFromProduct_data() {
        QTest::addColumn<QString>("cBenef");
        QTest::addColumn<QString>("message");
        QTest::newRow("8 characters") << "RJ850001" << "";
        QTest::newRow("7 characters") << "RJ85000"
                                      << "cBenef: o código tem 8 ou 10 caracteres, sem espaços, ou é SEM CBENEF.";
    }
    void cBenefFromProduct() {
        QFETCH(QString, cBenef);
        QFETCH(QString, message);
        insert(QStringLiteral("update PRODUTOS set CBENEF = :B where REFERENCIA = 'P-300'"),
               {{QStringLiteral("B"), cBenef}});
        auto d = driver();
        QVERIFY(newInvoice());
        QVERIFY(d.startItem(QStringLiteral("arruela")));
        QCOMPARE(d.w(QStringLiteral("cBenef"))->text(), cBenef);
        ItemTyped item = Plain(QStringLiteral("arruela"));
        QVERIFY(d.fillItem(item));
        ui()->sButton1->click();
        insert(QStringLiteral("update PRODUTOS set CBENEF = null where REFERENCIA = 'P-300'"));
        QCOMPARE(questions_.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(isMarked("cBenef"), !message.isEmpty());
        QCOMPARE(list()->topLevelItemCount(), message.isEmpty() ? 1 : 0);
        if (message.isEmpty()) QCOMPARE(d.items().itens().first().CBENEF, cBenef);
    }

    // The Simples Nacional credit of 101: proposed from its rate over the operation and stored in
    // the credit's own columns, not in the own ICMS's.
    void simplesCreditProposedAndStored() {
        auto d = driver();
        QVERIFY(newInvoice(QStringLiteral("simples")));
        ItemTyped item = Plain(QStringLiteral("arruela"));
        item.icms = QStringLiteral("101");
        item.baseIcms.clear();
        item.aliqIcms.clear();
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabICMS);
        d.leave(QStringLiteral("Perc_CredSN"), QStringLiteral("1,25"));
        // 2 × 10,00 × 1,25 % = 0,25.
        QCOMPARE(d.amount("Valor_CredSN"), Amount("0.25"));
        SaveScreenshot(form_.get(), QStringLiteral("items_page_simples_credit"));
        ui()->sButton1->click();
        QCOMPARE(list()->topLevelItemCount(), 1);
        const ItemPedido stored = d.items().itens().first();
        QCOMPARE(stored.ICMSSN_PCREDSN, std::optional<Decimal>(Amount("1.25")));
        QCOMPARE(stored.ICMSSN_VCREDICMSSN, std::optional<Decimal>(Amount("0.25")));
    }

    // A 101 item stored when its credit was kept in the own ICMS's rate and value shows that credit
    // in the credit's fields, and taken back and saved unchanged its row stays as it was.
    void simplesCreditStoredBefore() {
        ItemTyped item = Plain(QStringLiteral("parafuso"));
        item.icms = QStringLiteral("101");
        item.baseIcms.clear();
        item.aliqIcms.clear();
        item.percCredSN = QStringLiteral("1,00");
        const int cod = savedOrder({item}, QStringLiteral("simples"));
        QVERIFY(cod > 0);
        insert(QStringLiteral("update PEDIDOS_ITENS set ALIQUOTA_ICMS = 2.56, VALOR_ICMS = 3.84, ICMSSN_PCREDSN = "
                              "null, ICMSSN_VCREDICMSSN = null where COD_PEDIDOS = :C"),
               {{QStringLiteral("C"), cod}});
        const QList<ItemPedido> before = stored(cod);
        page().refreshList(cod);
        page().MostrarNotas();
        form_->btnEditarClick();
        list()->setCurrentItem(list()->topLevelItem(0));
        answerYes();
        driver().items().sListView1DblClick();
        QCOMPARE(driver().amount("Perc_CredSN"), Amount("2.56"));
        QCOMPARE(driver().amount("Valor_CredSN"), Amount("3.84"));
        ui()->sButton10->click();
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QCOMPARE(stored(cod), before);
    }

    // A tax value no invoice could carry is refused at "Adicionar", naming its field, and nothing
    // is added.
    void taxValueRefused_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("negative relief") << "40" << "Valor_ICMS_Deson" << "-5,00"
                                         << "Valor ICMS Deson.: o valor não pode ser negativo.";
        QTest::newRow("FCP rate above 100") << "00" << "Perc_FCP" << "150,00"
                                            << "% FCP: a alíquota não pode passar de 100 %.";
        QTest::newRow("cBenef of 9 characters") << "00" << "cBenef" << "RJ8500011"
                                                << "cBenef: o código tem 8 ou 10 caracteres, sem espaços, ou é SEM CBENEF.";
        QTest::newRow("CEST of 6 digits") << "00" << "CEST" << "010010" << "CEST: o código tem 7 dígitos (\"010010\").";
        QTest::newRow("under ST without CEST")
            << "60" << "" << ""
            << "CEST: o item da situação tributária 60 está sob ICMS-ST e precisa do CEST do produto (7 dígitos).";
    }
    void taxValueRefused() {
        QFETCH(QString, situacao);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("porca"));
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabICMS);
        QVERIFY(chooseSituation(situacao));
        if (!field.isEmpty()) {
            QWidget *edit = d.w<QWidget>(field);
            for (QWidget *tab : {ui()->tabICMS, ui()->tabFCP}) {
                if (tab->isAncestorOf(edit)) ui()->sPageControlTributos->setCurrentWidget(tab);
            }
            d.leave(field, typed);
        }
        ui()->sButton1->click();
        QCOMPARE(questions_.texts(), QStringList{message});
        QCOMPARE(list()->topLevelItemCount(), 0);
        SaveScreenshot(form_.get(), QStringLiteral("items_page_refused_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    // A batch or a medicine no document would take is refused at "Adicionar", naming its field, and
    // nothing is added.
    void batchOrMedicineRefused_data() {
        QTest::addColumn<QStringList>("lote");
        QTest::addColumn<QString>("anvisa");
        QTest::addColumn<QString>("message");
        QTest::newRow("expiry before manufacture")
            << QStringList{"L1", "2", "10/01/2026", "09/01/2026", ""} << ""
            << "Lotes: Lote 1 - Validade: a validade (09/01/2026) é anterior à fabricação (10/01/2026).";
        QTest::newRow("a batch without its lot") << QStringList{"", "2", "10/01/2026", "10/01/2027", ""} << ""
                                                 << "Lotes: Lote 1 - Número: informe o número do lote.";
        QTest::newRow("a quantity of zero") << QStringList{"L1", "0", "10/01/2026", "10/01/2027", ""} << ""
                                            << "Lotes: Lote 1 - Quantidade: informe uma quantidade maior que zero.";
        QTest::newRow("an exemption without its reason")
            << QStringList{} << "ISENTO"
            << "Motivo da Isenção ANVISA: informe a decisão que isenta o medicamento do registro.";
    }
    void batchOrMedicineRefused() {
        QFETCH(QStringList, lote);
        QFETCH(QString, anvisa);
        QFETCH(QString, message);
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("porca"));
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentWidget(ui()->sTabSheetLotes);
        if (!lote.isEmpty()) {
            ui()->btnIncluirLote->click();
            for (int c = 0; c < lote.size(); ++c) ui()->gridLotes->item(0, c)->setText(lote[c]);
        }
        if (!anvisa.isEmpty()) d.leave(QStringLiteral("CodANVISA"), anvisa);
        SaveScreenshot(form_.get(), QStringLiteral("items_page_batch_refused_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        ui()->sButton1->click();
        QCOMPARE(questions_.texts(), QStringList{message});
        QCOMPARE(list()->topLevelItemCount(), 0);
    }

    // The product's IBS/CBS classification comes into the item; one the table no longer has and a
    // year the rates table lacks (the clerk is told when the product is picked) are refused at
    // "Adicionar", naming the field, and nothing is added.
    void ibscbsClassificationOfTheProduct_data() {
        QTest::addColumn<QString>("classificacao");
        QTest::addColumn<bool>("semAnoCorrente");
        QTest::addColumn<QStringList>("textos");
        const QString campo = QStringLiteral("Classificação (cClassTrib): ");
        const int ano = QDate::currentDate().year();
        QTest::newRow("taken") << "000001" << false << QStringList{};
        QTest::newRow("no longer in the table")
            << "999999" << false
            << QStringList{campo + "a tabela de classificações do IBS e da CBS não tem a classificação 999999."};
        QTest::newRow("a year without rates")
            << "000001" << true
            << QStringList{"IBS/CBS: " + FaltamAliquotasIBSCBS(ano), campo + FaltamAliquotasIBSCBS(ano)};
    }
    void ibscbsClassificationOfTheProduct() {
        QFETCH(QString, classificacao);
        QFETCH(bool, semAnoCorrente);
        QFETCH(QStringList, textos);
        insert(QStringLiteral("update PRODUTOS set IBSCBS_CCLASSTRIB = :C, IBSCBS_CST = :S where REFERENCIA = 'P-100'"),
               {{QStringLiteral("C"), classificacao}, {QStringLiteral("S"), classificacao.left(3)}});
        TabelaAliquotasIBSCBS();
        if (semAnoCorrente) {
            testsupport::WriteAll(aliquotasIBSCBSFile(), QStringLiteral("ano;pCBS;pIBSUF;pIBSMun\n%1;0.9;0.1;0\n")
                                                             .arg(QDate::currentDate().year() + 1)
                                                             .toUtf8());
        }
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("parafuso"));
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabIBSCBSItem);
        QCOMPARE(ui()->IBSCBS_cClassTrib->currentData().toString(), classificacao);
        QVERIFY(ui()->IBSCBS_cClassTrib->currentText().startsWith(classificacao));
        QCOMPARE(ui()->IBSCBS_CST->text(), classificacao.left(3));
        // No situation here defers: the deferral's fields stay hidden.
        for (const QWidget *campo : {ui()->IBSUF_PDIF, ui()->IBSUF_VDIF, ui()->CBS_PDIF, ui()->CBS_VDIF})
            QVERIFY(campo->isHidden());
        SaveScreenshot(form_.get(), QStringLiteral("items_page_ibscbs_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        ui()->sButton1->click();
        QFile::remove(aliquotasIBSCBSFile());
        insert(QStringLiteral("update PRODUTOS set IBSCBS_CCLASSTRIB = null, IBSCBS_CST = null where REFERENCIA = "
                              "'P-100'"));
        QCOMPARE(questions_.texts(), textos);
        QCOMPARE(list()->topLevelItemCount(), textos.isEmpty() ? 1 : 0);
        if (!textos.isEmpty()) {
            QVERIFY(isMarked("IBSCBS_cClassTrib"));
            return;
        }
        // 2 × 10,00 = 20,00 less its ICMS 3,60 and its COFINS, 7,6 % of 16,40 = 1,2464 → 1,25 (the
        // product has no PIS rate): 15,15. CBS 0,9 % = 0,13635 → 0,14; IBS UF 0,1 % = 0,01515 → 0,02;
        // IBS Mun 0.
        const ItemPedido row = d.items().itens().first();
        QCOMPARE(row.IBSCBS_CCLASSTRIB, classificacao);
        QCOMPARE(row.IBSCBS_CST, classificacao.left(3));
        QCOMPARE(row.IBSCBS_VBC, std::optional<Decimal>(Amount("15.15")));
        QCOMPARE(row.CBS_PALIQ, std::optional<Decimal>(Amount("0.9")));
        QCOMPARE(row.CBS_VALOR, std::optional<Decimal>(Amount("0.14")));
        QCOMPARE(row.IBSUF_VALOR, std::optional<Decimal>(Amount("0.02")));
        QCOMPARE(row.IBSMUN_VALOR, std::optional<Decimal>(Amount("0")));
        QCOMPARE(row.CBS_PREDALIQ, std::optional<Decimal>());
    }

    // A classification that defers (515001) shows the deferral's fields: "Adicionar" refuses it
    // until the clerk types each tax's pDif, naming the fields; then each vDif is proposed and the
    // tax less it is the group's value, and the row keeps them.
    void ibscbsDeferral() {
        insert(QStringLiteral("update PRODUTOS set IBSCBS_CCLASSTRIB = '515001', IBSCBS_CST = '515' where "
                              "REFERENCIA = 'P-100'"));
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("parafuso"));
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabIBSCBSItem);
        const QList<QWidget *> diferimento{ui()->IBSUF_PDIF, ui()->IBSUF_VDIF, ui()->IBSMUN_PDIF,
                                           ui()->IBSMUN_VDIF, ui()->CBS_PDIF,  ui()->CBS_VDIF};
        for (const QWidget *campo : diferimento)
            QVERIFY2(!campo->isHidden() && campo->isEnabled(), qPrintable(campo->objectName()));
        ui()->sButton1->click();
        const QString falta =
            QStringLiteral("a situação 515 difere o imposto: informe o percentual do diferimento (pDif).");
        QCOMPARE(questions_.texts(), QStringList{"% Dif. IBS UF: " + falta + "\n% Dif. IBS Mun.: " + falta +
                                                 "\n% Dif. CBS: " + falta});
        QCOMPARE(list()->topLevelItemCount(), 0);
        QVERIFY(isMarked("IBSUF_PDIF"));
        QVERIFY(isMarked("CBS_PDIF"));
        questions_.clear();
        // Base 15,15 (as a fully taxed item of this product). IBS UF at 0,04 % = 0,00606 → 0,01,
        // deferred whole: vDif 0,01, vIBSUF 0,00. CBS at 0,36 % = 0,05454 → 0,05; 40 % of
        // 0,05454 = 0,0218 → vDif 0,02, vCBS 0,03.
        d.leave(QStringLiteral("IBSUF_PDIF"), QStringLiteral("100"));
        d.leave(QStringLiteral("IBSMUN_PDIF"), QStringLiteral("100"));
        d.leave(QStringLiteral("CBS_PDIF"), QStringLiteral("40"));
        QCOMPARE(d.amount("IBSCBS_VBC"), Amount("15.15"));
        QCOMPARE(d.amount("IBSUF_VDIF"), Amount("0.01"));
        QCOMPARE(d.amount("IBSUF_VALOR"), Amount("0"));
        QCOMPARE(d.amount("CBS_VDIF"), Amount("0.02"));
        QCOMPARE(d.amount("CBS_VALOR"), Amount("0.03"));
        SaveScreenshot(form_.get(), QStringLiteral("items_page_ibscbs_deferral"));
        ui()->sButton1->click();
        insert(QStringLiteral("update PRODUTOS set IBSCBS_CCLASSTRIB = null, IBSCBS_CST = null where REFERENCIA = "
                              "'P-100'"));
        QCOMPARE(questions_.texts(), QStringList{});
        QCOMPARE(list()->topLevelItemCount(), 1);
        const ItemPedido row = d.items().itens().first();
        QCOMPARE(row.IBSUF_PDIF, std::optional<Decimal>(Amount("100")));
        QCOMPARE(row.IBSUF_VDIF, std::optional<Decimal>(Amount("0.01")));
        QCOMPARE(row.IBSUF_VALOR, std::optional<Decimal>(Amount("0")));
        QCOMPARE(row.IBSMUN_VDIF, std::optional<Decimal>(Amount("0")));
        QCOMPARE(row.CBS_PDIF, std::optional<Decimal>(Amount("40")));
        QCOMPARE(row.CBS_VDIF, std::optional<Decimal>(Amount("0.02")));
        QCOMPARE(row.CBS_VALOR, std::optional<Decimal>(Amount("0.03")));
        QCOMPARE(row.CBS_PREDALIQ, std::optional<Decimal>(Amount("60")));
    }

    // A value of the "IBS/CBS" tab typed over its proposal stays when the item changes (the clerk
    // is asked and keeps it); the others follow the item.
    void ibscbsTypedValueStays() {
        insert(QStringLiteral("update PRODUTOS set IBSCBS_CCLASSTRIB = '000001', IBSCBS_CST = '000' where "
                              "REFERENCIA = 'P-100'"));
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("parafuso"));
        item.baseIcms.clear();
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabIBSCBSItem);
        QCOMPARE(d.amount("CBS_VALOR"), Amount("0.14"));
        d.leave(QStringLiteral("CBS_VALOR"), QStringLiteral("5,00"));
        questions_.answerYesNo(false);
        // 3 × 10,00 = 30,00 less ICMS 5,40 and COFINS 7,6 % of 24,60 = 1,87: 22,73; IBS UF 0,02.
        d.leave(QStringLiteral("Quantidade"), QStringLiteral("3"));
        SaveScreenshot(form_.get(), QStringLiteral("items_page_ibscbs_typed_value"));
        QCOMPARE(questions_.texts(),
                 QStringList{QStringLiteral("O item mudou e estes valores foram digitados: V. CBS. Deseja recalculá-los?")});
        QCOMPARE(d.amount("IBSCBS_VBC"), Amount("22.73"));
        QCOMPARE(d.amount("CBS_VALOR"), Amount("5.00"));
        ui()->sButton1->click();
        insert(QStringLiteral("update PRODUTOS set IBSCBS_CCLASSTRIB = null, IBSCBS_CST = null where REFERENCIA = "
                              "'P-100'"));
        QCOMPARE(list()->topLevelItemCount(), 1);
        const ItemPedido row = d.items().itens().first();
        QCOMPARE(row.CBS_VALOR, std::optional<Decimal>(Amount("5.00")));
        QCOMPARE(row.IBSCBS_VBC, std::optional<Decimal>(Amount("22.73")));
        QCOMPARE(row.IBSUF_VALOR, std::optional<Decimal>(Amount("0.02")));
    }

    // The ICMS base and value of the item's first situation do not stay behind when the clerk picks
    // one without an ICMS of its own: the item is added without them.
    void baseClearedBySituationWithoutICMS() {
        auto d = driver();
        QVERIFY(newInvoice());
        ItemTyped item = Plain(QStringLiteral("porca"));
        QVERIFY(d.startItem(item.produto));
        QVERIFY(d.fillItem(item));
        ui()->sPageControl9->setCurrentIndex(1);
        ui()->sPageControlTributos->setCurrentWidget(ui()->tabICMS);
        QVERIFY(!ui()->Base_ICMS->value().isZero());
        QVERIFY(chooseSituation(QStringLiteral("40")));
        QCOMPARE(ui()->Base_ICMS->value(), Decimal());
        QCOMPARE(ui()->Valor_ICMS->value(), Decimal());
        SaveScreenshot(form_.get(), QStringLiteral("items_page_40_without_base"));
        ui()->sButton1->click();
        QCOMPARE(questions_.texts(), QStringList{});
        QCOMPARE(list()->topLevelItemCount(), 1);
    }

    // Leaving an amount keeps the item's derived values; the discount and tax fields only while a
    // quantity is typed.
    void fieldExits_data() {
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("derived");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quantity") << ""
                                  << "Quantidade"
                                  << "3"
                                  << "Subtotal"
                                  << "37.5";
        QTest::newRow("discount %") << "2"
                                    << "Perc_Desc"
                                    << "10"
                                    << "Valor_Desc"
                                    << "2.5";
        QTest::newRow("discount R$") << "2"
                                     << "Valor_Desc"
                                     << "5,00"
                                     << "Perc_Desc"
                                     << "20";
        QTest::newRow("discount R$ without quantity") << ""
                                                      << "Valor_Desc"
                                                      << "5,00"
                                                      << "Perc_Desc"
                                                      << "0";
        QTest::newRow("PIS rate") << "2"
                                  << "Aliquota_PIS"
                                  << "1,65"
                                  << "Valor_PIS"
                                  << "0.41";
        QTest::newRow("COFINS value") << "2"
                                      << "Valor_COFINS"
                                      << "1,90"
                                      << "Aliquota_COFINS"
                                      << "7.6";
    }
    void fieldExits() {
        QFETCH(QString, quantidade);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, derived);
        QFETCH(QString, expected);
        auto d = driver();
        QVERIFY(newInvoice());
        QVERIFY(d.startItem(QStringLiteral("porca")));  // 12,50 a unit, COFINS 7,6 %
        d.leave(QStringLiteral("Base_PIS"), QStringLiteral("25,00"));
        d.leave(QStringLiteral("Base_COFINS"), QStringLiteral("25,00"));
        if (!quantidade.isEmpty()) d.leave(QStringLiteral("Quantidade"), quantidade);
        d.leave(field, typed);
        QCOMPARE(d.amount(qPrintable(derived)), Amount(qPrintable(expected)));
    }

    // Leaving a value as it was keeps the rate it was computed from (5,72 of 31,80 would give back
    // 17,99 %, not the 18 % typed); a value typed still gives its rate.
    void valueLeftUnchangedKeepsItsRate_data() {
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("base");  // field; its value
        QTest::addColumn<QString>("rate");  // field; the rate typed
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("computed");  // the value computed from the rate
        QTest::addColumn<QString>("typed");     // a new value typed, and the rate it gives
        QTest::addColumn<QString>("rateOfTyped");
        QTest::newRow("ICMS") << "1"
                              << "Base_ICMS=31,80"
                              << "Aliquota_ICMS=18,00"
                              << "Valor_ICMS"
                              << "5.72"
                              << "6,36"
                              << "20";
        QTest::newRow("PIS") << "1"
                             << "Base_PIS=31,80"
                             << "Aliquota_PIS=1,65"
                             << "Valor_PIS"
                             << "0.52"
                             << "0,64"
                             << "2.01";
        QTest::newRow("COFINS") << "1"
                                << "Base_COFINS=31,80"
                                << "Aliquota_COFINS=7,60"
                                << "Valor_COFINS"
                                << "2.42"
                                << "3,18"
                                << "10";
        QTest::newRow("discount") << "3"
                                  << ""
                                  << "Perc_Desc=7"
                                  << "Valor_Desc"
                                  << "2.63"
                                  << "3,75"
                                  << "10";
    }
    void valueLeftUnchangedKeepsItsRate() {
        QFETCH(QString, quantidade);
        QFETCH(QString, base);
        QFETCH(QString, rate);
        QFETCH(QString, value);
        QFETCH(QString, computed);
        QFETCH(QString, typed);
        QFETCH(QString, rateOfTyped);
        auto d = driver();
        QVERIFY(newInvoice());
        QVERIFY(d.startItem(QStringLiteral("porca")));  // 12,50 a unit
        const QString rateField = rate.section(u'=', 0, 0);
        // Through the focus, as tabbing does: each field entered, then left for the next one.
        const auto visit = [&](const QString &field, const QString &text = QString()) {
            auto *edit = d.w<CurrencyEdit>(field);
            testsupport::ShowOnItsPages(edit);
            edit->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(edit));
            if (!text.isEmpty()) edit->setText(text);
            // "Valor Total dos Tributos": a field without a step of its own.
            auto *away = d.w<CurrencyEdit>(QStringLiteral("Valor_TotTrib"));
            testsupport::ShowOnItsPages(away);
            away->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(away));
        };
        visit(QStringLiteral("Quantidade"), quantidade);
        if (!base.isEmpty()) visit(base.section(u'=', 0, 0), base.section(u'=', 1));
        visit(rateField, rate.section(u'=', 1));
        QCOMPARE(d.amount(qPrintable(value)), Amount(qPrintable(computed)));
        const Decimal typedRate = d.amount(qPrintable(rateField));

        visit(value);
        QCOMPARE(d.amount(qPrintable(rateField)), typedRate);
        QCOMPARE(d.amount(qPrintable(value)), Amount(qPrintable(computed)));
        visit(value, typed);
        QCOMPARE(d.amount(qPrintable(rateField)), Amount(qPrintable(rateOfTyped)));
        SaveScreenshot(form_.get(),
                       QStringLiteral("items_value_kept_rate_%1").arg(QLatin1String(QTest::currentDataTag())));
    }

    // A new invoice starts with no items and no totals.
    void newInvoiceEmptiesTheList() {
        QVERIFY(savedOrder({Plain(QStringLiteral("parafuso"))}) > 0);
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(driver().amount("sCurrencyEdit11"), Amount("20"));
        form_->btnNovoClick();
        QCOMPARE(list()->topLevelItemCount(), 0);
        QCOMPARE(driver().amount("sCurrencyEdit11"), Decimal());
        QCOMPARE(driver().amount("sCurrencyEdit12"), Decimal());
    }

    // The ICMS situations offered are those of the issuer's regime.
    // An order with no issuer asks for one before the editor opens; one kept before its regime was
    // stored names its issuer and is offered the normal regime's.
    void icmsLookupByRegime_data() {
        QTest::addColumn<int>("regime");
        QTest::addColumn<QStringList>("codes");  // empty: the editor asks for the issuer first
        QTest::addColumn<QString>("nome");
        QTest::newRow("no issuer") << -1 << QStringList{} << "";
        QTest::newRow("issuer without its regime")
            << 0 << QStringList{"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"} << "LOJA ANTIGA";
        QTest::newRow("Simples Nacional") << 1 << QStringList{"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"} << "LOJA";
        QTest::newRow("excesso de sublimite") << 2 << QStringList{"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"} << "LOJA";
        QTest::newRow("Regime Normal") << 3 << QStringList{"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"} << "LOJA";
    }
    void icmsLookupByRegime() {
        QFETCH(int, regime);
        QFETCH(QStringList, codes);
        QFETCH(QString, nome);
        page().sbtnNFeClick();
        form_->btnNovoClick();
        ui()->sComboBox6->setCurrentIndex(regime);
        driver().w(QStringLiteral("sEdit35"))->setText(nome);
        ui()->sPageControl3->setCurrentIndex(3);
        ui()->sButton9->click();
        if (codes.isEmpty()) {
            QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Escolha o Emitente antes de adicionar produtos.")});
            QVERIFY(!ui()->sPageControl7->isTabVisible(ui()->sPageControl7->indexOf(ui()->sTabSheet20)));
            return;
        }
        QStringList offered;
        for (int r = 0; r < form_->orders().items().qrySit_Trib_ICMS.rowCount(); ++r) {
            offered << form_->orders().items().qrySit_Trib_ICMS.value(r, QStringLiteral("COD_ST")).toString();
        }
        QCOMPARE(offered, codes);
        QCOMPARE(ui()->sDBLookupComboBox14->count(), codes.size());
    }

    // A row taken back and "Cancelar": the row returns, also when it no longer passes the checks.
    void takeBackThenCancel_data() {
        QTest::addColumn<bool>("breakIt");
        QTest::newRow("unchanged") << false;
        QTest::newRow("required field emptied") << true;
    }
    void takeBackThenCancel() {
        QFETCH(bool, breakIt);
        auto d = driver();
        QVERIFY(newInvoice());
        QVERIFY(d.addItem(Plain(QStringLiteral("parafuso"))));
        ItemTyped second = Plain(QStringLiteral("porca"));
        second.quantidade = QStringLiteral("3");
        QVERIFY(d.addItem(second));
        const QList<ItemPedido> before = d.items().itens();
        QCOMPARE(before.size(), 2);
        const Decimal total = d.amount("sCurrencyEdit11");
        QCOMPARE(total, Amount("50"));
        SaveScreenshot(form_.get(), QStringLiteral("items_page_list"));

        QTreeWidgetItem *bottom = list()->topLevelItem(1);
        list()->setCurrentItem(bottom);
        answerYes();
        // What a double click on the row emits.
        emit list()->itemDoubleClicked(bottom, 0);
        QVERIFY(form_->orders().items().ItemEmEdicao);
        QCOMPARE(list()->topLevelItemCount(), 1);
        QCOMPARE(d.w("sEdit22")->text(), QStringLiteral("P-100"));
        QCOMPARE(d.amount("Quantidade"), Amount("2"));
        QCOMPARE(d.amount("sCurrencyEdit11"), Amount("30"));  // the row left the totals
        QVERIFY(d.w("Quantidade")->isEnabled());
        SaveScreenshot(form_.get(), QStringLiteral("items_page_taken_back"));
        if (breakIt) d.w("sEdit30")->clear();
        ui()->sButton10->click();
        QCOMPARE(questions_.texts().size(), breakIt ? 2 : 1);
        QVERIFY(!form_->orders().items().ItemEmEdicao);
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(d.items().itens().at(0), before.at(1));
        QCOMPARE(d.items().itens().at(1), before.at(0));
        QCOMPARE(d.amount("sCurrencyEdit11"), total);
        QVERIFY(!ui()->sTabSheet20->isVisible());
    }

    // The Delete key removes the selected row once confirmed, and the totals follow the list.
    void deleteKey_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteKey() {
        QFETCH(bool, confirmed);
        auto d = driver();
        QVERIFY(newInvoice());
        QVERIFY(d.addItem(Plain(QStringLiteral("parafuso"))));
        ItemTyped second = Plain(QStringLiteral("porca"));
        second.quantidade = QStringLiteral("3");
        QVERIFY(d.addItem(second));
        list()->setCurrentItem(list()->topLevelItem(0));
        questions_.answerYesNo(confirmed);
        QTest::keyClick(list(), Qt::Key_Delete);
        QCOMPARE(questions_.texts().size(), 1);
        QCOMPARE(questions_.texts().first(), QStringLiteral("Deseja Remover o Produto (Referência P-200) ?"));
        QCOMPARE(list()->topLevelItemCount(), confirmed ? 1 : 2);
        QCOMPARE(d.amount("sCurrencyEdit11"), confirmed ? Amount("20") : Amount("50"));
    }

    // "Excluir Item" of a saved order deletes nothing until the save; "Cancelar" forgets it.
    void removalWaitsForTheSave() {
        const int cod = savedOrder({Plain(QStringLiteral("parafuso")), Plain(QStringLiteral("porca"))});
        QVERIFY(cod > 0);
        const QList<ItemPedido> items = stored(cod);
        QCOMPARE(items.size(), 2);
        ImportacaoNFe declaracao;
        declaracao.COD_PEDIDOS = cod;
        declaracao.COD_PEDIDOS_ITENS = items.at(1).COD_PEDIDOS_ITENS;
        declaracao.COD_PRODUTOS = items.at(1).COD_PRODUTOS;
        declaracao.NUMERO = QStringLiteral("DI-1");
        QVERIFY_RUNS(IncluirImportacao(dm(), declaracao));
        for (const char *numero : {"1", "2"}) {
            AdicaoImportacao adicao;
            adicao.COD_IMPORTACAO = declaracao.COD_IMPORTACAO;
            adicao.NUMERO = QLatin1String(numero);
            QVERIFY_RUNS(IncluirAdicao(dm(), adicao));
        }
        const QString declaracoes = QStringLiteral("select count(*) from IMPORTACAO_NFE where COD_PEDIDOS = :C");
        const QString adicoes = QStringLiteral(
            "select count(*) from ADICAO_IMPORTACAO_NFE a join IMPORTACAO_NFE i on i.COD_IMPORTACAO = "
            "a.COD_IMPORTACAO where i.COD_PEDIDOS = :C");
        const SqlParams order{{QStringLiteral("C"), cod}};

        auto removeSecond = [&] {
            form_->btnEditarClick();
            QCOMPARE(list()->topLevelItemCount(), 2);
            list()->setCurrentItem(list()->topLevelItem(1));
            answerYes();
            form_->findChild<QAction *>(QStringLiteral("E1"))->trigger();
            QCOMPARE(list()->topLevelItemCount(), 1);
        };
        removeSecond();
        QCOMPARE(count(QStringLiteral("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = :C"), order), 2);
        QCOMPARE(count(declaracoes, order), 1);
        form_->btnCancelarClick();
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(stored(cod), items);
        QCOMPARE(count(adicoes, order), 2);

        removeSecond();
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QCOMPARE(stored(cod).size(), 1);
        QCOMPARE(count(declaracoes, order), 0);
        QCOMPARE(count(adicoes, order), 0);
        // The order's totals are those of the row left.
        QCOMPARE(RowReader(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", cod)).amount("VALOR_TOTALPRODUTO"),
                 Amount("20"));
    }

    // An order shown and saved again keeps its rows as stored: keys, numbers, NULLs, and totals.
    void showThenSaveUnchanged() {
        ItemTyped st = Plain(QStringLiteral("arruela"));
        st.icms = QStringLiteral("10");
        st.modalidadeST = 4;
        st.margemST = QStringLiteral("40,00");
        st.baseST = QStringLiteral("28,00");
        st.aliqST = QStringLiteral("18,00");
        st.valorST = QStringLiteral("1,44");
        const int cod = savedOrder({Plain(QStringLiteral("parafuso")), st});
        QVERIFY(cod > 0);
        // A row as older data leaves it: NULL amounts and codes, a four-decimal price.
        insert(QStringLiteral("insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, COD_PRODUTOS, REF_PRODUTOS, PRODUTO, "
                              "CFOP, QUANTIDADE, PRC_VENDA, SUBTOTAL, S_TRIB, ORIGEM_MERCADORIA, IND_TOT) values (:C, "
                              "3, 0, 'OLD', 'Item antigo', 5102, 1, 1.2345, 1.23, '00', 0, 1) returning "
                              "COD_PEDIDOS_ITENS"),
               {{QStringLiteral("C"), cod}});
        const QList<ItemPedido> before = stored(cod);
        QCOMPARE(before.size(), 3);
        // The item added last is on top, NUM_ITEM 1.
        QCOMPARE(before.at(0).MODBCST, std::optional<int>(4));
        QCOMPARE(before.at(0).VALOR_ICMSST, std::optional<Decimal>(Amount("1.44")));
        QCOMPARE(before.at(0).ICMSSN_VICMSST, std::optional<Decimal>(Amount("1.44")));
        page().refreshList(cod);
        page().MostrarNotas();
        QCOMPARE(list()->topLevelItemCount(), 3);
        QCOMPARE(list()->topLevelItem(0)->text(0), QStringLiteral("P-300"));
        QCOMPARE(list()->topLevelItem(2)->text(10), QString());
        form_->btnEditarClick();
        // Taking the old row back and putting it back changes none of its columns either.
        list()->setCurrentItem(list()->topLevelItem(2));
        answerYes();
        driver().items().sListView1DblClick();
        ui()->sButton10->click();
        QCOMPARE(list()->topLevelItemCount(), 3);
        QCOMPARE(driver().items().itens().at(0), before.at(2));
        // Back where it was, then saved.
        QTreeWidgetItem *old = list()->takeTopLevelItem(0);
        list()->addTopLevelItem(old);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QCOMPARE(stored(cod), before);
        SaveScreenshot(form_.get(), QStringLiteral("items_page_saved"));
        ui()->sPageControl3->setCurrentIndex(3);
        ui()->sPageControl5->setCurrentIndex(1);
        SaveScreenshot(form_.get(), QStringLiteral("items_page_totals"));
    }
};

QTEST_MAIN(TestItemsPage)
#include "test_items_page.moc"
