#include "ui/waiting_window.h"

#include "ui/form_salvando.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <thread>

WaitingWindow::WaitingWindow(QWidget *owner) : owner_(owner) {}

WaitingWindow::~WaitingWindow() = default;

void WaitingWindow::show() {
    if (depth_++ > 0) return;
    if (!window_) {
        window_ = std::make_unique<TFormSalvando>(owner_);
        window_->setWindowModality(Qt::ApplicationModal);
        window_->setCancelVisible(true);
        QObject::connect(window_->btnCancelar(), &QPushButton::clicked, window_.get(), [this] {
            window_->btnCancelar()->setEnabled(false);
            for (StopRequest *stop : running_) *stop = true;
        });
    }
    window_->sLabel1()->setText(QStringLiteral("Transmitindo..."));
    window_->btnCancelar()->setEnabled(true);
    window_->show();
    window_->raise();
}

void WaitingWindow::hide() {
    if (depth_ == 0 || --depth_ > 0) return;
    window_->hide();
}

void WaitingWindow::run(const NetworkExchange &exchange) {
    StopRequest stop{false};
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QEventLoop loop;
    show();
    running_.push_back(&stop);
    std::thread worker([&] {
        try {
            exchange(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // The loop outlives this call: the thread is joined before the loop goes.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    // The loop also ends when the program is ending (every loop is told to quit, and one begun
    // afterwards returns at once): the exchange is stopped and waited for.
    if (!done) stop = true;
    worker.join();
    running_.erase(std::find(running_.begin(), running_.end(), &stop));
    hide();
    if (failure) std::rethrow_exception(failure);
}
