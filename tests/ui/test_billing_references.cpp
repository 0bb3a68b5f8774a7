// The invoice's duplicatas ("Cobrança") and referenced documents ("NF-e/CT-e/Nota Fiscal
// Referenciada") over a real embedded database: typed into the real main window, saved with the
// order in its transaction, shown again with it and with no other; the ten-row limit; taking rows
// back and removing them; a save the database refuses halfway leaves the database and the lists as
// they were.
#include "engine/database/cobranca_records.h"
#include "engine/database/referenciada_records.h"
#include "engine/text_helpers.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/window_records.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/billing_page.h"
#include "ui/currency_edit.h"
#include "ui/field_behaviours.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/optional_date_edit.h"
#include "ui/order_page.h"
#include "ui/radio_group.h"
#include "ui/references_page.h"
#include "ui_main_window.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using testsupport::SaveScreenshot;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 26, 53));
const QString kChaveNFe = QStringLiteral("35260311222333000181550010000000011000000019");
const QString kChaveCTe = QStringLiteral("35260311222333000181570010000000021000000027");

struct Referencia {
    int tipo = -1;
    QString chave, serie, numero, modelo, cnpj, mes;
    QVariant uf;
};

// A document referred to by its access key.
Referencia PorChave(int tipo, const QString &chave) {
    Referencia r;
    r.tipo = tipo;
    r.chave = chave;
    return r;
}

}  // namespace

class TestBillingReferences : public testsupport::WindowTest<> {
    Q_OBJECT

    QTreeWidget *duplicatasList() { return ui()->sListView2; }
    QTreeWidget *referencesList() { return ui()->sListView10; }

    QList<Duplicata> storedDuplicatas(int order) {
        QList<Duplicata> rows;
        QString error;
        QVNFE_RUN_OR_FAIL(MostrarCobrancas(dm(), order, rows));
        return rows;
    }
    QList<NotaReferenciada> storedReferences(int order) {
        QList<NotaReferenciada> rows;
        QString error;
        QVNFE_RUN_OR_FAIL(MostrarReferenciadas(dm(), order, rows));
        return rows;
    }
    // Every cell of a list, row by row, hidden columns included.
    static QStringList cells(const QTreeWidget *list) {
        QStringList rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            QStringList row;
            for (int c = 0; c < list->columnCount(); ++c) row << list->topLevelItem(r)->text(c);
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }
    // A complete new invoice through the window, its header only.
    void newOrder() {
        QVERIFY(testsupport::NewInvoiceHeader(*form_, QStringLiteral("loja"), QStringLiteral("cliente"),
                                              QStringLiteral("transp")));
    }
    void addDuplicata(const QString &numero, const QDate &vencimento, Decimal valor) {
        ui()->sPageControl3->setCurrentWidget(ui()->tabCobranca);
        w("sEdit103")->setText(numero);
        w<OptionalDateEdit>("sDateEdit3")->setDate(vencimento);
        w<CurrencyEdit>("sCurrencyEdit16")->setValue(valor);
        w<QAbstractButton>("sBitBtn10")->click();
    }
    void addReference(const Referencia &r) {
        ui()->sPageControl3->setCurrentWidget(ui()->tabReferenciada);
        w<RadioGroup>("sRadioGroup2")->setItemIndex(r.tipo);
        w("sEdit113")->setText(r.chave);
        w("sEdit114")->setText(r.serie);
        w("sEdit115")->setText(r.numero);
        w("sEdit116")->setText(r.modelo);
        w("sEdit117")->clear();
        QTest::keyClicks(w("sEdit117"), r.cnpj);
        w<LookupComboBox>("sDBLookupComboBox20")->setKeyValue(r.uf);
        w("sMaskEdit1")->setText(r.mes);
        w<QAbstractButton>("sButton7")->click();
    }
    // Selects the list's row and double-clicks it.
    static void doubleClick(QTreeWidget *list, int row) {
        QTreeWidgetItem *item = list->topLevelItem(row);
        list->setCurrentItem(item);
        // The page just selected is laid out first, or the row has no place to click yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // Two duplicatas and a reference of each kind on the order being entered.
    void fillLists() {
        addDuplicata(QStringLiteral("001/2"), QDate(2026, 4, 14), Decimal::fromUnits(1234500));
        addDuplicata(QStringLiteral("002/2"), QDate(2026, 5, 14), Decimal::fromUnits(1234567));
        addReference(PorChave(0, kChaveNFe));
        addReference({2,
                      {},
                      QStringLiteral("1"),
                      QStringLiteral("4567"),
                      QStringLiteral("01"),
                      QStringLiteral("11222333000181"),
                      QStringLiteral("0326"),
                      35});
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
        testsupport::InsertWindowIssuer(dm(), QStringLiteral("LOJA"), QStringLiteral("Avenida da Loja"));
        testsupport::InsertWindowCadastro(dm(), QStringLiteral("Cliente Carioca"), QStringLiteral("C"),
                                          QStringLiteral("12345678909"));
        testsupport::InsertWindowCadastro(dm(), QStringLiteral("Transportes Rápidos"), QStringLiteral("T"),
                                          QStringLiteral("11222333000181"));
        // Fails a marked duplicata, as a database error in the middle of a save would.
        insert(QStringLiteral("create exception FALHA_TESTE 'duplicata marcada para falhar'"));
        insert(
            QStringLiteral("create trigger COBRANCA_FALHA for COBRANCA_NFE active before insert or update "
                           "position 10 as begin if (NEW.NUM_DUPLICATA = 'FALHA') then exception FALHA_TESTE; "
                           "end"));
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

    // Entered with a new order, stored with it in list order, shown again for it and for no other;
    // a new order starts with both lists empty.
    void savedAndShownWithTheOrder() {
        newOrder();
        QVERIFY(w("sEdit113")->isEnabled());
        QVERIFY(w<QAbstractButton>("sButton7")->isEnabled());
        QVERIFY(w<QAbstractButton>("sBitBtn10")->isEnabled());
        fillLists();
        const QStringList duplicatas = {QStringLiteral("002/2|14/05/2026|123,46"),
                                        QStringLiteral("001/2|14/04/2026|123,45")};
        QCOMPARE(cells(duplicatasList()), duplicatas);
        QCOMPARE(cells(referencesList()), QStringList({QStringLiteral("2||1|4567|01|11222333000181|SP|0326|35|"),
                                                       QStringLiteral("0|") + kChaveNFe + QStringLiteral("||||||||")}));
        ui()->sPageControl3->setCurrentWidget(ui()->tabCobranca);
        SaveScreenshot(form_.get(), QStringLiteral("billing_page_duplicatas"));
        ui()->sPageControl3->setCurrentWidget(ui()->tabReferenciada);
        SaveScreenshot(form_.get(), QStringLiteral("references_page_documents"));

        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        const int first = form_->CodPedidoAtual;
        const QList<Duplicata> stored = storedDuplicatas(first);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].NUM_DUPLICATA, QStringLiteral("002/2"));
        QCOMPARE(stored[0].DATA_VENC, QDate(2026, 5, 14));
        QCOMPARE(stored[0].VALOR, Decimal::fromUnits(1234600));
        QCOMPARE(stored[0].NUM_ITEM, 1);
        QCOMPARE(stored[1].NUM_DUPLICATA, QStringLiteral("001/2"));
        QCOMPARE(stored[1].NUM_ITEM, 2);
        const QList<NotaReferenciada> references = storedReferences(first);
        QCOMPARE(references.size(), 2);
        for (const NotaReferenciada &n : references) QCOMPARE(n.COD_PEDIDOS, first);
        // Shown again from the database after the save.
        QCOMPARE(cells(duplicatasList()), duplicatas);
        QCOMPARE(referencesList()->topLevelItemCount(), 2);
        QVERIFY(!w("sEdit113")->isEnabled());

        newOrder();
        QCOMPARE(duplicatasList()->topLevelItemCount(), 0);
        QCOMPARE(referencesList()->topLevelItemCount(), 0);
        form_->btnSalvarClick();
        const int second = form_->CodPedidoAtual;
        QVERIFY(second != first);
        QCOMPARE(duplicatasList()->topLevelItemCount(), 0);
        QCOMPARE(referencesList()->topLevelItemCount(), 0);
        select(first);
        QCOMPARE(cells(duplicatasList()), duplicatas);
        QCOMPARE(referencesList()->topLevelItemCount(), 2);
        QCOMPARE(referencesList()->topLevelItem(0)->text(9), QString::number(first));
        select(second);
        QCOMPARE(duplicatasList()->topLevelItemCount(), 0);
        QCOMPARE(referencesList()->topLevelItemCount(), 0);
        SaveScreenshot(form_.get(), QStringLiteral("references_page_other_order"));

        // Shown then saved unchanged: the same rows under the same keys.
        select(first);
        const QList<Duplicata> before = storedDuplicatas(first);
        const QList<NotaReferenciada> referencesBefore = storedReferences(first);
        form_->btnEditarClick();
        QVERIFY(w("sEdit113")->isEnabled());
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(storedDuplicatas(first), before);
        QCOMPARE(storedReferences(first), referencesBefore);
        QCOMPARE(storedDuplicatas(second).size(), 0);
    }

    // "Cancelar" on the references page drops what was changed: both lists show the stored rows
    // again, the page's controls are disabled, and the issuer register is left alone.
    void cancelShowsTheOrderAgain() {
        newOrder();
        fillLists();
        form_->btnSalvarClick();
        const int order = form_->CodPedidoAtual;
        const QStringList duplicatas = cells(duplicatasList());
        const QStringList references = cells(referencesList());
        auto *registerField = w("sEdit2");
        registerField->setText(QStringLiteral("Fantasia do cadastro"));
        form_->btnEditarClick();
        addDuplicata(QStringLiteral("003/3"), QDate(2026, 7, 14), Decimal::fromInteger(7));
        addReference(PorChave(1, kChaveCTe));
        QCOMPARE(referencesList()->topLevelItemCount(), 3);
        form_->btnCancelarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QCOMPARE(page().SqlPesqPedidos.COD_PEDIDOS, order);
        QCOMPARE(cells(duplicatasList()), duplicatas);
        QCOMPARE(cells(referencesList()), references);
        for (const char *name : {"sEdit113", "sEdit117", "sMaskEdit1", "sButton7", "sEdit103", "sBitBtn10"}) {
            QVERIFY2(!w<QWidget>(name)->isEnabled(), name);
        }
        QVERIFY(!w<QWidget>("sRadioGroup2")->isEnabled());
        QVERIFY(!w<QWidget>("sDBLookupComboBox20")->isEnabled());
        QCOMPARE(registerField->text(), QStringLiteral("Fantasia do cadastro"));
        QCOMPARE(storedDuplicatas(order).size(), 2);
    }

    // Each kind of document stored as the list shows it.
    void referenceKinds_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<bool>("paper");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("cnpj");  // typed in the paper invoice's CNPJ field
        const QString numeric = QStringLiteral("11444777000161");
        QTest::newRow("NF-e key") << 0 << false << "0|" + kChaveNFe + "||||||||" << numeric;
        QTest::newRow("CT-e key") << 1 << false << "1|" + kChaveCTe + "||||||||" << numeric;
        QTest::newRow("paper invoice") << 2 << true << QStringLiteral("2||2|998877|1A|11444777000161|SP|1225|35|")
                                       << numeric;
        QTest::newRow("paper invoice of an alphanumeric CNPJ")
            << 2 << true << QStringLiteral("2||2|998877|1A|12ABC34501DE35|SP|1225|35|") << "12abc.345/01de-35";
        QTest::newRow("paper invoice without state") << 2 << false << QStringLiteral("2|||||||||") << numeric;
        QTest::newRow("no type") << -1 << false << "-1|" + kChaveNFe + "||||||||" << numeric;
    }
    void referenceKinds() {
        QFETCH(int, tipo);
        QFETCH(bool, paper);
        QFETCH(QString, row);
        QFETCH(QString, cnpj);
        newOrder();
        Referencia r;
        r.tipo = tipo;
        if (tipo == 1) {
            r.chave = kChaveCTe;
        } else if (tipo != 2) {
            r.chave = kChaveNFe;
        }
        if (paper) r = {2, {}, "2", "998877", "1A", cnpj, "1225", 35};
        addReference(r);
        QCOMPARE(cells(referencesList()), QStringList{row});
        // The type stays chosen; the other fields are emptied.
        QCOMPARE(w<RadioGroup>("sRadioGroup2")->itemIndex(), tipo);
        for (const char *name : {"sEdit113", "sEdit114", "sEdit115", "sEdit116", "sEdit117"}) {
            QVERIFY2(w(name)->text().isEmpty(), name);
        }
        QVERIFY(!w<LookupComboBox>("sDBLookupComboBox20")->keyValue().isValid());
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        const int order = form_->CodPedidoAtual;
        const QList<NotaReferenciada> stored = storedReferences(order);
        QCOMPARE(stored.size(), 1);
        const NotaReferenciada &n = stored.first();
        QCOMPARE(n.TIPO_DOC, tipo);
        QCOMPARE(n.CHAVE_ACESSO, r.chave);
        QCOMPARE(n.COD_UF, paper ? 35 : 0);
        QCOMPARE(n.UF, paper ? QStringLiteral("SP") : QString());
        QCOMPARE(n.ANO_MES, paper ? QStringLiteral("1225") : QString());
        // Punctuation stays out and letters go in upper case as they are typed.
        QCOMPARE(n.CNPJ, paper ? DocumentoLimpo(cnpj) : QString());
        QCOMPARE(n.MODELO_DOC, r.modelo);
        QCOMPARE(n.SERIE, r.serie);
        QCOMPARE(n.NUM_NF, r.numero);
        QCOMPARE(cells(referencesList()), QStringList{row + QString::number(order)});
    }

    // Ten duplicatas at most: the eleventh is refused, the fields are emptied either way.
    void billingLimit_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("added");
        QTest::newRow("tenth") << 9 << true;
        QTest::newRow("eleventh") << 10 << false;
    }
    void billingLimit() {
        QFETCH(int, before);
        QFETCH(bool, added);
        newOrder();
        for (int i = 0; i < before; ++i) {
            addDuplicata(QString::number(i + 1), QDate(2026, 4, 1).addDays(i), Decimal::fromInteger(10));
        }
        addDuplicata(QStringLiteral("ÚLTIMA"), QDate(2026, 12, 1), Decimal::fromInteger(5));
        QCOMPARE(duplicatasList()->topLevelItemCount(), added ? before + 1 : before);
        QCOMPARE(duplicatasList()->topLevelItem(0)->text(0),
                 added ? QStringLiteral("ÚLTIMA") : QString::number(before));
        QCOMPARE(questions_.texts(), added ? QStringList{} : QStringList{QStringLiteral("Limite de itens atingido.")});
        QVERIFY(w("sEdit103")->text().isEmpty());
        QVERIFY(w<OptionalDateEdit>("sDateEdit3")->isEmpty());
        QCOMPARE(w<CurrencyEdit>("sCurrencyEdit16")->value(), Decimal());
        if (!added) SaveScreenshot(form_.get(), QStringLiteral("billing_page_limit"));
    }

    // A double click takes a row back into the fields (Yes) or leaves it (No); "Excluir Item"
    // removes it only on Yes; "Adicionar" puts a taken-back row on top.
    void takeBackAndRemove_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("duplicatas") << "sListView2";
        QTest::newRow("references") << "sListView10";
    }
    void takeBackAndRemove() {
        QFETCH(QString, list);
        const bool billing = list == QLatin1String("sListView2");
        newOrder();
        fillLists();
        ui()->sPageControl3->setCurrentWidget(billing ? ui()->tabCobranca : ui()->tabReferenciada);
        QTreeWidget *view = billing ? duplicatasList() : referencesList();
        const QStringList typed = cells(view);
        QAction *remove = view->findChild<QAction *>(billing ? QStringLiteral("E2") : QStringLiteral("MenuItem1"));
        QVERIFY(remove);
        QCOMPARE(qobject_cast<QMenu *>(remove->parent())->objectName(),
                 billing ? QStringLiteral("PopupCobranca") : QStringLiteral("PopupReferenciada"));

        questions_.answerYesNo(false);
        doubleClick(view, 1);
        QCOMPARE(cells(view), typed);
        questions_.answerYesNo(false);
        view->setCurrentItem(view->topLevelItem(1));
        remove->trigger();
        QCOMPARE(cells(view), typed);
        QCOMPARE(questions_.asked().last().defaultYes, false);

        questions_.answerYesNo(true);
        doubleClick(view, 1);
        QCOMPARE(view->topLevelItemCount(), 1);
        if (billing) {
            QCOMPARE(questions_.texts().first(), QStringLiteral("Deseja alterar as informações deste item de "
                                                                "(Referência 001/2) ?"));
            QCOMPARE(w("sEdit103")->text(), QStringLiteral("001/2"));
            QCOMPARE(w<OptionalDateEdit>("sDateEdit3")->date(), QDate(2026, 4, 14));
            QCOMPARE(w<CurrencyEdit>("sCurrencyEdit16")->value(), Decimal::fromUnits(1234500));
            QVERIFY(questions_.texts().contains(QStringLiteral("Deseja Remover o Item (Número 001/2) ?")));
            w<QAbstractButton>("sBitBtn10")->click();
        } else {
            QCOMPARE(questions_.texts().first(), QStringLiteral("Deseja alterar as informações deste item de "
                                                                "(Referência 0) ?"));
            QCOMPARE(w<RadioGroup>("sRadioGroup2")->itemIndex(), 0);
            QCOMPARE(w("sEdit113")->text(), kChaveNFe);
            QVERIFY(questions_.texts().contains(QStringLiteral("Deseja Remover o Item?")));
            w<QAbstractButton>("sButton7")->click();
        }
        QCOMPARE(cells(view), QStringList({typed[1], typed[0]}));

        questions_.answerYesNo(true);
        view->setCurrentItem(view->topLevelItem(0));
        remove->trigger();
        QCOMPARE(cells(view), QStringList{typed[0]});
    }

    // A save refused halfway through the duplicatas rolls the whole order back, names the row and
    // keeps the window in its mode with both lists as typed; once corrected, it saves.
    void failingSaveKeepsEverything_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QDate>("vencimento");
        QTest::addColumn<QString>("message");
        QTest::newRow("new order, database refuses")
            << false << "FALHA" << QDate(2026, 6, 1) << "duplicata marcada para falhar";
        QTest::newRow("edited order, database refuses")
            << true << "FALHA" << QDate(2026, 6, 1) << "duplicata marcada para falhar";
        QTest::newRow("due date not typed")
            << false << "SEM DATA" << QDate() << "Duplicata 1 (SEM DATA): informe a data de vencimento.";
    }
    void failingSaveKeepsEverything() {
        QFETCH(bool, edit);
        QFETCH(QString, numero);
        QFETCH(QDate, vencimento);
        QFETCH(QString, message);
        int order = 0;
        if (edit) {
            newOrder();
            fillLists();
            form_->btnSalvarClick();
            order = form_->CodPedidoAtual;
            form_->btnEditarClick();
            addReference(PorChave(1, kChaveCTe));
        } else {
            newOrder();
            fillLists();
        }
        const QList<Duplicata> duplicatasBefore = order ? storedDuplicatas(order) : QList<Duplicata>{};
        const QList<NotaReferenciada> referencesBefore = order ? storedReferences(order) : QList<NotaReferenciada>{};
        const int pedidos = count(QStringLiteral("PEDIDOS"));
        const int cobrancas = count(QStringLiteral("COBRANCA_NFE"));
        const int referenciadas = count(QStringLiteral("NOTA_REFERENCIADA"));
        addDuplicata(numero, vencimento, Decimal::fromInteger(1));
        const QStringList duplicatasTyped = cells(duplicatasList());
        const QStringList referencesTyped = cells(referencesList());
        const QString mode = modeName(form_->mode());

        form_->btnSalvarClick();
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY2(questions_.texts().first().contains(message), qPrintable(questions_.texts().first()));
        QVERIFY2(questions_.texts().first().contains(QStringLiteral("Duplicata 1 (") + numero),
                 qPrintable(questions_.texts().first()));
        QCOMPARE(modeName(form_->mode()), mode);
        QCOMPARE(count(QStringLiteral("PEDIDOS")), pedidos);
        QCOMPARE(count(QStringLiteral("COBRANCA_NFE")), cobrancas);
        QCOMPARE(count(QStringLiteral("NOTA_REFERENCIADA")), referenciadas);
        if (order) {
            QCOMPARE(storedDuplicatas(order), duplicatasBefore);
            QCOMPARE(storedReferences(order), referencesBefore);
        }
        QCOMPARE(cells(duplicatasList()), duplicatasTyped);
        QCOMPARE(cells(referencesList()), referencesTyped);
        QVERIFY(w("sEdit103")->isEnabled());
        QVERIFY(w("sEdit113")->isEnabled());
        ui()->sPageControl3->setCurrentWidget(ui()->tabCobranca);
        SaveScreenshot(form_.get(), QStringLiteral("billing_page_save_refused"));

        questions_.clear();
        questions_.answerYesNo(true);
        duplicatasList()->setCurrentItem(duplicatasList()->topLevelItem(0));
        form_->billing().E2Click();
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().size() == 1, qPrintable(questions_.texts().join('\n')));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        const int saved = form_->CodPedidoAtual;
        QCOMPARE(storedDuplicatas(saved).size(), 2);
        QCOMPARE(storedReferences(saved).size(), edit ? 3 : 2);
    }

    // The due date and the billing amounts: focus colour, Enter forward and Esc back.
    void billingFieldFeel_data() {
        QTest::addColumn<QString>("field");
        for (const char *name : {"sDateEdit3", "sCurrencyEdit13", "sCurrencyEdit16"}) QTest::newRow(name) << name;
    }
    void billingFieldFeel() {
        QFETCH(QString, field);
        newOrder();
        ui()->sPageControl3->setCurrentWidget(ui()->tabCobranca);
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QWidget *edit = w<QWidget>(qPrintable(field));
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->palette().color(QPalette::Base), FieldBehaviours::focusColour());
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != edit);
        QCOMPARE(QApplication::focusWidget(), FieldBehaviours::nextControl(edit, true));
        QCOMPARE(edit->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), FieldBehaviours::nextControl(edit, false));
    }
};

QTEST_MAIN(TestBillingReferences)
#include "test_billing_references.moc"
