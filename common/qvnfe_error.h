// The base of the errors that cross layers: each layer throws its own kind, and a caller that only
// shows the failure catches this one and reads message(), the text the user sees.
#pragma once

#include <QString>

#include <stdexcept>

class QvNFeError : public std::runtime_error {
public:
    explicit QvNFeError(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
