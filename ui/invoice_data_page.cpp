#include "ui/invoice_data_page.h"

#include "ui_invoice_data_page.h"

InvoiceDataPage::InvoiceDataPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::InvoiceDataPage>()) {
    ui_->setupUi(this);
}

InvoiceDataPage::~InvoiceDataPage() = default;
