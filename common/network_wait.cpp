#include "common/network_wait.h"

namespace {

class NoNetworkWait : public NetworkWait {
public:
    void begin() override {}
    void end() override {}
};

NoNetworkWait gNoNetworkWait;
NetworkWait *gCurrent = nullptr;

}  // namespace

NetworkWait &NetworkWait::current() { return gCurrent ? *gCurrent : gNoNetworkWait; }

NetworkWait *NetworkWait::setCurrent(NetworkWait *wait) {
    NetworkWait *previous = gCurrent;
    gCurrent = wait;
    return previous;
}
