// Why a file could not be read, written or renamed, or its text not decoded; the message is the
// reason the user is shown.
#pragma once

#include "common/qvnfe_error.h"

class FileError : public QvNFeError {
public:
    explicit FileError(const QString &message) : QvNFeError(message) {}
};
