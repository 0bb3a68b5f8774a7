// A loopback test server written in Python, run with Debian's /usr/bin/python3 (a python3 first on
// the PATH may lack Debian's modules). The script prints "PORT <n>" once it listens on 127.0.0.1 and
// ends when its standard input closes, so it never outlives the test.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class LoopbackScript {
public:
    LoopbackScript() = default;
    ~LoopbackScript() { stop(); }
    LoopbackScript(const LoopbackScript &) = delete;
    LoopbackScript &operator=(const LoopbackScript &) = delete;

    // Starts `script` (a file of the test support folder) with `arguments`, writes `input` to its
    // standard input and waits (bounded) until it listens. False with the reason otherwise.
    bool start(const QString &script, const QStringList &arguments, const QByteArray &input, QString *error);
    // Closes its standard input and waits (bounded) for it to end.
    void stop();

    quint16 port() const { return port_; }
    // Its output after the port line.
    QProcess &process() { return process_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};
