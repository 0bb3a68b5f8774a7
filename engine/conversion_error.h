// Raised where a text that must be a number is not one (a check digit over letters, a counter
// that is not a whole number); the caller's error handling receives it.
#pragma once

#include "common/qvnfe_error.h"

class ConversionError : public QvNFeError {
public:
    explicit ConversionError(const QString &message) : QvNFeError(message) {}
};
