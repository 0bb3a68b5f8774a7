// The main window's forms as one, for the window tests: the frame's widgets and every page's, each
// under its objectName (`ui->sEdit83`, whichever page's form holds it). It holds the forms'
// pointers as they are when it is made, so it is made after the window and lives no longer.
#pragma once

#include "ui/additional_info_page.h"
#include "ui/billing_page.h"
#include "ui/cancellation_page.h"
#include "ui/carrier_page.h"
#include "ui/correction_letter_page.h"
#include "ui/customer_page.h"
#include "ui/inutilizacao_page.h"
#include "ui/invoice_customer_page.h"
#include "ui/invoice_data_page.h"
#include "ui/invoice_issuer_page.h"
#include "ui/invoice_page.h"
#include "ui/issuer_page.h"
#include "ui/items_page.h"
#include "ui/main_window.h"
#include "ui/product_page.h"
#include "ui/references_page.h"
#include "ui/settings_page.h"
#include "ui_additional_info_page.h"
#include "ui_billing_page.h"
#include "ui_cancellation_page.h"
#include "ui_carrier_page.h"
#include "ui_correction_letter_page.h"
#include "ui_customer_page.h"
#include "ui_inutilizacao_page.h"
#include "ui_invoice_customer_page.h"
#include "ui_invoice_data_page.h"
#include "ui_invoice_issuer_page.h"
#include "ui_invoice_page.h"
#include "ui_issuer_page.h"
#include "ui_items_page.h"
#include "ui_main_window.h"
#include "ui_product_page.h"
#include "ui_references_page.h"
#include "ui_settings_page.h"

namespace testsupport {

struct WindowForms : Ui::TForm2,
                     Ui::IssuerPage,
                     Ui::CustomerPage,
                     Ui::ProductPage,
                     Ui::SettingsPage,
                     Ui::InutilizacaoPage,
                     Ui::InvoicePage,
                     Ui::InvoiceDataPage,
                     Ui::BillingPage,
                     Ui::AdditionalInfoPage,
                     Ui::ReferencesPage,
                     Ui::CorrectionLetterPage,
                     Ui::CancellationPage,
                     Ui::InvoiceIssuerPage,
                     Ui::InvoiceCustomerPage,
                     Ui::ItemsPage,
                     Ui::CarrierPage {
    explicit WindowForms(const ::TForm2 &window)
        : Ui::TForm2(*window.form()),
          Ui::IssuerPage(*window.issuer().form()),
          Ui::CustomerPage(*window.customers().form()),
          Ui::ProductPage(*window.products().form()),
          Ui::SettingsPage(*window.settings().form()),
          Ui::InutilizacaoPage(*window.inutilizacao().form()),
          Ui::InvoicePage(*window.invoice().form()),
          Ui::InvoiceDataPage(*window.invoice().form()->tabDadosNFe->form()),
          Ui::BillingPage(*window.invoice().billing().form()),
          Ui::AdditionalInfoPage(*window.invoice().form()->tabInformacoesAdicionais->form()),
          Ui::ReferencesPage(*window.invoice().references().form()),
          Ui::CorrectionLetterPage(*window.invoice().form()->sTabSheet18->form()),
          Ui::CancellationPage(*window.invoice().form()->sTabSheet19->form()),
          Ui::InvoiceIssuerPage(*window.invoice().form()->tabDadosEmitente->form()),
          Ui::InvoiceCustomerPage(*window.invoice().form()->tabDadosCliente->form()),
          Ui::ItemsPage(*window.invoice().form()->tabDadosProdutos->form()),
          Ui::CarrierPage(*window.invoice().form()->tabTransportadora->form()) {}

    // The inner pages of the invoice that have a class of their own, as the plain pages a test
    // chooses between.
    QWidget *tabCobranca = Ui::InvoicePage::tabCobranca;
    QWidget *tabReferenciada = Ui::InvoicePage::tabReferenciada;
    QWidget *sTabSheet18 = Ui::InvoicePage::sTabSheet18;
    QWidget *sTabSheet19 = Ui::InvoicePage::sTabSheet19;

    // So that `ui()->sEdit83` reads as it does on a form.
    const WindowForms *operator->() const { return this; }
};

}  // namespace testsupport
