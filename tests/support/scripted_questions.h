// UserQuestions for tests: answers come from a queue the test fills beforehand, and every message
// and question is recorded. A question whose next scripted answer is missing or of another kind is
// declined (No, cancel) and listed in problems(), so a test sees unexpected questions. A yes/no
// answer also answers a Yes/No/Cancel question, with its Yes or No.
#pragma once

#include "common/user_questions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// Shows `notices` as the window does, one box after the other.
inline void showNotices(const QList<Notice> &notices) {
    for (const Notice &notice : notices) UserQuestions::current().inform(notice.text, notice.icon);
}

// Shows the boxes that a routine below ui/ handed back in its result, as the window does, and
// gives the result on.
template <class Result>
Result shown(Result result) {
    showNotices(result.avisos);
    return result;
}

class ScriptedQuestions : public UserQuestions {
public:
    enum class Kind { Inform, YesNo, YesNoCancel, File, Password };

    struct Asked {
        Kind kind = Kind::Inform;
        QString text;     // the message or question; the dialog caption for file choices
        QString caption;  // the box caption; empty for file choices
        Icon icon = Icon::None;
        bool defaultYes = false;
        Reply defaultReply = Reply::No;  // of a Yes/No/Cancel question
        FileChoice fileChoice = FileChoice::OpenFile;
        QString startPath;
        QString filter;
    };

    // Runs `probe` with the text while each message or question is up, as if another workstation
    // went on working while the user reads it; an empty function ends it.
    void setWhileShown(std::function<void(const QString &text)> probe) { whileShown_ = std::move(probe); }

    // Answers, used in the order given.
    void answerYesNo(bool yes);
    void answerYesNoCancel(Reply reply);
    void answerFile(const std::optional<QString> &path);
    void answerPassword(const std::optional<QString> &password);

    const QList<Asked> &asked() const { return asked_; }
    // The texts of every message and question, in order.
    QStringList texts() const;
    qsizetype unusedAnswers() const { return static_cast<qsizetype>(answers_.size()); }
    // Questions that found no answer of their kind; empty when the script matched.
    QStringList problems() const { return problems_; }
    void clear();

    void inform(const QString &text, Icon icon, const QString &caption) override;
    bool askYesNo(const QString &text, bool defaultYes, const QString &caption) override;
    Reply askYesNoCancel(const QString &text, Reply defaultReply, const QString &caption) override;
    std::optional<QString> chooseFile(FileChoice choice, const QString &caption, const QString &startPath,
                                      const QString &filter) override;
    std::optional<QString> askPassword(const QString &text, const QString &caption) override;

private:
    struct Answer {
        Kind kind = Kind::Inform;
        bool yes = false;
        std::optional<QString> text;
        Reply reply = Reply::Cancel;
    };
    // Records the question and takes its answer; false when the script holds none of its kind.
    bool take(Asked asked, Answer &answer);

    std::function<void(const QString &text)> whileShown_;
    std::deque<Answer> answers_;
    QList<Asked> asked_;
    QStringList problems_;
};
