// The reason an NF-e cannot be generated, in words the user can act on (which order, item or
// instalment, which column and element).
#pragma once

#include "common/qvnfe_error.h"

class ErroGeracao : public QvNFeError {
public:
    explicit ErroGeracao(const QString &mensagem) : QvNFeError(mensagem) {}
};
