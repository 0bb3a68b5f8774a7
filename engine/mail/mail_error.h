// Why a message was not sent: a recipient text without a plain address, a message that could not
// be put together, the server that refused it or the login. A connection that could not be set up
// is the transport's TransportError.
#pragma once

#include "common/qvnfe_error.h"

class MailError : public QvNFeError {
public:
    explicit MailError(const QString &message, bool loginDenied = false)
        : QvNFeError(message), loginDenied_(loginDenied) {}
    // The server refused the user and password.
    bool loginDenied() const { return loginDenied_; }

private:
    bool loginDenied_ = false;
};
