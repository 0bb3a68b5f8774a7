#include "ui/cancellation_page.h"

#include "ui_cancellation_page.h"

CancellationPage::CancellationPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::CancellationPage>()) {
    ui_->setupUi(this);
}

CancellationPage::~CancellationPage() = default;
