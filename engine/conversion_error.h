// Raised where a text that must be a number is not one (a check digit over letters, a counter
// that is not a whole number); the caller's error handling receives it.
#pragma once

#include <QString>

#include <stdexcept>

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
