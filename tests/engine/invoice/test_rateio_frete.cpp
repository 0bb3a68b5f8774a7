// The order's freight shared out over its items, as the document's items carry it and as the item
// editor proposes the share of the item in hand.
#include "engine/invoice/rateio_frete.h"

#include <QtTest>

namespace {

QList<Decimal> Valores(const QStringList &textos) {
    QList<Decimal> valores;
    for (const QString &texto : textos) valores.append(Decimal::parse(texto).value());
    return valores;
}

QStringList Textos(const QList<Decimal> &valores) {
    QStringList textos;
    for (const Decimal &valor : valores) textos.append(valor.toString(2));
    return textos;
}

}  // namespace

class TestRateioFrete : public QObject {
    Q_OBJECT

private slots:
    void shares_data();
    void shares();
    void shareOfOneItem();
};

void TestRateioFrete::shares_data() {
    QTest::addColumn<QString>("frete");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<QStringList>("cotas");

    // 10.00 × 100/1000, × 200/1000, the rest 7.00
    QTest::newRow("exact") << "10.00" << QStringList{"100", "200", "700"} << QStringList{"1.00", "2.00", "7.00"};
    // 10.00 / 3 = 3.333 -> 3.33 twice, the last 10.00 − 6.66 = 3.34
    QTest::newRow("last takes the remainder")
        << "10.00" << QStringList{"1", "1", "1"} << QStringList{"3.33", "3.33", "3.34"};
    // 0.05 / 2 = 0.025 -> 0.03 (half away from zero), the last 0.02
    QTest::newRow("half cent up") << "0.05" << QStringList{"1", "1"} << QStringList{"0.03", "0.02"};
    // 0.05 / 7 = 0.0071 -> 0.01 each until the freight runs out; none below zero
    QTest::newRow("rounding up runs out") << "0.05" << QStringList{"1", "1", "1", "1", "1", "1", "1"}
                                          << QStringList{"0.01", "0.01", "0.01", "0.01", "0.01", "0.00", "0.00"};
    QTest::newRow("values of nothing") << "10.00" << QStringList{"0", "0"} << QStringList{"0.00", "10.00"};
}

void TestRateioFrete::shares() {
    QFETCH(QString, frete);
    QFETCH(QStringList, valores);
    QFETCH(QStringList, cotas);
    QCOMPARE(Textos(RateioFrete(Decimal::parse(frete).value(), Valores(valores))), cotas);
}

void TestRateioFrete::shareOfOneItem() {
    const QList<Decimal> valores = Valores({"1", "1", "1"});
    const Decimal frete = Decimal::parse(u"10.00").value();
    QCOMPARE(FreteDoItem(frete, valores, 0).toString(2), QStringLiteral("3.33"));
    QCOMPARE(FreteDoItem(frete, valores, 2).toString(2), QStringLiteral("3.34"));  // the remainder
    QCOMPARE(FreteDoItem(frete, valores, 3).toString(2), QStringLiteral("0.00"));
}

QTEST_APPLESS_MAIN(TestRateioFrete)
#include "test_rateio_frete.moc"
