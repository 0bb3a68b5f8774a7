#include "ui/waiting_window.h"

#include "ui/form_salvando.h"

#include <QCoreApplication>
#include <QLabel>

WaitingWindow::WaitingWindow(QWidget *owner) : owner_(owner) {}

WaitingWindow::~WaitingWindow() = default;

void WaitingWindow::begin() {
    if (depth_++ > 0) return;
    if (!window_) {
        window_ = std::make_unique<TFormSalvando>(owner_);
        window_->setWindowModality(Qt::ApplicationModal);
    }
    window_->sLabel1()->setText(QStringLiteral("Transmitindo..."));
    window_->show();
    window_->raise();
    // Shown and painted before the request blocks: the window system's answer to the show, and the
    // paint. The user's input waits for end(); so does a signal's notice.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    window_->repaint();
}

void WaitingWindow::end() {
    if (depth_ == 0 || --depth_ > 0) return;
    // The clicks and keys that came while the request blocked reach their windows now, while this
    // one still blocks them: none of them runs, now or once the window is gone.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    window_->hide();
}
