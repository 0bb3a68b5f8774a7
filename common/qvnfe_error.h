// The base of the errors that cross layers: each layer throws its own kind, and a caller that only
// shows the failure catches this one and reads message(), the text the user sees.
#pragma once

#include "common/user_questions.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

class QvNFeError : public std::runtime_error {
public:
    // A failure always says something: a kind built from an empty text (a library that gave no
    // reason) carries a text of its own, so that no reader takes it for success.
    explicit QvNFeError(const QString &message) : std::runtime_error(textOrUnknown(message).toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }

    // A box of its own in which the user is told of this failure, ahead of the words of whoever
    // catches it; nothing when the catcher's words say it all.
    const std::optional<Notice> &notice() const { return notice_; }
    void setNotice(const Notice &notice) { notice_ = notice; }

    static QString unknownReason() { return QStringLiteral("Falha sem motivo informado."); }

private:
    static QByteArray textOrUnknown(const QString &message) {
        return (message.trimmed().isEmpty() ? unknownReason() : message).toUtf8();
    }

    std::optional<Notice> notice_;
};

// Runs `work`; the message of the `Kind` it threw, nothing when it ran through. The thrown kind,
// not its text, tells a failure: one without a text gets the unknown reason.
template <class Kind = QvNFeError, class Work>
std::optional<QString> failureOf(Work &&work) {
    try {
        std::forward<Work>(work)();
    } catch (const Kind &e) {
        const QString reason = e.message();
        return reason.isEmpty() ? QvNFeError::unknownReason() : reason;
    }
    return std::nullopt;
}

// Runs `work` and gives the message of the `Kind` it threw, empty when it ran through: for a caller
// that shows or hands on the reason rather than acting on the kind.
template <class Kind = QvNFeError, class Work>
QString reasonOf(Work &&work) {
    return failureOf<Kind>(std::forward<Work>(work)).value_or(QString());
}

// Runs `work`; false, with the message of the `Kind` it threw in `error` (when given), when it did
// not run through: where a routine that answers with bool and its reason calls one that throws.
template <class Kind = QvNFeError, class Work>
bool ranThrough(Work &&work, QString *error = nullptr) {
    const std::optional<QString> failure = failureOf<Kind>(std::forward<Work>(work));
    if (!failure) return true;
    if (error) *error = *failure;
    return false;
}
