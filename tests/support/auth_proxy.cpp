/*
 * Starts the proxy script with "user:password\n" on its standard input, and gathers its output
 * lines as events, keeping earlier ones across calls.
 */
#include "tests/support/auth_proxy.h"

bool AuthProxy::start(const QString &user, const QString &password, QString *error) {
    return script_.start(QStringLiteral("auth_proxy.py"), {},
                         (user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8(), error);
}

QStringList AuthProxy::events() {
    QProcess &process = script_.process();
    while (process.canReadLine()) events_.append(QString::fromUtf8(process.readLine().trimmed()));
    // A zero-timeout wait pulls in output that arrived without blocking, so the second loop can
    // read lines the first could not see.
    process.waitForReadyRead(0);
    while (process.canReadLine()) events_.append(QString::fromUtf8(process.readLine().trimmed()));
    return events_;
}
