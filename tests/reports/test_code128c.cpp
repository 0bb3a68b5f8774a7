// Code 128 of the access key: the symbols of a digit string in set C and of a key with letters
// switching to set B and back, the refusal of anything but an even count of digits and upper-case
// letters, and bars that zbar reads back from a picture (every pair value 00 to 99 among them).
#include "reports/code128c.h"
#include "reports/erro_relatorio.h"
#include "tests/reports/pdf_tools.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

class TestCode128C : public QObject {
    Q_OBJECT

private slots:
    void symbols() {
        // Start C, 12, 34, check (105 + 12*1 + 34*2) mod 103 = 82, stop.
        QCOMPARE(Code128C::symbols(QStringLiteral("1234")), (QList<int>{105, 12, 34, 82, 106}));
        const QList<int> widths = Code128C::widths(QStringLiteral("1234"));
        QCOMPARE(widths.size(), 4 * 6 + 7);
        int modules = 0;
        for (int i = 0; i < widths.size(); ++i) {
            modules += widths[i];
            if (i % 6 == 5 && i < 24) QCOMPARE(modules % 11, 0);  // every symbol is 11 modules wide
        }
        QCOMPARE(modules, 4 * 11 + 13);
        QCOMPARE(Code128C::moduleCount(QStringLiteral("1234")), modules + 2 * Code128C::kQuietZone);
    }

    // Symbol values worked by hand from the standard's tables: set B values are the ASCII code
    // minus 32; 99 and 100 switch to sets C and B, 104 and 105 start in B and C.
    void switchingSets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        // Start C, 12, 34, Code B, A (33), B (34), Code C, 56, 78; check (105 + 12 + 68 + 300 + 132
        // + 170 + 594 + 392 + 624) mod 103 = 2397 mod 103 = 28.
        QTest::newRow("letters between digits")
            << "1234AB5678" << QList<int>{105, 12, 34, 100, 33, 34, 99, 56, 78, 28, 106};
        // Start B, A (33), 1 (17) in B to leave pairs, Code C, 23, 45; check (104 + 33 + 34 + 297 + 92
        // + 225) mod 103 = 785 mod 103 = 64.
        QTest::newRow("odd digits after a letter") << "A12345" << QList<int>{104, 33, 17, 99, 23, 45, 64, 106};
        // Digits too few for set C stay in B: Start B, Z (58), 1 (17), 2 (18), Y (57); check
        // (104 + 58 + 34 + 54 + 228) mod 103 = 478 mod 103 = 66.
        QTest::newRow("short digits stay in B") << "Z12Y" << QList<int>{104, 58, 17, 18, 57, 66, 106};
    }
    void switchingSets() {
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        QCOMPARE(Code128C::symbols(text), expected);
    }

    void refused_data() {
        QTest::addColumn<QString>("digits");
        QTest::newRow("empty") << "";
        QTest::newRow("odd count") << "123";
        QTest::newRow("lower-case letter") << "12a4";
        QTest::newRow("blank") << "12 4";
        QTest::newRow("key in groups") << "3515 1211 2223 3300 0181 5500 1000 0001 2310 0004 5678";
    }
    void refused() {
        QFETCH(QString, digits);
        QVERIFY_THROWS_EXCEPTION(ErroRelatorio, Code128C::symbols(digits));
        QVERIFY(!Code128C::refusal(digits).isEmpty());
        QImage image(100, 20, QImage::Format_RGB32);
        QPainter painter(&image);
        QVERIFY_THROWS_EXCEPTION(ErroRelatorio, Code128C::draw(painter, QRectF(0, 0, 100, 20), digits));
    }

    void readBack_data() {
        QTest::addColumn<QString>("digits");
        QTest::newRow("two digits") << "00";
        QTest::newRow("access key") << "35151211222333000181550010000001231000045678";
        QTest::newRow("access key of an alphanumeric CNPJ") << "35261212ABC34501DE35550010000000011123456789";
        QString all;
        for (int i = 0; i < 100; ++i) all += QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("every pair value") << all;
    }
    void readBack() {
        QFETCH(QString, digits);
        const int modules = Code128C::moduleCount(digits);
        QImage image(modules * 3 + 40, 140, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Code128C::draw(painter, QRectF(20, 20, modules * 3, 100), digits);
        }
        const QString png = testsupport::ReviewFolder() + QStringLiteral("/code128c_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(image.save(png));
        QCOMPARE(testsupport::ReadBarcodes(png), digits);
    }
};

QTEST_MAIN(TestCode128C)
#include "test_code128c.moc"
