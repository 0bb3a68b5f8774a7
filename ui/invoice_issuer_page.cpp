#include "ui/invoice_issuer_page.h"

#include "ui_invoice_issuer_page.h"

InvoiceIssuerPage::InvoiceIssuerPage(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::InvoiceIssuerPage>()) {
    ui_->setupUi(this);
}

InvoiceIssuerPage::~InvoiceIssuerPage() = default;
