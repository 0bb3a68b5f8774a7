// SIGTERM (the end of a session, `kill`) and SIGINT (Ctrl+C) end the program as its window's close
// button does after "Sim". The embedded Firebird client installs handlers of its own at the first
// attach, which shut its engine down and return, leaving a program that no longer reaches its
// database: these handlers are installed after that attach, and the two signals are held back
// while it runs, so that one sent meanwhile is not lost to the client's handlers. A handler only
// writes to a pipe; the event loop reads it and runs the program's own ending.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Holds SIGTERM and SIGINT back in the calling thread (and the threads it starts) until a
    // TerminationSignals is made.
    static void holdBack();

    // Installs the handlers and lets the held-back signals through; `end` runs in the event loop,
    // once for each signal received.
    explicit TerminationSignals(std::function<void()> end, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the handlers could not be installed (no pipe): the signals then keep their
    // default action, which ends the program at once.
    bool installed() const { return notifier_ != nullptr; }

private:
    void received();

    std::function<void()> end_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
