// What the user sees while the program waits on a server, and where that waiting runs. The
// transport hands each exchange with a server (a request and its answer; the road's wait before a
// receipt query) to waitOnNetwork(). The main window's implementation runs the exchange off the
// window's thread behind its modal waiting window, so that every window keeps painting while input
// to them is held back; the outcome comes back to the calling thread, which alone shows it. With
// nothing installed (a test, a tool) the exchange runs where it is called and shows nothing.
#pragma once

#include <atomic>
#include <functional>

// Set once the exchange is to end early: the user cancelled the wait, or the program is ending.
using StopRequest = std::atomic<bool>;

// An exchange that blocks on a server. It may run on a thread of its own: it touches only what it
// was handed (no database, no window, no question), and it returns soon after `stop` is set, a
// second at most.
using NetworkExchange = std::function<void(const StopRequest &stop)>;

class NetworkWait {
public:
    virtual ~NetworkWait() = default;

    // Runs `exchange` to its end while the user sees the program wait; what it throws is thrown
    // here, on the calling thread.
    virtual void run(const NetworkExchange &exchange) = 0;

    // The implementation in use: the one installed, else one that runs the exchange in place.
    static NetworkWait &current();
    // Installs `wait` (nullptr: the one that runs in place) and returns the one it replaces.
    static NetworkWait *setCurrent(NetworkWait *wait);
};

// Installs an implementation for the life of a scope (the main window's life, a test case).
class ScopedNetworkWait {
public:
    explicit ScopedNetworkWait(NetworkWait &wait) : previous_(NetworkWait::setCurrent(&wait)) {}
    ~ScopedNetworkWait() { NetworkWait::setCurrent(previous_); }
    ScopedNetworkWait(const ScopedNetworkWait &) = delete;
    ScopedNetworkWait &operator=(const ScopedNetworkWait &) = delete;

private:
    NetworkWait *previous_;
};

// Runs `exchange` under the wait in use.
inline void waitOnNetwork(const NetworkExchange &exchange) { NetworkWait::current().run(exchange); }
