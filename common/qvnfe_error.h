// The base of the errors that cross layers: each layer throws its own kind, and a caller that only
// shows the failure catches this one and reads message(), the text the user sees.
#pragma once

#include <QString>

#include <stdexcept>
#include <utility>

class QvNFeError : public std::runtime_error {
public:
    explicit QvNFeError(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Runs `work` and gives the message of the `Kind` it threw, empty when it ran through: for a caller
// that shows or hands on the reason rather than acting on the kind.
template <class Kind = QvNFeError, class Work>
QString reasonOf(Work &&work) {
    try {
        std::forward<Work>(work)();
    } catch (const Kind &e) {
        return e.message();
    }
    return {};
}

// Runs `work`; false, with the message of the `Kind` it threw in `error` (when given), when it did
// not run through: where a routine that answers with bool and its reason calls one that throws.
template <class Kind = QvNFeError, class Work>
bool ranThrough(Work &&work, QString *error = nullptr) {
    const QString reason = reasonOf<Kind>(std::forward<Work>(work));
    if (reason.isEmpty()) return true;
    if (error) *error = reason;
    return false;
}
