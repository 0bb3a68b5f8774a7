#include "auth_proxy.h"

#include <QDeadlineTimer>

AuthProxy::~AuthProxy() { stop(); }

bool AuthProxy::start(const QString &user, const QString &password, QString *error) {
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments({QStringLiteral(QVNFE_TEST_SUPPORT_DIR "/auth_proxy.py")});
    process_.start();
    if (!process_.waitForStarted(10000)) {
        if (error != nullptr) *error = QStringLiteral("python3 did not start: ") + process_.errorString();
        return false;
    }
    process_.write((user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8());
    const QDeadlineTimer deadline(20000);
    while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(int(deadline.remainingTime()));
    }
    const QByteArray line = process_.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        if (error != nullptr) {
            *error = QStringLiteral("the proxy did not come up: ") + QString::fromUtf8(process_.readAllStandardError());
        }
        stop();
        return false;
    }
    port_ = quint16(line.mid(5).toUInt());
    return true;
}

void AuthProxy::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    port_ = 0;
}

QStringList AuthProxy::events() {
    while (process_.canReadLine()) events_.append(QString::fromUtf8(process_.readLine().trimmed()));
    process_.waitForReadyRead(0);
    while (process_.canReadLine()) events_.append(QString::fromUtf8(process_.readLine().trimmed()));
    return events_;
}
