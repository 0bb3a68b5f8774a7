// The base of the window test classes: the main window over a database, and the accessors each of
// them used to write again. What the window works over, its ground, is a test database of the
// class's own by default, or an engine test fixture's (OverFixture). The ground is a base of the
// class, so it is made before the window and destroyed after it (the window goes before the
// database it reads).
#pragma once

#include "engine/database/dm1.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_records.h"
#include "ui/main_window.h"
#include "ui/order_page.h"

#include <QLatin1String>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A test database of the class's own, made by its initTestCase, in an application folder of its
// own (UseTestHome), with the questions scripted.
struct OwnDatabase {
    QTemporaryDir home_;
    TestDatabase database_;
    ScriptedQuestions questions_;

    TDM1 &dm() { return database_.Dm(); }
    ScriptedQuestions &questions() { return questions_; }
};

// The database and questions of an engine test fixture: the generation fixture, or the road
// fixture around one.
template <class Fixture>
struct OverFixture {
    Fixture fixture_;

    TDM1 &dm() { return generation().Dm(); }
    ScriptedQuestions &questions() { return generation().Questions(); }

private:
    auto &generation() {
        if constexpr (requires { fixture_.Generation(); })
            return fixture_.Generation();
        else
            return fixture_;
    }
};

template <class Ground = OwnDatabase>
class WindowTest : public QObject, protected Ground {
protected:
    std::unique_ptr<TForm2> form_;

    // A new window over the ground's database whose random source gives 0, not shown yet.
    void makeWindow() {
        form_ = std::make_unique<TForm2>(this->dm(), nullptr, [](int) { return 0; });
    }
    WindowForms ui() { return WindowForms(*form_); }
    OrderPage &page() { return form_->orders(); }
    // The order of the invoice page's current row.
    int currentOrder() { return page().QryPedidos.codPedidos(page().currentRow()); }
    // Makes `cod` the current row of the invoice page's order list (SelectOrder).
    void select(int cod) { SelectOrder(*form_, cod); }
    // The window's widget of that name and type (WindowChild).
    template <class T = QLineEdit>
    T *w(const char *name) {
        return WindowChild<T>(*form_, QLatin1String(name));
    }
    // Types into a line edit as a paste does: the whole text at once.
    void type(const char *name, const QString &text) { w(name)->setText(text); }
    // Runs `sql` on the ground's database (ExecuteOrStop); the first value of its returning clause.
    int insert(const QString &sql, const SqlParams &params = {}) { return ExecuteOrStop(this->dm(), sql, params); }
    // How many rows `table` holds (CountRows).
    int count(const QString &table) { return CountRows(this->dm(), table); }
};

}  // namespace testsupport
