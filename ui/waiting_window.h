// The "Transmitindo..." window over the main window while the program waits on the authority (a
// transmission, an event, the status query, an inutilização): the window of "Salvando...", shown
// modally with its "Cancelar". The exchange runs on a thread of its own while this thread runs an
// event loop, so that every window keeps painting; what the user clicks or types in the other
// windows meanwhile is refused by the modal window, then and afterwards. "Cancelar", and the end of
// the program (a loop told to quit, as SIGTERM does), stop the exchange: a request that may have
// reached the authority is then left as one whose answer was lost.
#pragma once

#include "common/network_wait.h"

#include <memory>
#include <vector>

class QWidget;
class TFormSalvando;

class WaitingWindow : public NetworkWait {
public:
    explicit WaitingWindow(QWidget *owner);
    ~WaitingWindow() override;

    void run(const NetworkExchange &exchange) override;

    // The window, made at the first wait.
    TFormSalvando *window() const { return window_.get(); }

private:
    void show();
    void hide();

    QWidget *owner_;
    std::unique_ptr<TFormSalvando> window_;
    int depth_ = 0;
    // The stops of the exchanges under way, innermost last: "Cancelar" stops them all.
    std::vector<StopRequest *> running_;
};
