// Qt's own dialogs in Brazilian Portuguese through Qt's translation, the default locale untouched:
// the password box the program asks with, the file dialog of the XML import, and the numbers and
// dates that files and the database take.
#include "tests/support/screenshots.h"
#include "ui/dialog_questions.h"
#include "ui/qt_translation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The texts of the buttons of the modal dialog that `ask` opens (without their '&'), read while it
// is up; the dialog is then closed unanswered and its screenshot saved as `shot`.
template <class Dialog>
QStringList ButtonsOfDialog(const std::function<void()> &ask, const QString &shot) {
    QStringList texts;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        for (QDialogButtonBox *box : dialog->template findChildren<QDialogButtonBox *>()) {
            for (QAbstractButton *button : box->buttons()) texts << button->text().remove(QLatin1Char('&'));
        }
        testsupport::SaveScreenshot(dialog, shot);
        dialog->reject();
    });
    poll.start();
    ask();
    return texts;
}

}  // namespace

class TestQtTranslation : public QObject {
    Q_OBJECT

    QLocale before_;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        before_ = QLocale();
        QVERIFY(installQtTranslation());
        QVERIFY(installQtTranslation());  // once is enough; a second call changes nothing
    }

    // The password box: "OK" and "Cancelar".
    void passwordBox() {
        DialogQuestions dialogs;
        std::optional<QString> answer = QStringLiteral("unchanged");
        const QStringList buttons = ButtonsOfDialog<QInputDialog>(
            [&] { answer = dialogs.askPassword(QStringLiteral("Informe a senha do certificado:"), QStringLiteral("Senha")); },
            QStringLiteral("qt_translation_password"));
        QVERIFY2(buttons.contains(QStringLiteral("Cancelar")) && buttons.contains(QStringLiteral("OK")),
                 qPrintable(buttons.join(QLatin1Char('|'))));
        QVERIFY(!answer);
    }

    // The import's file dialog: "Abrir" and "Cancelar".
    void importFileDialog() {
        QTemporaryDir folder;
        DialogQuestions dialogs;
        const QStringList buttons = ButtonsOfDialog<QFileDialog>(
            [&] {
                QVERIFY(!dialogs.chooseFile(UserQuestions::FileChoice::OpenFile, QStringLiteral("Importar XML"),
                                            folder.path(), QStringLiteral("XML (*.xml)")));
            },
            QStringLiteral("qt_translation_file_dialog"));
        QVERIFY2(buttons.contains(QStringLiteral("Abrir")) && buttons.contains(QStringLiteral("Cancelar")),
                 qPrintable(buttons.join(QLatin1Char('|'))));
    }

    // Only the texts change: numbers keep their decimal point and dates their form.
    void defaultLocaleUntouched() {
        QCOMPARE(QLocale(), before_);
        QCOMPARE(QLocale().toString(1234.5, 'f', 2), QStringLiteral("1,234.50"));
        QCOMPARE(QLocale().toString(QDate(2026, 2, 3), QStringLiteral("dd/MM/yyyy")), QStringLiteral("03/02/2026"));
        QCOMPARE(QLocale().toString(QDate(2026, 2, 3), QLocale::ShortFormat), QStringLiteral("2/3/26"));
    }
};

QTEST_MAIN(TestQtTranslation)
#include "test_qt_translation.moc"
