// What the user sees while the program waits on a server: the transport opens a wait around each
// request it sends (WaitingOnNetwork) and closes it once the answer, or the failure, is in. The main
// window shows its static waiting window meanwhile; below ui/ nothing is shown, and with nothing
// installed (a test, a tool) a wait shows nothing.
#pragma once

class NetworkWait {
public:
    virtual ~NetworkWait() = default;

    // The request is about to block: whatever shows the wait is up (and painted) when this returns.
    virtual void begin() = 0;
    // The request has returned.
    virtual void end() = 0;

    // The implementation in use: the one installed, else one that shows nothing.
    static NetworkWait &current();
    // Installs `wait` (nullptr: the one that shows nothing) and returns the one it replaces.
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

// One request's wait: begun when made, ended when it goes, also when an exception passes.
class WaitingOnNetwork {
public:
    WaitingOnNetwork() : wait_(NetworkWait::current()) { wait_.begin(); }
    ~WaitingOnNetwork() { wait_.end(); }
    WaitingOnNetwork(const WaitingOnNetwork &) = delete;
    WaitingOnNetwork &operator=(const WaitingOnNetwork &) = delete;

private:
    NetworkWait &wait_;
};
