// The one error type of the node layer and its writer; its message is the text the user sees.
#pragma once

#include "common/qvnfe_error.h"

class XmlError : public QvNFeError {
public:
    explicit XmlError(const QString &message) : QvNFeError(message) {}
};
