// The base of the window test classes that open the main window over a test database of their
// own: the members each of them holds, in the order they are made and destroyed (the window goes
// before the database it reads), and the accessors each of them used to write again.
#pragma once

#include "engine/database/dm1.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/window_records.h"
#include "ui/main_window.h"

#include <QLatin1String>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class WindowTest : public QObject {
protected:
    QTemporaryDir home_;  // the application folder (UseTestHome)
    TestDatabase database_;
    ScriptedQuestions questions_;
    std::unique_ptr<TForm2> form_;

    TDM1 &dm() { return database_.Dm(); }
    // The window's widget of that name and type (WindowChild).
    template <class T = QLineEdit>
    T *w(const char *name) {
        return WindowChild<T>(*form_, QLatin1String(name));
    }
    // Types into a line edit as a paste does: the whole text at once.
    void type(const char *name, const QString &text) { w(name)->setText(text); }
    // Runs `sql` on the test database (ExecuteOrStop); the first value of its returning clause.
    int insert(const QString &sql, const SqlParams &params = {}) { return ExecuteOrStop(dm(), sql, params); }
};

}  // namespace testsupport
