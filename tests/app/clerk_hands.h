// What a clerk's hands do on the running program, for the whole-program test: widgets found by
// their objectName, reached by scrolling the page that holds them, clicked, typed into, combos and
// their popups, tabs, search lists, context menus; and the windows that come up in front (message
// boxes, the password question, the certificate window, file dialogs) answered as they appear.
// A hand that cannot do its work fails the running test and stops the step (clerk::Stop).
#pragma once

#include "tests/support/test_helpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace clerk {

// A hand that cannot do its work records the failure and stops the day's step with this; the step
// runner catches it. Never thrown from inside an event handler.
struct Stop {};

}  // namespace clerk

#define CLERK_VERIFY2(condition, message)                                                             \
    do {                                                                                              \
        if (!QTest::qVerify(static_cast<bool>(condition), #condition, (message), __FILE__, __LINE__)) \
            throw clerk::Stop();                                                                      \
    } while (false)
#define CLERK_VERIFY(condition) CLERK_VERIFY2(condition, "")
#define CLERK_COMPARE(actual, expected)                                                                      \
    do {                                                                                                     \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) throw clerk::Stop(); \
    } while (false)

namespace clerk {

// Every wait of the day is bounded by this; a wait that runs out fails the test.
constexpr int kWaitMs = 30000;

template <class T = QWidget>
T *Find(const QWidget *root, const QString &name) {
    T *found = root ? root->findChild<T *>(name) : nullptr;
    CLERK_VERIFY2(
        found, qPrintable(QStringLiteral("no %1 named %2").arg(QLatin1String(T::staticMetaObject.className()), name)));
    return found;
}

// Waits, the events running, until `condition` holds; false when the wait ran out.
inline bool WaitFor(const std::function<bool()> &condition, int timeoutMs = kWaitMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Brings `widget` into view: every scroll area that holds it scrolls to it.
inline void Reveal(QWidget *widget) {
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent)) area->ensureWidgetVisible(widget, 8, 8);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

inline QString Describe(const QWidget *widget) {
    return widget ? QStringLiteral("%1 \"%2\"").arg(widget->objectName(), widget->property("text").toString())
                  : QStringLiteral("nothing");
}

// Why the clerk cannot reach `widget` once its page has scrolled to it (off the screen, or clipped
// away by what holds it); empty when it can be reached.
inline QString Unreachable(QWidget *widget) {
    Reveal(widget);
    if (!widget->isVisible()) return QStringLiteral("not shown");
    const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QRect screen = widget->screen()->availableGeometry();
    if (!screen.contains(onScreen.center())) {
        return QStringLiteral("off the screen at %1,%2 (screen %3 x %4)")
            .arg(onScreen.center().x())
            .arg(onScreen.center().y())
            .arg(screen.width())
            .arg(screen.height());
    }
    // Where the click lands: the widget itself or one of its own parts (a text field's viewport).
    const QWidget *top = QApplication::widgetAt(onScreen.center());
    if (top != widget && !widget->isAncestorOf(top)) {
        return QStringLiteral("covered or clipped (on top: %1)").arg(Describe(top));
    }
    return {};
}

// Clicks `target` where the clerk would (at `at`, its centre when null), once it is shown,
// reachable and enabled.
inline void Click(QWidget *target, QPoint at = {}) {
    CLERK_VERIFY(target);
    const QString unreachable = Unreachable(target);
    CLERK_VERIFY2(unreachable.isEmpty(), qPrintable(Describe(target) + QStringLiteral(": ") + unreachable));
    CLERK_VERIFY2(target->isEnabled(), qPrintable(Describe(target) + QStringLiteral(" is disabled")));
    // A click on a window makes it the active one, as the window manager does on the desktop.
    if (target->window()->windowType() != Qt::Popup && QApplication::activeWindow() != target->window()) {
        target->window()->activateWindow();
        CLERK_VERIFY2(WaitFor([target] { return QApplication::activeWindow() == target->window(); }, 5000),
                      qPrintable(Describe(target) + QStringLiteral(": its window does not become active")));
    }
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at.isNull() ? target->rect().center() : at);
}

// Types `text` key by key into the widget that has the focus; letters outside ASCII ("ç", "ã")
// as the keyboard sends them, with their text.
inline void Keys(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Clicks into the field, selects what it holds and types `text` over it; the focus stays there.
inline void Type(QWidget *field, const QString &text) {
    CLERK_VERIFY(field);
    Click(field);
    if (!field->hasFocus()) field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Delete);
    } else {
        Keys(field, text);
    }
}

// Types into the field and leaves it with Tab, as the clerk moves to the next one.
inline void TypeAndLeave(QWidget *field, const QString &text) {
    Type(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// The row of `model` whose `column` (-1: any) shows `text`: exactly, else as a prefix, else inside
// it (blanks around ignored, any case); -1 when none.
inline int RowShowing(const QAbstractItemModel *model, int column, const QString &text) {
    int prefixed = -1;
    int containing = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int c = column < 0 ? 0 : column; c < (column < 0 ? model->columnCount() : column + 1); ++c) {
            const QString shown = model->data(model->index(row, c)).toString().trimmed();
            if (shown == text) return row;
            if (prefixed < 0 && shown.startsWith(text, Qt::CaseInsensitive)) prefixed = row;
            if (containing < 0 && shown.contains(text, Qt::CaseInsensitive)) containing = row;
        }
    }
    return prefixed >= 0 ? prefixed : containing;
}

// The column of `model` (from `column`, or any when -1) in which `row` shows `text`.
inline int ColumnShowing(const QAbstractItemModel *model, int row, int column, const QString &text) {
    if (column >= 0) return column;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->data(model->index(row, c)).toString().contains(text, Qt::CaseInsensitive)) return c;
    }
    return 0;
}

// Opens the combo's popup with the mouse and clicks the entry that shows `text`.
inline void Choose(QComboBox *combo, const QString &text) {
    CLERK_VERIFY(combo);
    // On its arrow: a click on an editable combo's text only places the cursor.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    Click(combo,
          combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo).center());
    QAbstractItemView *view = combo->view();
    CLERK_VERIFY2(WaitFor([view] { return view->isVisible(); }), qPrintable(combo->objectName()));
    const int row = RowShowing(combo->model(), combo->modelColumn(), text);
    CLERK_VERIFY2(row >= 0, qPrintable(combo->objectName() + QStringLiteral(" lists no ") + text));
    const QModelIndex index = combo->model()->index(row, combo->modelColumn());
    // The part of the entry the list shows (a narrow combo's list may be narrower than its text),
    // once the popup has laid its list out.
    const auto visible = [view, &index] { return view->visualRect(index).intersected(view->viewport()->rect()); };
    const auto shown = [view, &index, &visible] {
        view->scrollTo(index, QAbstractItemView::PositionAtCenter);
        return !visible().isEmpty() && visible().height() == view->visualRect(index).height();
    };
    const auto where = [view, &index] {
        const QRect r = view->visualRect(index);
        return QStringLiteral(" (at %1,%2 %3 x %4 in a list of %5 x %6)")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .arg(view->viewport()->width())
            .arg(view->viewport()->height());
    };
    CLERK_VERIFY2(WaitFor(shown, 5000), qPrintable(combo->objectName() + QStringLiteral(": the entry ") + text +
                                                   QStringLiteral(" cannot be seen in the popup") + where()));
    // The popup may take the clerk's click for the end of the click that opened it (a release
    // within a double-click's time); then the clerk clicks the entry again.
    for (int attempt = 0; attempt < 3 && view->isVisible(); ++attempt) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, visible().center());
        WaitFor([view] { return !view->isVisible(); }, QApplication::doubleClickInterval() * 2);
    }
    CLERK_VERIFY2(!view->isVisible(), qPrintable(combo->objectName() + QStringLiteral(": the popup stayed open")));
    CLERK_COMPARE(combo->currentText().trimmed(), combo->model()->data(index).toString().trimmed());
}

// Clicks the tab titled `title` (the whole title, or else its start) of `tabs`.
inline void OpenTab(QTabWidget *tabs, const QString &title) {
    CLERK_VERIFY(tabs);
    QTabBar *bar = tabs->tabBar();
    int index = -1;
    for (int i = 0; i < bar->count() && (index < 0 || bar->tabText(index).remove(QLatin1Char('&')) != title); ++i) {
        if (bar->tabText(i).remove(QLatin1Char('&')).startsWith(title)) index = i;
    }
    CLERK_VERIFY2(index >= 0, qPrintable(tabs->objectName() + QStringLiteral(" has no tab ") + title));
    CLERK_VERIFY2(tabs->isTabVisible(index), qPrintable(title + QStringLiteral(" is hidden")));
    Reveal(bar);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
    CLERK_COMPARE(tabs->currentIndex(), index);
}

// Clicks the row of the list that shows `text` in `column` (-1: any); its index.
inline QModelIndex ClickRow(QAbstractItemView *list, int column, const QString &text) {
    CLERK_VERIFY(list);
    CLERK_VERIFY2(
        WaitFor([list, column, &text] { return list->isVisible() && RowShowing(list->model(), column, text) >= 0; }),
        qPrintable(list->objectName() + QStringLiteral(" shows no ") + text));
    const int row = RowShowing(list->model(), column, text);
    const QModelIndex index = list->model()->index(row, ColumnShowing(list->model(), row, column, text));
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
    return index;
}

// Double-clicks the row of the list that shows `text` in `column` (-1: any), as the clerk picks it.
inline void PickRow(QAbstractItemView *list, int column, const QString &text) {
    const QModelIndex index = ClickRow(list, column, text);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
}

// Types `text` into a search field and picks the result showing it in the list that opens.
inline void Search(QLineEdit *field, const QString &text, QAbstractItemView *results, int column = -1) {
    Type(field, text);
    PickRow(results, column, text);
    CLERK_VERIFY2(WaitFor([results] { return !results->isVisible(); }),
                  qPrintable(results->objectName() + QStringLiteral(" stayed open")));
}

// Right-clicks the list's row that shows `text` in `column` (-1: any) and clicks the menu's action
// `actionText`.
inline void ContextMenu(QAbstractItemView *list, int column, const QString &text, const QString &actionText) {
    const QModelIndex index = ClickRow(list, column, text);
    const QPoint at = list->visualRect(index).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menuEvent);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QMenu *menu = nullptr;
    CLERK_VERIFY2(WaitFor([&menu] {
                      menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                      return menu != nullptr;
                  }),
                  "no context menu");
    QAction *chosen = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text().remove(QLatin1Char('&')) == actionText) chosen = action;
    }
    CLERK_VERIFY2(chosen, qPrintable(QStringLiteral("the menu has no ") + actionText));
    CLERK_VERIFY2(chosen->isEnabled(), qPrintable(actionText + QStringLiteral(" is disabled")));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
}

// The windows that come up in front while the day runs, answered in the order expected. Each
// expectation names a text the window shows (its caption, message or label) and what the clerk
// does with it. A window that nobody expected is recorded and closed; "Salvando..." closes by
// itself and is left alone.
class FrontWindows : public QObject {
public:
    using Answer = std::function<void(QWidget *window)>;

    FrontWindows() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &FrontWindows::look);
        timer_.start();
    }

    void expect(const QString &shows, Answer answer) { expected_.append({shows, std::move(answer)}); }
    // Every window seen, "<what it showed>", in order.
    QStringList seen() const { return seen_; }
    QStringList problems() const { return problems_; }
    // Expectations not met yet.
    QStringList pending() const {
        QStringList texts;
        for (const Expected &e : expected_) texts << e.shows;
        return texts;
    }
    void forgetPending() { expected_.clear(); }
    void stop() { timer_.stop(); }

    // The text a front window shows: a message box's caption and text, a question's label, the
    // certificate window's and a file dialog's caption.
    static QString textOf(const QWidget *window) {
        if (auto *box = qobject_cast<const QMessageBox *>(window)) {
            return box->windowTitle() + QStringLiteral(" | ") + box->text();
        }
        if (auto *input = qobject_cast<const QInputDialog *>(window)) {
            return input->windowTitle() + QStringLiteral(" | ") + input->labelText();
        }
        return window->windowTitle();
    }

    // The usual answers.
    static Answer button(const QString &text) {
        return [text](QWidget *window) {
            for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
                if (b->isVisible() && b->text().remove(QLatin1Char('&')) == text) {
                    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
                    return;
                }
            }
            QVNFE_FAIL_TEST(QStringLiteral("no button ") + text + QStringLiteral(" on ") + textOf(window));
            window->close();
        };
    }
    static Answer key(Qt::Key key) {
        return [key](QWidget *window) { QTest::keyClick(window, key); };
    }
    static Answer password(const QString &password) {
        return [password](QWidget *window) {
            auto *field = window->findChild<QLineEdit *>();
            auto *buttons = window->findChild<QDialogButtonBox *>();
            if (!field || !buttons || !buttons->button(QDialogButtonBox::Ok)) {
                QVNFE_FAIL_TEST(QStringLiteral("no password field on ") + textOf(window));
                window->close();
                return;
            }
            QTest::mouseClick(field, Qt::LeftButton);
            Keys(field, password);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        };
    }
    // A file dialog: the path typed into its name field and accepted.
    static Answer file(const QString &path) {
        return [path](QWidget *window) {
            auto *name = window->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *buttons = window->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            if (!name || !buttons) {
                QVNFE_FAIL_TEST(QStringLiteral("no file name field on ") + textOf(window));
                window->close();
                return;
            }
            QTest::mouseClick(name, Qt::LeftButton);
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            Keys(name, path);
            QPushButton *accept = buttons->button(QDialogButtonBox::Open) ? buttons->button(QDialogButtonBox::Open)
                                                                          : buttons->button(QDialogButtonBox::Save);
            if (!accept)
                accept =
                    buttons->buttons().value(0) ? qobject_cast<QPushButton *>(buttons->buttons().first()) : nullptr;
            if (!accept) {
                QVNFE_FAIL_TEST(QStringLiteral("no accept button on ") + textOf(window));
                window->close();
                return;
            }
            QTest::mouseClick(accept, Qt::LeftButton);
        };
    }

private:
    struct Expected {
        QString shows;
        Answer answer;
    };

    void look() {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || window == answering_ || !window->isVisible()) return;
        if (QLatin1String(window->metaObject()->className()) == QLatin1String("TFormSalvando")) return;
        // One turn of the loop after it showed, so that it is laid out and has its focus.
        if (window != shown_) {
            shown_ = window;
            return;
        }
        answering_ = window;
        const QString text = textOf(window);
        seen_ << text;
        qInfo().noquote() << "front window:" << QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        if (expected_.isEmpty() || !text.contains(expected_.first().shows)) {
            problems_ << QStringLiteral("unexpected window: ") + text +
                             (expected_.isEmpty() ? QString()
                                                  : QStringLiteral(" (expected: ") + expected_.first().shows + u')');
            QPointer<QWidget> shut(window);
            QTimer::singleShot(0, this, [shut] {
                if (auto *dialog = qobject_cast<QDialog *>(shut.data())) {
                    dialog->reject();
                } else if (shut) {
                    shut->close();
                }
            });
            return;
        }
        Answer answer = expected_.takeFirst().answer;
        QPointer<QWidget> target(window);
        // Queued: an answer that brings up the next window must not hold this timer.
        QTimer::singleShot(0, this, [target, answer] {
            if (target) answer(target);
        });
    }

    QTimer timer_;
    QList<Expected> expected_;
    QPointer<QWidget> answering_;
    QPointer<QWidget> shown_;
    QStringList seen_;
    QStringList problems_;
};

}  // namespace clerk
