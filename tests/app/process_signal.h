// The whole-program tests' signal to a running program: it must end within 5 s, normally and with
// code 0, as after the window's close; one that does not is killed so that no test leaves it behind.
#pragma once

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace clerk {

// Sends `signal` to `program` and checks that it ended so; the caller returns when the running test
// failed (QTest::currentTestFailed()).
inline void EndsBySignal(QProcess &program, int signal = SIGTERM) {
    // A program that ended already has no process to signal (a kill of process 0 would reach the
    // test's own group).
    QVERIFY2(program.state() == QProcess::Running && program.processId() > 0, "ended before the signal");
    ::kill(pid_t(program.processId()), signal);
    const bool ended = program.waitForFinished(5000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, "still running 5 s after the signal");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

}  // namespace clerk
