// Why a request of the program's connections could not be made or answered: the further CA file
// that cannot be read, no client certificate, the connection or the TLS handshake that failed,
// an answer that is none.
#pragma once

#include "common/qvnfe_error.h"

class TransportError : public QvNFeError {
public:
    // `notWritten`: the request provably never reached the server: nothing was tried (no
    // certificate, no trust), or the connection failed before a byte of the request was written
    // (name not resolved, connection refused, time-out while connecting, the TLS handshake failed
    // or the server refused our certificate with a handshake alert, which it sends before it reads
    // any request). Any other failure may have let the request through.
    // `noServer`: no server answered at the address: its name was not found, or no one took the
    // connection (refused, or nothing reached on that port).
    explicit TransportError(const QString &message, bool notWritten = false, bool noServer = false)
        : QvNFeError(message), notWritten_(notWritten), noServer_(noServer) {}
    bool notWritten() const { return notWritten_; }
    bool noServer() const { return noServer_; }

private:
    bool notWritten_ = false;
    bool noServer_ = false;
};
