#include "ui/invoice_page.h"

#include "ui/additional_info_page.h"
#include "ui/billing_page.h"
#include "ui/cancellation_page.h"
#include "ui/carrier_page.h"
#include "ui/correction_letter_page.h"
#include "ui/field_behaviours.h"
#include "ui/import_declarations.h"
#include "ui/invoice_customer_page.h"
#include "ui/invoice_data_page.h"
#include "ui/invoice_issuer_page.h"
#include "ui/items_page.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"
#include "ui/references_page.h"
#include "ui/scrolling_page.h"
#include "ui_additional_info_page.h"
#include "ui_billing_page.h"
#include "ui_cancellation_page.h"
#include "ui_carrier_page.h"
#include "ui_correction_letter_page.h"
#include "ui_invoice_customer_page.h"
#include "ui_invoice_data_page.h"
#include "ui_invoice_issuer_page.h"
#include "ui_invoice_page.h"
#include "ui_items_page.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

InvoicePage::InvoicePage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::InvoicePage>()) {
    ui_->setupUi(this);
}

InvoicePage::~InvoicePage() {
    // Their event filters and connections reach the page's widgets; the inner pages that carry
    // logic of their own go with it.
    for (QObject *logic : std::initializer_list<QObject *>{importDeclarations_, references_, billing_, ordersLogic_}) {
        delete logic;
    }
}

void InvoicePage::attach(PageFrame &frame) {
    frame_ = &frame;
    addFieldBehaviours(frame.fieldBehaviours());
    // On a small screen each of the invoice's pages scrolls, while the order list stays in view.
    for (int i = 0; i < ui_->sPageControl3->count(); ++i) RolarQuandoNaoCouber(ui_->sPageControl3->widget(i));
    connect(ui_->I1, &QAction::triggered, this, &InvoicePage::inutilizarNota);
}

// The inner pages with no logic of their own; the items and the billing add theirs.
void InvoicePage::addFieldBehaviours(FieldBehaviours &behaviours) {
    using Behaviour = FieldBehaviours::Behaviour;
    Ui::InvoiceDataPage *header = ui_->tabDadosNFe->form();
    behaviours.add(header->sComboBox14, Behaviour::dropDown(250));
    behaviours.add(header->cmbMeioPagamento, Behaviour::dropDown(400));
    behaviours.add({header->sComboBox18, header->sComboBox7}, Behaviour::dropDown(400));
    behaviours.add(header->sComboBox2, Behaviour::dropDown(200));
    behaviours.add(ui_->tabDadosCliente->form()->sComboBox22, Behaviour::dropDown(750));
    Ui::AdditionalInfoPage *notes = ui_->tabInformacoesAdicionais->form();
    behaviours.add({notes->sMemo1, notes->sMemo2}, Behaviour::coloured().withKeys());
}

void InvoicePage::setOrders(OrderList &orders, QObject *logic) {
    orders_ = &orders;
    ordersLogic_ = logic;
    billing_ = ui_->tabCobranca;
    billing_->attach(*frame_, orders);
    references_ = ui_->tabReferenciada;
    references_->attach(*frame_, orders, *billing_->form()->sEdit100);
    importDeclarations_ = new ImportDeclarations(*frame_, orders, *ui_->tabDadosProdutos, *ui_->sDBGrid1);
}

QWidget *InvoicePage::currentInnerPage() const { return ui_->sPageControl3->currentWidget(); }

void InvoicePage::hideAnswer() { ui_->sPanel30->hide(); }

void InvoicePage::clearAnswer() {
    ui_->sMemo4->clear();
    ui_->Label182->clear();
}

void InvoicePage::FormActivate() {
    ui_->sPanel30->hide();
    ui_->Label182->hide();
    ui_->Label166->hide();
    ui_->sPageControl3->setTabVisible(ui_->sPageControl3->indexOf(ui_->sTabSheet18), false);
    ui_->sPageControl3->setTabVisible(ui_->sPageControl3->indexOf(ui_->sTabSheet19), false);
    Ui::ItemsPage *items = ui_->tabDadosProdutos->form();
    items->sPageControl8->setTabVisible(items->sPageControl8->indexOf(items->sTabSheet23), false);
    items->sPageControl8->setTabVisible(items->sPageControl8->indexOf(items->sTabSheet24), false);
    items->sPageControl7->setTabVisible(items->sPageControl7->indexOf(items->sTabSheet20), false);
    items->sPageControl7->setTabVisible(items->sPageControl7->indexOf(items->sTabSheet21), false);
    for (QTabWidget *pages : {ui_->sPageControl3, items->sPageControl5, items->sPageControl8, items->sPageControl7}) {
        pages->setCurrentIndex(0);
    }
    orders_->setSearchesAttached(false);
}

void InvoicePage::HabilitaNovoNFE() {
    Ui::InvoiceDataPage *header = ui_->tabDadosNFe->form();
    Ui::CarrierPage *carrier = ui_->tabTransportadora->form();
    Ui::InvoiceCustomerPage *customer = ui_->tabDadosCliente->form();
    Ui::AdditionalInfoPage *additionalInfo = ui_->tabInformacoesAdicionais->form();
    // The issuer (sEdit35) is handled apart.
    for (QWidget *control : std::initializer_list<QWidget *>{header->sEdit66,
                                                             header->sDateEdit1,
                                                             header->sDateEdit2,
                                                             header->sTimePicker1,
                                                             header->sTimePicker2,
                                                             header->sComboBox11,
                                                             header->sComboBox12,
                                                             header->cmbMeioPagamento,
                                                             header->sComboBox13,
                                                             header->sComboBox14,
                                                             header->sComboBox17,
                                                             header->sDBLookupComboBox1,
                                                             header->sComboBox16,
                                                             header->sComboBox18,
                                                             header->sComboBox7,
                                                             header->sDBLookupComboBox12,
                                                             header->sComboBox2,
                                                             ui_->tabDadosEmitente->form()->sCheckBox3,
                                                             customer->sCheckBox4,
                                                             customer->sEdit49,
                                                             carrier->sEdit122,
                                                             carrier->sEdit123,
                                                             carrier->sComboBox25,
                                                             carrier->sComboBox26,
                                                             carrier->sEdit89,
                                                             carrier->sEdit97,
                                                             carrier->sComboBox3,
                                                             carrier->sEdit102,
                                                             carrier->sEdit93,
                                                             carrier->sEdit98,
                                                             carrier->sComboBox4,
                                                             carrier->sEdit101,
                                                             carrier->sEdit94,
                                                             carrier->sEdit96,
                                                             carrier->sEdit95,
                                                             carrier->sEdit99,
                                                             carrier->sCurrencyEdit9,
                                                             carrier->sCurrencyEdit10,
                                                             additionalInfo->sMemo1,
                                                             additionalInfo->sMemo2}) {
        control->setEnabled(true);
    }
    billing_->enableEditing();
    ui_->tabDadosProdutos->enableEditing();
    if (frame_->mode() != Mode::Editar) ui_->tabDadosEmitente->form()->sEdit35->setEnabled(true);
}

void InvoicePage::editar() {
    HabilitaNovoNFE();
    orders_->setSearchesAttached(true);
    ui_->sDBGrid1->setEnabled(false);
}

void InvoicePage::cancelar() {
    orders_->leaveEventMode();
    // An event being prepared is dropped with its text.
    for (QPlainTextEdit *memo : {ui_->sTabSheet18->form()->sMemo3, ui_->sTabSheet19->form()->sMemo5}) {
        memo->clear();
        memo->setEnabled(false);
    }
    // The invoice data pages (Tag 4), whichever inner page shows: the events' pages carry Tag 0,
    // the issuer register's, whose fields are not the invoice's.
    QWidget *invoicePage = ui_->tabDadosNFe;
    frame_->ControlarComponentesDeUmTab(invoicePage, false);
    frame_->LimparComponentesDeUmTab(invoicePage);
    frame_->RetornaIndex(invoicePage);
    Ui::ItemsPage *items = ui_->tabDadosProdutos->form();
    QLineEdit *const lookups[] = {ui_->tabDadosEmitente->form()->sEdit35, ui_->tabDadosCliente->form()->sEdit49,
                                  items->sEdit31, items->sEdit22, ui_->tabTransportadora->form()->sEdit89};
    for (QLineEdit *lookup : lookups) lookup->setEnabled(false);
    frame_->enableButton(FrameButton::ImportarXml, true);
    for (QWidget *w : std::initializer_list<QWidget *>{items->sListView1, billing_->form()->sListView2, items->sButton1,
                                                       items->sButton10}) {
        w->setEnabled(false);
    }
    ui_->sDBGrid1->setEnabled(true);
    for (QLineEdit *lookup : lookups) lookup->clear();
    if (ui_->sPageControl3->currentIndex() > 0) ui_->sPageControl3->setCurrentIndex(0);
    if (frame_->shownPageWidget() == this && ui_->sDBGrid1->isVisible() && ui_->sDBGrid1->isEnabled()) {
        ui_->sDBGrid1->setFocus();
        orders_->MostrarNotas();
    }
    if (items->sPageControl7->currentIndex() == 1) items->sButton10->click();
    orders_->setSearchesAttached(false);
    ui_->sPageControl3->setTabVisible(ui_->sPageControl3->indexOf(ui_->sTabSheet19), false);
    ui_->sPageControl3->setTabVisible(ui_->sPageControl3->indexOf(ui_->sTabSheet18), false);
}
