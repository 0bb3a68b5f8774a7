// What the window tests do on the main window the way a user does: a widget found by its name, a
// record picked through a search field, and the header of a new invoice filled in.
#pragma once

#include "tests/support/window_forms.h"
#include "tests/support/test_helpers.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/order_page.h"
#include "ui_main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <type_traits>

namespace testsupport {

// The window's widget of that name and type. A missing one fails the running test (the window
// changed under it) and gives a hidden stand-in of that type, which lives as long as the window,
// so that the rest of the case runs harmlessly to its end.
template <class T = QLineEdit>
T *WindowChild(const TForm2 &form, const QString &name) {
    if (T *found = form.findChild<T *>(name)) return found;
    QVNFE_FAIL_TEST(QStringLiteral("no %1 in the window").arg(name));
    T *standIn = nullptr;
    if constexpr (std::is_abstract_v<T>)
        standIn = new QPushButton;  // QAbstractButton, the one abstract type the tests look for
    else
        standIn = new T;
    QObject::connect(&form, &QObject::destroyed, standIn, [standIn] { delete standIn; });
    return standIn;
}

// Makes every tab page that holds `widget` the current page of its tab widget, as a user clicks
// the tabs down to the field.
inline void ShowOnItsPages(QWidget *widget) {
    for (QWidget *page = widget; page && page->parentWidget(); page = page->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
        if (auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr)
            tabs->setCurrentWidget(page);
    }
}

// Types `text` into the search field and picks the first result with Down, then Enter on the
// result grid; false when the grid did not open or did not close.
inline bool PickFirstResult(TForm2 &form, const QString &field, const QString &text, const QString &grid) {
    QApplication::setActiveWindow(&form);
    auto *edit = WindowChild(form, field);
    edit->setFocus();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Down);
    auto *results = WindowChild<QTableView>(form, grid);
    if (!results->isVisible()) {
        qWarning("%s: no results for \"%s\"", qPrintable(field), qPrintable(text));
        return false;
    }
    QTest::keyClick(results, Qt::Key_Return);
    if (results->isVisible()) {
        qWarning("%s: the results stayed open", qPrintable(field));
        return false;
    }
    return true;
}

// The same on the invoice's inner page `innerPage`, shown first.
inline bool PickFirstResult(TForm2 &form, int innerPage, const QString &field, const QString &text,
                            const QString &grid) {
    WindowForms(form)->sPageControl3->setCurrentIndex(innerPage);
    return PickFirstResult(form, field, text, grid);
}

// Opens the combo's popup with a click on its arrow and clicks the entry that shows `text`, as a
// user picks from the list; false, with a warning, when the popup did not open, lists no such
// entry or stayed open.
inline bool ChooseInPopup(QComboBox *combo, const QString &text) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect arrow =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, arrow.center());
    QAbstractItemView *view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 5000)) {
        qWarning("%s: the popup did not open", qPrintable(combo->objectName()));
        return false;
    }
    const int row = combo->findText(text);
    if (row < 0) {
        qWarning("%s lists no \"%s\"", qPrintable(combo->objectName()), qPrintable(text));
        combo->hidePopup();
        return false;
    }
    const QModelIndex index = combo->model()->index(row, combo->modelColumn());
    view->scrollTo(index);
    // A release within a double-click's time of the opening click may be taken for its end.
    for (int attempt = 0; attempt < 3 && view->isVisible(); ++attempt) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
        (void)QTest::qWaitFor([view] { return !view->isVisible(); }, QApplication::doubleClickInterval() * 2);
    }
    if (view->isVisible()) {
        qWarning("%s: the popup stayed open", qPrintable(combo->objectName()));
        return false;
    }
    return combo->currentIndex() == row;
}

// The header of the invoice being entered: number, operation, payment in cash ("01 - Dinheiro"),
// São Paulo (SP), the issuer found by `emitente`, the customer found by `cliente` and, unless
// empty, the carrier found by `transportadora`. Left on the inner page of the last pick; false when
// a pick failed.
inline bool FillInvoiceHeader(TForm2 &form, const QString &emitente, const QString &cliente,
                              const QString &transportadora = {}) {
    WindowChild(form, QStringLiteral("sEdit61"))->setText(QStringLiteral("1"));
    auto *meio = WindowChild<QComboBox>(form, QStringLiteral("cmbMeioPagamento"));
    meio->setCurrentIndex(meio->findData(QStringLiteral("01")));
    WindowChild<QComboBox>(form, QStringLiteral("sComboBox7"))->setEditText(QStringLiteral("Venda de mercadoria"));
    WindowChild<LookupComboBox>(form, QStringLiteral("sDBLookupComboBox1"))->setKeyValue(35);
    form.orders().sDBLookupComboBox1Click();
    WindowChild<LookupComboBox>(form, QStringLiteral("sDBLookupComboBox12"))->setKeyValue(3550308);
    if (!PickFirstResult(form, 1, QStringLiteral("sEdit35"), emitente, QStringLiteral("DBGrid3"))) return false;
    if (!PickFirstResult(form, 2, QStringLiteral("sEdit49"), cliente, QStringLiteral("DBGrid4"))) return false;
    return transportadora.isEmpty() ||
           PickFirstResult(form, 4, QStringLiteral("sEdit89"), transportadora, QStringLiteral("DBGrid7"));
}

// "Novo" on the invoice page and the header filled as above.
inline bool NewInvoiceHeader(TForm2 &form, const QString &emitente, const QString &cliente,
                             const QString &transportadora = {}) {
    form.orders().sbtnNFeClick();
    form.btnNovoClick();
    return FillInvoiceHeader(form, emitente, cliente, transportadora);
}

// Makes `cod` the current row of the invoice page's order list, as a click on it does.
inline void SelectOrder(TForm2 &form, int cod) {
    OrderPage &page = form.orders();
    const int row = page.QryPedidos.rowOf(cod);
    QVERIFY(row >= 0);
    WindowForms(form)->sDBGrid1->setCurrentIndex(page.QryPedidos.index(row, 1));
    QCOMPARE(page.SqlPesqPedidos.COD_PEDIDOS, cod);
}

}  // namespace testsupport
