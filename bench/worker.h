// What the whole-process benchmarks' small programs share. Each does one operation as the program
// does it, in a process of its own that the runner starts fresh for every run: the application
// folder (QVNFE_HOME), the database lock folder (FIREBIRD_LOCK) and the session bus with its
// keyring come from the environment, everything else from that folder's configuration and files.
#pragma once

#include "common/clock.h"
#include "common/user_questions.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdio>
#include <optional>

namespace bench {

// The moment, zone and random code the benchmarks' documents are issued with, so that every run
// makes the very same document.
inline QDateTime IssueMoment() { return QDateTime(QDate(2015, 12, 10), QTime(9, 30, 0)); }
inline QTimeZone IssueZone() { return QTimeZone("America/Sao_Paulo"); }
inline int IssueCode(int) { return 4567; }

// Nobody is there to read a message: each one is printed and makes the run fail; every question
// is answered No, or Cancel where it can be.
class ReportingQuestions : public UserQuestions {
public:
    void inform(const QString &text, Icon, const QString &) override { report(text); }
    bool askYesNo(const QString &text, bool, const QString &) override {
        report(text);
        return false;
    }
    Reply askYesNoCancel(const QString &text, Reply, const QString &) override {
        report(text);
        return Reply::Cancel;
    }
    std::optional<QString> chooseFile(FileChoice, const QString &caption, const QString &, const QString &) override {
        report(caption);
        return std::nullopt;
    }
    std::optional<QString> askPassword(const QString &text, const QString &) override {
        report(text);
        return std::nullopt;
    }
    bool told() const { return told_; }

private:
    void report(const QString &text) {
        std::fprintf(stderr, "told: %s\n", qPrintable(text));
        told_ = true;
    }
    bool told_ = false;
};

}  // namespace bench
