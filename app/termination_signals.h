// SIGTERM (the end of a session, `kill`) and SIGINT (Ctrl+C) end the program as its window's close
// button does after "Sim". The embedded Firebird client installs handlers of its own at the first
// attach, which shut its engine down and return, leaving a program that no longer reaches its
// database: these handlers are installed after that attach, and the two signals are held back
// while it runs, so that one sent meanwhile is not lost to the client's handlers. A handler only
// writes to a pipe; the event loop reads it and runs the program's own ending.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Holds SIGTERM and SIGINT back in the calling thread (and the threads it starts) until a
    // TerminationSignals is made or takes over again.
    static void holdBack();

    // Installs the handlers and lets the held-back signals through; `end` runs in the event loop,
    // once for each signal received.
    explicit TerminationSignals(std::function<void()> end, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Installs the handlers again over those the database client put in place at its first
    // attach, and lets the held-back signals through.
    void takeOver();

    // Set by the handler itself as a signal comes: work that keeps the event loop waiting (a
    // database upgrade) looks at it to stop.
    static const std::atomic<bool> &received();

    // False when the handlers could not be installed (no pipe): the signals then keep their
    // default action, which ends the program at once.
    bool installed() const { return notifier_ != nullptr; }

private:
    void readPipe();

    std::function<void()> end_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
