#include "tests/support/scripted_questions.h"

void ScriptedQuestions::answerYesNo(bool yes) { answers_.push_back(Answer{Kind::YesNo, yes, std::nullopt}); }

void ScriptedQuestions::answerYesNoCancel(Reply reply) {
    answers_.push_back(Answer{Kind::YesNoCancel, reply == Reply::Yes, std::nullopt, reply});
}

void ScriptedQuestions::answerFile(const std::optional<QString> &path) {
    answers_.push_back(Answer{Kind::File, false, path});
}

void ScriptedQuestions::answerPassword(const std::optional<QString> &password) {
    answers_.push_back(Answer{Kind::Password, false, password});
}

QStringList ScriptedQuestions::texts() const {
    QStringList result;
    for (const Asked &entry : asked_) result.append(entry.text);
    return result;
}

void ScriptedQuestions::clear() {
    answers_.clear();
    asked_.clear();
    problems_.clear();
}

bool ScriptedQuestions::take(Asked asked, Answer &answer) {
    if (whileShown_) whileShown_(asked.text);
    asked_.append(asked);
    const bool yesNoServes =
        asked.kind == Kind::YesNoCancel && !answers_.empty() && answers_.front().kind == Kind::YesNo;
    if (answers_.empty() || (answers_.front().kind != asked.kind && !yesNoServes)) {
        problems_.append(QStringLiteral("no scripted answer for: ") + asked.text);
        return false;
    }
    answer = answers_.front();
    answers_.pop_front();
    return true;
}

void ScriptedQuestions::inform(const QString &text, Icon icon, const QString &caption) {
    Asked asked;
    asked.kind = Kind::Inform;
    asked.text = text;
    asked.caption = caption;
    asked.icon = icon;
    if (whileShown_) whileShown_(text);
    asked_.append(asked);
}

bool ScriptedQuestions::askYesNo(const QString &text, bool defaultYes, const QString &caption) {
    Asked asked;
    asked.kind = Kind::YesNo;
    asked.text = text;
    asked.caption = caption;
    asked.icon = Icon::Question;
    asked.defaultYes = defaultYes;
    Answer answer;
    return take(asked, answer) && answer.yes;
}

UserQuestions::Reply ScriptedQuestions::askYesNoCancel(const QString &text, Reply defaultReply,
                                                       const QString &caption) {
    Asked asked;
    asked.kind = Kind::YesNoCancel;
    asked.text = text;
    asked.caption = caption;
    asked.icon = Icon::Question;
    asked.defaultYes = defaultReply == Reply::Yes;
    asked.defaultReply = defaultReply;
    Answer answer;
    if (!take(asked, answer)) return Reply::Cancel;
    if (answer.kind == Kind::YesNo) return answer.yes ? Reply::Yes : Reply::No;
    return answer.reply;
}

std::optional<QString> ScriptedQuestions::chooseFile(FileChoice choice, const QString &caption,
                                                     const QString &startPath, const QString &filter) {
    Asked asked;
    asked.kind = Kind::File;
    asked.text = caption;
    asked.fileChoice = choice;
    asked.startPath = startPath;
    asked.filter = filter;
    Answer answer;
    return take(asked, answer) ? answer.text : std::nullopt;
}

std::optional<QString> ScriptedQuestions::askPassword(const QString &text, const QString &caption) {
    Asked asked;
    asked.kind = Kind::Password;
    asked.text = text;
    asked.caption = caption;
    Answer answer;
    return take(asked, answer) ? answer.text : std::nullopt;
}
