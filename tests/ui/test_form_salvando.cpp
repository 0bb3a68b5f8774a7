// The splash and "Salvando..." windows: the download progress of the self-update turned into a
// percentage and a bar (including totals under one kilobyte), and the splash timer that only
// closes the splash.
#include "tests/support/screenshots.h"
#include "ui/form_salvando.h"
#include "ui/form_splash.h"

#include <QLabel>
#include <QProgressBar>
#include <QtTest>

class TestFormSalvando : public QObject {
    Q_OBJECT

private slots:
    void progress_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<int>("maximumAtBegin");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("position");  // -1: marquee
        QTest::addColumn<bool>("visible");

        QTest::newRow("half of 2 KB") << qint64(2048) << QList<qint64>{1024} << 2 << "50%" << 1 << true;
        QTest::newRow("all of 2 KB") << qint64(2048) << QList<qint64>{1024, 2048} << 2 << "100%" << -1 << false;
        QTest::newRow("3000 bytes hide at 2048") << qint64(3000) << QList<qint64>{2048} << 2 << "100%" << -1 << false;
        QTest::newRow("no size yet") << qint64(0) << QList<qint64>{4096} << 0 << "Salvando..." << -1 << true;
        QTest::newRow("1023 bytes of a large file")
            << qint64(10 << 20) << QList<qint64>{1023} << 10240 << "0%" << 0 << true;
        QTest::newRow("37.6 rounds to 38")
            << qint64(1000 * 1024) << QList<qint64>{376 * 1024} << 1000 << "38%" << 376 << true;
        QTest::newRow("0 whole kilobytes")
            << qint64(500) << QList<qint64>{100, 500} << 0 << "Salvando..." << -1 << true;
        QTest::newRow("server gave no size") << qint64(-1) << QList<qint64>{100} << 0 << "Salvando..." << -1 << true;
    }
    void progress() {
        QFETCH(qint64, size);
        QFETCH(QList<qint64>, counts);
        QFETCH(int, maximumAtBegin);
        QFETCH(QString, caption);
        QFETCH(int, position);
        QFETCH(bool, visible);
        TFormSalvando window;
        window.show();
        window.TamanhoDownload = size;
        window.IdFTP1WorkBegin();
        QCOMPARE(window.sProgressBar1()->maximum(), maximumAtBegin);
        for (qint64 count : counts) window.IdFTP1Work(count);
        QCOMPARE(window.sLabel1()->text(), caption);
        if (position < 0) {
            QCOMPARE(window.sProgressBar1()->maximum(), 0);
        } else {
            QCOMPARE(window.sProgressBar1()->value(), position);
        }
        QCOMPARE(window.isVisible(), visible);
        if (QByteArray(QTest::currentDataTag()) == "half of 2 KB")
            testsupport::SaveScreenshot(&window, "form_salvando_progress");
    }

    void savingWindow() {
        TFormSalvando window;
        window.show();
        QCOMPARE(window.size(), QSize(215, 100));
        QCOMPARE(window.sLabel1()->text(), QStringLiteral("Salvando..."));
        QCOMPARE(window.sProgressBar1()->maximum(), 0);  // the moving block
        // The user cannot close it; the save timer does.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        testsupport::SaveScreenshot(&window, "form_salvando");
    }

    void splashTimerOnlyClosesTheSplash() {
        TFSplash splash;
        QVERIFY(splash.Timer1.isActive());
        QCOMPARE(splash.Timer1.interval(), 7000);
        splash.show();
        QCOMPARE(splash.size(), QSize(700, 300));
        testsupport::SaveScreenshot(&splash, "splash");
        splash.Timer1Timer();
        QVERIFY(!splash.Timer1.isActive());
        QVERIFY(!splash.isVisible());
    }
};

QTEST_MAIN(TestFormSalvando)
#include "test_form_salvando.moc"
