// The "Transmitindo..." window on a real display: Xvfb with the openbox window manager, started by
// the test itself, the real main window over the road's embedded database maximized on it, and
// "Testar Status" against the simulated authority on loopback holding the request without an
// answer. While the request is held, an observer on a connection of its own to the display finds
// the waiting window's text on the screen and the main window painting again what a window over
// it uncovered; a click on the main window changes nothing, then or afterwards; "Cancelar" ends
// the wait at once and the query says so.
#include "common/ini_file.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "tests/support/x_display.h"
#include "transport/transport_settings.h"
#include "ui/form_salvando.h"
#include "ui/main_window.h"
#include "ui/waiting_window.h"
#include "ui_main_window.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

using testsupport::RoadFixture;

namespace {

// Whether `image` shows more than one colour (something was drawn on it).
bool Drawn(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

QString ScreenshotPath(const QString &name) {
    const QString folder = QStringLiteral(QVNFE_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// What the observer saw while the request was held.
struct Observed {
    bool held = false;
    QImage screen;        // the whole screen, the request held
    QImage menuBefore;    // the menu button as painted before it was covered
    QImage menuCovered;   // under the covering window
    QImage menuAfter;     // once uncovered: painted again
    bool repainted = false;
};

}  // namespace

class TestWaitingWindow : public testsupport::WindowTest<testsupport::OverFixture<RoadFixture>> {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    void cleanup() {
        questions().clear();
        const QString problems = testsupport::CloseWindowOverFixture(form_, questions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void heldStatusQuery() {
        const int order = fixture_.NewOrder({});
        {
            // Far longer than the test waits: only "Cancelar" ends the request in time.
            IniFile ini(fixture_.Generation().ConfigFile());
            ini.writeString(transmissionSection(), totalTimeoutKey(), QStringLiteral("30"));
            QVERIFY(ini.save());
        }
        form_ = std::make_unique<TForm2>(fixture_.Generation().Dm(), nullptr, [](int) { return 0; });
        testsupport::ShowOnOrder(*form_, order);
        form_->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        WaitingWindow waitingWindow(form_.get());
        ScopedNetworkWait installed(waitingWindow);
        fixture_.Server().setAnswer(SefazTestServer::statusPath(), SefazTestServer::Answer::Hanging());
        form_->sbtnConfigClick();
        QCOMPARE(ui()->sPageControl2->currentIndex(), 4);
        ui()->sComboBox9->setCurrentText(QStringLiteral("BA"));
        QTest::qWait(500);  // the window manager's placement settled, the page painted

        // The menu button "Emitente", away from the waiting window in the middle of the screen.
        QWidget *menu = ui()->sbtnEmitente;
        const QRect menuArea(menu->mapToGlobal(QPoint(0, 0)), menu->size());
        QWindow *mainWindow = form_->windowHandle();
        const QPoint local = menu->mapTo(form_.get(), menu->rect().center());
        const QPoint global = menu->mapToGlobal(menu->rect().center());

        // The observer, from outside the program's thread, once the authority holds the request.
        Observed seen;
        std::atomic<bool> observed = false;
        std::thread observer([&] {
            testsupport::ScreenReader screen;
            QDeadlineTimer deadline(30000);
            while (fixture_.Server().held().isEmpty() && !deadline.hasExpired()) QThread::msleep(20);
            seen.held = !deadline.hasExpired();
            if (seen.held && screen.connected()) {
                QThread::msleep(500);
                seen.screen = screen.grab(QRect(0, 0, 1600, 1000));
                seen.menuBefore = screen.grab(menuArea);
                screen.cover(menuArea, qRgb(255, 0, 255));
                QThread::msleep(300);
                seen.menuCovered = screen.grab(menuArea);
                screen.uncover();
                QDeadlineTimer painted(5000);
                do {
                    QThread::msleep(50);
                    seen.menuAfter = screen.grab(menuArea);
                    seen.repainted = testsupport::DifferingShare(seen.menuAfter, seen.menuBefore) < 0.01;
                } while (!seen.repainted && !painted.hasExpired());
                // The clerk clicks the menu button, as the window system delivers it.
                qt_handleMouseEvent(mainWindow, local, global, Qt::LeftButton, Qt::LeftButton,
                                    QEvent::MouseButtonPress, Qt::NoModifier, 0);
                qt_handleMouseEvent(mainWindow, local, global, Qt::NoButton, Qt::LeftButton,
                                    QEvent::MouseButtonRelease, Qt::NoModifier, 0);
                QThread::msleep(300);
            }
            observed = true;
        });

        // The clerk's "Cancelar", once the observer is done; the window's thread runs this timer
        // while the request is held.
        QElapsedTimer sinceCancel;
        bool cancelShown = false;
        QTimer cancel;
        cancel.setInterval(50);
        connect(&cancel, &QTimer::timeout, this, [&] {
            if (!observed || sinceCancel.isValid()) return;
            TFormSalvando *w = waitingWindow.window();
            cancelShown = w && w->isVisible() && w->btnCancelar()->isVisible() &&
                          QApplication::activeModalWidget() == w;
            sinceCancel.start();
            if (w) QTest::mouseClick(w->btnCancelar(), Qt::LeftButton);
        });
        cancel.start();
        QTest::mouseClick(ui()->sButton2, Qt::LeftButton);
        const qint64 afterCancel = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        cancel.stop();
        // The observer's click waits for this thread to read it.
        QVERIFY2(QTest::qWaitFor([&] { return observed.load(); }, 30000), "the observer did not end");
        observer.join();

        if (!seen.screen.isNull()) QVERIFY(seen.screen.save(ScreenshotPath(QStringLiteral("waiting_window_on_screen"))));
        QVERIFY2(seen.held, "the authority held no request");
        QVERIFY2(!seen.screen.isNull(), "the screen was not read");
        // The waiting window's text is on the screen as the window draws it.
        TFormSalvando *w = waitingWindow.window();
        QVERIFY(w);
        QCOMPARE(w->sLabel1()->text(), QStringLiteral("Transmitindo..."));
        const QRect label(w->sLabel1()->mapToGlobal(QPoint(0, 0)), w->sLabel1()->size());
        const QImage expected = w->grab().toImage().copy(QRect(w->sLabel1()->mapTo(w, QPoint(0, 0)), label.size()));
        const QImage onScreen = seen.screen.copy(label);
        onScreen.save(ScreenshotPath(QStringLiteral("waiting_window_label_on_screen")));
        QVERIFY(Drawn(expected));
        const double labelDiffers = testsupport::DifferingShare(onScreen, expected);
        QVERIFY2(labelDiffers < 0.05, qPrintable(QStringLiteral("label pixels differing: %1").arg(labelDiffers)));
        // The main window painted again what the window over it had covered.
        QVERIFY2(testsupport::DifferingShare(seen.menuCovered, seen.menuBefore) > 0.5, "the cover did not show");
        QVERIFY2(seen.repainted, "the main window did not paint the uncovered area");
        seen.menuAfter.save(ScreenshotPath(QStringLiteral("waiting_window_menu_repainted")));

        // "Cancelar" was there, and ended the wait at once; the query says it was interrupted.
        QVERIFY(cancelShown);
        QVERIFY2(afterCancel >= 0 && afterCancel < 5000, qPrintable(QString::number(afterCancel)));
        QVERIFY2(questions().texts().join(u'\n').contains(QStringLiteral("interrompida")),
                 qPrintable(questions().texts().join(u'\n')));
        QCOMPARE(fixture_.Server().held().size(), 1);
        QVERIFY(!w->isVisible());
        // The click made while the request was held changed nothing: still the settings page.
        QCOMPARE(ui()->sPageControl2->currentIndex(), 4);
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Config"));
        // And the menu works again once the window is gone.
        QTest::mouseClick(ui()->sbtnEmitente, Qt::LeftButton);
        QCOMPARE(ui()->sPageControl2->currentIndex(), 0);
    }
};

// The display comes before the application, which then runs on it.
int main(int argc, char **argv) {
    testsupport::XDisplay display;
    QString error;
    if (!display.start(&error)) {
        std::fprintf(stderr, "No display of the test's own: %s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWaitingWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_waiting_window.moc"
