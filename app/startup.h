// The program's start-up: data module, configuration, single-instance guard, splash, main window,
// database connection, and the message loop until the main window closes. main() only wires; the
// start-up test driver runs the same steps with scripted answers.
#pragma once

#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/schema.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class SingleInstance;
class TerminationSignals;
class TForm2;
class TFSplash;
class UserQuestions;

struct StartupOptions {
    // The command line after the program's name; argument 1 "ns" (exactly) hides the splash; the
    // next argument names an NF-e document, opened in "Importar XML" once the window is up (the file
    // manager's "Abrir com"). A second start hands its document to the running program.
    QStringList arguments;
    // Answers the program's questions; null: the program's dialogs.
    UserQuestions *questions = nullptr;
    // The main window's random source; empty: NumeroAleatorio.
    std::function<int(int)> random;
    // Runs once the main window's first activation is done (the driver prints and quits there).
    std::function<void(TForm2 &)> started;
    // The Ed25519 public key that installed updates and the update server's list must be signed
    // with; empty: the publisher's key built into the program.
    QByteArray updatePublicKey;
    // Orders per stretch of an upgrade statement that goes over the orders; 0: sized by its time.
    int upgradeStretch = 0;
};

class Startup : public QObject {
    Q_OBJECT

public:
    explicit Startup(StartupOptions options);
    ~Startup() override;

    // Runs start-up and the message loop; the process's exit code: 0 normally and for a second
    // start, 1 when the database failed and the user chose not to check the settings, and when
    // the program cannot start at all (an application folder that cannot be written, a
    // configuration file that cannot be read, a lock file that cannot be made).
    int run();

    bool splashShown() const { return splashShown_; }
    SingleInstance *guard() const { return guard_.get(); }
    TForm2 *form() const { return form_.get(); }
    // The key of the self-update: the option's, else the built-in one.
    QByteArray updatePublicKey() const;

    // Steps 6 to 9: the connection from the configuration. A local database file that does not
    // exist is created first, but only on the first start (no configuration file before it) or
    // at the default path that the configuration names; a relative path is taken in the
    // application folder; a Windows drive path cannot be opened here and is refused. A database
    // whose schema cannot be brought up to date is closed again; one that was brought up to date
    // is connected to again, so that the session plans its searches with the indexes the upgrade
    // made. With `termination`, SIGTERM and SIGINT are held back while the database client attaches
    // (it puts handlers of its own in place) and taken over again after it; one that comes during
    // the upgrade stops it. `progress` is told how the upgrade goes; `upgradeStretch` as in
    // StartupOptions.
    static bool ConectarBaseDeDados(TDM1 &dm, bool firstStart, QString *error,
                                    TerminationSignals *termination = nullptr,
                                    const std::function<void(const UpgradeProgress &)> &progress = {},
                                    int upgradeStretch = 0);

    // The document named on the command line, as an absolute path; empty for none.
    static QString documentArgument(const QStringList &arguments);

signals:
    // A second start asked this one to come forward.
    void comeForwardRequested();
    // A second start asked this one to open `document` in "Importar XML".
    void openRequested(const QString &document);

private:
    // Opens the invoice page and imports `document` into a new invoice as "Importar XML" does, when
    // the clerk could click it now: the database open, the window in "Browse" and no question
    // waiting, so that no edit is dropped for it. Otherwise the clerk is told which file was not
    // opened.
    void openDocument(const QString &document);

    StartupOptions options_;
    std::unique_ptr<TDM1> dm_;
    std::unique_ptr<SingleInstance> guard_;
    std::unique_ptr<TForm2> form_;
    bool splashShown_ = false;
    // The main window's loop runs: a termination signal ends it, not the start's questions.
    bool looping_ = false;
};
