// Exact amounts: reading typed and stored texts, rounding half away from zero, writing them back.
#include "engine/database/decimal.h"

#include <QtTest>

#include <limits>

// Checks Decimal, an amount kept as a 64-bit count of ten-thousandths, so 10.125 is 101250 units.
// Data-driven tests cover reading text, writing text, products and quotients, rounding, and sums.
// Each rounding goes half away from zero. A result that would exceed the widest column,
// 99999999999999.9999, comes back as an empty optional instead of overflowing.
class TestDecimal : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("units");

        // clang-format off
        QTest::newRow("plain") << "10.125" << 4 << true << qint64(101250);
        // A comma is read as the decimal separator.
        QTest::newRow("decimal comma") << "1234,5" << 4 << true << qint64(12345000);
        // Blanks around the text and a leading sign are accepted.
        QTest::newRow("blanks and sign") << "  -0.5 " << 4 << true << qint64(-5000);
        QTest::newRow("no integer part") << "+.25" << 4 << true << qint64(2500);
        QTest::newRow("half rounds up") << "10.125" << 2 << true << qint64(101300);
        QTest::newRow("negative half rounds away") << "-10.125" << 2 << true << qint64(-101300);
        QTest::newRow("below half rounds down") << "1.0049999" << 2 << true << qint64(10000);
        // At 3 places the stray last digit is rounded away, giving 1.005 rather than 1.006.
        QTest::newRow("driver noise is rounded off") << "1.0050000000000001" << 3 << true << qint64(10050);
        // 0.00005 is half of one unit, so at 4 places it rounds up to 1.
        QTest::newRow("fifth decimal rounds the fourth") << "0.00005" << 4 << true << qint64(1);
        QTest::newRow("large value") << "123456789012.3456" << 4 << true << qint64(1234567890123456);
        // 999999999999999999 units is the largest accepted value.
        QTest::newRow("the widest column's largest") << "99999999999999.9999" << 4 << true << qint64(999999999999999999);
        QTest::newRow("the widest column's largest, negative") << "-99999999999999.9999" << 4 << true
                                                               << qint64(-999999999999999999);
        // One unit past the widest column is refused, even though it still fits in 64 bits.
        QTest::newRow("past the widest column") << "100000000000000" << 4 << false << qint64(0);
        // Rounding to 4 places carries the value past the limit, so it is refused.
        QTest::newRow("rounded past the widest column") << "99999999999999.99995" << 4 << false << qint64(0);
        // The largest qint64 read as units is still refused, since it is past the column.
        QTest::newRow("past 64 bits") << "922337203685477.5807" << 4 << false << qint64(0);
        QTest::newRow("too large") << "922337203685478" << 4 << false << qint64(0);
        QTest::newRow("empty") << "" << 4 << false << qint64(0);
        QTest::newRow("only a sign") << "-" << 4 << false << qint64(0);
        // A text with both separators is refused, so digit grouping is not read.
        QTest::newRow("two separators") << "1.234,5" << 4 << false << qint64(0);
        QTest::newRow("exponent") << "1e5" << 4 << false << qint64(0);
        // clang-format on
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(bool, valid);
        QFETCH(qint64, units);
        const std::optional<Decimal> value = Decimal::parse(text, decimals);
        QCOMPARE(value.has_value(), valid);
        if (valid) QCOMPARE(value->units(), units);
    }

    void format_data() {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");

        // clang-format off
        QTest::newRow("shortest") << qint64(101250) << -1 << "10.125";
        QTest::newRow("shortest whole") << qint64(100000) << -1 << "10";
        QTest::newRow("shortest negative fraction") << qint64(-5000) << -1 << "-0.5";
        QTest::newRow("two places, half up") << qint64(101250) << 2 << "10.13";
        QTest::newRow("two places, negative half") << qint64(-101250) << 2 << "-10.13";
        // -40 units is -0.004, which rounds to zero and is written without a minus sign.
        QTest::newRow("small negative rounds to zero") << qint64(-40) << 2 << "0.00";
        QTest::newRow("padded") << qint64(10000) << 4 << "1.0000";
        // 15000 units is 1.5, which rounds half away to 2.
        QTest::newRow("no places") << qint64(15000) << 0 << "2";
        QTest::newRow("one place") << qint64(101250) << 1 << "10.1";
        QTest::newRow("three places, half up") << qint64(101255) << 3 << "10.126";
        // toString(2) still writes a count of units far past the widest column in full.
        QTest::newRow("largest whole part") << qint64(9223372036854770000) << 2 << "922337203685477.00";
        QTest::newRow("negative below one") << qint64(-1) << 4 << "-0.0001";
        // clang-format on
    }
    void format() {
        QFETCH(qint64, units);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        const Decimal value = Decimal::fromUnits(units);
        QCOMPARE(decimals < 0 ? value.toString() : value.toString(decimals), text);
    }

    // Rounded once, half away from zero, from the exact product or quotient (never through a double).
    void productAndQuotient_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");  // "none" for no result
        // 1.5 × 0.35 is exactly 0.525, and rounding once gives 0.53.
        QTest::newRow("1.500 x 0.35") << "x"
                                      << "1.5"
                                      << "0.35" << 2 << "0.53";
        // 0.005 × 0.99 is 0.00495, which rounds to 0.00 and is written "0".
        QTest::newRow("0.005 x 0.99") << "x"
                                      << "0.005"
                                      << "0.99" << 2 << "0";
        // -0.5 × 0.05 is -0.025, which rounds away from zero to -0.03.
        QTest::newRow("negative half") << "x"
                                       << "-0.5"
                                       << "0.05" << 2 << "-0.03";
        // 12.3456 × 1.2345 is 15.2406432, which is kept to four places.
        QTest::newRow("four places") << "x"
                                     << "12.3456"
                                     << "1.2345" << 4 << "15.2406";
        // 900000000000 × 9000 is 8.1e15, well past the limit, so there is no result.
        QTest::newRow("large") << "x"
                               << "900000000000"
                               << "9000" << 2 << "none";
        // 10000000000000 × 10 is 1e14, one unit past 99999999999999.9999.
        QTest::newRow("past the widest column") << "x"
                                                << "10000000000000"
                                                << "10" << 4 << "none";
        QTest::newRow("discount rate") << "/"
                                       << "1"
                                       << "0.3" << 4 << "3.3333";
        // 2 / 3 is 0.666…, which rounds to 0.67.
        QTest::newRow("two thirds") << "/"
                                    << "2"
                                    << "3" << 2 << "0.67";
        // 1 / -8 is -0.125, which rounds away from zero to -0.13.
        QTest::newRow("negative divisor") << "/"
                                          << "1"
                                          << "-8" << 2 << "-0.13";
        // A zero divisor gives no result instead of a fault.
        QTest::newRow("divisor zero") << "/"
                                      << "1"
                                      << "0" << 2 << "none";
    }
    void productAndQuotient() {
        QFETCH(QString, operation);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        const Decimal x = *Decimal::parse(a);
        const Decimal y = *Decimal::parse(b);
        const auto result = operation == "x" ? Decimal::product(x, y, decimals) : Decimal::quotient(x, y, decimals);
        QCOMPARE(result ? result->toString() : QStringLiteral("none"), expected);
    }

    // Rounding never overflows: a value whose rounding leaves the widest column is refused, and
    // any count of units, the extreme ones included, is written whole.
    void roundingRefusesRatherThanOverflows_data() {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("rounded");  // "none" for a refusal
        QTest::addColumn<QString>("text");     // toString(decimals)
        // clang-format off
        QTest::newRow("within") << qint64(101250) << 2 << "10.13" << "10.13";
        // At 2 places the largest value would round up to 100000000000000.00, past the limit, so
        // rounded() refuses; toString(2) still writes that carried text.
        QTest::newRow("the largest, to cents") << Decimal::kMaxUnits << 2 << "none" << "100000000000000.00";
        QTest::newRow("the largest, kept") << Decimal::kMaxUnits << 4 << "99999999999999.9999"
                                           << "99999999999999.9999";
        QTest::newRow("64 bits, to cents") << std::numeric_limits<qint64>::max() << 2 << "none"
                                           << "922337203685477.58";
        QTest::newRow("64 bits, whole") << std::numeric_limits<qint64>::max() << 0 << "none" << "922337203685478";
        QTest::newRow("64 bits negative, whole") << -std::numeric_limits<qint64>::max() << 0 << "none"
                                                 << "-922337203685478";
        // The smallest qint64 has no positive counterpart in 64 bits, yet it is still written
        // whole.
        QTest::newRow("the smallest of 64 bits") << std::numeric_limits<qint64>::min() << 2 << "none"
                                                 << "-922337203685477.58";
        // clang-format on
    }
    void roundingRefusesRatherThanOverflows() {
        QFETCH(qint64, units);
        QFETCH(int, decimals);
        QFETCH(QString, rounded);
        QFETCH(QString, text);
        const Decimal value = Decimal::fromUnits(units);
        const std::optional<Decimal> r = value.rounded(decimals);
        QCOMPARE(r ? r->toString(decimals) : QStringLiteral("none"), rounded);
        QCOMPARE(value.toString(decimals), text);
    }

    void sumsStayExact() {
        Decimal total;
        // Ten additions of 0.1 give exactly 1, where ten double additions fall just short of it.
        for (int i = 0; i < 10; ++i) total = total + *Decimal::parse(QStringLiteral("0.1"));
        QCOMPARE(total, Decimal::fromInteger(1));
        // Subtraction is exact too: 3 - 0.01 is 2.99.
        QCOMPARE((Decimal::fromInteger(3) - *Decimal::parse(QStringLiteral("0.01"))).toString(),
                 QStringLiteral("2.99"));
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "test_decimal.moc"
