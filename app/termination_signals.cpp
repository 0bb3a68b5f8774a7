#include "app/termination_signals.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// The pipe lives until the process ends: a signal after the notifier is gone still finds it open
// (its byte is never read) rather than a descriptor reused by another file.
int gPipe[2] = {-1, -1};

std::atomic<bool> gReceived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

void WriteToPipe(int signal) {
    gReceived.store(true);
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

sigset_t TerminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void TerminationSignals::holdBack() {
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(std::function<void()> end, QObject *parent)
    : QObject(parent), end_(std::move(end)) {
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning().noquote() << "Termination signals not handled:" << std::strerror(errno);
        gPipe[0] = gPipe[1] = -1;
    }
    if (gPipe[0] >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    }
    takeOver();
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::takeOver() {
    if (notifier_) {
        struct sigaction action {};
        action.sa_handler = WriteToPipe;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
    const sigset_t set = TerminationSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

const std::atomic<bool> &TerminationSignals::received() { return gReceived; }

void TerminationSignals::readPipe() {
    char bytes[16];
    while (::read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (end_) end_();
}
