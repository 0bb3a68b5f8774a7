// Runs the program's start-up with scripted answers and prints what happened, one fact a line:
// the questions and messages, each text the splash shows as it is painted, whether the splash was
// shown, the window's mode, the certificate chooser in use, a text of Qt's own and the default
// locale, page and start panel, the schema version, the database's lock folder and the
// single-instance socket, and the exit code. The start-up test runs it as a separate process.
//
//   qvnfe_startup_driver [--answers=yes,no,pw:secret] [--stay] [--query-status] [--screenshot=name]
//                        [--update-key=file] [--search=text] [--dialogs] [--edit-order=text]
//                        [--upgrade-stretch=orders] [--list] [--] [program arguments]
//
// Without --stay the driver quits once the main window's first activation has run; with it, it
// prints "ready" and waits until a second start asks it to come forward. --query-status clicks
// "Testar Status" of the settings page for BA once the loop runs. With --search it runs the order
// list's search for the text on the session's connection and prints how many rows the database
// read for it ("search reads: n"). --dialogs leaves the questions to the program's own dialogs, as
// main() does. --edit-order puts the first order of the list that may be edited in "Editar" with
// `text` typed over its additional information, unsaved, and prints what the field then holds
// ("typed: ..."). A start with a document, and a document a second start hands over, print the
// invoice page it was opened in ("invoice: issuer | recipient | items n") and close the window
// without its question about the unsaved invoice. --upgrade-stretch sets how many orders each
// stretch of an upgrade statement that goes over the orders holds, so that a small database's
// upgrade still takes many stretches. --list opens the order list of the invoice page and prints
// each order it shows with its status ("listed: number | status").
#include "app/application.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "common/app_folder.h"
#include "engine/database/schema.h"
#include "engine/database/sql_statement.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/window_forms.h"
#include "ui/main_window.h"
#include "ui/order_list_model.h"
#include "ui/sel_win_cert_form.h"
#include "ui_main_window.h"

#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

void Print(const QString &line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class PrintingQuestions : public ScriptedQuestions {
public:
    void inform(const QString &text, Icon icon, const QString &caption) override {
        Print(QStringLiteral("inform: ") + caption + QStringLiteral(" | ") +
              QString(text).replace(QLatin1Char('\r'), QStringLiteral("\\r")));
        ScriptedQuestions::inform(text, icon, caption);
    }
    bool askYesNo(const QString &text, bool defaultYes, const QString &caption) override {
        const bool yes = ScriptedQuestions::askYesNo(text, defaultYes, caption);
        Print(QStringLiteral("question: ") + caption + QStringLiteral(" | ") +
              QString(text).replace(QLatin1Char('\r'), QStringLiteral("\\r")) +
              (yes ? QStringLiteral(" -> yes") : QStringLiteral(" -> no")));
        return yes;
    }
    std::optional<QString> askPassword(const QString &text, const QString &caption) override {
        Print(QStringLiteral("password: ") + text);
        return ScriptedQuestions::askPassword(text, caption);
    }
};

// Prints each text the splash shows, as it is painted.
class SplashWatch : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("progressLabel")) {
            const QString text = static_cast<QLabel *>(watched)->text();
            if (text != shown_) Print(QStringLiteral("splash progress: ") + text);
            shown_ = text;
        }
        return false;
    }

private:
    QString shown_;
};

// The rows the session's connection has read so far, by index or not.
qint64 RowsRead(TDM1 &dm) {
    qint64 rows = -1;
    ranThrough<DatabaseError>([&] {
        dm.IBTransaction1.commitRetaining();
        BufferedQuery stats;
        stats.open(dm, QStringLiteral("select r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS from MON$ATTACHMENTS a "
                                      "join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
                                      "where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        rows = stats.record().value(0).toLongLong();
        stats.close();
        dm.IBTransaction1.commitRetaining();
    });
    return rows;
}

// The rows the database reads for the first page of the order list's search for `text` by
// recipient, as a keystroke after the first finds it (the first also reads the procedures).
qint64 SearchReads(TDM1 &dm, const QString &text) {
    const auto search = [&] {
        return ranThrough<DatabaseError>([&] {
            BufferedQuery found;
            found.open(dm, QStringLiteral("select first 20 COD_PEDIDOS from PEDIDOS_BUSCA_ACHAR(2, :TEXTO)"),
                       {{QStringLiteral("TEXTO"), text}});
            found.close();
        });
    };
    if (!search()) return -1;
    const qint64 before = RowsRead(dm);
    return search() && before >= 0 ? RowsRead(dm) - before : -1;
}

// The invoice page's issuer and recipient names and how many items it lists, and whether the start
// panel still covers it.
void PrintInvoice(TForm2 &form) {
    const testsupport::WindowForms ui(form);
    Print(QStringLiteral("invoice: %1 | %2 | items %3%4")
              .arg(ui->sEdit35->text(), ui->sEdit49->text())
              .arg(ui->sListView1->topLevelItemCount())
              .arg(ui->sPanel1->isVisible() ? QStringLiteral(" | under the start panel") : QString()));
}

}  // namespace

int main(int argc, char **argv) {
    QvNFeApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    PrintingQuestions questions;
    bool stay = false;
    bool queryStatus = false;
    QString screenshot;
    QByteArray updateKey;
    QString search;
    bool dialogs = false;
    QString edit;
    int upgradeStretch = 0;
    bool listOrders = false;
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--")) break;
        if (option == QLatin1String("--stay")) {
            stay = true;
        } else if (option == QLatin1String("--query-status")) {
            queryStatus = true;
        } else if (option.startsWith(QLatin1String("--update-key="))) {
            QFile key(option.mid(13));
            if (key.open(QIODevice::ReadOnly)) updateKey = key.readAll();
        } else if (option.startsWith(QLatin1String("--search="))) {
            search = option.mid(9);
        } else if (option == QLatin1String("--dialogs")) {
            dialogs = true;
        } else if (option.startsWith(QLatin1String("--edit-order="))) {
            edit = option.mid(13);
        } else if (option == QLatin1String("--list")) {
            listOrders = true;
        } else if (option.startsWith(QLatin1String("--upgrade-stretch="))) {
            upgradeStretch = option.mid(18).toInt();
        } else if (option.startsWith(QLatin1String("--screenshot="))) {
            screenshot = option.mid(13);
        } else if (option.startsWith(QLatin1String("--answers="))) {
            for (const QString &answer : option.mid(10).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (answer == QLatin1String("yes") || answer == QLatin1String("no")) {
                    questions.answerYesNo(answer == QLatin1String("yes"));
                } else if (answer.startsWith(QLatin1String("pw:"))) {
                    questions.answerPassword(answer.mid(3));
                }
            }
        }
    }

    StartupOptions options;
    options.arguments = arguments;
    options.questions = dialogs ? nullptr : &questions;
    options.random = [](int) { return 0; };
    options.updatePublicKey = updateKey;
    options.upgradeStretch = upgradeStretch;
    Startup *startup = nullptr;
    options.started = [&](TForm2 &form) {
        Print(QStringLiteral("splash: ") +
              (startup->splashShown() ? QStringLiteral("shown") : QStringLiteral("hidden")));
        Print(QStringLiteral("mode: ") + modeName(form.mode()));
        Print(QStringLiteral("certificate chooser: ") +
              (dynamic_cast<SelWinCertChooser *>(&CertificateChooser::current()) ? QStringLiteral("window")
                                                                                 : QStringLiteral("other")));
        Print(QStringLiteral("page: ") + QString::number(form.form()->sPageControl2->currentIndex()));
        // Qt's own texts, and the locale numbers and dates are written in.
        Print(QStringLiteral("qt text: ") + QCoreApplication::translate("QPlatformTheme", "Cancel"));
        Print(QStringLiteral("locale: ") + QLocale().name());
        Print(QStringLiteral("start panel: ") +
              (form.form()->sPanel1->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden")));
        int version = 0;
        if (form.dm().IBDatabase1.connected() &&
            ranThrough<DatabaseError>([&] { version = readSchemaVersion(form.dm()); })) {
            Print(QStringLiteral("schema: ") + QString::number(version));
        } else {
            Print(QStringLiteral("schema: none"));
        }
        const bool document = !Startup::documentArgument(arguments).isEmpty();
        if (document) PrintInvoice(form);
        if (!search.isEmpty())
            Print(QStringLiteral("search reads: ") + QString::number(SearchReads(form.dm(), search)));
        Print(QStringLiteral("firebird lock: ") + qEnvironmentVariable("FIREBIRD_LOCK"));
        Print(QStringLiteral("socket: ") + SingleInstance::socketPath(AppFolder::path()));
        if (!screenshot.isEmpty()) testsupport::SaveScreenshot(&form, screenshot);
        if (queryStatus) {
            form.sbtnConfigClick();
            testsupport::WindowForms(form).sComboBox9->setCurrentText(QStringLiteral("BA"));
            QTimer::singleShot(0, &form, [&form] { testsupport::WindowForms(form).sButton2->click(); });
            Print(QStringLiteral("querying status"));
        }
        // The page and its list come as the loop runs.
        const auto runLoop = [](int ms) {
            QDeadlineTimer turn(ms);
            while (!turn.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        };
        const auto openList = [&] {
            const testsupport::WindowForms ui(form);
            ui->sbtnNFe->click();
            QDeadlineTimer listed(20000);
            while ((ui->sDBGrid1->model()->rowCount() == 0 || ui->sPageControl2->currentIndex() != 3) &&
                   !listed.hasExpired())
                runLoop(100);
            runLoop(500);
        };
        if (listOrders) {
            openList();
            const QAbstractItemModel *orders = testsupport::WindowForms(form)->sDBGrid1->model();
            for (int row = 0; row < orders->rowCount(); ++row)
                Print(QStringLiteral("listed: %1 | %2")
                          .arg(orders->index(row, OrderListModel::ColNumNf).data().toString().trimmed(),
                               orders->index(row, OrderListModel::ColStatus).data().toString().trimmed()));
        }
        if (!edit.isEmpty()) {
            const testsupport::WindowForms ui(form);
            openList();
            QTableView *list = ui->sDBGrid1;
            const QAbstractItemModel *orders = list->model();
            for (int row = 0; row < orders->rowCount() && !ui->btnEditar->isEnabled(); ++row) {
                list->setCurrentIndex(orders->index(row, OrderListModel::ColNumNf));
                runLoop(200);
            }
            Print(QStringLiteral("orders listed: %1, page %2, Editar %3")
                      .arg(orders->rowCount())
                      .arg(ui->sPageControl2->currentIndex())
                      .arg(ui->btnEditar->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")));
            ui->btnEditar->click();
            auto *notes = form.findChild<QPlainTextEdit *>(QStringLiteral("sMemo2"));
            if (notes) {
                notes->selectAll();
                notes->insertPlainText(edit);
                Print(QStringLiteral("typed: ") + notes->toPlainText());
            }
            Print(QStringLiteral("mode: ") + modeName(form.mode()));
        }
        if (stay) {
            Print(QStringLiteral("ready"));
        } else if (document) {
            QTimer::singleShot(0, &form, &TForm2::closeWithoutQuestion);
        } else {
            QTimer::singleShot(0, &form, &QWidget::close);
        }
    };
    SplashWatch splashWatch;
    app.installEventFilter(&splashWatch);
    Startup run(options);
    startup = &run;
    QObject::connect(&run, &Startup::comeForwardRequested, &run, [&run] {
        Print(QStringLiteral("come forward"));
        QTimer::singleShot(0, run.form(), &QWidget::close);
    });
    // After the program has opened the document.
    QObject::connect(&run, &Startup::openRequested, &run, [&run] {
        QTimer::singleShot(0, run.form(), [&run] {
            Print(QStringLiteral("mode: ") + modeName(run.form()->mode()));
            PrintInvoice(*run.form());
            run.form()->closeWithoutQuestion();
        });
    });
    const int code = run.run();
    for (const QString &problem : questions.problems()) Print(QStringLiteral("problem: ") + problem);
    Print(QStringLiteral("exit: ") + QString::number(code));
    return code;
}
