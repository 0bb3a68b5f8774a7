// The publisher's Ed25519 public key: an update's signed list must be signed with its private key,
// which the publisher keeps off every machine that builds or runs the program.
#pragma once

#include <QByteArray>

inline QByteArray chavePublicaAtualizacao() {
    return QByteArrayLiteral(
        "-----BEGIN PUBLIC KEY-----\n"
        "MCowBQYDK2VwAyEAIM1/LGDzSxM7KoAwTQQHYxXHbYAQYrhngaWVjA6YgX8=\n"
        "-----END PUBLIC KEY-----\n");
}
