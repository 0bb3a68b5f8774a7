#include "tests/support/loopback_script.h"

#include <QDeadlineTimer>

bool LoopbackScript::start(const QString &script, const QStringList &arguments, const QByteArray &input,
                           QString *error) {
    const auto fail = [error](const QString &reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments(QStringList{QStringLiteral(QVNFE_TEST_SUPPORT_DIR "/") + script} + arguments);
    process_.start();
    if (!process_.waitForStarted(10000))
        return fail(QStringLiteral("python3 did not start: ") + process_.errorString());
    if (!input.isEmpty()) process_.write(input);
    const QDeadlineTimer deadline(20000);
    while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(int(deadline.remainingTime()));
    }
    const QByteArray line = process_.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        const QString output = QString::fromUtf8(process_.readAllStandardError());
        stop();
        return fail(QStringLiteral("%1 did not come up: %2").arg(script, output));
    }
    port_ = quint16(line.mid(5).toUInt());
    return true;
}

void LoopbackScript::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();  // the script ends when its input closes
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    port_ = 0;
}
