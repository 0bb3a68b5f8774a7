#include "ui/invoice_customer_page.h"

#include "ui_invoice_customer_page.h"

InvoiceCustomerPage::InvoiceCustomerPage(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::InvoiceCustomerPage>()) {
    ui_->setupUi(this);
}

InvoiceCustomerPage::~InvoiceCustomerPage() = default;
