#include "engine/audit_log.h"

#include "common/app_folder.h"
#include "common/user_questions.h"
#include "engine/text_helpers.h"

#include <QFile>

namespace {

constexpr char kLineEnd[] = "\r\n";

// The maker's telephone, e-mail and web address are not known: the labels stay, without values.
const char *const kHeader[] = {
    ".LOG", "Velto Software", "TeleFax: ", "E-Mail : ", "Site   : ", "Arquivo de LOG - Auditoria", " ",
};

}  // namespace

QString auditLogFileName(const Clock &clock) {
    return AppFolder::path() + QStringLiteral("/VeltoLog") + monthText(clock().date()) + QStringLiteral(".log");
}

void GravarLog(const QString &mensagem, bool primeiraLinha, const Clock &clock) {
    const QDateTime now = clock();
    const QString fileName = auditLogFileName(fixedClock(now));
    const QString line = primeiraLinha ? dateTimeText(now) + QStringLiteral(" - ") + mensagem
                                       : QString(18, QLatin1Char(' ')) + QStringLiteral("- ") + mensagem;
    QByteArray text;
    QFile file(fileName);
    if (!file.exists()) {
        for (const char *header : kHeader) text += QByteArray(header) + kLineEnd;
    }
    text += line.toUtf8() + kLineEnd;
    // One write of header and entry together, so a failure never leaves a header without its entry.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size() || !file.flush()) {
        UserQuestions::current().inform(
            QStringLiteral("Erro ao tentar gravar registro de LOG no arquivo: \n") + fileName,
            UserQuestions::Icon::Error);
    }
}
