// Why the update did not go on: a signed list or signature that does not check, a file that does
// not match the list, a folder that cannot be written, a script that fails. A connection that
// could not be made is the transport's TransportError.
#pragma once

#include "common/qvnfe_error.h"

class ErroAtualizacao : public QvNFeError {
public:
    explicit ErroAtualizacao(const QString &message) : QvNFeError(message) {}
};
