// The certificate question answered from a script: each selectCertificate() takes the next answer
// and records the list it was shown. A question without a scripted answer is declined (Cancel) and
// listed in problems(). Passwords are asked through UserQuestions::current(), as the program does,
// so a ScriptedQuestions answers them.
#pragma once

#include "signing/certificate_choice.h"

#include <QStringList>

#include <deque>
#include <vector>

class ScriptedCertificateChooser : public CertificateChooser {
public:
    void answer(int row, bool remember = false) { answers_.push_back({true, row, remember}); }
    void answerCancel(int row = -1, bool remember = false) { answers_.push_back({false, row, remember}); }

    // The lists shown, one per question.
    const std::vector<std::vector<CertificateInfo>> &shown() const { return shown_; }
    QStringList problems() const { return problems_; }
    qsizetype unusedAnswers() const { return static_cast<qsizetype>(answers_.size()); }

    Answer selectCertificate(const std::vector<CertificateInfo> &certificates) override {
        shown_.push_back(certificates);
        if (answers_.empty()) {
            problems_ << QStringLiteral("certificate question without a scripted answer");
            return {};
        }
        const Answer next = answers_.front();
        answers_.pop_front();
        return next;
    }

private:
    std::deque<Answer> answers_;
    std::vector<std::vector<CertificateInfo>> shown_;
    QStringList problems_;
};
