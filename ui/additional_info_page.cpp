#include "ui/additional_info_page.h"

#include "ui_additional_info_page.h"

AdditionalInfoPage::AdditionalInfoPage(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::AdditionalInfoPage>()) {
    ui_->setupUi(this);
}

AdditionalInfoPage::~AdditionalInfoPage() = default;
