// The order list's text filters over a database of some thousands of orders, where the list's
// newest stretch holds none of an old customer's many orders: every keystroke of the texts a clerk
// types lists the orders a plain filter over PEDIDOS lists, in the same order, page after page.
#include "engine/database/sql_statement.h"
#include "tests/support/order_list_fixture.h"
#include "tests/support/test_database.h"
#include "ui/order_list_model.h"

#include <QtTest>

using testsupport::OrderListFixture;

class TestOrderListSearch : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;

    TDM1 &dm() { return db_.Dm(); }

    void exec(const QString &sql, const SqlParams &params = {}) { QVERIFY_RUNS(executeSql(dm(), sql, params)); }

    static QList<int> keys(const OrderListModel &list) {
        QList<int> listed;
        for (int r = 0; r < list.rowCount(); ++r) listed << list.codPedidos(r);
        return listed;
    }

    // The first `rows` orders of the plain filter, in the list's order.
    QList<int> filteredOverPedidos(OrderListModel::Filter::Kind kind, const QString &text, int rows) {
        BufferedQuery expected;
        const QString column = kind == OrderListModel::Filter::Numero ? "NUM_NF" : "NOME_DESTINATARIO";
        [&] {
            QVERIFY_RUNS(expected.open(dm(),
                                       QStringLiteral("select first %1 COD_PEDIDOS from PEDIDOS where %2 CONTAINING "
                                                      ":T order by DATAHORA_EMISSAO desc nulls last, COD_PEDIDOS desc")
                                           .arg(rows)
                                           .arg(column),
                                       {{QStringLiteral("T"), text}}));
        }();
        QList<int> wanted;
        for (expected.first(); !expected.eof(); expected.next()) wanted << expected.record().value(0).toInt();
        return wanted;
    }

    // A row for each keystroke of `text` that no text before typed.
    static void addTyped(QSet<QString> &typedBefore, OrderListModel::Filter::Kind kind, const char *kindName,
                         const QString &text) {
        for (qsizetype n = 1; n <= text.size(); ++n) {
            const QString typed = text.left(n);
            const QString tag = QStringLiteral("%1 \"%2\"").arg(QLatin1String(kindName), typed);
            if (typedBefore.contains(tag)) continue;
            typedBefore.insert(tag);
            QTest::newRow(qPrintable(tag)) << int(kind) << typed;
        }
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(db_.Create(&error_));
        OrderListFixture fixture;
        fixture.customers = 1000;
        fixture.orders = 6000;
        fixture.oldOrders = 3000;
        QVERIFY_OK(testsupport::FillOrderList(dm(), fixture, &error_));
        // Orders that share their emission, and orders without one, so that pages break inside a
        // tie and the list ends with orders of no emission; the parts follow the new emissions.
        exec(
            QStringLiteral("update PEDIDOS set DATAHORA_EMISSAO = dateadd(-600 second to DATAHORA_EMISSAO) "
                           "where mod(COD_PEDIDOS, 3) = 1"));
        exec(QStringLiteral("update PEDIDOS set DATAHORA_EMISSAO = null where mod(COD_PEDIDOS, 41) = 0"));
        // A name with two blanks in a row.
        exec(QStringLiteral("insert into PEDIDOS (NOME_DESTINATARIO, NUM_NF, DATAHORA_EMISSAO) values (:N, '1', :E)"),
             {{QStringLiteral("N"), QStringLiteral("CASA  DOIS")},
              {QStringLiteral("E"), QDateTime(QDate(2021, 6, 1), QTime(9, 0))}});
        // A name and a number as long as their columns.
        exec(QStringLiteral("insert into PEDIDOS (NOME_DESTINATARIO, NUM_NF, DATAHORA_EMISSAO) values (:N, :F, :E)"),
             {{QStringLiteral("N"), QStringLiteral("LOJA ").repeated(13)},
              {QStringLiteral("F"), QStringLiteral("7").repeated(30)},
              {QStringLiteral("E"), QDateTime(QDate(2030, 1, 1), QTime(9, 0))}});
    }

    void keystrokesListWhatAFilterOverPedidosLists_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const auto recipient = OrderListModel::Filter::Destinatario;
        QSet<QString> typed;
        // A name typed letter by letter, the old customer's name, the middle of a name, an order's
        // number, and texts that no order holds: one whose parts no order has, and one whose every
        // part most orders have.
        addTyped(typed, recipient, "recipient", QStringLiteral("cliente 00421"));
        addTyped(typed, recipient, "recipient", QString::fromLatin1(OrderListFixture::kOldCustomer).toLower());
        addTyped(typed, recipient, "recipient", QStringLiteral("TE 00000 LTDA"));
        addTyped(typed, OrderListModel::Filter::Numero, "number", QStringLiteral("2999"));
        addTyped(typed, recipient, "recipient", QStringLiteral("nobody"));
        addTyped(typed, recipient, "recipient", QStringLiteral("ltda cliente"));
        // Texts whose rare part lies across two common ones, blanks alone, and texts that end in
        // blanks.
        addTyped(typed, recipient, "recipient", QStringLiteral("e ltda"));
        addTyped(typed, recipient, "recipient", QStringLiteral("ENTE 0LIE"));
        addTyped(typed, recipient, "recipient", QStringLiteral("   "));  // the first blank too
        addTyped(typed, recipient, "recipient", QStringLiteral("te 0 "));
        addTyped(typed, recipient, "recipient", QStringLiteral("a  d"));
        addTyped(typed, OrderListModel::Filter::Numero, "number", QStringLiteral("  "));
        // A rare part whose orders, spread down the list, are checked for a part that ends in a blank.
        addTyped(typed, recipient, "recipient", QStringLiteral("421 l"));
    }
    void keystrokesListWhatAFilterOverPedidosLists() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        constexpr int kPages = 3;
        OrderListModel list;
        OrderListModel::Filter filter;
        filter.kind = OrderListModel::Filter::Kind(kind);
        filter.text = text;
        QVERIFY_OK(list.open(dm(), filter, &error_));
        for (int page = 1; page < kPages && list.canFetchMore({}); ++page) list.fetchMore({});
        QCOMPARE(keys(list), filteredOverPedidos(filter.kind, text, kPages * OrderListModel::kPageSize));
    }

    // A text longer than the column it is sought in is in no order: the list is empty, with no error,
    // and the text is not cut to the column's length, which would find the order below.
    void textLongerThanItsColumnListsNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        const QString name = QStringLiteral("LOJA ").repeated(13);  // the order's, of initTestCase
        const auto recipient = int(OrderListModel::Filter::Destinatario);
        QTest::newRow("recipient, the whole name") << recipient << name << 1;
        QTest::newRow("recipient, one more letter") << recipient << name + QLatin1Char('X') << 0;
        QTest::newRow("recipient, one more accented letter") << recipient << name + QStringLiteral("Ç") << 0;
        const auto number = int(OrderListModel::Filter::Numero);
        QTest::newRow("number, the whole number") << number << QStringLiteral("7").repeated(30) << 1;
        QTest::newRow("number, one more digit") << number << QStringLiteral("7").repeated(31) << 0;
        QTest::newRow("number, longer than a name") << number << QStringLiteral("7").repeated(66) << 0;
    }
    void textLongerThanItsColumnListsNothing() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, rows);
        OrderListModel list;
        OrderListModel::Filter filter;
        filter.kind = OrderListModel::Filter::Kind(kind);
        filter.text = text;
        QString error;
        QVERIFY2(list.open(dm(), filter, &error), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(list.rowCount(), rows);
        while (list.canFetchMore({})) list.fetchMore({});
        QCOMPARE(list.rowCount(), rows);
    }
};

QTEST_GUILESS_MAIN(TestOrderListSearch)
#include "test_order_list_search.moc"
