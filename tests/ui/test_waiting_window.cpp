// The "Transmitindo..." window while a request to the authority blocks the program: the real main
// window over the road's embedded database, "Testar Status" against the simulated authority on
// loopback holding the connection without an answer. The window is up, modal and painted before
// the request leaves and until it is back; a click on a menu button that arrives meanwhile (from
// another thread, as the window system delivers it) changes nothing, then or afterwards.
#include "common/ini_file.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "transport/transport_settings.h"
#include "ui/form_salvando.h"
#include "ui/main_window.h"
#include "ui/waiting_window.h"
#include "ui_main_window.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using testsupport::RoadFixture;

namespace {

// The real waiting window, watched: what it looked like as each wait began and ended.
class WatchedWait : public NetworkWait {
public:
    explicit WatchedWait(WaitingWindow &window) : window_(window) {}

    void begin() override {
        window_.begin();
        ++begun;
        upAtBegin = up();
        if (TFormSalvando *w = window_.window()) {
            label = w->sLabel1()->text();
            painted = w->screen()->grabWindow(w->winId());
            testsupport::SaveScreenshot(w, QStringLiteral("waiting_window"));
        }
    }
    void end() override {
        upAtEnd = up();
        window_.end();
        ++ended;
    }

    int begun = 0;
    int ended = 0;
    bool upAtBegin = false;
    bool upAtEnd = false;
    QString label;
    QPixmap painted;

private:
    bool up() const {
        TFormSalvando *w = window_.window();
        return w && w->isVisible() && w->windowModality() == Qt::ApplicationModal &&
               QApplication::activeModalWidget() == w;
    }
    WaitingWindow &window_;
};

// Whether `image` shows more than one colour (something was drawn on it).
bool Drawn(const QImage &image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return true;
    return false;
}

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
            // The held request gives up after a second.
            IniFile ini(fixture_.Generation().ConfigFile());
            ini.writeString(transmissionSection(), totalTimeoutKey(), QStringLiteral("1"));
            QVERIFY(ini.save());
        }
        form_ = std::make_unique<TForm2>(fixture_.Generation().Dm(), nullptr, [](int) { return 0; });
        testsupport::ShowOnOrder(*form_, order);
        WaitingWindow waitingWindow(form_.get());
        WatchedWait watched(waitingWindow);
        ScopedNetworkWait installed(watched);
        fixture_.Server().setAnswer(SefazTestServer::statusPath(), SefazTestServer::Answer::Hanging());
        form_->sbtnConfigClick();
        QCOMPARE(ui()->sPageControl2->currentIndex(), 4);
        ui()->sComboBox9->setCurrentText(QStringLiteral("BA"));

        // Once the authority holds the request, the clerk clicks "Emitente" in the menu.
        QWindow *mainWindow = form_->windowHandle();
        const QPoint button = ui()->sbtnEmitente->mapTo(form_.get(), ui()->sbtnEmitente->rect().center());
        const QPoint global = form_->mapToGlobal(button);
        std::atomic<bool> clicked = false;
        std::thread clerk([&] {
            QDeadlineTimer deadline(30000);
            while (fixture_.Server().held().isEmpty() && !deadline.hasExpired()) QThread::msleep(20);
            if (deadline.hasExpired()) return;
            // As the window system delivers them: queued for the program, which reads them when it
            // next processes events (this call returns then).
            qt_handleMouseEvent(mainWindow, button, global, Qt::LeftButton, Qt::LeftButton,
                                QEvent::MouseButtonPress, Qt::NoModifier, 0);
            qt_handleMouseEvent(mainWindow, button, global, Qt::NoButton, Qt::LeftButton,
                                QEvent::MouseButtonRelease, Qt::NoModifier, 0);
            clicked = true;
        });
        QTest::mouseClick(ui()->sButton2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(clicked.load(), 30000);
        clerk.join();
        QCoreApplication::processEvents();

        // The click changed nothing: still the settings page, in mode "Config".
        QCOMPARE(ui()->sPageControl2->currentIndex(), 4);
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Config"));
        QCOMPARE(fixture_.Server().held().size(), 1);
        QCOMPARE(watched.begun, 1);
        QCOMPARE(watched.ended, 1);
        QVERIFY(watched.upAtBegin);
        QVERIFY(watched.upAtEnd);
        QCOMPARE(watched.label, QStringLiteral("Transmitindo..."));
        QVERIFY(Drawn(watched.painted.toImage()));
        QVERIFY(waitingWindow.window() && !waitingWindow.window()->isVisible());
        // And the menu works again once the window is gone.
        QTest::mouseClick(ui()->sbtnEmitente, Qt::LeftButton);
        QCOMPARE(ui()->sPageControl2->currentIndex(), 0);
    }
};

QTEST_MAIN(TestWaitingWindow)
#include "test_waiting_window.moc"
