// Why a document was not signed: no certificate chosen or opened, the element to sign not found,
// xmlsec refusing the key or the signature. The message is the reason the user is shown.
#pragma once

#include "common/qvnfe_error.h"

class ErroAssinatura : public QvNFeError {
public:
    explicit ErroAssinatura(const QString &mensagem) : QvNFeError(mensagem) {}
};

// The user did not give a certificate's password: the signature stops, as when no certificate is
// chosen, and the reason says whose password was missing.
class SenhaNaoInformada : public ErroAssinatura {
public:
    explicit SenhaNaoInformada(const QString &mensagem) : ErroAssinatura(mensagem) {}
};
