#include "common/network_wait.h"

namespace {

class InPlace : public NetworkWait {
public:
    void run(const NetworkExchange &exchange) override {
        const StopRequest never{false};
        exchange(never);
    }
};

InPlace gInPlace;
NetworkWait *gCurrent = nullptr;

}  // namespace

NetworkWait &NetworkWait::current() { return gCurrent ? *gCurrent : gInPlace; }

NetworkWait *NetworkWait::setCurrent(NetworkWait *wait) {
    NetworkWait *previous = gCurrent;
    gCurrent = wait;
    return previous;
}
