// A relay on 127.0.0.1 between the program and a loopback server (loopback_relay.py): raw bytes
// forwarded both ways, so the program's TLS still ends at the server. On command it refuses
// connections, swallows the answer to the next request once the server has processed it, or holds
// new connections without a byte forwarded. It ends with this object, or by itself when the test
// process is gone.
#pragma once

#include "tests/support/loopback_script.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class LoopbackRelay {
public:
    // Starts the relay in front of the server listening on `targetPort`, whose record folder (where
    // it writes req-*.json as each request arrives) is `serverRecord`. False with the reason otherwise.
    bool start(quint16 targetPort, const QString &serverRecord, QString *error);

    quint16 port() const { return script_.port(); }
    // "127.0.0.1:<port>", as the host table takes it.
    QString host() const;

    // Each false when the relay did not confirm the command.
    bool pass();               // every connection forwarded; the held ones closed
    bool refuse();             // connections refused until pass()
    bool swallowNextAnswer();  // the next request's answer dropped after the server processed it
    bool hold();               // new connections held until pass()

    // How many connections were held, answers swallowed, so far. Safe from any thread.
    int held() const;
    int swallowed() const;

private:
    bool command(const QByteArray &name);
    int marks(const QString &pattern) const;

    std::unique_ptr<QTemporaryDir> dir_;
    LoopbackScript script_;
};
