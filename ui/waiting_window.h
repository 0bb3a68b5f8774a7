// The static "Transmitindo..." window over the main window while a request to the authority
// blocks the program (a transmission, an event, the status query, an inutilização): the window of
// "Salvando...", shown modally and painted before the request leaves, closed once it is back. No
// event loop runs while the request blocks; what the user clicks or types meanwhile is read only
// while the window still blocks the others, so it does nothing, then or afterwards.
#pragma once

#include "common/network_wait.h"

#include <memory>

class QWidget;
class TFormSalvando;

class WaitingWindow : public NetworkWait {
public:
    explicit WaitingWindow(QWidget *owner);
    ~WaitingWindow() override;

    void begin() override;
    void end() override;

    // The window, made at the first wait.
    TFormSalvando *window() const { return window_.get(); }

private:
    QWidget *owner_;
    std::unique_ptr<TFormSalvando> window_;
    int depth_ = 0;
};
