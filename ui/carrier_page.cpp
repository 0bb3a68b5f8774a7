#include "ui/carrier_page.h"

#include "ui_carrier_page.h"

CarrierPage::CarrierPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::CarrierPage>()) {
    ui_->setupUi(this);
}

CarrierPage::~CarrierPage() = default;
