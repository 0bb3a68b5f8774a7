// The widgets of the register and invoice pages: the amount field with its decimal comma, the
// lookup combo by key, the date field that may stay empty, the radio group, and the list model
// that reads its rows to the end so the shared transaction stays free.
#include "tests/support/screenshots.h"
#include "tests/support/test_database.h"
#include "ui/currency_edit.h"
#include "ui/list_model.h"
#include "ui/lookup_combo_box.h"
#include "ui/optional_date_edit.h"
#include "ui/radio_group.h"

#include <QAbstractItemView>
#include <QtTest>

class TestWindowWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY_OK(database_.Create(&error_)); }

    void currencyEdit_data() {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("units");
        QTest::newRow("comma") << 2 << "1234,5"
                               << "1234,50" << qint64(12345000);
        QTest::newRow("point typed") << 2 << "0.125"
                                     << "0,13" << qint64(1300);
        QTest::newRow("quantity") << 3 << "2,0005"
                                  << "2,001" << qint64(20010);
        QTest::newRow("negative") << 2 << "-3"
                                  << "-3,00" << qint64(-30000);
        QTest::newRow("empty") << 2 << ""
                               << "0,00" << qint64(0);
    }
    void currencyEdit() {
        QFETCH(int, decimals);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(qint64, units);
        CurrencyEdit edit;
        edit.setDecimals(decimals);
        edit.setText(typed);
        emit edit.editingFinished();
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.value().units(), units);
        edit.setValue(Decimal::fromUnits(units));
        QCOMPARE(edit.text(), shown);
    }

    void lookupOverAListReadToTheEnd() {
        ListModel states;
        QVERIFY_RUNS(
            states.open(database_.Dm(), QStringLiteral("select COD_UF_IBGE, DESC_UF from UF order by DESC_UF")));
        QVERIFY(states.rowCount() >= 27);
        QCOMPARE(states.column(QStringLiteral("desc_uf")), 1);
        // Nothing left open: the transaction commits.
        QVERIFY_RUNS(database_.Dm().IBTransaction1.commitRetaining());

        LookupComboBox lookup;
        lookup.setLookup(&states, 0, 1);
        QVERIFY(lookup.keyValue().isNull());
        lookup.setKeyValue(29);
        QCOMPARE(lookup.currentText(), QStringLiteral("BA"));
        QCOMPARE(lookup.keyValue().toInt(), 29);
        lookup.setKeyValue(QVariant());
        QCOMPARE(lookup.currentIndex(), -1);
        lookup.setKeyValue(12345);
        QVERIFY(lookup.keyValue().isNull());
    }

    // A lookup set up before its list is read (as the windows do: the lists open at the first
    // activation) and read again later: the popup opened with the mouse shows the text column, and
    // a click on an entry selects it.
    void lookupPopupPickedWithTheMouse() {
        ListModel states;
        LookupComboBox lookup;
        lookup.setLookup(&states, 0, 1);
        lookup.resize(120, lookup.sizeHint().height());
        lookup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lookup));
        for (int reading = 0; reading < 2; ++reading) {
            QVERIFY_RUNS(
                states.open(database_.Dm(), QStringLiteral("select COD_UF_IBGE, DESC_UF from UF order by DESC_UF")));
            lookup.showPopup();
            QAbstractItemView *view = lookup.view();
            QTRY_VERIFY(view->isVisible());
            const QModelIndexList found =
                states.match(states.index(0, 1), Qt::DisplayRole, QStringLiteral("SP"), 1, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            const QModelIndex sp = found.first();
            view->scrollTo(sp);
            const QRect rect = view->visualRect(sp);
            QVERIFY2(!rect.isEmpty() && view->viewport()->rect().contains(rect.center()),
                     qPrintable(QStringLiteral("item at %1,%2 %3x%4 in a view of %5x%6")
                                    .arg(rect.x())
                                    .arg(rect.y())
                                    .arg(rect.width())
                                    .arg(rect.height())
                                    .arg(view->viewport()->width())
                                    .arg(view->viewport()->height())));
            QCOMPARE(view->model()->data(view->indexAt(rect.center())).toString(), QStringLiteral("SP"));
            if (reading == 0) testsupport::SaveScreenshot(view->window(), QStringLiteral("widgets_lookup_popup"));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
            QTRY_VERIFY(!view->isVisible());
            QCOMPARE(lookup.currentText(), QStringLiteral("SP"));
            QCOMPARE(lookup.keyValue().toInt(), 35);
        }
    }

    void optionalDate() {
        OptionalDateEdit edit;
        QVERIFY(edit.isEmpty());
        QVERIFY(edit.date().isNull());
        edit.setDate(QDate(2024, 2, 29));
        QCOMPARE(edit.text(), QStringLiteral("29/02/2024"));
        QCOMPARE(edit.date(), QDate(2024, 2, 29));
        edit.setText(QStringLiteral("31/02/2024"));
        QVERIFY(edit.date().isNull());
        edit.setDate(QDate());
        QVERIFY(edit.isEmpty());
    }

    void radioGroup() {
        RadioGroup group;
        group.setItems({QStringLiteral("Local"), QStringLiteral("Remoto")});
        QCOMPARE(group.itemIndex(), -1);
        QSignalSpy changed(&group, &RadioGroup::itemIndexChanged);
        group.setItemIndex(1);
        QCOMPARE(group.itemIndex(), 1);
        group.setItemIndex(-1);
        QCOMPARE(group.itemIndex(), -1);
        QCOMPARE(changed.size(), 2);
    }

private:
    testsupport::TestDatabase database_;
};

QTEST_MAIN(TestWindowWidgets)
#include "test_window_widgets.moc"
