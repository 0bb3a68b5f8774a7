#include "ui/invoice_page.h"

#include "ui/billing_page.h"
#include "ui/cancellation_page.h"
#include "ui/carrier_page.h"
#include "ui/correction_letter_page.h"
#include "ui/import_declarations.h"
#include "ui/invoice_customer_page.h"
#include "ui/invoice_data_page.h"
#include "ui/invoice_issuer_page.h"
#include "ui/items_page.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"
#include "ui/references_page.h"
#include "ui/scrolling_page.h"
#include "ui_billing_page.h"
#include "ui_cancellation_page.h"
#include "ui_carrier_page.h"
#include "ui_correction_letter_page.h"
#include "ui_invoice_customer_page.h"
#include "ui_invoice_issuer_page.h"
#include "ui_invoice_page.h"
#include "ui_items_page.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The invoice controls that HabilitaNovoNFE enables (sEdit35 is handled apart).
const char *const kInvoiceControls[] = {
    "sEdit66",
    "sDateEdit1",
    "sDateEdit2",
    "sTimePicker1",
    "sTimePicker2",
    "sComboBox11",
    "sComboBox12",
    "sComboBox13",
    "sComboBox14",
    "sComboBox17",
    "sDBLookupComboBox1",
    "sComboBox16",
    "sComboBox18",
    "sComboBox7",
    "sDBLookupComboBox12",
    "sComboBox2",
    "sCheckBox3",
    "sCheckBox4",
    "sEdit49",
    "sEdit122",
    "sEdit123",
    "sComboBox25",
    "sComboBox26",
    "sEdit89",
    "sEdit97",
    "sComboBox3",
    "sEdit102",
    "sEdit93",
    "sEdit98",
    "sComboBox4",
    "sEdit101",
    "sEdit94",
    "sEdit96",
    "sEdit95",
    "sEdit99",
    "sCurrencyEdit9",
    "sCurrencyEdit10",
    "sEdit100",
    "sEdit103",
    "sCurrencyEdit13",
    "sCurrencyEdit14",
    "sCurrencyEdit15",
    "sCurrencyEdit16",
    "sDateEdit3",
    "sBitBtn10",
    "sListView2",
    "sMemo1",
    "sMemo2",
    "Valor_Outros",
    "sEdit22",
    "sEdit31",
    "sEdit70",
    "Subtotal",
    "sButton1",
    "sButton10",
    "sComboBox19",
    "Base_ICMS",
    "Aliquota_ICMS",
    "Valor_ICMS",
    "sComboBox5",
    "sDBLookupComboBox14",
    "Base_IPI",
    "Aliquota_IPI",
    "Valor_IPI",
    "sEdit6",
    "sEdit120",
    "sDBLookupComboBox15",
    "Valor_PIS",
    "Aliquota_PIS",
    "Base_PIS",
    "sDBLookupComboBox16",
    "Base_COFINS",
    "Aliquota_COFINS",
    "Valor_COFINS",
    "sDBLookupComboBox17",
    "sCurrencyEdit32",
    "sCurrencyEdit33",
    "sCurrencyEdit34",
    "sCurrencyEdit35",
    "sButton9",
    "sListView1",
    "sButton4",
    "sCurrencyEdit5",
    "sCurrencyEdit6",
    "sCurrencyEdit7",
    "sCurrencyEdit8",
    "sCurrencyEdit17",
    "sCurrencyEdit18",
    "sCurrencyEdit19",
    "sCurrencyEdit20",
    "sCurrencyEdit21",
    "sCurrencyEdit22",
    "sCurrencyEdit23",
    "sCurrencyEdit24",
    "sCurrencyEdit25",
    "sCurrencyEdit26",
    "sCurrencyEdit28",
    "sCurrencyEdit29",
    "sCurrencyEdit31",
};

}  // namespace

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
    // On a small screen each of the invoice's pages scrolls, while the order list stays in view.
    for (int i = 0; i < ui_->sPageControl3->count(); ++i) RolarQuandoNaoCouber(ui_->sPageControl3->widget(i));
    connect(ui_->I1, &QAction::triggered, this, &InvoicePage::inutilizarNota);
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
    for (const char *name : kInvoiceControls) {
        if (auto *w = findChild<QWidget *>(QLatin1String(name))) w->setEnabled(true);
    }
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
