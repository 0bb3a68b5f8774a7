// The "Importação" page of the invoice's product pages over a real embedded database: a
// declaration with its additions entered, listed and deleted through the page; the page refused
// for a new order; nothing written for an order that may no longer change; dates checked before
// anything is written; the declarations still linked to their item after the order is saved twice.
#include "engine/database/importacao_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/orders/importacao_do_pedido.h"
#include "engine/orders/order_rules.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/window_records.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/currency_edit.h"
#include "ui/import_declarations.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/optional_date_edit.h"
#include "ui/order_page.h"
#include "ui_main_window.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using testsupport::SaveScreenshot;

class TestImportDeclarations : public testsupport::WindowTest<> {
    Q_OBJECT

    ImportDeclarations &imports() { return *form_->findChild<ImportDeclarations *>(); }
    int count(const QString &table, const QString &where = QStringLiteral("1 = 1")) {
        return insert(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where);
    }
    int importacoes() { return count(QStringLiteral("IMPORTACAO_NFE")); }
    int adicoes() { return count(QStringLiteral("ADICAO_IMPORTACAO_NFE")); }

    // A complete order saved through the invoice page, with two items stored as the item list's
    // save stores them; the window shows it in "Browse".
    int savedOrder(QList<ItemPedido> &itens) {
        page().sbtnNFeClick();
        ui()->btnNovo->click();
        if (!testsupport::FillInvoiceHeader(*form_, QStringLiteral("loja"), QStringLiteral("cliente"))) {
            QVNFE_FAIL_TEST(QStringLiteral("the invoice's header could not be filled"));
            return 0;
        }
        form_->btnSalvarClick();
        const int cod = form_->CodPedidoAtual;
        if (cod <= 0) {
            QVNFE_FAIL_TEST(questions_.texts().join('\n'));
            return 0;
        }
        itens.clear();
        for (const char *produto : {"Parafuso nacional", "Porca de aço importada"}) {
            ItemPedido item;
            item.COD_PRODUTOS = 70 + int(itens.size());
            item.REF_PRODUTOS = QString::number(1000 + itens.size());
            item.PRODUTO = QString::fromUtf8(produto);
            item.CFOP = QStringLiteral("6102");
            item.QUANTIDADE = Decimal::fromInteger(2);
            item.PRC_VENDA = Decimal::fromInteger(50);
            item.SUBTOTAL = Decimal::fromInteger(100);
            itens.append(item);
        }
        TransactionScope scope(dm());
        QString error;
        if (!ranThrough(
                [&] {
                    SalvarPedidosItens(dm(), cod, itens);
                    scope.commit();
                },
                &error))
            QVNFE_FAIL_TEST(error);
        page().refreshList(cod);
        return cod;
    }
    // The "Importação" page chosen by the user, as the item editor's "Adicionar" leaves it shown.
    void chooseImportacao() {
        ui()->sPageControl3->setCurrentWidget(ui()->tabDadosProdutos);
        QTabWidget *pages = ui()->sPageControl7;
        pages->setTabVisible(pages->indexOf(ui()->sTabSheet21), true);
        QTabBar *tabs = pages->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(pages->indexOf(ui()->sTabSheet21)).center());
    }
    // Begins a declaration of `item` and types it in.
    void typeDeclaration(int item, const QString &numero, const QString &registro, const QString &desembaraco) {
        w<LookupComboBox>("sDBLookupComboBox19")->setKeyValue(item);
        ui()->sButton4->click();
        QCOMPARE(ui()->sPageControl8->currentWidget(), ui()->sTabSheet23);
        w("sEdit106")->setText(numero);
        w<OptionalDateEdit>("sDateEdit4")->setText(registro);
        w("sEdit107")->setText(QStringLiteral("EXP-77"));
        w<QComboBox>("sComboBox21")->setCurrentIndex(1);
        w<QComboBox>("sComboBox23")->setCurrentIndex(3);
        w<CurrencyEdit>("sCurrencyEdit27")->setValue(Decimal::fromUnits(125000));
        w("sEdit108")->setText(QStringLiteral("Porto de Santos"));
        w<LookupComboBox>("sDBLookupComboBox13")->setKeyValue(35);
        w<OptionalDateEdit>("sDateEdit5")->setText(desembaraco);
        w("sEdit109")->setText(QStringLiteral("11222333000181"));
    }
    void typeAddition(const QString &numero, qint64 descontoCentavos, const QString &fabricante) {
        w("sEdit110")->setText(numero);
        w<CurrencyEdit>("sCurrencyEdit30")->setValue(Decimal::fromUnits(descontoCentavos * 100));
        w("sEdit112")->setText(QStringLiteral("20159999999"));
        w("sEdit111")->setText(fabricante);
        ui()->sButton3->click();
    }
    // A declaration of `item` with two additions, stored through the engine.
    int storedDeclaration(int pedido, int item) {
        ImportacaoNFe importacao;
        importacao.COD_PEDIDOS = pedido;
        importacao.COD_PEDIDOS_ITENS = item;
        importacao.NUMERO = QStringLiteral("1599887766");
        importacao.DATA = QDate(2015, 11, 2);
        importacao.DATA_ADUANEIRO = QDate(2015, 11, 5);
        QString error;
        QVNFE_RUN_OR_FAIL(IncluirImportacao(dm(), importacao));
        for (const char *numero : {"1", "2"}) {
            AdicaoImportacao adicao;
            adicao.COD_IMPORTACAO = importacao.COD_IMPORTACAO;
            adicao.NUMERO = QString::fromLatin1(numero);
            QVNFE_RUN_OR_FAIL(IncluirAdicao(dm(), adicao));
        }
        return importacao.COD_IMPORTACAO;
    }
    void select(QTreeWidget *list, int row) { list->setCurrentItem(list->topLevelItem(row)); }
    QAction *action(const char *name) { return w<QAction>(name); }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
        testsupport::InsertWindowIssuer(dm(), QStringLiteral("LOJA"), QStringLiteral("Avenida da Loja"));
        testsupport::InsertWindowCadastro(dm(), QStringLiteral("Cliente Carioca"), QStringLiteral("C"),
                                          QStringLiteral("12345678909"));
    }
    void init() {
        // Each case starts without orders; their items, declarations and additions go with them.
        insert(QStringLiteral("delete from PEDIDOS"));
        QCOMPARE(importacoes() + adicoes() + count(QStringLiteral("PEDIDOS_ITENS")), 0);
        QVERIFY(testsupport::OpenMainWindow(form_, dm(), questions_, 0, [](TForm2 &form) {
            form.orders().setClock([] { return QDateTime(QDate(2015, 12, 10), QTime(9, 30)); });
            form.resize(1280, 860);
        }));
    }
    void cleanup() {
        const QString problems = testsupport::CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A declaration with two additions entered through the page, listed, its additions listed
    // again, one addition deleted, then the declaration with the other.
    void declarationWithAdditions() {
        QList<ItemPedido> itens;
        const int pedido = savedOrder(itens);
        QVERIFY(pedido > 0);
        form_->btnEditarClick();
        chooseImportacao();
        QCOMPARE(ui()->sPageControl7->currentWidget(), ui()->sTabSheet21);
        QVERIFY(questions_.texts().isEmpty());
        auto *selector = w<LookupComboBox>("sDBLookupComboBox19");
        QCOMPARE(selector->count(), 2);
        QCOMPARE(selector->itemText(1), QStringLiteral("Porca de aço importada"));
        const int item = itens.at(1).COD_PEDIDOS_ITENS;

        typeDeclaration(item, QStringLiteral("1520011234"), QStringLiteral("15/11/2015"), QStringLiteral("20/11/2015"));
        QVERIFY(!ui()->sPageControl7->isTabVisible(ui()->sPageControl7->indexOf(ui()->sTabSheet20)));
        SaveScreenshot(form_.get(), QStringLiteral("import_declarations_dados"));
        ui()->sButton5->click();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(ui()->sPageControl8->currentWidget(), ui()->tabTabelaImportacao);
        QVERIFY(!ui()->sPageControl8->isTabVisible(ui()->sPageControl8->indexOf(ui()->sTabSheet23)));
        QCOMPARE(w("sEdit106")->text(), QString());
        QVERIFY(w<OptionalDateEdit>("sDateEdit4")->isEmpty());

        auto *declaracoes = w<QTreeWidget>("sListView4");
        QCOMPARE(declaracoes->topLevelItemCount(), 1);
        const QTreeWidgetItem *row = declaracoes->topLevelItem(0);
        const int chave = row->text(18).toInt();
        QVERIFY(chave > 0);
        const QStringList shown = {row->text(0), row->text(1), row->text(3),  row->text(4),  row->text(5),
                                   row->text(7), row->text(8), row->text(10), row->text(14), row->text(15)};
        QCOMPARE(shown, QStringList({"1520011234", "15/11/2015", "1 - Marítima", "3 - Importação por encomenda",
                                     "12,50", "SP", "20/11/2015", "", "35", "0"}));
        RowReader r(testsupport::RowOf(dm(), "IMPORTACAO_NFE", "COD_IMPORTACAO", chave));
        QCOMPARE(r.integer("COD_PEDIDOS"), pedido);
        QCOMPARE(r.integer("COD_PEDIDOS_ITENS"), item);
        QCOMPARE(r.integer("COD_PRODUTOS"), 71);
        QCOMPARE(r.date("DATA"), QDate(2015, 11, 15));
        QCOMPARE(r.date("DATA_ADUANEIRO"), QDate(2015, 11, 20));
        QCOMPARE(r.integer("COD_TRANSPORTE"), 1);
        QCOMPARE(r.integer("COD_TIPO_IMPORTACAO"), 3);
        QCOMPARE(r.amount("VALOR_AFRMM"), Decimal::fromUnits(125000));
        QCOMPARE(r.text("UF_ADUANEIRO"), QStringLiteral("SP"));
        QCOMPARE(r.integer("COD_UF_ADUANEIRO"), 35);
        QVERIFY(!r.isNull("COD_UF_ADQUIRENTE"));
        QCOMPARE(r.integer("COD_UF_ADQUIRENTE"), 0);
        // The other item has none.
        selector->setKeyValue(itens.at(0).COD_PEDIDOS_ITENS);
        QCOMPARE(declaracoes->topLevelItemCount(), 0);
        selector->setKeyValue(item);
        QCOMPARE(declaracoes->topLevelItemCount(), 1);
        select(declaracoes, 0);
        SaveScreenshot(form_.get(), QStringLiteral("import_declarations_tabela"));

        action("A1")->trigger();
        QCOMPARE(ui()->sPageControl8->currentWidget(), ui()->sTabSheet24);
        QVERIFY(!ui()->sPageControl8->isTabVisible(ui()->sPageControl8->indexOf(ui()->tabTabelaImportacao)));
        typeAddition(QStringLiteral("1"), 525, QStringLiteral("FAB-1"));
        typeAddition(QStringLiteral("2"), 0, QStringLiteral("FAB-2"));
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(w("sEdit110")->text(), QString());
        QCOMPARE(count(QStringLiteral("ADICAO_IMPORTACAO_NFE"),
                       QStringLiteral("NUMERO_IMPORTACAO = '1520011234' and COD_IMPORTACAO = %1").arg(chave)),
                 2);
        auto *lista = w<QTreeWidget>("sListView3");
        auto listed = [lista] {
            QStringList rows;
            for (int i = 0; i < lista->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *a = lista->topLevelItem(i);
                rows << QStringList({a->text(0), a->text(1), a->text(2), a->text(4)}).join('|');
            }
            return rows;
        };
        const QStringList expected = {"1520011234|2|0,00|FAB-2", "1520011234|1|5,25|FAB-1"};
        QCOMPARE(listed(), expected);
        SaveScreenshot(form_.get(), QStringLiteral("import_declarations_adicao"));
        // "Finalizar", then the additions listed again from the database.
        ui()->sButton8->click();
        QCOMPARE(ui()->sPageControl8->currentWidget(), ui()->tabTabelaImportacao);
        select(declaracoes, 0);
        action("A1")->trigger();
        QCOMPARE(listed(), expected);

        // Addition "1": declined, then deleted.
        select(lista, 1);
        questions_.answerYesNo(false);
        action("E4")->trigger();
        QCOMPARE(adicoes(), 2);
        questions_.answerYesNo(true);
        action("E4")->trigger();
        // The row's caption: the number of the declaration the addition belongs to.
        QCOMPARE(questions_.texts().last(), QStringLiteral("Deseja Remover o Item (Número 1520011234) ?"));
        QCOMPARE(questions_.asked().last().caption, QStringLiteral("Atenção!"));
        QVERIFY(!questions_.asked().last().defaultYes);
        QCOMPARE(listed(), QStringList({"1520011234|2|0,00|FAB-2"}));
        QCOMPARE(adicoes(), 1);

        // The declaration goes with its remaining addition.
        ui()->sButton8->click();
        select(declaracoes, 0);
        questions_.answerYesNo(true);
        action("E5")->trigger();
        QCOMPARE(questions_.texts().last(), QStringLiteral("Deseja Remover o Item (Número 1520011234) ?"));
        QCOMPARE(declaracoes->topLevelItemCount(), 0);
        QCOMPARE(importacoes(), 0);
        QCOMPARE(adicoes(), 0);
        QCOMPARE(questions_.unusedAnswers(), 0);
    }

    // While a new order is entered its items have no keys: "Importação" is refused, and "Novo"
    // leaves the page the shown order had open.
    void refusedInNovo() {
        QList<ItemPedido> itens;
        QVERIFY(savedOrder(itens) > 0);
        chooseImportacao();
        QCOMPARE(ui()->sPageControl7->currentWidget(), ui()->sTabSheet21);
        QCOMPARE(w<LookupComboBox>("sDBLookupComboBox19")->count(), 2);
        QVERIFY(!ui()->sButton4->isEnabled());  // declarations begin while the order is edited
        ui()->btnNovo->click();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(ui()->sPageControl7->currentIndex(), 0);
        QCOMPARE(w<LookupComboBox>("sDBLookupComboBox19")->count(), 0);
        QVERIFY(questions_.texts().isEmpty());
        chooseImportacao();
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Salve a nota antes de realizar importação.")});
        QCOMPARE(ui()->sPageControl7->currentIndex(), 0);
        QCOMPARE(w<LookupComboBox>("sDBLookupComboBox19")->count(), 0);
        SaveScreenshot(form_.get(), QStringLiteral("import_declarations_refused_novo"));
    }

    void refusedForAuthorisedOrder_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("begin a declaration") << "begin";
        QTest::newRow("save a declaration") << "save";
        QTest::newRow("add an addition") << "addition";
        QTest::newRow("delete a declaration") << "delete declaration";
        QTest::newRow("delete an addition") << "delete addition";
    }
    // The order was authorised meanwhile: each write is refused with the order's own message, and
    // the database and the lists stay as they were.
    void refusedForAuthorisedOrder() {
        QFETCH(QString, step);
        QList<ItemPedido> itens;
        const int pedido = savedOrder(itens);
        QVERIFY(pedido > 0);
        const int item = itens.at(0).COD_PEDIDOS_ITENS;
        storedDeclaration(pedido, item);
        const int declarations = importacoes(), additions = adicoes();
        form_->btnEditarClick();
        chooseImportacao();
        w<LookupComboBox>("sDBLookupComboBox19")->setKeyValue(item);
        auto *declaracoes = w<QTreeWidget>("sListView4");
        auto *lista = w<QTreeWidget>("sListView3");
        QCOMPARE(declaracoes->topLevelItemCount(), 1);
        if (step == QLatin1String("save")) {
            typeDeclaration(item, QStringLiteral("1700000001"), QStringLiteral("01/12/2015"),
                            QStringLiteral("02/12/2015"));
        }
        if (step.contains(QLatin1String("addition"))) {
            select(declaracoes, 0);
            action("A1")->trigger();
            QCOMPARE(lista->topLevelItemCount(), 2);
        }
        insert(QStringLiteral("update PEDIDOS set STATUS = 1 where COD_PEDIDOS = :C"), {{QStringLiteral("C"), pedido}});
        QString refusal;
        QVERIFY_REFUSED(DatabaseError, refusal, PedidoAlteravel(dm(), pedido));

        if (step == QLatin1String("begin")) {
            ui()->sButton4->click();
            QCOMPARE(ui()->sPageControl8->currentWidget(), ui()->tabTabelaImportacao);
        } else if (step == QLatin1String("save")) {
            ui()->sButton5->click();
            // Still on the entry page with what was typed.
            QCOMPARE(ui()->sPageControl8->currentWidget(), ui()->sTabSheet23);
            QCOMPARE(w("sEdit106")->text(), QStringLiteral("1700000001"));
            SaveScreenshot(form_.get(), QStringLiteral("import_declarations_refused"));
        } else if (step == QLatin1String("addition")) {
            typeAddition(QStringLiteral("3"), 100, QStringLiteral("FAB-3"));
            QCOMPARE(w("sEdit110")->text(), QStringLiteral("3"));
        } else if (step == QLatin1String("delete declaration")) {
            select(declaracoes, 0);
            questions_.answerYesNo(true);
            action("E5")->trigger();
        } else {
            select(lista, 0);
            questions_.answerYesNo(true);
            action("E4")->trigger();
        }
        QVERIFY(!questions_.texts().isEmpty());
        QVERIFY2(questions_.texts().last().endsWith(refusal), qPrintable(questions_.texts().last()));
        QCOMPARE(importacoes(), declarations);
        QCOMPARE(adicoes(), additions);
        QCOMPARE(declaracoes->topLevelItemCount(), 1);
        if (step.contains(QLatin1String("addition"))) QCOMPARE(lista->topLevelItemCount(), 2);
    }

    void datesCheckedFirst_data() {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("desembaraco");
        QTest::addColumn<QString>("message");
        QTest::newRow("no registration date") << ""
                                              << "20/11/2015"
                                              << "Informe a Data do Registro (dd/mm/aaaa).";
        QTest::newRow("no such registration date") << "31/02/2015"
                                                   << "20/11/2015"
                                                   << "Data do Registro inválida: 31/02/2015.";
        QTest::newRow("clearance date half typed") << "15/11/2015"
                                                   << "20/11/20"
                                                   << "Data do Desembaraço Aduaneiro inválida: 20/11/20.";
    }
    // A declaration is stored only with both dates typed and real.
    void datesCheckedFirst() {
        QFETCH(QString, registro);
        QFETCH(QString, desembaraco);
        QFETCH(QString, message);
        QList<ItemPedido> itens;
        QVERIFY(savedOrder(itens) > 0);
        form_->btnEditarClick();
        chooseImportacao();
        typeDeclaration(itens.at(0).COD_PEDIDOS_ITENS, QStringLiteral("1520011234"), registro, desembaraco);
        ui()->sButton5->click();
        QCOMPARE(questions_.texts(), QStringList{message});
        QCOMPARE(importacoes(), 0);
        QCOMPARE(ui()->sPageControl8->currentWidget(), ui()->sTabSheet23);
        QCOMPARE(w("sEdit106")->text(), QStringLiteral("1520011234"));
        // "Cancelar" leaves the entry page empty.
        ui()->sButton6->click();
        QCOMPARE(ui()->sPageControl8->currentWidget(), ui()->tabTabelaImportacao);
        QVERIFY(ui()->sPageControl7->isTabVisible(ui()->sPageControl7->indexOf(ui()->sTabSheet20)));
        QCOMPARE(w("sEdit106")->text(), QString());
        QCOMPARE(importacoes(), 0);
    }

    // The item save keeps the item's key, so a declaration and its additions stay with their item
    // however often the order is saved.
    void linkedAfterTwoSaves() {
        QList<ItemPedido> itens;
        const int pedido = savedOrder(itens);
        QVERIFY(pedido > 0);
        const int item = itens.at(1).COD_PEDIDOS_ITENS;
        const int chave = storedDeclaration(pedido, item);
        for (int save = 0; save < 2; ++save) {
            form_->btnEditarClick();
            QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
            form_->btnSalvarClick();
            QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
            QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        }
        RowReader r(testsupport::RowOf(dm(), "IMPORTACAO_NFE", "COD_IMPORTACAO", chave));
        QCOMPARE(r.integer("COD_PEDIDOS_ITENS"), item);
        QCOMPARE(count(QStringLiteral("PEDIDOS_ITENS"), QStringLiteral("COD_PEDIDOS_ITENS = %1").arg(item)), 1);
        QCOMPARE(adicoes(), 2);

        // And the page finds them under the item.
        chooseImportacao();
        w<LookupComboBox>("sDBLookupComboBox19")->setKeyValue(item);
        auto *declaracoes = w<QTreeWidget>("sListView4");
        QCOMPARE(declaracoes->topLevelItemCount(), 1);
        QCOMPARE(declaracoes->topLevelItem(0)->text(18).toInt(), chave);
        select(declaracoes, 0);
        action("A1")->trigger();
        QCOMPARE(w<QTreeWidget>("sListView3")->topLevelItemCount(), 2);
        SaveScreenshot(form_.get(), QStringLiteral("import_declarations_after_saves"));
    }
};

QTEST_MAIN(TestImportDeclarations)
#include "test_import_declarations.moc"
