// Why a printed document cannot be made: a layout file that does not read, a bar code that cannot
// be drawn, a device that refuses the pages. The message is the reason the user is shown.
#pragma once

#include "common/qvnfe_error.h"

class ErroRelatorio : public QvNFeError {
public:
    explicit ErroRelatorio(const QString &mensagem) : QvNFeError(mensagem) {}
};
