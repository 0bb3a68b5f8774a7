#include "common/user_questions.h"

#include <QDebug>

namespace {

// Without a window nobody can answer: messages go to the log of the run, questions are declined.
class NoUserQuestions : public UserQuestions {
public:
    void inform(const QString &text, Icon, const QString &caption) override {
        qWarning().noquote() << caption << "::" << text;
    }
    bool askYesNo(const QString &text, bool, const QString &caption) override {
        qWarning().noquote() << caption << "::" << text << "(no one to answer: No)";
        return false;
    }
    Reply askYesNoCancel(const QString &text, Reply, const QString &caption) override {
        qWarning().noquote() << caption << "::" << text << "(no one to answer: Cancel)";
        return Reply::Cancel;
    }
    std::optional<QString> chooseFile(FileChoice, const QString &caption, const QString &, const QString &) override {
        qWarning().noquote() << caption << "(no one to choose a file)";
        return std::nullopt;
    }
    std::optional<QString> askPassword(const QString &text, const QString &caption) override {
        qWarning().noquote() << caption << "::" << text << "(no one to give a password)";
        return std::nullopt;
    }
};

NoUserQuestions gNoUserQuestions;
UserQuestions *gCurrent = nullptr;

}  // namespace

QString UserQuestions::defaultCaption() { return QStringLiteral("Atenção!"); }

UserQuestions &UserQuestions::current() { return gCurrent ? *gCurrent : gNoUserQuestions; }

UserQuestions *UserQuestions::setCurrent(UserQuestions *questions) {
    UserQuestions *previous = gCurrent;
    gCurrent = questions;
    return previous;
}
