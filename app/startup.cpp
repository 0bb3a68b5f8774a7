#include "app/startup.h"

#include "app/build_atualizado.h"
#include "app/chave_atualizacao.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "common/app_folder.h"
#include "common/ini_file.h"
#include "common/user_questions.h"
#include "engine/audit_log.h"
#include "engine/configuration.h"
#include "engine/database/schema.h"
#include "engine/events/event_steps.h"
#include "reports/gerar_relatorios.h"
#include "signing/certificate_choice.h"
#include "signing/certificate_store.h"
#include "ui/dialog_questions.h"
#include "ui/form_splash.h"
#include "ui/main_window.h"
#include "ui/notices.h"
#include "ui/order_commands.h"
#include "ui/order_page.h"
#include "ui/qt_translation.h"
#include "ui/sel_win_cert_form.h"
#include "ui/waiting_window.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QFileInfo>
#include <QDebug>
#include <QRegularExpression>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTitulo = QStringLiteral("Qv-NFe v1.0");

// "C:\..." or "C:/...": a drive of the Windows machine the file was configured on.
bool IsWindowsDrivePath(const QString &path) {
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    return drive.match(path).hasMatch();
}

// Whether the configuration names the default database in the application folder: the one place
// where a later start may create the database it misses. A missing file elsewhere (a disk not
// mounted, a file moved) is reported, never replaced by an empty database.
bool NamesDefaultDatabase(const IniFile &ini) {
    QString path = AppFolder::fromStoredPath(storedSetting(ini, kIBDBPath).value_or(QString()));
    if (QDir::isRelativePath(path)) path = AppFolder::filePath(path);
    return QDir::cleanPath(path) == QDir::cleanPath(QvFcIbDBPathPadrao());
}

// Why the configuration file gives no database to open: it names none (an empty file, no [IBDB], a
// misspelt key). Empty when it names one.
QString MissingDatabasePath(const IniFile &ini) {
    if (storedSetting(ini, kIBDBPath)) return QString();
    return QStringLiteral("O arquivo de configuração não informa o caminho da base de dados (chave ") + kIBDBPath.key +
           QStringLiteral(" da seção [") + kIBDBPath.section + QStringLiteral("]): ") + ini.fileName();
}

// Why the program cannot write the database file: its owner made it read-only, or the user may not
// write it. Said before the clerk types an order that could not be saved. Empty for a file that
// takes writes, or none at all.
QString DatabaseWriteProblem(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) return QString();
    if ((info.st_mode & S_IWUSR) && ::access(native.constData(), W_OK) == 0) return QString();
    const QString owner = QFileInfo(path).owner();
    return QStringLiteral("A base de dados não pode ser gravada: %1 (dono %2, modo %3)")
        .arg(path, owner.isEmpty() ? QString::number(info.st_uid) : owner)
        .arg(uint(info.st_mode & 07777), 4, 8, QLatin1Char('0'));
}

// A start that cannot go on: the user reads what stands in the way, and why.
void ReportCannotStart(const QString &what, const QString &path, const QString &reason) {
    qWarning().noquote() << "Not started:" << path << reason;
    UserQuestions::current().inform(what + QStringLiteral(":\r") + path + QStringLiteral("\rMotivo: ") + reason +
                                        QStringLiteral("\r\rO programa será fechado."),
                                    UserQuestions::Icon::Error);
}

// Passes every question on, after taking the splash out of the way: its timer stops and the
// window hides before anything is asked.
class SplashAwareQuestions : public UserQuestions {
public:
    SplashAwareQuestions(UserQuestions &inner, TFSplash &splash) : inner_(inner), splash_(splash) {}

    void inform(const QString &text, Icon icon, const QString &caption) override {
        release();
        inner_.inform(text, icon, caption);
    }
    bool askYesNo(const QString &text, bool defaultYes, const QString &caption) override {
        release();
        return inner_.askYesNo(text, defaultYes, caption);
    }
    Reply askYesNoCancel(const QString &text, Reply defaultReply, const QString &caption) override {
        release();
        return inner_.askYesNoCancel(text, defaultReply, caption);
    }
    std::optional<QString> chooseFile(FileChoice choice, const QString &caption, const QString &startPath,
                                      const QString &filter) override {
        release();
        return inner_.chooseFile(choice, caption, startPath, filter);
    }
    std::optional<QString> askPassword(const QString &text, const QString &caption) override {
        release();
        return inner_.askPassword(text, caption);
    }

private:
    void release() {
        splash_.Timer1.stop();
        splash_.hide();
    }

    UserQuestions &inner_;
    TFSplash &splash_;
};

// SIGTERM and SIGINT held back for the life of the object, then taken over again from the
// handlers the database client put in place meanwhile.
class HeldBack {
public:
    explicit HeldBack(TerminationSignals *termination) : termination_(termination) {
        if (termination_) TerminationSignals::holdBack();
    }
    ~HeldBack() {
        if (termination_) termination_->takeOver();
    }
    HeldBack(const HeldBack &) = delete;
    HeldBack &operator=(const HeldBack &) = delete;

private:
    TerminationSignals *termination_;
};

// What the splash tells while the database is brought up to date.
QString TextoAtualizacao(const UpgradeProgress &progress) {
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    if (progress.megabytes > 0)
        return QStringLiteral("Copiando a base de dados: %1 de %2 MB")
            .arg(brasil.toString(progress.megabytesCopiados), brasil.toString(progress.megabytes));
    if (progress.pedidos == 0) return QStringLiteral("Atualizando a base de dados...");
    return QStringLiteral("Atualizando a base de dados: %1 de %2 pedidos")
        .arg(brasil.toString(progress.pedidosFeitos), brasil.toString(progress.pedidos));
}

// Whether a termination signal came: the start goes no further.
bool Terminating() { return TerminationSignals::received().load(); }

}  // namespace

Startup::Startup(StartupOptions options) : options_(std::move(options)) {}

Startup::~Startup() {
    form_.reset();
    if (DM1 == dm_.get()) DM1 = nullptr;
}

QString Startup::documentArgument(const QStringList &arguments) {
    const QString document = arguments.value(arguments.value(0) == QLatin1String("ns") ? 1 : 0);
    return document.isEmpty() ? QString() : QFileInfo(document).absoluteFilePath();
}

void Startup::openDocument(const QString &document) {
    if (!form_ || !dm_->IBDatabase1.connected() || form_->mode() != Mode::Browse || QApplication::activeModalWidget()) {
        UserQuestions::current().inform(
            QStringLiteral("O arquivo não foi aberto:\n") + QDir::toNativeSeparators(document) +
                QStringLiteral("\n\nConclua o que está em andamento e use \"Importar XML\"."),
            UserQuestions::Icon::Warning);
        return;
    }
    // The invoice page as the menu's "NFe" opens it, where "Importar XML" is clicked.
    form_->clickButton(FrameButton::NFe);
    form_->orders().commands().importarArquivo(document);
}

QByteArray Startup::updatePublicKey() const {
    return options_.updatePublicKey.isEmpty() ? chavePublicaAtualizacao() : options_.updatePublicKey;
}

bool Startup::ConectarBaseDeDados(TDM1 &dm, bool firstStart, QString *error, TerminationSignals *termination,
                                  const std::function<void(const UpgradeProgress &)> &progress, int upgradeStretch) {
    const IniFile ini(AppFolder::configFilePath());
    if (const QString missing = MissingDatabasePath(ini); !missing.isEmpty()) {
        if (error) *error = missing;
        return false;
    }
    std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
    if (!settings) {
        if (error) *error = QStringLiteral("A senha do banco de dados não foi informada.");
        return false;
    }
    if (!settings->remote) {
        const QString path = settings->databasePath;
        if (path.trimmed().isEmpty()) {
            if (error) *error = QStringLiteral("O caminho da base de dados está vazio.");
            return false;
        }
        if (IsWindowsDrivePath(path)) {
            if (error) *error = QStringLiteral("O caminho da base de dados é de uma unidade do Windows: ") + path;
            return false;
        }
        if (QDir::isRelativePath(path)) settings->databasePath = AppFolder::filePath(path);
        if (!QFileInfo::exists(settings->databasePath) && !firstStart && !NamesDefaultDatabase(ini)) {
            if (error) *error = QStringLiteral("A base de dados não foi encontrada: ") + settings->databasePath;
            return false;
        }
        if (const QString problem = DatabaseWriteProblem(settings->databasePath); !problem.isEmpty()) {
            if (error) *error = problem;
            return false;
        }
        QDir().mkpath(QFileInfo(settings->databasePath).absolutePath());
    }
    try {
        const HeldBack attaching(termination);
        if (!settings->remote) createDatabaseIfMissing(*settings);
        dm.connect(*settings);
    } catch (const DatabaseError &e) {
        if (error) *error = e.message();
        return false;
    }
    // A database built by an earlier program gets what this one's schema adds; one that cannot get
    // it is not used, so the window opens on the settings as for a failed connection.
    try {
        UpgradeControl control;
        control.progress = progress;
        control.pedidosPorTrecho = upgradeStretch;
        control.database = *settings;
        control.attaching = [termination](const std::function<void()> &attach) {
            const HeldBack attaching(termination);
            attach();
        };
        if (termination) control.stop = &TerminationSignals::received();
        if (upgradeSchema(dm, control)) {
            // The connection compiled the search procedures before the indexes they read existed,
            // and would keep their plans for the session: a new one plans them with the indexes.
            dm.IBTransaction1.commit();
            dm.IBDatabase1.close();
            const HeldBack attaching(termination);
            dm.connect(*settings);
        }
        // The pending events that a folder holds from before their marks were kept, read once.
        GuardarEventosPendentesDasPastas(dm);
        return true;
    } catch (const DatabaseError &e) {
        if (error) *error = e.message();
    }
    try {
        dm.IBTransaction1.rollback();
    } catch (const DatabaseError &) {
    }
    dm.IBDatabase1.close();
    return false;
}

int Startup::run() {
    QApplication::setApplicationName(QStringLiteral("qvnfe"));
    // The desktop entry the windows belong to, for the icon a Wayland desktop shows for them.
    QGuiApplication::setDesktopFileName(QStringLiteral("qvnfe"));
    QApplication::setApplicationDisplayName(kTitulo);
    installQtTranslation();
    DialogQuestions dialogs;
    ScopedUserQuestions questions(options_.questions ? *options_.questions : static_cast<UserQuestions &>(dialogs));

    // Whatever the program creates (folders, data files, the database) is its owner's alone.
    ::umask(077);
    // Nothing is written (configuration, layouts, log) before the application folder is known to
    // take files: a folder that cannot be written is said once, with its reason.
    const QString writeProblem = AppFolder::writeProblem();
    if (!writeProblem.isEmpty()) {
        ReportCannotStart(QStringLiteral("Não é possível gravar na pasta do aplicativo"), AppFolder::path(),
                          writeProblem);
        return 1;
    }

    // 0. A newer build that the self-update installed and completed runs in place of this one.
    ExecutarBuildAtualizado(TForm2::VersaoExe(), updatePublicKey(), options_.arguments);

    // 1. The data module, before any window.
    dm_ = std::make_unique<TDM1>();
    DM1 = dm_.get();

    // 2. The configuration file, complete with its defaults; the folder and its data files kept
    // to their owner, whoever made them.
    const bool firstStart = !QFileInfo::exists(AppFolder::configFilePath());
    if (const std::optional<Notice> ilegivel = CheckConfigurationFile()) {
        informAll({*ilegivel});
        return 1;
    }
    CreateIniFile();
    // The folder where the user puts the company's certificate.
    if (!QDir().mkpath(CertificateStore::defaultFolder()))
        qWarning().noquote() << "Certificate folder not made:" << CertificateStore::defaultFolder();
    ProtectAppFolder();
    // The report layouts, when missing (an edited copy is kept).
    for (const QString &problem : InstalarLayouts()) qWarning().noquote() << "layout not installed:" << problem;

    // 3. One program per application folder.
    guard_ = std::make_unique<SingleInstance>(AppFolder::path());
    const SingleInstance::Acquisition acquisition = guard_->acquire();
    if (acquisition == SingleInstance::Acquisition::Failed) {
        ReportCannotStart(QStringLiteral("Não é possível criar o arquivo de trava do aplicativo"),
                          guard_->lockFilePath(), guard_->failureReason());
        return 1;
    }
    const QString document = documentArgument(options_.arguments);
    if (acquisition == SingleInstance::Acquisition::HeldByAnotherCopy) {
        // A document opened from the file manager goes to the running program, which says what came
        // of it; only one that could not be handed over is a second start to tell of.
        if (!document.isEmpty() && guard_->askFirstToComeForward(document)) return 0;
        const QString quoted = QLatin1Char('"') + kTitulo + QLatin1Char('"');
        UserQuestions::current().inform(QStringLiteral("Velto Software\rO Aplicativo ") + quoted +
                                        QStringLiteral(" já está sendo executado.\rVerifique!"));
        GravarLog(QStringLiteral("Erro :: Tentativa de Abertura de mais de uma Instância ") + quoted + QLatin1Char('.'),
                  true);
        GravarLog(QStringLiteral("Msg  :: O Aplicativo ") + quoted + QStringLiteral(" já está sendo executado."),
                  false);
        guard_->askFirstToComeForward();
        return 0;
    }
    connect(guard_.get(), &SingleInstance::comeForwardRequested, this, &Startup::comeForwardRequested);
    connect(guard_.get(), &SingleInstance::openRequested, this, &Startup::openRequested);

    // 4. The splash, drawn before the slow steps.
    auto splash = std::make_unique<TFSplash>();
    if (options_.arguments.value(0) != QLatin1String("ns")) {
        splash->show();
        splashShown_ = true;
        splash->repaint();
    }
    QApplication::processEvents();

    // 5. The main window.
    form_ = std::make_unique<TForm2>(*dm_, nullptr, options_.random);
    form_->setSplash(splash.get());
    form_->setUpdatePublicKey(updatePublicKey());
    const auto comeForward = [form = form_.get()] {
        if (form->isMinimized()) form->showMaximized();
        form->raise();
        form->activateWindow();
    };
    connect(this, &Startup::comeForwardRequested, form_.get(), comeForward);
    connect(this, &Startup::openRequested, form_.get(), [this, comeForward](const QString &forwarded) {
        comeForward();
        openDocument(forwarded);
    });
    // Before the driver's hook, which looks at the window the document was opened in.
    if (!document.isEmpty()) {
        connect(form_.get(), &TForm2::activated, this, [this, document] { openDocument(document); });
    }
    // The certificate window on the main window answers every certificate question from here on;
    // its password question goes through the dialogs above.
    SelWinCertChooser certificateWindow(form_.get());
    ScopedCertificateChooser chooser(certificateWindow);
    // The waiting window over the main window shows every request's wait.
    WaitingWindow waitingWindow(form_.get());
    ScopedNetworkWait waiting(waitingWindow);
    if (options_.started) {
        connect(form_.get(), &TForm2::activated, this, [this] { options_.started(*form_); });
    }

    // 6 to 9. The database. The splash neither covers a question nor closes anything while one
    // waits. From here on the program, not the database client, answers SIGTERM and SIGINT: the
    // window closes as after "Sim" and every loop ends, a question's included; during the start,
    // before the window's loop runs, a question that waits is closed unanswered and the start
    // ends with 0, as would the window.
    TerminationSignals terminationSignals([this] {
        if (!looping_) {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible()) dialog->reject();
            }
        }
        if (form_) form_->closeWithoutQuestion();
        QCoreApplication::quit();
    });
    bool connected = false;
    bool verificar = false;
    {
        SplashAwareQuestions splashAware(UserQuestions::current(), *splash);
        ScopedUserQuestions connecting(splashAware);
        QString error;
        const auto progress = [this, &splash](const UpgradeProgress &andamento) {
            if (splashShown_ && !splash->isVisible()) splash->show();
            splash->showProgress(TextoAtualizacao(andamento));
            QCoreApplication::processEvents();
        };
        connected =
            ConectarBaseDeDados(*dm_, firstStart, &error, &terminationSignals, progress, options_.upgradeStretch);
        if (Terminating()) return 0;
        if (!connected) {
            qWarning().noquote() << "Database not reached:" << error;
            GravarLog(QStringLiteral("Erro :: Problemas ao tentar acessar Base de Dados do Interbase"), true);
            GravarLog(QStringLiteral("Msg  :: Erro ao tentar acessar Base de Dados. Verifique sua configuração."),
                      false);
            verificar = UserQuestions::current().askYesNo(
                QStringLiteral("Erro ao tentar acessar Base de Dados.\r") + error +
                QStringLiteral("\rEste programa não funcionará corretamente e por isso será fechado.\r\rDeseja "
                               "Verificar as Configurações?"));
            if (Terminating()) return 0;
        }
    }
    if (!connected) {
        if (!verificar) return 1;
        form_->prepareSettingsPage();
    }

    // 10. The splash goes before the loop starts.
    splash->Timer1.stop();
    splash.reset();

    // 11. The loop until the main window closes.
    form_->showMaximized();
    looping_ = true;
    return QApplication::exec();
}
