// The reason an NF-e cannot be generated, in words the user can act on (which order, item or
// instalment, which column and element).
#pragma once

#include <QString>

#include <stdexcept>

class ErroGeracao : public std::runtime_error {
public:
    explicit ErroGeracao(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString Mensagem() const { return QString::fromUtf8(what()); }
};
