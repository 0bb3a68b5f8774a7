// The main window on a screen of 1366 x 768, as on many of the clerks' notebooks (the offscreen
// platform configured with that screen): the menu scaled to the screen's height, a minimum size no
// larger than 1280 x 720, and every button of every page within reach, scrolled into view where
// its page does not fit. A screenshot of every page visited.
#include "tests/support/fixed_screen.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/main_window.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using testsupport::SaveScreenshot;

namespace {

const QSize kScreen(1366, 768);
const QSize kLargestMinimum(1280, 720);

// Whether all of `widget` shows inside every widget that holds it, up to the window.
bool WhollyShown(const QWidget *widget) {
    const QWidget *window = widget->window();
    const QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *holder = widget->parentWidget(); holder && holder != window; holder = holder->parentWidget()) {
        if (!QRect(holder->mapTo(window, QPoint(0, 0)), holder->size()).contains(rect)) return false;
    }
    return window->rect().contains(rect);
}

// The buttons a user may press on what shows now: named ones, not Qt's own.
QList<QAbstractButton *> ShownButtons(QWidget *under) {
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : under->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button)) continue;
        if (button->objectName().isEmpty() || button->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (button->isVisibleTo(button->window())) buttons << button;
    }
    return buttons;
}

// Scrolls every scroll area that holds `widget` until it shows, the innermost first.
void ScrollTo(QWidget *widget) {
    for (QWidget *holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(holder)) area->ensureWidgetVisible(widget, 0, 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace

class TestSmallScreen : public testsupport::WindowTest<> {
    Q_OBJECT

    // Every page of every tab widget under `page` shown in turn (hidden tabs too: a mode or an
    // order shows them), `visit` run on each.
    void everyTabOf(QWidget *page, const QString &path, const std::function<void(QWidget *, const QString &)> &visit) {
        visit(page, path);
        for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
            // Only the tab widgets directly on this page; deeper ones are visited through their page.
            QWidget *holder = tabs->parentWidget();
            while (holder && holder != page && !qobject_cast<QTabWidget *>(holder)) holder = holder->parentWidget();
            if (holder != page) continue;
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                const bool shown = tabs->isTabVisible(i);
                tabs->setTabVisible(i, true);
                tabs->setCurrentIndex(i);
                everyTabOf(tabs->widget(i), path + QLatin1Char('/') + tabs->tabText(i), visit);
                tabs->setTabVisible(i, shown);
            }
            tabs->setCurrentIndex(current);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
    }
    void init() { QVERIFY(testsupport::OpenMainWindow(form_, database_.Dm(), questions_)); }
    void cleanup() {
        const QString problems = testsupport::CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The menu scaled to the screen's height: (768 - 868) / 868 x 100 + 98, to the nearest, is 86 %.
    void menuScaledToTheScreen() {
        QCOMPARE(ui()->sPanel47->width(), 140);             // 163 x 86 %
        QCOMPARE(ui()->sbtnEmitente->minimumHeight(), 38);  // 44 x 86 %
        QCOMPARE(TForm2::EscalaDoMenu(1080), 122);
        QCOMPARE(TForm2::EscalaDoMenu(768), 86);
        QCOMPARE(TForm2::EscalaDoMenu(868), 98);
    }

    // Maximised on the screen, or at the largest minimum allowed: the window fits, and every button
    // of every page, of its inner pages and of the button bar can be brought into view and shows
    // whole.
    void everyButtonWithinReach_data() {
        QTest::addColumn<QSize>("size");  // empty: maximised
        QTest::newRow("maximised on 1366 x 768") << QSize();
        QTest::newRow("1280 x 720") << kLargestMinimum;
    }
    void everyButtonWithinReach() {
        QFETCH(QSize, size);
        if (size.isValid()) {
            form_->showNormal();
            form_->resize(size);
        }
        QTRY_VERIFY(QGuiApplication::primaryScreen()->geometry().contains(form_->frameGeometry()));
        const QSize windowSize = form_->size();
        const QString tag = size.isValid() ? QStringLiteral("1280x720") : QStringLiteral("1366x768");

        QStringList unreachable;
        // What every page asks of the window, whatever it shows: no more than 1280 x 720, so the
        // window keeps its size.
        const auto fits = [&](const QString &path) {
            const QSize minimum = form_->minimumSizeHint().expandedTo(form_->minimumSize());
            if (minimum.width() > kLargestMinimum.width() || minimum.height() > kLargestMinimum.height() ||
                form_->size() != windowSize) {
                unreachable << QStringLiteral("%1: minimum %2 x %3, window %4 x %5")
                                   .arg(path)
                                   .arg(minimum.width())
                                   .arg(minimum.height())
                                   .arg(form_->width())
                                   .arg(form_->height());
            }
        };
        const QList<std::pair<QAbstractButton *, QString>> menu = {
            {ui()->sbtnEmitente, QStringLiteral("Emitente")},
            {ui()->sbtnCliente, QStringLiteral("Cliente")},
            {ui()->sSpeedButton1, QStringLiteral("Transportadora")},
            {ui()->sbtnProduto, QStringLiteral("Produto")},
            {ui()->sbtnNFe, QStringLiteral("NFe")},
            {ui()->sbtnConfig, QStringLiteral("Configuracoes")}};
        for (const auto &[button, name] : menu) {
            QVERIFY2(WhollyShown(button), qPrintable(button->objectName()));
            QTest::mouseClick(button, Qt::LeftButton);
            // What the program shows only in some states shows too: the transmission's answer, the
            // ICMS ST group of an ST item, the inutilização's answer and the service status.
            for (const char *shown :
                 {"sPanel30", "Label182", "Label166", "sGroupBox40", "sPanel35", "Label48", "sImage3", "sLabel14"}) {
                testsupport::WindowChild<QWidget>(*form_, QLatin1String(shown))->show();
            }
            everyTabOf(ui()->sPageControl2->currentWidget(), name, [&](QWidget *page, const QString &path) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                fits(path);
                for (QWidget *under : {page, static_cast<QWidget *>(ui()->sPanel2)}) {
                    for (QAbstractButton *shown : ShownButtons(under)) {
                        ScrollTo(shown);
                        if (!WhollyShown(shown)) unreachable << path + QLatin1Char(':') + shown->objectName();
                    }
                }
                SaveScreenshot(form_.get(), QStringLiteral("small_screen_%1_%2").arg(tag, path));
            });
        }
        unreachable.removeDuplicates();
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv) {
    return testsupport::RunOnFixedScreen<QApplication, TestSmallScreen>(argc, argv, kScreen);
}

#include "test_small_screen.moc"
