// The base of the tests of a settings page in the real main window: a database of the class's own,
// and before each case the window opened as on a laptop's screen of 1366 x 768 (SettingsTestMain),
// on the group "Configurações" with the page under test in view; after it the window closed and the
// questions' script checked.
#pragma once

#include "tests/support/fixed_screen.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/test_database.h"
#include "tests/support/window_test.h"
#include "ui/settings_page.h"
#include "ui_settings_page.h"

#include <QApplication>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

namespace testsupport {

class SettingsTest : public WindowTest<> {
protected:
    Ui::SettingsPage *settings_ = nullptr;

    // For initTestCase.
    void makeDatabase() {
        QVERIFY(home_.isValid());
        UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
    }
    // For init: the window on the settings, `page` of them shown.
    template <class Page>
    void openOn(Page *Ui_SettingsPage::*page) {
        QVERIFY(OpenMainWindow(form_, database_.Dm(), questions_));
        showSettings(page);
    }
    // The group "Configurações" again, `page` of it shown.
    template <class Page>
    void showSettings(Page *Ui_SettingsPage::*page) {
        form_->sbtnConfigClick();
        settings_ = form_->settings().form();
        settings_->sPageControl4->setCurrentWidget(settings_->*page);
    }
    // For cleanup.
    void closeWindow() {
        const QString problems = CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The messages the clerk was shown, without the file choices.
    QStringList messages() const {
        QStringList texts;
        for (const ScriptedQuestions::Asked &asked : questions_.asked()) {
            if (asked.kind != ScriptedQuestions::Kind::File) texts << asked.text;
        }
        return texts;
    }
};

// The main() of such a test: the window on the screen of a common laptop, as its pictures show it.
template <class Test>
int SettingsTestMain(int argc, char **argv) {
    return RunOnFixedScreen<QApplication, Test>(argc, argv, QSize(1366, 768));
}

}  // namespace testsupport
