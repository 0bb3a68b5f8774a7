#include "tests/support/loopback_relay.h"

#include <QDeadlineTimer>
#include <QDir>

bool LoopbackRelay::start(quint16 targetPort, const QString &serverRecord, QString *error) {
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
        if (error != nullptr) *error = QStringLiteral("no temporary folder");
        return false;
    }
    return script_.start(QStringLiteral("loopback_relay.py"),
                         {QStringLiteral("--target-port"), QString::number(targetPort),
                          QStringLiteral("--server-record"), serverRecord, QStringLiteral("--record"), dir_->path()},
                         {}, error);
}

QString LoopbackRelay::host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

bool LoopbackRelay::pass() { return command("pass"); }
bool LoopbackRelay::refuse() { return command("refuse"); }
bool LoopbackRelay::swallowNextAnswer() { return command("swallow"); }
bool LoopbackRelay::hold() { return command("hold"); }

int LoopbackRelay::held() const { return marks(QStringLiteral("held-*")); }
int LoopbackRelay::swallowed() const { return marks(QStringLiteral("swallowed-*")); }

bool LoopbackRelay::command(const QByteArray &name) {
    QProcess &relay = script_.process();
    if (relay.state() != QProcess::Running) return false;
    relay.write(name + '\n');
    const QByteArray confirmation = "OK " + name;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        while (relay.canReadLine()) {
            if (relay.readLine().trimmed() == confirmation) return true;
        }
        relay.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

int LoopbackRelay::marks(const QString &pattern) const {
    return int(QDir(dir_->path()).entryList({pattern}, QDir::Files).size());
}
