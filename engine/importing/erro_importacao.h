// Why a document cannot be imported, in the user's words: the importers throw it where they find
// the fault and hand its message back in NFeImportada::error.
#pragma once

#include "common/qvnfe_error.h"

class ErroImportacao : public QvNFeError {
public:
    using QvNFeError::QvNFeError;
};

[[noreturn]] inline void FalharImportacao(const QString &mensagem) { throw ErroImportacao(mensagem); }
