// Every widget of the main window, page by page, as the user meets it after the first activation:
// objectName, class, Tag, place on its page, the hidden and disabled marks, and the caption. The
// listing is compared with the one kept beside this test, so moving a page into a form of its own
// changes nothing a user sees. A screenshot of every page visited.
//
// When the window changes on purpose, the listing written into the build folder
// (main_window_listing.txt) replaces the kept one.
#include "tests/support/fixed_screen.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_test.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

const QSize kScreen(1920, 1080);

// A page of a tab widget: the widget its stack shows.
bool IsTabPage(const QWidget *w) {
    const auto *stack = w->parentWidget() ? qobject_cast<const QStackedWidget *>(w->parentWidget()) : nullptr;
    return stack && qobject_cast<const QTabWidget *>(stack->parentWidget());
}

// The innermost tab page that holds `w`, or the window.
QWidget *PageOf(const QWidget *w) {
    QWidget *holder = w->parentWidget();
    while (holder && !holder->isWindow() && !IsTabPage(holder)) holder = holder->parentWidget();
    return holder;
}

// "sTabNFe/tabDadosNFe": the tab pages from the window down to `page`.
QString PathOf(const QWidget *page) {
    QStringList names;
    for (const QWidget *p = page; p; p = PageOf(p)) {
        names.prepend(p->objectName());
        if (p->isWindow()) break;
    }
    return names.join(QLatin1Char('/'));
}

QString OneLine(QString text) {
    return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"));
}

// The class the form gives the widget; a tab page is listed as the Qt class its form is built on,
// whichever class of ours carries the page's logic.
QString ClassOf(const QWidget *w) {
    const QMetaObject *meta = w->metaObject();
    if (IsTabPage(w)) {
        while (meta->superClass() && !QByteArray(meta->className()).startsWith('Q')) meta = meta->superClass();
    }
    return QString::fromLatin1(meta->className());
}

// What the widget shows as its caption: a label's or button's text, a group's title, the tab
// titles, the items of a fixed list, the columns of a report list; its hint after a bar.
QString CaptionOf(const QWidget *w) {
    QStringList parts;
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        parts << label->text();
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        parts << button->text();
    } else if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
        parts << group->title();
    } else if (const auto *tabs = qobject_cast<const QTabWidget *>(w)) {
        for (int i = 0; i < tabs->count(); ++i) parts << tabs->tabText(i);
    } else if (const auto *combo = qobject_cast<const QComboBox *>(w); combo && !qobject_cast<const LookupComboBox *>(w)) {
        for (int i = 0; i < combo->count(); ++i) parts << combo->itemText(i);
    } else if (const auto *list = qobject_cast<const QTreeWidget *>(w)) {
        for (int i = 0; i < list->columnCount(); ++i) parts << list->headerItem()->text(i);
    }
    QString caption = OneLine(parts.join(QLatin1Char('|')));
    if (!w->toolTip().isEmpty()) caption += QStringLiteral(" || ") + OneLine(w->toolTip());
    return caption;
}

QString LineOf(const QWidget *w) {
    const QWidget *page = PageOf(w);
    const QPoint at = w->mapTo(page, QPoint(0, 0));
    const QVariant tag = w->property("Tag");
    QStringList marks;
    if (!IsTabPage(w) && w->isHidden()) marks << QStringLiteral("hidden");
    if (w->testAttribute(Qt::WA_ForceDisabled)) marks << QStringLiteral("disabled");
    return QStringList{PathOf(page),
                       w->objectName(),
                       ClassOf(w),
                       tag.isValid() ? QString::number(tag.toInt()) : QStringLiteral("-"),
                       QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height()),
                       marks.join(QLatin1Char(',')),
                       CaptionOf(w)}
        .join(QLatin1Char('\t'));
}

}  // namespace

class TestWindowListing : public testsupport::WindowTest<> {
    Q_OBJECT

    QStringList lines_;

    // The page and the widgets whose innermost page it is, listed while the page shows (named
    // ones: Qt's own parts are not the form's); then every page of the tab widgets on it, hidden
    // tabs too.
    void visit(QWidget *page, bool innerPages = true) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (IsTabPage(page)) lines_ << LineOf(page);
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (w->window() != form_.get() || PageOf(w) != page || IsTabPage(w)) continue;
            if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
            if (qobject_cast<const QTabBar *>(w->parentWidget())) continue;
            lines_ << LineOf(w);
        }
        testsupport::SaveScreenshot(form_.get(), QStringLiteral("listing_") + PathOf(page));
        if (!innerPages) return;
        for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
            if (PageOf(tabs) != page) continue;
            const int current = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                const bool shown = tabs->isTabVisible(i);
                tabs->setTabVisible(i, true);
                tabs->setCurrentIndex(i);
                visit(tabs->widget(i));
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

    void everyPageAsKept() {
        QVERIFY(testsupport::OpenMainWindow(form_, database_.Dm(), questions_));
        // The frame with its button bar, then each page as its menu button opens it.
        const QList<std::pair<QString, QString>> menu = {{QStringLiteral("sbtnEmitente"), QStringLiteral("sTabEmitente")},
                                                         {QStringLiteral("sbtnCliente"), QStringLiteral("sTabCliente")},
                                                         {QStringLiteral("sbtnProduto"), QStringLiteral("sTabProduto")},
                                                         {QStringLiteral("sbtnNFe"), QStringLiteral("sTabNFe")},
                                                         {QStringLiteral("sbtnConfig"), QStringLiteral("sTabSheet7")}};
        for (const auto &[button, page] : menu) {
            testsupport::WindowChild<QAbstractButton>(*form_, button)->click();
            if (lines_.isEmpty()) visit(form_.get(), false);
            visit(testsupport::WindowChild<QWidget>(*form_, page));
        }
        lines_.sort();
        const QByteArray listing = lines_.join(QLatin1Char('\n')).toUtf8() + '\n';
        QFile written(QStringLiteral(QVNFE_LISTING_WRITTEN));
        QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write(listing);
        written.close();

        QFile kept(QStringLiteral(QVNFE_LISTING_KEPT));
        QVERIFY2(kept.open(QIODevice::ReadOnly), qPrintable(kept.fileName()));
        const QStringList expected = QString::fromUtf8(kept.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList actual = QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList differences;
        for (const QString &line : expected) {
            if (!actual.contains(line)) differences << QStringLiteral("- ") + line;
        }
        for (const QString &line : actual) {
            if (!expected.contains(line)) differences << QStringLiteral("+ ") + line;
        }
        QVERIFY2(differences.isEmpty(), qPrintable(QStringLiteral("%1 lines differ from %2:\n%3")
                                                       .arg(differences.size())
                                                       .arg(kept.fileName(), differences.mid(0, 60).join('\n'))));

        const QString problems = testsupport::CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }
};

int main(int argc, char **argv) {
    return testsupport::RunOnFixedScreen<QApplication, TestWindowListing>(argc, argv, kScreen);
}

#include "test_window_listing.moc"
