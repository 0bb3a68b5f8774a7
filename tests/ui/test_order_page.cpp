// The invoice page over a real embedded database: a new invoice's defaults, a full order picked
// through the searches and saved, the required fields, the payment's means, the edit and its
// refusals, the actions rule, the list's drawing and filters, delete, and a save pending when the
// window closes.
#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/database/pedido_records.h"
#include "tests/support/screenshots.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/window_records.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/currency_edit.h"
#include "ui/form_pesquisa.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/optional_date_edit.h"
#include "ui/order_page.h"
#include "ui/radio_group.h"
#include "ui_form_pesquisa.h"
#include "ui_main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

using testsupport::SaveScreenshot;

namespace {
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 26, 53));
const QString kLeitor = QStringLiteral("11.222.333/0001-81");
}

class TestOrderPage : public testsupport::WindowTest<> {
    Q_OBJECT

    int loja_ = 0, belaLoja_ = 0, cliente_ = 0, exterior_ = 0, transportadora_ = 0;

    void exec(const QString &sql, const SqlParams &params = {}) { insert(sql, params); }
    int issuer(const QString &name, const QString &street, const QString &cnpj) {
        return testsupport::InsertWindowIssuer(dm(), name, street, 3, cnpj);
    }
    int cadastro(const QString &name, const QString &tipo, const QString &uf, int codUf, int codCidade,
                 const QString &doc) {
        return testsupport::InsertWindowCadastro(dm(), name, tipo, doc, uf, codUf, codCidade);
    }
    // An order row written directly, as the issuing road leaves it.
    int order(const QString &destinatario, const QDateTime &emissao, int status = 0, const QString &situacao = "N",
              const QString &numero = {}, int sitNfe = 0, int nSeq = 0, const QString &cStat = {},
              const QString &lote = {}, const QDateTime &autorizacao = {}, int tpNf = 1) {
        return insert(QStringLiteral("insert into PEDIDOS (NOME_DESTINATARIO, NOME_EMITENTE, CNPJ_EMITENTE, "
                                     "COD_EMITENTE, DATAHORA_EMISSAO, STATUS, SITUACAO_NF, NUM_NF, SITNFE, NSEQEVENTO, "
                                     "CSTAT, NUM_LOTE_NFE, DATAHORA_AUTORIZACAO, TP_NF, SERIE_NF, MODELO_NF) values "
                                     "(:D, 'LOJA', '11222333000181', :E, :EM, :S, :SIT, :NUM, :STEP, :SEQ, :CS, :LOTE, "
                                     ":AUT, :TP, '1', '55') returning COD_PEDIDOS"),
                      {{QStringLiteral("D"), destinatario},
                       {QStringLiteral("E"), loja_},
                       {QStringLiteral("EM"), emissao},
                       {QStringLiteral("S"), status},
                       {QStringLiteral("SIT"), situacao},
                       {QStringLiteral("NUM"), numero.isEmpty() ? QVariant() : QVariant(numero)},
                       {QStringLiteral("STEP"), sitNfe},
                       {QStringLiteral("SEQ"), nSeq},
                       {QStringLiteral("CS"), cStat},
                       {QStringLiteral("LOTE"), lote},
                       {QStringLiteral("AUT"), autorizacao.isValid() ? QVariant(autorizacao) : QVariant()},
                       {QStringLiteral("TP"), tpNf}});
    }
    // No orders, and the window's list read again (it would show rows that are gone).
    void clearOrders() {
        exec(QStringLiteral("delete from PEDIDOS"));
        if (form_) page().refreshList(0);
    }
    QStringList listedRecipients() {
        QStringList names;
        for (int r = 0; r < page().QryPedidos.rowCount(); ++r) {
            names << page().QryPedidos.value(r, QStringLiteral("NOME_DESTINATARIO")).toString();
        }
        return names;
    }
    // The settings' "CPF/CNPJ Autorização Download".
    static void setAuthorisedReader(const QString &document) {
        IniFile ini(CreateIniFile());
        ini.writeString(QStringLiteral("NFe"), QStringLiteral("CPFCNPJ_Autorizacao"), document);
        QVERIFY(ini.save());
    }
    // The settings' "Versão XML".
    static void setLayout(const QString &versao) {
        IniFile ini(CreateIniFile());
        ini.writeString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), versao);
        QVERIFY(ini.save());
    }
    // A complete new invoice of "LOJA" to the customer, with its carrier.
    void fillOrder() {
        // "loja" finds "BELA LOJA" first, by name.
        QVERIFY(testsupport::NewInvoiceHeader(*form_, QStringLiteral("loja"), QStringLiteral("cliente"),
                                              QStringLiteral("transp")));
        w("sEdit97")->setText(QStringLiteral("ABC1234"));
        w<QComboBox>("sComboBox3")->setCurrentText(QStringLiteral("SP"));
        w("sEdit94")->setText(QStringLiteral("3"));
        w("sEdit99")->setText(QStringLiteral("12"));
        w<CurrencyEdit>("sCurrencyEdit9")->setValue(Decimal::fromUnits(105000));
        w("sEdit100")->setText(QStringLiteral("FAT-1"));
        w<CurrencyEdit>("sCurrencyEdit13")->setValue(Decimal::fromInteger(100));
        w<QPlainTextEdit>("sMemo2")->setPlainText(QStringLiteral("Obrigado pela preferência"));
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
        setAuthorisedReader(kLeitor);
        belaLoja_ = issuer(QStringLiteral("BELA LOJA"), QStringLiteral("Rua Bela"), QStringLiteral("11444777000161"));
        loja_ = issuer(QStringLiteral("LOJA"), QStringLiteral("Avenida da Loja"), QStringLiteral("11222333000181"));
        cliente_ = cadastro(QStringLiteral("Cliente Carioca"), QStringLiteral("C"), QStringLiteral("RJ"), 33, 3304557,
                            QStringLiteral("12345678909"));
        exterior_ = cadastro(QStringLiteral("Foreign Client"), QStringLiteral("C"), QStringLiteral("EX"), 99, 0, {});
        transportadora_ = cadastro(QStringLiteral("Transportes Rápidos"), QStringLiteral("T"), QStringLiteral("SP"), 35,
                                   3550308, QStringLiteral("11222333000181"));
    }
    void init() {
        QVERIFY(testsupport::OpenMainWindow(form_, database_.Dm(), questions_, 0, [](TForm2 &form) {
            form.orders().setClock([] { return kNow; });
            form.resize(1280, 860);
        }));
    }
    void cleanup() {
        const QString problems = testsupport::CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void newInvoiceDefaults() {
        page().sbtnNFeClick();
        form_->btnNovoClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(w("sEdit60")->text(), QStringLiteral("55"));
        QCOMPARE(w("sEdit62")->text(), QString());
        const QList<std::pair<const char *, const char *>> combos = {{"sComboBox11", "1 - Saída"},
                                                                     {"sComboBox12", "0 - Pagamento à Vista"},
                                                                     {"sComboBox13", "Normal"},
                                                                     {"sComboBox14", "1 - NF-e Normal"},
                                                                     {"sComboBox17", "1 - Operação Interna"},
                                                                     {"sComboBox16", "1 - Sim"},
                                                                     {"sComboBox18", "1 - Operação Presencial"},
                                                                     {"sComboBox2", "0 - Emitente"}};
        for (const auto &[name, text] : combos) QCOMPARE(w<QComboBox>(name)->currentText(), QString::fromUtf8(text));
        QCOMPARE(w<OptionalDateEdit>("sDateEdit1")->date(), kNow.date());
        QCOMPARE(w<OptionalDateEdit>("sDateEdit2")->date(), kNow.date());
        QCOMPARE(w<QTimeEdit>("sTimePicker1")->time(), kNow.time());
        QCOMPARE(w("sEdit66")->text(), kLeitor);
        QVERIFY(!w<QTableView>("sDBGrid1")->isEnabled());
        QVERIFY(w("sEdit35")->isEnabled());
        for (int i = 0; i < ui()->sPageControl3->count(); ++i) {
            if (!ui()->sPageControl3->isTabVisible(i)) continue;
            ui()->sPageControl3->setCurrentIndex(i);
            SaveScreenshot(form_.get(), QStringLiteral("order_page_%1").arg(i));
        }
        ui()->sPageControl3->setCurrentIndex(3);
        ui()->sPageControl5->setCurrentIndex(1);
        SaveScreenshot(form_.get(), QStringLiteral("order_page_totals"));
    }

    // A configured reader with wrong check digits (the placeholder of older configurations) is not
    // copied into a new invoice, which is saved without a reader: the field is optional.
    void newInvoiceWithoutAWrongReader() {
        setAuthorisedReader(QStringLiteral("99.999.999/0001-99"));
        const auto restore = qScopeGuard([] { setAuthorisedReader(kLeitor); });
        clearOrders();
        fillOrder();
        QCOMPARE(w("sEdit66")->text(), QString());
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        RowReader r(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", form_->CodPedidoAtual));
        QCOMPARE(r.text("AUTXML_CNPJCPF"), QString());
    }

    // Issuer, customer and carrier picked through their searches; the row as the header record.
    void fullOrderSaved() {
        clearOrders();
        fillOrder();
        QCOMPARE(form_->CodEmitenteAtual, belaLoja_);
        SaveScreenshot(form_.get(), QStringLiteral("order_page_filled_carrier"));
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        const int cod = form_->CodPedidoAtual;
        QVERIFY(cod > 0);
        QCOMPARE(page().QryPedidos.codPedidos(page().currentRow()), cod);
        QCOMPARE(page().SqlPesqPedidos.COD_PEDIDOS, cod);
        RowReader r(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", cod));
        QCOMPARE(r.text("MODELO_NF"), QStringLiteral("55"));
        QCOMPARE(r.text("SERIE_NF"), QStringLiteral("1"));
        QVERIFY(r.isNull("NUM_NF"));
        QCOMPARE(r.dateTime("DATAHORA_EMISSAO"), kNow);
        QCOMPARE(r.integer("TP_NF"), 1);
        QCOMPARE(r.integer("TIPO_EMIS_NFE"), 1);
        QCOMPARE(r.integer("INDPRESS"), 1);
        QCOMPARE(r.integer("TRANSP_FRETE_CONTA"), 0);
        QCOMPARE(r.integer("UF_EMITENTE_NFE"), 35);
        QCOMPARE(r.integer("COD_MUNFG"), 3550308);
        QCOMPARE(r.text("NATUREZA_OP"), QStringLiteral("Venda de mercadoria"));
        QCOMPARE(r.text("AUTXML_CNPJCPF"), QStringLiteral("11222333000181"));
        QCOMPARE(r.integer("COD_EMITENTE"), belaLoja_);
        QCOMPARE(r.text("NOME_EMITENTE"), QStringLiteral("BELA LOJA"));
        QCOMPARE(r.text("ENDERECO_EMITENTE"), QStringLiteral("Rua Bela"));
        QCOMPARE(r.integer("CRT_EMITENTE"), 3);
        QCOMPARE(r.integer("COD_CLI_DESTINATARIO"), cliente_);
        QCOMPARE(r.text("NOME_DESTINATARIO"), QStringLiteral("Cliente Carioca"));
        QCOMPARE(r.text("ENDERECO_DESTINATARIO"), QStringLiteral("Rua do Cliente"));
        QCOMPARE(r.integer("COD_MUN_DESTINATARIO"), 3304557);
        QCOMPARE(r.integer("INDIE_DESTINATARIO"), 9);
        QCOMPARE(r.integer("END_RETIRADA_DIF"), 0);
        // Without places of their own, the pickup and delivery columns hold the parties' addresses.
        QCOMPARE(r.text("LOGRADOURO_RETIRADA"), QStringLiteral("Rua Bela"));
        QCOMPARE(r.integer("COD_MUN_RETIRADA"), 3550308);
        QCOMPARE(r.integer("END_ENTREGA_DIF"), 0);
        QCOMPARE(r.integer("COD_MUN_ENTREGA"), 3304557);
        QCOMPARE(r.text("TRANSP_NOME"), QStringLiteral("Transportes Rápidos"));
        QCOMPARE(r.text("TRANSP_UF"), QStringLiteral("SP"));
        QCOMPARE(r.text("TRANSP_UF_VEICULO"), QStringLiteral("SP"));
        QCOMPARE(r.integer("TRANSP_QNT"), 3);
        QCOMPARE(r.integer("TRANSP_NRO"), 12);
        QCOMPARE(r.amount("TRANSP_PESO_B"), Decimal::fromUnits(105000));
        QCOMPARE(r.text("NUMERO_FATURA"), QStringLiteral("FAT-1"));
        QCOMPARE(r.text("INFO_COMPLEMENTAR"), QStringLiteral("Obrigado pela preferência"));
        QCOMPARE(r.integer("TP_AMB"), 2);
        QCOMPARE(r.integer("SITNFE"), 0);
        QCOMPARE(r.text("SITUACAO_NF").trimmed(), QStringLiteral("N"));
        // Shown again from the stored row.
        QCOMPARE(w("sEdit35")->text(), QStringLiteral("BELA LOJA"));
        QCOMPARE(w("sEdit42")->text(), QStringLiteral("Rua Bela"));
        QVERIFY(ui()->btnEditar->isEnabled());
        SaveScreenshot(form_.get(), QStringLiteral("order_page_saved"));
    }

    void requiredFields_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QStringList>("notMarked");
        // The captions of what is missing, on the message's second line, by the tab that holds them.
        QTest::addColumn<QString>("missing");
        QTest::newRow("all missing") << "none"
                                     << QStringList{"sComboBox7",
                                                    "cmbMeioPagamento",
                                                    "sDBLookupComboBox1",
                                                    "sDBLookupComboBox12",
                                                    "sEdit35",
                                                    "sEdit41",
                                                    "sEdit37",
                                                    "sComboBox6",
                                                    "sEdit73",
                                                    "sEdit42",
                                                    "sDBLookupComboBox8",
                                                    "sEdit49",
                                                    "sEdit48",
                                                    "sEdit50",
                                                    "sEdit54",
                                                    "sDBLookupComboBox11",
                                                    "sDBLookupComboBox9",
                                                    "sComboBox22"}
                                     << QStringList{"sEdit60", "sComboBox11", "sEdit23", "sEdit121",
                                                    "edtDescricaoMeioPagamento"}
                                     << QStringLiteral(
                                            "Dados NFe: Meio de Pagamento, UF, Natureza da Operação, Município de "
                                            "Ocorrência; "
                                            "Dados Emitente: Nome/Razão Social, CNPJ, Insc. Est., Regime Tributário, "
                                            "E-Mail, Logradouro, Número, Bairro, País, UF, Município, CEP; Dados "
                                            "Cliente: Nome/Razão Social, CPF/CNPJ, E-Mail, Nº, UF, Município, País, "
                                            "Bairro, Indicador da IE do Destinatário");
        QTest::newRow("EX recipient") << "exterior" << QStringList{}
                                      << QStringList{"sEdit48", "sDBLookupComboBox9", "sComboBox22", "sEdit49"}
                                      << "Dados Emitente: CNPJ";
        QTest::newRow("pickup without CPF/CNPJ")
            << "pickup" << QStringList{"sEdit23"} << QStringList{"sEdit35"} << "Dados Emitente: CPF/CNPJ";
        QTest::newRow("typed unpicked name")
            << "typed" << QStringList{"sEdit35"} << QStringList{"sEdit49"} << "Dados Emitente: Nome/Razão Social";
    }
    void requiredFields() {
        QFETCH(QString, kind);
        QFETCH(QStringList, marked);
        QFETCH(QStringList, notMarked);
        QFETCH(QString, missing);
        const int before = insert(QStringLiteral("select count(*) from PEDIDOS"));
        if (kind == QLatin1String("none")) {
            page().sbtnNFeClick();
            form_->btnNovoClick();
        } else {
            fillOrder();
            if (kind == QLatin1String("exterior")) {
                QVERIFY(testsupport::PickFirstResult(*form_, 2, QStringLiteral("sEdit49"), QStringLiteral("foreign"),
                                                     QStringLiteral("DBGrid4")));
                w("sEdit48")->clear();
                w<QComboBox>("sComboBox22")->setCurrentIndex(-1);
                w<LookupComboBox>("sDBLookupComboBox9")->setKeyValue(QVariant());
                w("sEdit41")->clear();  // something else missing, so nothing is saved
                marked << QStringLiteral("sEdit41");
            } else if (kind == QLatin1String("pickup")) {
                w<QCheckBox>("sCheckBox3")->setChecked(true);
                QVERIFY(w("sEdit23")->isEnabled());
            } else {
                ui()->sPageControl3->setCurrentIndex(1);
                w("sEdit35")->setText(QStringLiteral("LOJA NOVA"));
            }
        }
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY(questions_.texts().first().contains(QStringLiteral("abas de Emitente/Cliente")));
        QCOMPARE(questions_.texts().first().section(QLatin1Char('\n'), 1), missing);
        QCOMPARE(ui()->sPageControl3->currentIndex(), 0);
        for (const QString &name : marked) {
            QVERIFY2(form_->captionOf(w<QWidget>(qPrintable(name)))->font().bold(), qPrintable(name));
        }
        for (const QString &name : notMarked) {
            QVERIFY2(!form_->captionOf(w<QWidget>(qPrintable(name)))->font().bold(), qPrintable(name));
        }
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), before);
        if (kind == QLatin1String("none")) SaveScreenshot(form_.get(), QStringLiteral("order_page_required"));
    }

    // "Meio de Pagamento" beside "Forma de Pagamento": the authority's means picked from the list's
    // popup; "99 - Outros" opens its description, which it then requires (2 to 60 characters);
    // saved with the order and shown again from its row; the tab order runs through them.
    void paymentMeans() {
        clearOrders();
        fillOrder();
        ui()->sPageControl3->setCurrentIndex(0);
        auto *meio = w<QComboBox>("cmbMeioPagamento");
        QLineEdit *descricao = w("edtDescricaoMeioPagamento");
        auto *forma = w<QComboBox>("sComboBox12");
        QCOMPARE(meio->itemText(3), QStringLiteral("03 - Cartão de Crédito"));
        QCOMPARE(meio->itemText(meio->count() - 1), QStringLiteral("99 - Outros"));
        // What Tab reaches from "Forma de Pagamento" on.
        const auto tabsFromForma = [&](int presses) {
            QList<QWidget *> reached;
            forma->setFocus();
            for (int i = 0; i < presses; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                reached << QApplication::focusWidget();
            }
            return reached;
        };
        QVERIFY(testsupport::ChooseInPopup(meio, QStringLiteral("99 - Outros")));
        QVERIFY(descricao->isEnabled());
        QCOMPARE(tabsFromForma(3), (QList<QWidget *>{meio, descricao, w<QWidget>("sDateEdit1")}));
        SaveScreenshot(form_.get(), QStringLiteral("order_page_payment_means_other"));
        QVERIFY(testsupport::ChooseInPopup(meio, QStringLiteral("03 - Cartão de Crédito")));
        QVERIFY(!descricao->isEnabled());
        QCOMPARE(tabsFromForma(2), (QList<QWidget *>{meio, w<QWidget>("sDateEdit1")}));
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        const int cod = form_->CodPedidoAtual;
        RowReader saved(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", cod));
        QCOMPARE(saved.text("MEIO_PAGAMENTO"), QStringLiteral("03"));
        QVERIFY(saved.isNull("DESCRICAO_MEIO_PAGAMENTO"));
        QCOMPARE(meio->currentText(), QStringLiteral("03 - Cartão de Crédito"));
        QVERIFY(!meio->isEnabled() && !descricao->isEnabled());

        form_->btnEditarClick();
        QVERIFY(meio->isEnabled());
        QVERIFY(!descricao->isEnabled());
        QVERIFY(testsupport::ChooseInPopup(meio, QStringLiteral("99 - Outros")));
        QVERIFY(descricao->isEnabled());
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        QCOMPARE(questions_.texts().size(), 1);
        QCOMPARE(questions_.texts().first().section(QLatin1Char('\n'), 1),
                 QStringLiteral("Dados NFe: Descrição do Meio de Pagamento"));
        QVERIFY(form_->captionOf(descricao)->font().bold());
        questions_.clear();
        descricao->setText(QStringLiteral(" X "));
        form_->btnSalvarClick();
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Descrição do Meio de Pagamento: informe de 2 a 60 "
                                                                "caracteres (\"X\" tem 1).")});
        questions_.clear();
        descricao->setText(QStringLiteral(" Permuta de mercadorias "));
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        RowReader edited(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", cod));
        QCOMPARE(edited.text("MEIO_PAGAMENTO"), QStringLiteral("99"));
        QCOMPARE(edited.text("DESCRICAO_MEIO_PAGAMENTO"), QStringLiteral("Permuta de mercadorias"));
        QCOMPARE(meio->currentText(), QStringLiteral("99 - Outros"));
        QCOMPARE(descricao->text(), QStringLiteral("Permuta de mercadorias"));
        QVERIFY(!descricao->isEnabled());
        SaveScreenshot(form_.get(), QStringLiteral("order_page_payment_means_saved"));
    }

    // A missing means is refused at "Salvar" like any required field, naming it, while the
    // configuration issues layout 4.00 (or names no layout); an adjustment or a return of goods
    // needs none, and layout 3.10 has none.
    void paymentMeansRequired_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<int>("finalidade");
        QTest::addColumn<bool>("refused");
        QTest::newRow("4.00 normal") << "4.00" << 1 << true;
        QTest::newRow("4.00 complementary") << "4.00" << 2 << true;
        QTest::newRow("4.00 adjustment") << "4.00" << 3 << false;
        QTest::newRow("4.00 return") << "4.00" << 4 << false;
        QTest::newRow("3.10 normal") << "3.10" << 1 << false;
        QTest::newRow("no layout") << "4" << 1 << true;
    }
    void paymentMeansRequired() {
        QFETCH(QString, versao);
        QFETCH(int, finalidade);
        QFETCH(bool, refused);
        setLayout(versao);
        const auto restore = qScopeGuard([] { setLayout(QStringLiteral("4.00")); });
        clearOrders();
        fillOrder();
        w<QComboBox>("cmbMeioPagamento")->setCurrentIndex(0);
        w<QComboBox>("sComboBox14")->setCurrentIndex(finalidade);
        form_->btnSalvarClick();
        if (refused) {
            QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
            QCOMPARE(questions_.texts().size(), 1);
            QCOMPARE(questions_.texts().first().section(QLatin1Char('\n'), 1),
                     QStringLiteral("Dados NFe: Meio de Pagamento"));
            QVERIFY(form_->captionOf(w<QWidget>("cmbMeioPagamento"))->font().bold());
            QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), 0);
        } else {
            QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
            RowReader r(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", form_->CodPedidoAtual));
            QVERIFY(r.text("MEIO_PAGAMENTO").isEmpty());
            QCOMPARE(r.integer("FIN_NFE"), finalidade);
        }
    }

    // A date no calendar has is refused as such, with what was typed, its caption marked; an empty
    // one is missing, as the Parts say; nothing is saved.
    void datesRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral(
            "Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e as abas de "
            "Emitente/Cliente, então tente novamente...\nDados NFe: Data de Saída/Entrada");
        QTest::newRow("impossible emission date")
            << "sDateEdit1" << "31/02/2026" << "Data de Emissão: Data inválida: 31/02/2026";
        QTest::newRow("impossible exit date")
            << "sDateEdit2" << "30/13/2026" << "Data de Saída/Entrada: Data inválida: 30/13/2026";
        QTest::newRow("empty exit date") << "sDateEdit2" << "" << missing;
    }
    void datesRefused() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const int before = insert(QStringLiteral("select count(*) from PEDIDOS"));
        fillOrder();
        w(qPrintable(field))->setText(typed);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts(), QStringList{message});
        QCOMPARE(questions_.asked().first().caption, QStringLiteral("Atenção!"));
        QVERIFY(form_->captionOf(w<QWidget>(qPrintable(field)))->font().bold());
        QCOMPARE(ui()->sPageControl3->currentIndex(), 0);
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), before);
        SaveScreenshot(form_.get(), QStringLiteral("order_page_date_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    // An order of "LOJA" keeps LOJA's address after an edit, though "BELA LOJA" sorts first.
    void editKeepsIssuerAddress() {
        clearOrders();
        fillOrder();
        QVERIFY(testsupport::PickFirstResult(*form_, 1, QStringLiteral("sEdit35"), QStringLiteral("loja"),
                                             QStringLiteral("DBGrid3")));
        QTest::keyClick(w("sEdit35"), Qt::Key_Down);
        QTest::keyClick(w<QTableView>("DBGrid3"), Qt::Key_Down);
        QTest::keyClick(w<QTableView>("DBGrid3"), Qt::Key_Return);
        QCOMPARE(form_->CodEmitenteAtual, loja_);
        form_->btnSalvarClick();
        const int cod = form_->CodPedidoAtual;
        QCOMPARE(RowReader(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", cod)).text("ENDERECO_EMITENTE"),
                 QStringLiteral("Avenida da Loja"));
        form_->btnEditarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        w("sEdit36")->setText(QStringLiteral("Loja Fantasia"));
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        RowReader r(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", cod));
        QCOMPARE(r.text("ENDERECO_EMITENTE"), QStringLiteral("Avenida da Loja"));
        QCOMPARE(r.integer("COD_EMITENTE"), loja_);
        QCOMPARE(r.integer("COD_CLI_DESTINATARIO"), cliente_);
        QCOMPARE(form_->CodPedidoAtual, cod);
    }

    void editCarrierDocument_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("saved");
        QTest::newRow("invalid") << "11222333000182" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("CPF") << "529.982.247-25" << true;
        QTest::newRow("CNPJ") << "11.222.333/0001-81" << true;
        // Digits that pass only once cut to 11 or padded with zeros to 11 or 14.
        QTest::newRow("a CPF with three more digits") << "52998224725000" << false;
        QTest::newRow("one digit") << "0" << false;
        QTest::newRow("12 digits") << "112223330001" << false;
        QTest::newRow("alphanumeric CNPJ") << "12.ABC.345/01DE-35" << true;
        QTest::newRow("alphanumeric CNPJ, wrong check digit") << "12.ABC.345/01DE-36" << false;
    }
    void editCarrierDocument() {
        QFETCH(QString, document);
        QFETCH(bool, saved);
        clearOrders();
        fillOrder();
        form_->btnSalvarClick();
        form_->btnEditarClick();
        w("sEdit102")->setText(document);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), saved ? QStringLiteral("Browse") : QStringLiteral("Editar"));
        QCOMPARE(questions_.texts().isEmpty(), saved);
        if (!saved)
            QCOMPARE(questions_.texts().first(), QStringLiteral("Aviso: Número de CNPJ ") + document + " inválido!\r");
    }

    // The CPF and CNPJ fields take the alphanumeric CNPJ as typed, letters in upper case, with its
    // punctuation; other keys stay out, and the carrier's numbers still take digits only.
    void documentFieldsTakeLetters() {
        clearOrders();
        fillOrder();
        w<QCheckBox>("sCheckBox3")->setChecked(true);
        w<QCheckBox>("sCheckBox4")->setChecked(true);
        // The customer's own CPF/CNPJ comes from the register only.
        QVERIFY(!w("sEdit48")->isEnabled());
        for (const char *name : {"sEdit23", "sEdit121", "sEdit66", "sEdit102"}) {
            QLineEdit *field = w(name);
            QVERIFY2(field->isEnabled(), name);
            field->clear();
            QTest::keyClicks(field, QStringLiteral("12abc.345/01de-35 !x"));
            QCOMPARE(field->text(), QStringLiteral("12ABC.345/01DE-35X"));
        }
        w("sEdit99")->clear();
        QTest::keyClicks(w("sEdit99"), QStringLiteral("7b"));
        QCOMPARE(w("sEdit99")->text(), QStringLiteral("7"));
        form_->btnCancelarClick();
        questions_.clear();
    }

    void editRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("authorised") << "STATUS = 1";
        QTest::newRow("voided") << "STATUS = 2";
        QTest::newRow("cancelled") << "STATUS = 1, SITUACAO_NF = 'S'";
        QTest::newRow("awaiting its answer") << "SITNFE = 4";
    }
    // The order changed at the authority after "Editar": message, row unchanged, still editing.
    void editRefused() {
        QFETCH(QString, change);
        clearOrders();
        fillOrder();
        form_->btnSalvarClick();
        const int cod = form_->CodPedidoAtual;
        form_->btnEditarClick();
        exec(QStringLiteral("update PEDIDOS set ") + change + QStringLiteral(" where COD_PEDIDOS = :C"),
             {{QStringLiteral("C"), cod}});
        w("sEdit36")->setText(QStringLiteral("Mudado"));
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        QCOMPARE(questions_.texts().size(), 1);
        RowReader r(testsupport::RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", cod));
        QCOMPARE(r.text("NOME_FANTASIA_EMITENTE"), QStringLiteral("BELA LOJA"));
        QCOMPARE(w("sEdit36")->text(), QStringLiteral("Mudado"));
    }

    // "Novo" from "Referenciada" clears the invoice data pages and leaves the issuer register alone.
    void novoFromReferenciada() {
        clearOrders();
        fillOrder();
        form_->btnSalvarClick();
        auto *registerField = form_->findChild<QLineEdit *>(QStringLiteral("sEdit2"));
        QVERIFY(registerField);
        registerField->setText(QStringLiteral("Fantasia do cadastro"));
        ui()->sPageControl3->setCurrentWidget(ui()->tabReferenciada);
        form_->btnNovoClick();
        QCOMPARE(registerField->text(), QStringLiteral("Fantasia do cadastro"));
        QCOMPARE(w("sEdit36")->text(), QString());
        QCOMPARE(w("sEdit93")->text(), QString());
        QCOMPARE(w("sEdit100")->text(), QString());
        QCOMPARE(w<QPlainTextEdit>("sMemo2")->toPlainText(), QString());
    }

    // "Cancelar" from "Referenciada" clears and locks the invoice data pages of the abandoned invoice
    // and leaves the issuer register alone.
    void cancelFromReferenciada() {
        clearOrders();
        fillOrder();
        auto *registerField = form_->findChild<QLineEdit *>(QStringLiteral("sEdit2"));
        QVERIFY(registerField);
        registerField->setText(QStringLiteral("Fantasia do cadastro"));
        ui()->sPageControl3->setCurrentWidget(ui()->tabReferenciada);
        SaveScreenshot(form_.get(), QStringLiteral("order_page_cancel_from_referenciada"));
        form_->btnCancelarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QCOMPARE(registerField->text(), QStringLiteral("Fantasia do cadastro"));
        for (const char *name : {"sEdit36", "sEdit93", "sEdit100", "sEdit97"}) {
            QCOMPARE(w(name)->text(), QString());
            QVERIFY2(!w(name)->isEnabled(), name);
        }
        QCOMPARE(w<QPlainTextEdit>("sMemo2")->toPlainText(), QString());
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), 0);
        QCOMPARE(ui()->sPageControl3->currentIndex(), 0);
    }

    void actionsRule_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("nSeq");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("cStat");
        // Editar, Transmitir, Imprimir, Cancelamento, Carta, Deletar, Inutilizar, E-mail, Exportar
        QTest::addColumn<QString>("enabled");
        QTest::newRow("open, no number") << 0 << "N" << 0 << "" << 0 << ""
                                         << "ET---D---";
        QTest::newRow("open, numbered") << 0 << "N" << 0 << "12" << 2 << ""
                                        << "ET----I--";
        QTest::newRow("rejected") << -1 << "N " << 0 << "12" << 6 << "539"
                                  << "ET----I--";
        QTest::newRow("at the authority") << 0 << "N" << 0 << "12" << 4 << ""
                                          << "-T-------";
        QTest::newRow("receipt awaited") << 0 << "N" << 0 << "12" << 5 << ""
                                         << "-T-------";
        QTest::newRow("authorised") << 1 << "N" << 0 << "12" << 6 << "100"
                                    << "--ICC--EX";
        QTest::newRow("authorised, 19 letters") << 1 << "N " << 19 << "12" << 6 << "100"
                                                << "--ICC--EX";
        QTest::newRow("authorised, 20 letters") << 1 << "N" << 20 << "12" << 6 << "100"
                                                << "--IC---EX";
        QTest::newRow("cancelled") << 1 << "S" << 0 << "12" << 6 << "100"
                                   << "--I----EX";
        QTest::newRow("cancelled, padded") << 1 << "S " << 3 << "12" << 6 << "100"
                                           << "--I----EX";
        QTest::newRow("voided") << 2 << "N" << 0 << "12" << 0 << ""
                                << "---------";
        QTest::newRow("denied") << -1 << "N" << 0 << "12" << 6 << "302"
                                << "---------";
    }
    void actionsRule() {
        QFETCH(int, status);
        QFETCH(QString, situacao);
        QFETCH(int, nSeq);
        QFETCH(QString, numero);
        QFETCH(int, step);
        QFETCH(QString, cStat);
        QFETCH(QString, enabled);
        clearOrders();
        const int cod = order(QStringLiteral("Regra"), kNow, status, situacao, numero, step, nSeq, cStat);
        page().sbtnNFeClick();
        page().sBitBtn9Click();
        select(cod);
        const testsupport::WindowForms ui(*form_);
        const QList<bool> actual = {ui->btnEditar->isEnabled(), ui->sBitBtn3->isEnabled(), ui->sBitBtn4->isEnabled(),
                                    ui->sBitBtn6->isEnabled(),  ui->sBitBtn5->isEnabled(), ui->D2->isEnabled(),
                                    ui->I1->isEnabled(),        ui->E3->isEnabled(),       ui->E6->isEnabled()};
        QString got;
        for (int i = 0; i < actual.size(); ++i) got += actual[i] ? enabled.at(i) : QChar('-');
        if (enabled.count(QChar('-')) == enabled.size()) {
            QCOMPARE(got, enabled);
        } else {
            QString expected = enabled;
            QCOMPARE(got, expected);
        }
        QVERIFY(ui->D1->isEnabled());
    }

    // Straight from the settings page: "NFe" leaves mode "Config", and the actions rule gives the
    // open order its "Editar" and "Transmitir", whether the order is shown by the button or pressed in
    // the list.
    void actionsRuleAfterSettings() {
        clearOrders();
        const int first = order(QStringLiteral("Primeira"), kNow.addDays(-1), 0, "N", "7", 2);
        const int second = order(QStringLiteral("Segunda"), kNow);
        page().sbtnNFeClick();
        page().sBitBtn9Click();
        const testsupport::WindowForms ui(*form_);
        for (bool pressed : {false, true}) {
            QTest::mouseClick(ui->sbtnConfig, Qt::LeftButton);
            QCOMPARE(modeName(form_->mode()), QStringLiteral("Config"));
            QTest::mouseClick(ui->sbtnNFe, Qt::LeftButton);
            QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
            QCOMPARE(page().SqlPesqPedidos.COD_PEDIDOS, second);
            if (pressed) {
                // The list's press applies the rule after the grid moved to the pressed row.
                const int row = page().QryPedidos.rowOf(first);
                QTableView *grid = ui->sDBGrid1;
                const QRect cell = grid->visualRect(page().QryPedidos.index(row, 1));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTRY_COMPARE(page().SqlPesqPedidos.COD_PEDIDOS, first);
                QTRY_VERIFY(ui->I1->isEnabled());
            }
            QVERIFY(ui->btnEditar->isEnabled());
            QVERIFY(ui->sBitBtn3->isEnabled());
            QVERIFY(!ui->btnSalvar->isEnabled());
            QVERIFY(ui->btnNovo->isEnabled());
            SaveScreenshot(form_.get(),
                           QStringLiteral("order_page_after_settings_%1").arg(pressed ? "pressed" : "shown"));
        }
        // Any other page leaves the settings too: their Save no longer stands.
        QTest::mouseClick(ui->sbtnConfig, Qt::LeftButton);
        QTest::mouseClick(ui->sbtnCliente, Qt::LeftButton);
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QVERIFY(!ui->btnSalvar->isEnabled());
        QVERIFY(ui->btnNovo->isEnabled());
    }

    void listDrawing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("textColour");
        const QColor none;
        QTest::newRow("authorised") << 1 << "N" << ""
                                    << " - Nota Autorizada - " << QColor(192, 220, 192) << none;
        QTest::newRow("authorised, padded") << 1 << "N " << ""
                                            << " - Nota Autorizada - " << QColor(192, 220, 192) << none;
        QTest::newRow("cancelled") << 1 << "S " << ""
                                   << " - Cancelada - " << QColor(Qt::red) << none;
        QTest::newRow("authorised, no situation") << 1 << "" << ""
                                                  << "1" << none << none;
        QTest::newRow("to transmit") << 0 << "N" << ""
                                     << " - Nota a Transmitir - " << none
                                     << QApplication::palette().color(QPalette::WindowText);
        QTest::newRow("rejected") << -1 << "N" << "225"
                                  << " - Nota Rejeitada -  " << none << QColor(Qt::red);
        QTest::newRow("denied") << -1 << "N" << "110"
                                << " - Uso Denegado - " << none << QColor(Qt::red);
        QTest::newRow("voided") << 2 << "N" << ""
                                << " - Nota Inutilizada -  " << QColor(192, 192, 192) << none;
        QTest::newRow("other") << 7 << "N" << ""
                               << "7" << none << none;
    }
    void listDrawing() {
        QFETCH(int, status);
        QFETCH(QString, situacao);
        QFETCH(QString, cStat);
        QFETCH(QString, text);
        QFETCH(QColor, background);
        QFETCH(QColor, textColour);
        clearOrders();
        order(QStringLiteral("Desenho"), kNow, status, situacao, QStringLiteral("5"), 0, 0, cStat);
        page().sbtnNFeClick();
        page().sBitBtn9Click();
        OrderListModel &m = page().QryPedidos;
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.data(m.index(0, OrderListModel::ColStatus)).toString(), text);
        for (int c : {int(OrderListModel::ColNumNf), int(OrderListModel::ColStatus)}) {
            QCOMPARE(m.data(m.index(0, c), OrderListModel::RowBackgroundRole).value<QColor>(), background);
        }
        QCOMPARE(m.data(m.index(0, OrderListModel::ColStatus), OrderListModel::StatusTextColourRole).value<QColor>(),
                 textColour);
        QCOMPARE(m.data(m.index(0, OrderListModel::ColEmissao)).toString(), QStringLiteral("14/03/2026 09:26:53"));
        QCOMPARE(m.headerData(OrderListModel::ColStatus, Qt::Horizontal).toString(), QStringLiteral("Situação"));
        QVERIFY(w<QTableView>("sDBGrid1")->isColumnHidden(OrderListModel::ColCodPedidos));
        if (QTest::currentDataTag() == QLatin1String("authorised")) SaveScreenshot(form_.get(), "order_list");
    }

    void listTypesAndTabs() {
        clearOrders();
        const int entrada = order(QStringLiteral("Entrada"), kNow, 0, "N", {}, 0, 0, {}, {}, {}, 0);
        const int cancelada = order(QStringLiteral("Cancelada"), kNow.addSecs(-60), 1, "S ", "7");
        const int carta = order(QStringLiteral("Com carta"), kNow.addSecs(-120), 1, "N", "8");
        exec(QStringLiteral("insert into EVENTO_NFE (COD_PEDIDOS, TP_EVENTO) values (:C, 110110)"),
             {{QStringLiteral("C"), carta}});
        page().sbtnNFeClick();
        page().sBitBtn9Click();
        OrderListModel &m = page().QryPedidos;
        QCOMPARE(m.data(m.index(m.rowOf(entrada), OrderListModel::ColTpNf)).toString(), QStringLiteral(" Entrada    "));
        QCOMPARE(m.data(m.index(m.rowOf(carta), OrderListModel::ColTpNf)).toString(), QStringLiteral(" Saída     "));
        QTabWidget *tabs = ui()->sPageControl3;
        auto shown = [&](QWidget *tab) { return tabs->isTabVisible(tabs->indexOf(tab)); };
        select(entrada);
        QVERIFY(!shown(ui()->sTabSheet18) && !shown(ui()->sTabSheet19));
        select(cancelada);
        QVERIFY(!shown(ui()->sTabSheet18) && shown(ui()->sTabSheet19));
        select(carta);
        QVERIFY(shown(ui()->sTabSheet18) && !shown(ui()->sTabSheet19));
        // A title click keeps the order.
        const QStringList before = listedRecipients();
        w<QTableView>("sDBGrid1")->horizontalHeader()->sectionClicked(OrderListModel::ColDestinatario);
        QCOMPARE(listedRecipients(), before);
        QCOMPARE(before, (QStringList{"Entrada", "Cancelada", "Com carta"}));
    }

    void filters() {
        clearOrders();
        const QDate day(2026, 2, 10);
        order(QStringLiteral("Mercado Alfa"), kNow, 1, "N", "101", 6, 0, "100", {}, QDateTime(day, QTime(23, 59, 59)));
        order(QStringLiteral("50% Desconto"), kNow.addSecs(-10), 1, "N", "202", 6, 0, "100", {},
              QDateTime(day.addDays(1), QTime(0, 0)));
        order(QStringLiteral("500 Desconto"), kNow.addSecs(-20), 0, "N", "2_2");
        page().sbtnNFeClick();
        page().sBitBtn9Click();
        TFormPesquisa *search = page().FormPesquisa();
        page().sBitBtn11Click();
        QVERIFY(search->isVisible());
        SaveScreenshot(search, QStringLiteral("order_search_form"));

        // No choice: message, list unchanged.
        search->form()->sEdit111->setText(QStringLiteral("x"));
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Selecione um item acima para ser pesquisado.")});
        QCOMPARE(listedRecipients().size(), 3);

        search->form()->sRadioGroup3->setItemIndex(1);
        QVERIFY(search->form()->sEdit111->isVisibleTo(search));
        search->form()->sEdit111->setText(QStringLiteral("alfa"));
        QCOMPARE(listedRecipients(), QStringList{QStringLiteral("Mercado Alfa")});
        search->form()->sEdit111->setText(QStringLiteral("50%"));
        QCOMPARE(listedRecipients(), QStringList{QStringLiteral("50% Desconto")});
        SaveScreenshot(search, QStringLiteral("order_search_form_text"));

        search->form()->sRadioGroup3->setItemIndex(0);
        search->form()->sEdit111->setText(QStringLiteral("2_"));
        QCOMPARE(listedRecipients(), QStringList{QStringLiteral("500 Desconto")});

        search->form()->sRadioGroup3->setItemIndex(2);
        QVERIFY(search->form()->DateTimePicker1->isVisibleTo(search));
        search->form()->DateTimePicker1->setDate(day);
        QCOMPARE(listedRecipients(), QStringList{QStringLiteral("Mercado Alfa")});
        search->form()->DateTimePicker1->setDate(day.addDays(5));
        QVERIFY(listedRecipients().isEmpty());
        SaveScreenshot(search, QStringLiteral("order_search_form_date"));

        ui()->sBitBtn9->click();
        QCOMPARE(listedRecipients(), (QStringList{"Mercado Alfa", "50% Desconto", "500 Desconto"}));

        // A filter stays in force across a save.
        search->form()->sRadioGroup3->setItemIndex(1);
        search->form()->sEdit111->setText(QStringLiteral("desconto"));
        QCOMPARE(listedRecipients().size(), 2);
        search->hide();
        questions_.clear();
        fillOrder();
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QCOMPARE(listedRecipients().size(), 2);
    }

    // The text filters read a search copy of the orders and the parts of its texts, kept by the
    // database: their pages list the same orders, in the same order, as a filter over PEDIDOS itself,
    // also after the orders change.
    void textFiltersFollowOrderChanges() {
        clearOrders();
        QList<int> cods;
        for (int i = 0; i < 130; ++i) {
            // Pairs of orders share an emission time, so pages break inside a tie.
            const QDateTime emissao = i % 10 == 9 ? QDateTime() : kNow.addSecs(-60 * (i / 2));
            const QString nome = i % 2        ? QStringLiteral("Mercado %1").arg(i)
                                 : i % 13 == 0 ? QStringLiteral("Padaria São João %1").arg(i)
                                               : QStringLiteral("Loja 50% n_%1").arg(i);
            cods << order(nome, emissao, 0, "N", QString::number(1000 + i));
        }
        const auto check = [&](OrderListModel::Filter::Kind kind, const QString &text) {
            OrderListModel list;
            OrderListModel::Filter filter;
            filter.kind = kind;
            filter.text = text;
            QVERIFY_RUNS(list.open(dm(), filter));
            while (list.canFetchMore({})) list.fetchMore({});
            QList<int> listed;
            for (int r = 0; r < list.rowCount(); ++r) listed << list.codPedidos(r);
            if (list.rowCount() > 0)
                QCOMPARE(list.value(0, QStringLiteral("NOME_EMITENTE")).toString(), QStringLiteral("LOJA"));
            BufferedQuery expected;
            QVERIFY_RUNS(
                expected.open(dm(),
                              QStringLiteral("select COD_PEDIDOS from PEDIDOS where %1 CONTAINING :T order by "
                                             "DATAHORA_EMISSAO desc nulls last, COD_PEDIDOS desc")
                                  .arg(kind == OrderListModel::Filter::Numero ? "NUM_NF" : "NOME_DESTINATARIO"),
                              {{QStringLiteral("T"), text}}));
            QList<int> wanted;
            for (expected.first(); !expected.eof(); expected.next()) wanted << expected.record().value(0).toInt();
            QCOMPARE(listed, wanted);
        };
        // Broad and narrow texts, of one, two and more characters, with blanks, other letter cases
        // and accents, the end of a name, and texts that are in no order.
        const auto checkAll = [&] {
            for (const char *text : {"a", "mercado", "50% N_1", "%", "_1", "ã", "SÃO JOÃO", "o 2", "a ", " n", "9",
                                     "ercado 12", "zzz", "q"})
                check(OrderListModel::Filter::Destinatario, QString::fromUtf8(text));
            for (const char *text : {"10", "1", "112", "29", "7"}) check(OrderListModel::Filter::Numero, text);
        };
        checkAll();
        exec(QStringLiteral("update PEDIDOS set NOME_DESTINATARIO = 'Mercado Novo 50% n_1' where COD_PEDIDOS = :C"),
             {{QStringLiteral("C"), cods[10]}});
        exec(QStringLiteral("update PEDIDOS set NUM_NF = '7777', DATAHORA_EMISSAO = :E where COD_PEDIDOS = :C"),
             {{QStringLiteral("E"), kNow.addDays(1)}, {QStringLiteral("C"), cods[20]}});
        exec(QStringLiteral("delete from PEDIDOS where COD_PEDIDOS = :C"), {{QStringLiteral("C"), cods[11]}});
        checkAll();
        check(OrderListModel::Filter::Destinatario, QStringLiteral("novo"));
        check(OrderListModel::Filter::Numero, QStringLiteral("777"));
        BufferedQuery copies;
        QVERIFY_RUNS(copies.open(dm(), QStringLiteral("select count(*) from PEDIDOS_BUSCA")));
        copies.first();
        QCOMPARE(copies.record().value(0).toInt(), 129);
    }

    void deleteOrder() {
        clearOrders();
        const int autorizada = order(QStringLiteral("Autorizada"), kNow, 1, "N", "9", 6, 0, "100");
        const int aberta = order(QStringLiteral("Aberta"), kNow.addSecs(-5));
        exec(QStringLiteral("insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM) values (:C, 1)"),
             {{QStringLiteral("C"), aberta}});
        page().sbtnNFeClick();
        page().sBitBtn9Click();

        select(autorizada);
        page().D2Click();
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("A nota já foi transmitida e não pode ser deletada.")});

        // A stale list: the row was authorised after it was read.
        questions_.clear();
        select(aberta);
        exec(QStringLiteral("update PEDIDOS set NUM_NF = '10', SITNFE = 4 where COD_PEDIDOS = :C"),
             {{QStringLiteral("C"), aberta}});
        page().D2Click();
        QCOMPARE(questions_.asked().size(), 1);
        QCOMPARE(questions_.asked().first().kind, ScriptedQuestions::Kind::Inform);
        exec(QStringLiteral("update PEDIDOS set NUM_NF = null, SITNFE = 0 where COD_PEDIDOS = :C"),
             {{QStringLiteral("C"), aberta}});

        questions_.clear();
        select(aberta);
        questions_.answerYesNo(false);
        page().D2Click();
        QCOMPARE(questions_.asked().first().kind, ScriptedQuestions::Kind::YesNo);
        QVERIFY(!questions_.asked().first().defaultYes);
        QVERIFY(questions_.asked().first().text.startsWith(QStringLiteral("Tem Certeza que deseja Excluir a nota")));
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), 2);

        questions_.clear();
        questions_.answerYesNo(true);
        page().D2Click();
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), 1);
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS_ITENS")), 0);
        QCOMPARE(listedRecipients(), QStringList{QStringLiteral("Autorizada")});
    }

    // The last order deleted: nothing is left on the page and no command acts on an order.
    void deleteLastOrder() {
        clearOrders();
        fillOrder();
        form_->btnSalvarClick();
        QVERIFY(ui()->btnEditar->isEnabled());
        questions_.clear();
        questions_.answerYesNo(true);
        page().D2Click();
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), 0);
        QCOMPARE(page().currentRow(), -1);
        for (const char *name : {"sEdit35", "sEdit49", "sEdit89", "sEdit60", "sEdit61", "sEdit42", "sEdit53"}) {
            QVERIFY2(w(name)->text().isEmpty(), name);
        }
        QCOMPARE(page().SqlPesqPedidos.COD_PEDIDOS, 0);
        const testsupport::WindowForms ui(*form_);
        for (QWidget *button : {static_cast<QWidget *>(ui->btnEditar), static_cast<QWidget *>(ui->sBitBtn3),
                                static_cast<QWidget *>(ui->sBitBtn4), static_cast<QWidget *>(ui->sBitBtn5),
                                static_cast<QWidget *>(ui->sBitBtn6)}) {
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        }
        for (QAction *action : {ui->D2, ui->I1, ui->E3, ui->E6})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        SaveScreenshot(form_.get(), QStringLiteral("order_page_no_order"));
    }

    // An order whose header, items or duplicatas cannot be read: the page says so and the order
    // may not be edited (its save would replace what could not be shown).
    void unreadableOrderNotEdited_data() {
        QTest::addColumn<QString>("spoil");  // makes one part of the order unreadable (too large an amount)
        QTest::addColumn<bool>("headerShown");
        QTest::newRow("header") << "update PEDIDOS set VALOR_FRETE = 1000000000000000 where COD_PEDIDOS = :C" << false;
        QTest::newRow("items") << "insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM, SUBTOTAL) values "
                                  "(:C, 1, 1000000000000000)"
                               << true;
        QTest::newRow("duplicatas") << "insert into COBRANCA_NFE (COD_PEDIDOS, NUM_DUPLICATA, VALOR) values "
                                       "(:C, '1', 1000000000000000)"
                                    << true;
    }
    void unreadableOrderNotEdited() {
        QFETCH(QString, spoil);
        QFETCH(bool, headerShown);
        clearOrders();
        const int readable = order(QStringLiteral("Legível"), kNow.addSecs(-5));
        const int spoiled = order(QStringLiteral("Ilegível"), kNow);
        exec(spoil, {{QStringLiteral("C"), spoiled}});
        page().sbtnNFeClick();
        page().sBitBtn9Click();
        select(readable);
        QVERIFY(ui()->btnEditar->isEnabled());
        questions_.clear();

        auto *grid = w<QTableView>("sDBGrid1");
        grid->setCurrentIndex(page().QryPedidos.index(page().QryPedidos.rowOf(spoiled), 1));
        QCOMPARE(questions_.texts().size(), 1);
        const QString told = questions_.texts().first();
        QVERIFY2(told.startsWith(QStringLiteral("A nota não pôde ser lida por inteiro e não pode ser editada.\n")),
                 qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Valor numérico inválido")), qPrintable(told));
        // Not the order shown before.
        QCOMPARE(w("sEdit49")->text(), headerShown ? QStringLiteral("Ilegível") : QString());
        QVERIFY(!ui()->btnEditar->isEnabled());
        page().sDBGrid1MouseDown();
        QVERIFY(!ui()->btnEditar->isEnabled());
        SaveScreenshot(form_.get(), QStringLiteral("order_page_unreadable_") + QTest::currentDataTag());

        // Nor is it saved when the edit is forced.
        questions_.clear();
        form_->btnEditarClick();
        form_->btnSalvarClick();
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("A nota não pôde ser lida por inteiro e não pode "
                                                                "ser editada.")});
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS_ITENS")), spoil.contains("PEDIDOS_ITENS") ? 1 : 0);
        QCOMPARE(insert(QStringLiteral("select count(*) from COBRANCA_NFE")), spoil.contains("COBRANCA_NFE") ? 1 : 0);
        form_->btnCancelarClick();
        questions_.clear();
        clearOrders();
    }

    // A carrier "Número" that is not a whole number (pasted: the keys let only digits in) stops
    // the save with the conversion error, logged and told; nothing is stored and what was typed
    // stays.
    void carrierNumberNotAWholeNumber_data() {
        QTest::addColumn<bool>("novo");
        QTest::newRow("new order") << true;
        QTest::newRow("edited order") << false;
    }
    void carrierNumberNotAWholeNumber() {
        QFETCH(bool, novo);
        clearOrders();
        fillOrder();
        if (!novo) {
            form_->btnSalvarClick();
            form_->btnEditarClick();
        }
        questions_.clear();
        w("sEdit99")->setText(QStringLiteral("7b"));
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), novo ? QStringLiteral("Novo") : QStringLiteral("Editar"));
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY2(questions_.texts().first().endsWith(QStringLiteral("'7b' is not a valid integer value")),
                 qPrintable(questions_.texts().first()));
        QCOMPARE(w("sEdit99")->text(), QStringLiteral("7b"));
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), novo ? 0 : 1);
        if (!novo) {
            QCOMPARE(insert(QStringLiteral("select max(TRANSP_NRO) from PEDIDOS")), 12);
        }
        QFile log(home_.filePath(QStringLiteral("logs/LogExcecoes.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY(logged.contains(QStringLiteral("'7b' is not a valid integer value")));
        QVERIFY(logged.contains(QStringLiteral("ConversionError")));
        form_->btnCancelarClick();
    }

    // The carrier search lists name, state and document.
    void carrierSearchColumns() {
        page().sbtnNFeClick();
        form_->btnNovoClick();
        ui()->sPageControl3->setCurrentIndex(4);
        QApplication::setActiveWindow(form_.get());
        auto *edit = w("sEdit89");
        edit->setFocus();
        edit->setText(QStringLiteral("transp"));
        QTest::keyClick(edit, Qt::Key_Down);
        auto *grid = w<QTableView>("DBGrid7");
        QVERIFY(grid->isVisible());
        QStringList shown;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (!grid->isColumnHidden(c)) shown << grid->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(shown, QStringList({QStringLiteral("Nome"), QStringLiteral("UF"), QStringLiteral("CPF/CNPJ")}));
        QCOMPARE(grid->columnWidth(0), 150);
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("SP"));
        QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("11222333000181"));
        SaveScreenshot(form_.get(), QStringLiteral("order_page_carrier_search"));
        QTest::keyClick(grid, Qt::Key_Escape);
        form_->btnCancelarClick();
    }

    // The save checks again, inside its transaction, that the order may still be changed: during
    // the "Salvando..." delay another workstation may have transmitted or deleted it. Nothing is
    // written, the user is told, and the page keeps what was typed.
    void editChangedDuringTheSaveDelay_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("transmitted") << "update PEDIDOS set SITNFE = 4, NUM_NF = '8' where COD_PEDIDOS = :C";
        QTest::newRow("authorised") << "update PEDIDOS set STATUS = 1, SITNFE = 6 where COD_PEDIDOS = :C";
        QTest::newRow("deleted") << "delete from PEDIDOS where COD_PEDIDOS = :C";
    }
    void editChangedDuringTheSaveDelay() {
        QFETCH(QString, change);
        form_.reset();
        QVERIFY(testsupport::OpenMainWindow(form_, database_.Dm(), questions_, 1000, [](TForm2 &form) {
            form.orders().setClock([] { return kNow; });
            form.resize(1280, 860);
        }));
        clearOrders();
        fillOrder();
        form_->btnSalvarClick();
        const int cod = form_->CodPedidoAtual;
        form_->btnEditarClick();
        w("sEdit36")->setText(QStringLiteral("Mudado"));
        questions_.clear();
        QTimer::singleShot(20, form_.get(), [this, change, cod] { exec(change, {{QStringLiteral("C"), cod}}); });
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY2(questions_.texts().first().startsWith(QStringLiteral("Erro ao salvar os dados.")),
                 qPrintable(questions_.texts().first()));
        QCOMPARE(w("sEdit36")->text(), QStringLiteral("Mudado"));
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS where NOME_FANTASIA_EMITENTE = 'Mudado'")), 0);
        form_->btnCancelarClick();
        questions_.clear();
    }

    // Closing the window while the "Salvando..." window waits stores the header.
    void closeWhileSavePending() {
        form_.reset();
        form_ = std::make_unique<TForm2>(database_.Dm(), nullptr, [](int) { return 9998; });
        form_->orders().setClock([] { return kNow; });
        form_->show();
        QTRY_VERIFY(form_->firstActivationDone());
        clearOrders();
        fillOrder();
        QTimer::singleShot(50, form_.get(), [this] { form_->close(); });
        form_->btnSalvarClick();
        QCOMPARE(insert(QStringLiteral("select count(*) from PEDIDOS")), 1);
        QVERIFY(form_->CodPedidoAtual > 0);
    }
};

QTEST_MAIN(TestOrderPage)
#include "test_order_page.moc"
