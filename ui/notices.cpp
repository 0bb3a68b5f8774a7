#include "ui/notices.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

void informAll(const QList<Notice> &notices) {
    for (const Notice &notice : notices) UserQuestions::current().inform(notice.text, notice.icon);
}

namespace {

// The failures told since the program was last in its event loop.
QSet<QString> &reasonsTold() {
    static QSet<QString> told;
    return told;
}

void Tell(const QString &text, const QStringList &reasons, UserQuestions::Icon icon, const QString &caption) {
    QSet<QString> &told = reasonsTold();
    const bool first = told.isEmpty();
    for (const QString &reason : reasons) told.insert(reason);
    UserQuestions::current().inform(text, icon, caption);
    // Posted once the box is closed, so what it let run while open told nothing again.
    if (!first) return;
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { reasonsTold().clear(); });
    else
        told.clear();
}

}  // namespace

void informFailure(const QString &text, const QStringList &reasons, UserQuestions::Icon icon, const QString &caption) {
    Tell(text, reasons, icon, caption);
}

void informNotRead(const QString &what, const QString &reason) {
    if (reasonsTold().contains(reason)) return;
    Tell(what + QStringLiteral(":\n") + reason, {reason}, UserQuestions::Icon::Warning, QStringLiteral("Atenção!"));
}
