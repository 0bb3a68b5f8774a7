#include "ui/exception_log.h"

#include "common/app_folder.h"
#include "common/user_questions.h"
#include "engine/text_helpers.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QSysInfo>
#include <QWidget>

#include <pwd.h>
#include <unistd.h>

namespace {

std::function<QPixmap()> &WindowPicture() {
    static std::function<QPixmap()> picture;
    return picture;
}

QString LogsFolder() { return AppFolder::path() + QStringLiteral("/logs"); }

// One line of the record, whatever the value holds: a message may quote a file's text.
QString Line(const QString &label, const QString &value) {
    QString padded = label;
    while (padded.size() < 16) padded += QLatin1Char('.');
    return padded + QStringLiteral(": ") + escapeControlCharacters(value) + QStringLiteral("\r\n");
}

}  // namespace

QString ObterNomeUsuario() {
    if (const passwd *entry = ::getpwuid(::geteuid()); entry && entry->pw_name) {
        return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QString ObterVersaoWindows() { return QSysInfo::prettyProductName(); }

void setWindowPicture(std::function<QPixmap()> picture) { WindowPicture() = std::move(picture); }

bool GravarImagemFormulario(const QString &NomeArquivo) {
    if (!WindowPicture()) return false;
    const QString folder = LogsFolder() + QStringLiteral("/imagens");
    if (!QDir().mkpath(folder)) return false;
    const QImage picture = WindowPicture()().toImage();
    return !picture.isNull() && picture.save(folder + QLatin1Char('/') + NomeArquivo + QStringLiteral(".jpg"), "JPG");
}

void ApplicationEvents1Exception(const QObject *sender, const QString &className, const QString &message,
                                 const Clock &clock) {
    try {
        const QDateTime now = clock();
        if (QDir().mkpath(LogsFolder())) {
            QFile log(LogsFolder() + QStringLiteral("/LogExcecoes.txt"));
            if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
                const QString pictureName = now.toString(QStringLiteral("dd-MM-yyyy_HH-mm-ss"));
                if (!GravarImagemFormulario(pictureName) && WindowPicture()) {
                    qWarning().noquote() << "Exception picture not saved:" << pictureName;
                }
                const QWidget *form = QApplication::activeWindow();
                const QWidget *focused = QApplication::focusWidget();
                QString record;
                record += Line(QStringLiteral("Data/Hora"), now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
                record += Line(QStringLiteral("Mensagem"), message);
                record += Line(QStringLiteral("Classe Exceção"), className);
                record += Line(QStringLiteral("Formulário"), form ? form->objectName() : QString());
                record += Line(QStringLiteral("Unit"),
                               sender ? QString::fromLatin1(sender->metaObject()->className()) : QString());
                record += Line(QStringLiteral("Controle Visual"), focused ? focused->objectName() : QString());
                record += Line(QStringLiteral("Usuário"), ObterNomeUsuario());
                record += Line(QStringLiteral("Versão Windows"), ObterVersaoWindows());
                record += QString(70, QLatin1Char('-')) + QStringLiteral("\r\n");
                if (log.write(record.toUtf8()) < 0) qWarning().noquote() << "Exception log:" << log.errorString();
            } else {
                qWarning().noquote() << "Exception log not opened:" << log.errorString();
            }
        } else {
            qWarning().noquote() << "Exception log folder not created:" << LogsFolder();
        }
    } catch (...) {
        qWarning() << "Exception log not written";
    }
    try {
        UserQuestions::current().inform(
            QStringLiteral("Ocorreu um erro na aplicação.\r"
                           "Entre em contato conosco através do e-mail de suporte: \r"
                           "Juntamente com o arquivo de log e a imagem da tela localizados na pasta log dentro da "
                           "pasta raiz do aplicativo.\r"
                           "\r"
                           "Descrição técnica:\r") +
                message,
            UserQuestions::Icon::Warning);
    } catch (...) {
        qWarning().noquote() << "Exception:" << message;
    }
}
