// A loopback HTTP proxy for tests (auth_proxy.py, run with Debian's /usr/bin/python3) that asks for a
// user and password and tunnels to 127.0.0.1 only. The credentials go to it on its standard input,
// never through a file or its argument list. It ends with this object, or by itself when the test
// process is gone.
#pragma once

#include "tests/support/loopback_script.h"

#include <QString>
#include <QStringList>

class AuthProxy {
public:
    // Starts the proxy and waits (bounded) until it listens. False with the reason otherwise.
    bool start(const QString &user, const QString &password, QString *error);
    void stop() { script_.stop(); }

    quint16 port() const { return script_.port(); }
    // "CONNECT ok <target>" / "CONNECT refused", one per CONNECT received so far.
    QStringList events();

private:
    LoopbackScript script_;
    QStringList events_;
};
