// The main window of the window tests: opened before each case over a test database, in an
// application folder of the test's own, with the questions scripted; closed after it.
#pragma once

#include "common/user_questions.h"
#include "tests/support/scripted_questions.h"
#include "ui/main_window.h"
#include "ui/order_page.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace testsupport {

// Points the application folder at `home`; the keyring's bus points nowhere, so nothing reaches the
// user's keyring.
inline void UseTestHome(const QTemporaryDir &home) {
    qputenv("QVNFE_HOME", home.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath(QStringLiteral("no-bus")).toUtf8());
}

// A new window over `dm` whose random source gives `draw`; `prepare` runs before it is shown. False
// when it did not come up active.
inline bool OpenMainWindow(std::unique_ptr<TForm2> &form, TDM1 &dm, ScriptedQuestions &questions, int draw = 0,
                           const std::function<void(TForm2 &)> &prepare = {}) {
    questions.clear();
    UserQuestions::setCurrent(&questions);
    form = std::make_unique<TForm2>(dm, nullptr, [draw](int) { return draw; });
    if (prepare) prepare(*form);
    form->show();
    if (!QTest::qWaitFor([&] { return form->firstActivationDone(); })) return false;
    form->activateWindow();
    return QTest::qWaitForWindowActive(form.get());
}

// Closes the window; what the scripted questions found wrong, empty when nothing.
inline QString CloseMainWindow(std::unique_ptr<TForm2> &form, ScriptedQuestions &questions) {
    form.reset();
    UserQuestions::setCurrent(nullptr);
    return questions.problems().join(QLatin1Char('\n'));
}

// Closes a window whose questions stay the program's current ones (a fixture's): what they found
// wrong, empty when nothing; they are cleared for the next case either way.
inline QString CloseWindowOverFixture(std::unique_ptr<TForm2> &form, ScriptedQuestions &questions) {
    form.reset();
    const QString problems = questions.problems().join(QLatin1Char('\n'));
    questions.clear();
    return problems;
}

// Shows a window made over a database of orders (resized for the screenshots), optionally made the
// active window, and on the invoice page makes `order` the list's current row.
inline void ShowOnOrder(TForm2 &form, int order, bool activate = false) {
    form.resize(1280, 860);
    form.show();
    QTRY_VERIFY(form.firstActivationDone());
    if (activate) {
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    form.orders().sbtnNFeClick();
    form.orders().refreshList(order);
    QCOMPARE(form.orders().QryPedidos.codPedidos(form.orders().currentRow()), order);
}

}  // namespace testsupport
