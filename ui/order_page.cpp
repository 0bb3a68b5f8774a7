#include "ui/order_page.h"

#include "common/ini_file.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "engine/database/list_queries.h"
#include "engine/orders/excluir_pedido.h"
#include "engine/orders/intermediador.h"
#include "engine/orders/meio_pagamento.h"
#include "engine/orders/partes_do_pedido.h"
#include "engine/orders/salvar_nota.h"
#include "engine/text_helpers.h"
#include "ui/additional_info_page.h"
#include "ui/billing_page.h"
#include "ui/carrier_page.h"
#include "ui/currency_edit.h"
#include "ui/events_page.h"
#include "ui/exception_log.h"
#include "ui/field_behaviours.h"
#include "ui/form_pesquisa.h"
#include "ui/invoice_customer_page.h"
#include "ui/invoice_data_page.h"
#include "ui/invoice_issuer_page.h"
#include "ui/issuer_page.h"
#include "ui/items_page.h"
#include "ui/lookup_combo_box.h"
#include "ui/notices.h"
#include "ui/page_frame.h"
#include "ui/optional_date_edit.h"
#include "ui/order_commands.h"
#include "ui/order_transmission.h"
#include "ui/print_commands.h"
#include "ui/references_page.h"
#include "ui/register_common.h"
#include "ui/search_family.h"
#include "ui/titled_columns.h"
#include "ui_additional_info_page.h"
#include "ui_carrier_page.h"
#include "ui_form_pesquisa.h"
#include "ui_invoice_customer_page.h"
#include "ui_invoice_data_page.h"
#include "ui_invoice_issuer_page.h"
#include "ui_invoice_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
const QString kNaoLida = QStringLiteral("A nota não pôde ser lida por inteiro e não pode ser editada.");
const QString kListaNaoLida = QStringLiteral("A lista de notas não pôde ser lida");
const QString kPesquisaNaoFeita = QStringLiteral("A pesquisa não pôde ser feita");

// The place an address block of the invoice stands for, and the order's columns of that place.
struct AddressBlock {
    QCheckBox *differs;  // "the place differs from the issuer's (recipient's) address"
    QLineEdit *document;
    QLineEdit *street;
    QLineEdit *number;
    QLineEdit *complement;
    QLineEdit *district;
    QLineEdit *postcode;
    LookupComboBox *country;
    LookupComboBox *state;
    LookupComboBox *city;
};

struct AddressColumns {
    bool Pedido::*differs;
    QString Pedido::*document;
    QString Pedido::*street;
    QString Pedido::*number;
    QString Pedido::*complement;
    QString Pedido::*district;
    QString Pedido::*postcode;
    QString Pedido::*countryName;
    QString Pedido::*stateName;
    QString Pedido::*cityName;
    std::optional<int> Pedido::*country;
    std::optional<int> Pedido::*state;
    std::optional<int> Pedido::*city;
};

const AddressColumns kPickupColumns = {
    &Pedido::END_RETIRADA_DIF,     &Pedido::CPFCNPJ_RETIRADA, &Pedido::LOGRADOURO_RETIRADA, &Pedido::NUMERO_RETIRADA,
    &Pedido::COMPLEMENTO_RETIRADA, &Pedido::BAIRRO_RETIRADA,  &Pedido::CEP_RETIRADA,        &Pedido::PAIS_RETIRADA,
    &Pedido::UF_RETIRADA,          &Pedido::MUN_RETIRADA,     &Pedido::COD_PAIS_RETIRADA,   &Pedido::COD_UF_RETIRADA,
    &Pedido::COD_MUN_RETIRADA};

const AddressColumns kDeliveryColumns = {
    &Pedido::END_ENTREGA_DIF,     &Pedido::CPFCNPJ_ENTREGA, &Pedido::LOGRADOURO_ENTREGA, &Pedido::NUMERO_ENTREGA,
    &Pedido::COMPLEMENTO_ENTREGA, &Pedido::BAIRRO_ENTREGA,  &Pedido::CEP_ENTREGA,        &Pedido::PAIS_ENTREGA,
    &Pedido::UF_ENTREGA,          &Pedido::MUN_ENTREGA,     &Pedido::COD_PAIS_ENTREGA,   &Pedido::COD_UF_ENTREGA,
    &Pedido::COD_MUN_ENTREGA};

AddressBlock PickupBlock(const Ui::InvoiceIssuerPage &ui) {
    return {ui.sCheckBox3,
            ui.sEdit23,
            ui.sEdit42,
            ui.sEdit44,
            ui.sEdit43,
            ui.sEdit45,
            ui.sEdit46,
            ui.sDBLookupComboBox6,
            ui.sDBLookupComboBox7,
            ui.sDBLookupComboBox8};
}

AddressBlock DeliveryBlock(const Ui::InvoiceCustomerPage &ui) {
    return {ui.sCheckBox4,
            ui.sEdit121,
            ui.sEdit53,
            ui.sEdit54,
            ui.sEdit55,
            ui.sEdit56,
            ui.sEdit57,
            ui.sDBLookupComboBox10,
            ui.sDBLookupComboBox11,
            ui.sDBLookupComboBox9};
}

// The block's fields that the check box opens.
QList<QWidget *> AddressFields(const AddressBlock &b) {
    return {b.street, b.number, b.complement, b.district, b.postcode, b.document, b.country, b.state, b.city};
}

std::optional<int> Index(const QComboBox *combo) {
    return combo->currentIndex() >= 0 ? std::optional<int>(combo->currentIndex()) : std::nullopt;
}
std::optional<int> Key(const LookupComboBox *lookup) {
    const QVariant key = lookup->keyValue();
    return key.isValid() ? std::optional<int>(key.toInt()) : std::nullopt;
}
QVariant AsKey(const std::optional<int> &code) { return code ? QVariant(*code) : QVariant(); }
std::optional<Decimal> Amount(const CurrencyEdit *edit) { return edit->value(); }

void ShowText(QLineEdit *edit, const QString &value) {
    edit->setText(value);
    edit->setCursorPosition(0);
}

// A place's codes are stored only while the place differs; its names always.
void ReadAddress(const AddressBlock &b, const AddressColumns &c, Pedido &p) {
    const bool differs = b.differs->isChecked();
    p.*c.differs = differs;
    p.*c.document = b.document->text();
    p.*c.street = b.street->text();
    p.*c.number = b.number->text();
    p.*c.complement = b.complement->text();
    p.*c.district = b.district->text();
    p.*c.postcode = b.postcode->text();
    p.*c.cityName = b.city->currentText();
    p.*c.stateName = b.state->currentText();
    p.*c.countryName = b.country->currentText();
    p.*c.city = differs ? Key(b.city) : 0;
    p.*c.state = differs ? Key(b.state) : 0;
    p.*c.country = differs ? Key(b.country) : 0;
}

void ShowAddress(const Pedido &p, const AddressColumns &c, const AddressBlock &b) {
    b.differs->setChecked(p.*c.differs);
    ShowText(b.document, p.*c.document);
    ShowText(b.street, p.*c.street);
    ShowText(b.number, p.*c.number);
    ShowText(b.complement, p.*c.complement);
    ShowText(b.district, p.*c.district);
    ShowText(b.postcode, p.*c.postcode);
    b.country->setKeyValue(AsKey(p.*c.country));
    b.state->setKeyValue(AsKey(p.*c.state));
    b.city->setKeyValue(AsKey(p.*c.city));
}

}  // namespace

OrderPage::OrderPage(PageFrame &form, Ui::InvoicePage &pageForm, IssuerPage &issuerRegister, QObject *parent,
                     Clock clock)
    : QObject(parent), form_(form), invoiceForm_(pageForm), issuerRegister_(issuerRegister), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
    form_.registerList(qryMunicipioNFe, ListaMunicipios());

    Ui::InvoiceDataPage *data = invoiceDataForm();
    data->sDBLookupComboBox1->setLookup(&form_.referenceLists().QryUFNfe, 0, 1);
    data->sDBLookupComboBox12->setLookup(&qryMun_Nota, 1, 2);
    Ui::InvoiceIssuerPage *issuer = issuerForm();
    issuer->sDBLookupComboBox6->setLookup(&form_.referenceLists().qryPais, 0, 1);
    issuer->sDBLookupComboBox7->setLookup(&form_.referenceLists().qryUF, 0, 1);
    issuer->sDBLookupComboBox8->setLookup(&qryMunicipioNFe, 1, 2);
    Ui::InvoiceCustomerPage *customer = customerForm();
    customer->sDBLookupComboBox10->setLookup(&form_.referenceLists().qryPais, 0, 1);
    customer->sDBLookupComboBox11->setLookup(&form_.referenceLists().qryUF, 0, 1);
    customer->sDBLookupComboBox9->setLookup(&qryMunicipioNFe, 1, 2);
    connect(data->sDBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, &OrderPage::sDBLookupComboBox1Click);
    connect(issuer->sCheckBox3, &QCheckBox::toggled, this, &OrderPage::sCheckBox3Click);
    connect(customer->sCheckBox4, &QCheckBox::toggled, this, &OrderPage::sCheckBox4Click);
    form_.onClicked(FrameButton::NFe, this, [this] { sbtnNFeClick(); });
    data->sTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    data->sTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    for (QWidget *field : digitFields()) field->installEventFilter(this);
    // A CPF or CNPJ (alphanumeric too), typed or pasted, letters in upper case.
    for (QLineEdit *field : documentFields()) {
        field->setValidator(registers::punctuatedDocumentChars(field));
        field->installEventFilter(this);
    }
    for (auto *grid : {issuer->DBGrid3, customer->DBGrid4, carrierForm()->DBGrid7}) grid->verticalHeader()->hide();

    setUpList();
    setUpSearches();
    // First of the order's child saves: the items.
    items_ = invoiceForm_.tabDadosProdutos;
    items_->attach(form_, *this, *issuerForm(), *invoiceForm_.sPageControl3);
    MostrarItensPedidos = [this](QString *error) { return items_->MostrarItensPedidos(error); };
    orderTotals = [this](Pedido &pedido, QString *error) {
        if (!items_->orderTotals(pedido, error)) return false;
        pedido.TOTAIS_DO_DOCUMENTO = totaisMantidos_ && totaisMantidos_->valem(TotaisDoPedido(pedido));
        if (pedido.TOTAIS_DO_DOCUMENTO) AplicarTotais(totaisMantidos_->totais, pedido);
        return true;
    };
    printing_ = new PrintCommands(form_, *this, invoiceForm_, this);
    commands_ = new OrderCommands(form_, *this, invoiceForm_, *items_, this);
    transmission_ = new OrderTransmission(form_, *this, invoiceForm_, *commands_, *printing_, this);
    events_ = new EventsPage(form_, *this, invoiceForm_, *transmission_, *printing_, this);
    billing_ = invoiceForm_.tabCobranca;
    references_ = invoiceForm_.tabReferenciada;

    form_.whenActivated([this] {
        if (form_.dm().IBDatabase1.connected()) openList({});
    });
}

OrderPage::~OrderPage() = default;

void OrderPage::leaveEventMode() { transmission_->ModoEvento = EventMode::Nenhum; }

Ui::InvoiceIssuerPage *OrderPage::issuerForm() const { return invoiceForm_.tabDadosEmitente->form(); }

Ui::InvoiceCustomerPage *OrderPage::customerForm() const { return invoiceForm_.tabDadosCliente->form(); }

Ui::InvoiceDataPage *OrderPage::invoiceDataForm() const { return invoiceForm_.tabDadosNFe->form(); }

Ui::CarrierPage *OrderPage::carrierForm() const { return invoiceForm_.tabTransportadora->form(); }

Ui::AdditionalInfoPage *OrderPage::additionalInfoForm() const { return invoiceForm_.tabInformacoesAdicionais->form(); }

QWidget *OrderPage::invoiceDataPage() const { return invoiceForm()->tabDadosNFe; }

QList<QWidget *> OrderPage::digitFields() const { return {carrierForm()->sEdit99, carrierForm()->sEdit94}; }

QList<QLineEdit *> OrderPage::documentFields() const {
    return {customerForm()->sEdit48, issuerForm()->sEdit23, customerForm()->sEdit121, invoiceDataForm()->sEdit66,
            carrierForm()->sEdit102};
}

QList<QLineEdit *> OrderPage::searchFields() const {
    return {issuerForm()->sEdit35, customerForm()->sEdit49, carrierForm()->sEdit89};
}

void OrderPage::proporNaturezaOperacao(const QString &natureza) {
    QComboBox *combo = invoiceDataForm()->sComboBox7;
    if (combo->currentText().trimmed().isEmpty()) combo->setEditText(natureza);
}

void OrderPage::setUpList() {
    Ui::InvoicePage *ui = invoiceForm();
    QTableView *grid = ui->sDBGrid1;
    grid->setModel(&QryPedidos);
    grid->setItemDelegate(new OrderListDelegate(grid));
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    grid->setShowGrid(true);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setHighlightSections(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < OrderListModel::ColumnCount; ++c) {
        const int width = OrderListModel::columnWidth(c);
        grid->setColumnHidden(c, width == 0);
        if (width > 0) grid->setColumnWidth(c, width);
    }
    grid->horizontalHeader()->setStretchLastSection(false);
    ui->sPanel18->setMinimumHeight(170);
    ui->sPanel18->setMaximumHeight(210);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &OrderPage::sDBGrid1TitleClick);
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &OrderPage::sDBGrid1ScrollData);
    grid->viewport()->installEventFilter(this);

    popup_ = new QMenu(grid);
    popup_->setObjectName(QStringLiteral("PopupMenuPedidos"));
    for (QAction *action : {ui->D1, ui->D2, ui->E3, ui->I1, ui->E6}) popup_->addAction(action);
    connect(ui->D2, &QAction::triggered, this, &OrderPage::D2Click);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint &at) { popup_->popup(grid->viewport()->mapToGlobal(at)); });

    formPesquisa_ = new TFormPesquisa(&form_.frameWidget());
    formPesquisa_->hide();
    formPesquisa_->filtrar = [this](const OrderListModel::Filter &filter) { filterList(filter); };
    connect(&QryPedidos, &OrderListModel::pageNotRead, this,
            [](const QString &reason) { informNotRead(kListaNaoLida, reason); });
    ui->sBitBtn11->setIcon(grid->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->sBitBtn9->setIcon(grid->style()->standardIcon(QStyle::SP_DialogResetButton));
    connect(ui->sBitBtn11, &QAbstractButton::clicked, this, &OrderPage::sBitBtn11Click);
    connect(ui->sBitBtn9, &QAbstractButton::clicked, this, &OrderPage::sBitBtn9Click);
}

void OrderPage::setUpSearches() {
    Ui::InvoiceIssuerPage *issuer = issuerForm();
    new TitledColumns(&qryEmitente,
                      {{QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("Nome")},
                       {QStringLiteral("UF"), QStringLiteral("UF")},
                       {QStringLiteral("CGC"), QStringLiteral("CNPJ")}},
                      issuer->DBGrid3);
    Ui::InvoiceCustomerPage *customer = customerForm();
    const QList<std::pair<QString, QString>> cadastro = {{QStringLiteral("NOME"), QStringLiteral("Nome")},
                                                         {QStringLiteral("UF"), QStringLiteral("UF")},
                                                         {QStringLiteral("CGCCPF"), QStringLiteral("CPF/CNPJ")}};
    new TitledColumns(&qryCliente, cadastro, customer->DBGrid4);
    Ui::CarrierPage *carrier = carrierForm();
    new TitledColumns(&qryTransportadoraNFE, cadastro, carrier->DBGrid7);
    auto member = [this](QLineEdit *field, QFrame *panel, QTableView *grid, ListModel *query, int innerPage,
                         std::function<void()> routine, std::function<void()> pick, QList<int> widths, int panelWidth) {
        SearchFamily::Member m;
        m.field = field;
        m.routine = std::move(routine);
        m.query = query;
        m.panel = panel;
        m.grid = grid;
        m.onPage = [this, innerPage] {
            return form_.shownPage() == 3 && invoiceForm()->sPageControl3->currentIndex() == innerPage;
        };
        m.place = [this, field, panel, grid, widths, panelWidth] {
            placePanel(field, panel, grid, widths, panelWidth);
        };
        m.pick = std::move(pick);
        m.keysFollowSwitch = false;
        form_.searches().addMember(m);
    };
    member(
        issuer->sEdit35, issuer->sPanel8, issuer->DBGrid3, &qryEmitente, 1, [this] { PesquisaEmitenteNFE(); },
        [this] { DBGrid3DblClick(); }, {430, 50, 200}, 0);
    member(
        customer->sEdit49, customer->sPanel10, customer->DBGrid4, &qryCliente, 2, [this] { PesquisaClienteNFE(); },
        [this] { DBGrid4DblClick(); }, {250, 50, 150}, 0);
    member(
        carrier->sEdit89, carrier->sPanel22, carrier->DBGrid7, &qryTransportadoraNFE, 4,
        [this] { PesquisaTransportadoraNFE(); }, [this] { DBGrid7DblClick(); }, {150, 50, 150}, 500);
    // The carrier's keys search again before they open the panel; this filter runs before the
    // family's, which was installed first.
    carrier->sEdit89->installEventFilter(this);
}

void OrderPage::setSearchesAttached(bool attached) {
    for (QLineEdit *field : searchFields()) form_.searches().setAttached(field, attached);
    items_->setProductSearchesAttached(attached);
}

void OrderPage::placePanel(QLineEdit *field, QFrame *panel, QTableView *grid, const QList<int> &widths,
                           int panelWidth) {
    QWidget *page = panel->parentWidget();
    const QPoint at = field->mapTo(page, QPoint(0, field->height()));
    const int width = panelWidth > 0 ? panelWidth : std::max(field->width(), page->width() - at.x() - 12);
    panel->setGeometry(at.x(), at.y() + 1, width, 200);
    static_cast<TitledColumns *>(grid->model())->setWidths(widths);
}

void OrderPage::PesquisaEmitenteNFE() {
    QLineEdit *field = issuerForm()->sEdit35;
    const QString typed = field->text();
    QString error;
    if (!qryEmitente.open(form_.dm(), PesquisaEmitentesDaNota(typed), &error)) informNotRead(kPesquisaNaoFeita, error);
    form_.searches().showFound(field);
}

void OrderPage::PesquisaClienteNFE() {
    QLineEdit *field = customerForm()->sEdit49;
    const QString typed = field->text();
    QString error;
    if (!qryCliente.open(form_.dm(), PesquisaCadastrosDaNota(typed, QStringLiteral("C")), &error))
        informNotRead(kPesquisaNaoFeita, error);
    form_.searches().showFound(field);
}

void OrderPage::PesquisaTransportadoraNFE() {
    QLineEdit *field = carrierForm()->sEdit89;
    const QString typed = field->text();
    QString error;
    if (!qryTransportadoraNFE.open(form_.dm(), PesquisaCadastrosDaNota(typed, QStringLiteral("T")), &error))
        informNotRead(kPesquisaNaoFeita, error);
    form_.searches().showFound(field);
}

template <class Record, class Fill>
void OrderPage::pickRow(QTableView *grid, ListModel &query, void (*load)(const QSqlRecord &, Record &),
                        const QLineEdit *field, QWidget *panel, Fill fill) {
    if (query.rowCount() == 0) return;
    const int row = std::max(0, grid->currentIndex().row());
    Record record;
    try {
        load(query.record(row), record);
    } catch (const DatabaseError &e) {
        informNotRead(QStringLiteral("O cadastro escolhido não pôde ser lido"), e.message());
        return;
    }
    const bool attached = form_.searches().isAttached(field);
    form_.searches().setAttached(field, false);
    panel->hide();
    fill(record);
    form_.searches().setAttached(field, attached);
}

void OrderPage::DBGrid3DblClick() {
    Ui::InvoiceIssuerPage *ui = issuerForm();
    pickRow(ui->DBGrid3, qryEmitente, &CarregarEmitente, ui->sEdit35, ui->sPanel8, [this, ui](const Emitente &e) {
        Ui::InvoiceDataPage *data = invoiceDataForm();
        ui->sEdit35->setText(e.NOME_CONTRIBUINTE);
        ui->sEdit41->setText(e.CGC);
        ui->sEdit37->setText(e.INSC_EST);
        ui->sEdit73->setText(e.EMAIL);
        ui->sComboBox6->setCurrentIndex(e.CRT.value_or(0));
        ui->sEdit47->setText(e.TELEFONE);
        ui->sEdit38->setText(e.INSC_MUNICIPAL);
        ui->sEdit40->setText(e.CNAE);
        ui->sEdit36->setText(e.NOME_FANTASIA);
        ui->sEdit42->setText(e.LOGRADOURO);
        ui->sEdit43->setText(e.COMPLEMENTO);
        ui->sEdit44->setText(e.NRO);
        ui->sEdit45->setText(e.BAIRRO);
        ui->sEdit46->setText(e.CEP);
        data->sEdit60->setText(e.MODELO_NF);
        data->sEdit61->setText(e.SERIE_NF);
        issuerRegister_.mostrarPastas(e);
        ui->sDBLookupComboBox6->setKeyValue(AsKey(e.COD_PAIS));
        ui->sDBLookupComboBox7->setKeyValue(AsKey(e.COD_UF));
        ui->sDBLookupComboBox8->setKeyValue(AsKey(e.COD_MUNICIPIO));
        form_.CodEmitenteAtual = e.COD_SINTEGRA_INFO;
        emitenteEscolhido_ = e.NOME_CONTRIBUINTE;
    });
}

void OrderPage::DBGrid4DblClick() {
    Ui::InvoiceCustomerPage *ui = customerForm();
    pickRow(ui->DBGrid4, qryCliente, &CarregarCliente, ui->sEdit49, ui->sPanel10, [this, ui](const Cliente &c) {
        ui->sEdit49->setText(c.NOME);
        ui->sEdit48->setText(c.CGCCPF);
        ui->sEdit50->setText(c.EMAIL);
        ui->sEdit51->setText(c.INSCEST);
        ui->sEdit52->setText(c.FONE);
        ui->sComboBox22->setCurrentIndex(c.INDIE_CLIENTE ? ItemIndicadorIE(*c.INDIE_CLIENTE) : -1);
        ui->sEdit53->setText(c.ENDERECO);
        ui->sEdit54->setText(c.NRO);
        ui->sEdit55->setText(c.REFERENCIA);
        ui->sEdit56->setText(c.BAIRRO);
        ui->sEdit57->setText(c.CEP);
        ui->sDBLookupComboBox10->setKeyValue(AsKey(c.COD_PAIS));
        ui->sDBLookupComboBox11->setKeyValue(AsKey(c.COD_UF));
        ui->sDBLookupComboBox9->setKeyValue(AsKey(c.COD_CIDADE));
        form_.CodClienteAtual = c.CODCLI;
        clienteEscolhido_ = c.NOME;
    });
}

void OrderPage::DBGrid7DblClick() {
    Ui::CarrierPage *ui = carrierForm();
    pickRow(ui->DBGrid7, qryTransportadoraNFE, &CarregarTransportadora, ui->sEdit89, ui->sPanel22,
            [ui](const Transportadora &t) {
                ui->sEdit89->setText(t.NOME);
                ui->sEdit93->setText(t.ENDERECO);
                ui->sEdit102->setText(t.CGCCPF);
                ui->sComboBox4->setCurrentIndex(ui->sComboBox4->findText(t.UF));
                ui->sEdit98->setText(t.CIDADE);
                ui->sEdit101->setText(t.INSCEST);
            });
}

bool OrderPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == invoiceForm()->sDBGrid1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // After the grid has moved to the pressed row.
        QMetaObject::invokeMethod(this, &OrderPage::sDBGrid1MouseDown, Qt::QueuedConnection);
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == carrierForm()->sEdit89) {
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || enter) PesquisaTransportadoraNFE();
        return false;
    }
    if (FieldBehaviours::moveFocusOnEnter(watched, event)) return true;
    auto *field = qobject_cast<QWidget *>(watched);
    if (!field) return false;
    const bool digitsOnly = digitFields().contains(field);
    if (digitsOnly && !key->text().isEmpty() && key->text().at(0).isPrint() && !key->text().at(0).isDigit()) {
        return true;
    }
    return false;
}

// ---- the list ----

int OrderPage::currentRow() const {
    const QModelIndex current = invoiceForm()->sDBGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void OrderPage::openList(const OrderListModel::Filter &filter) {
    QString error;
    if (!QryPedidos.open(form_.dm(), filter, &error)) {
        informNotRead(kListaNaoLida, error);
        return;
    }
    showFirstOrder();
}

void OrderPage::filterList(const OrderListModel::Filter &filter) {
    QString error;
    if (!QryPedidos.setFilter(form_.dm(), filter, &error)) {
        informNotRead(kListaNaoLida, error);
        return;
    }
    showFirstOrder();
}

void OrderPage::showFirstOrder() {
    if (QryPedidos.rowCount() > 0) {
        invoiceForm()->sDBGrid1->setCurrentIndex(QryPedidos.index(0, OrderListModel::ColNumNf));
    } else if (browsing()) {
        mostrarSemPedido();
    }
}

void OrderPage::refreshList(int codPedidos) {
    QString error;
    // A list that cannot be read keeps its rows and its current one.
    if (!QryPedidos.reopen(&error)) {
        informNotRead(kListaNaoLida, error);
        return;
    }
    int row = codPedidos > 0 ? QryPedidos.rowOf(codPedidos) : -1;
    if (row < 0 && QryPedidos.rowCount() > 0) row = 0;
    if (row >= 0) {
        QTableView *grid = invoiceForm()->sDBGrid1;
        grid->setCurrentIndex(QryPedidos.index(row, OrderListModel::ColNumNf));
        grid->scrollTo(grid->currentIndex());
    } else if (browsing()) {
        mostrarSemPedido();
    }
}

void OrderPage::sDBGrid1TitleClick(int column) {
    Q_UNUSED(column);  // the list keeps its order
}

void OrderPage::sBitBtn9Click() { openList({}); }

void OrderPage::sBitBtn11Click() {
    formPesquisa_->OwnerControl = formPesquisa_->form()->sPanel41;
    formPesquisa_->popUpAt(QCursor::pos());
}

void OrderPage::sDBGrid1ScrollData() {
    if (showing_) return;
    Ui::InvoicePage *ui = invoiceForm();
    ui->sPanel30->hide();
    items_->clearImportLists();
    MostrarNotas();
    const int cod = SqlPesqPedidos.COD_PEDIDOS;
    // No order shown (none listed, or one that could not be read, which was told): no letters.
    bool temCartas = false;
    if (cod > 0) {
        try {
            temCartas = !readList(form_.dm(), EventosDoPedido(cod, QStringLiteral("110110"))).rows.isEmpty();
        } catch (const DatabaseError &e) {
            informNotRead(QStringLiteral("As cartas de correção da nota não puderam ser lidas"), e.message());
        }
    }
    const bool cancelada = SqlPesqPedidos.SITUACAO_NF.trimmed() == QLatin1String("S");
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet19), cod > 0 && cancelada);
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet18), cod > 0 && temCartas);
}

void OrderPage::sDBGrid1MouseDown() {
    const int row = currentRow();
    if (row < 0) return;
    AcoesPedido a = acoesDoPedido(QryPedidos.situacao(row));
    Ui::InvoicePage *ui = invoiceForm();
    // "Enviar por E-mail" and "Exportar XML" keep what the display gave them.
    a.email = ui->E3->isEnabled();
    a.exportar = ui->E6->isEnabled();
    applyActions(a);
}

void OrderPage::applyActions(const AcoesPedido &a) {
    Ui::InvoicePage *ui = invoiceForm();
    // An order not read whole is not edited: its save would replace what could not be shown.
    form_.enableButton(FrameButton::Editar, a.editar && !naoLida_);
    form_.enableButton(FrameButton::Transmitir, a.transmitir);
    form_.enableButton(FrameButton::Imprimir, a.imprimir);
    form_.enableButton(FrameButton::Cancelamento, a.cancelamento);
    form_.enableButton(FrameButton::CartaCorrecao, a.carta);
    ui->D2->setEnabled(a.excluir);
    ui->I1->setEnabled(a.inutilizar);
    ui->E3->setEnabled(a.email);
    ui->E6->setEnabled(a.exportar);
    ui->D1->setEnabled(a.copiar);
}

void OrderPage::sbtnNFeClick() {
    Ui::InvoicePage *ui = invoiceForm();
    form_.openPage(3);
    if (ui->sDBGrid1->isEnabled() && ui->sDBGrid1->isVisible()) ui->sDBGrid1->setFocus();
    if (QryPedidos.rowCount() > 0) {
        if (currentRow() < 0) ui->sDBGrid1->setCurrentIndex(QryPedidos.index(0, OrderListModel::ColNumNf));
        sDBGrid1ScrollData();
    }
}

// ---- showing an order ----

void OrderPage::fillMunNota(const QVariant &codUf) {
    QString error;
    if (!qryMun_Nota.open(form_.dm(), ListaMunicipiosDaUF(codUf.toInt()), &error))
        informNotRead(QStringLiteral("Os municípios não puderam ser lidos"), error);
}

void OrderPage::sDBLookupComboBox1Click() { fillMunNota(invoiceDataForm()->sDBLookupComboBox1->keyValue()); }

void OrderPage::MostrarNotas() {
    pedidoImportado.reset();
    totaisMantidos_.reset();
    const int row = currentRow();
    if (row < 0) return;
    const int cod = QryPedidos.codPedidos(row);
    Pedido p;
    QString pasta;
    try {
        CarregarPedido(form_.dm(), cod, p, pasta);
    } catch (const DatabaseError &e) {
        // Told before the page empties, whose lists would fail for the same reason. Not the order
        // shown before while the list shows this one.
        avisarNaoLida({e.message()});
        mostrarSemPedido();
        naoLida_ = true;
        return;
    }
    naoLida_ = false;
    SqlPesqPedidos = p;
    PastaArquivos = pasta;
    showing_ = true;
    mostrarPedido(p);
    showing_ = false;
    form_.CodEmitenteAtual = p.COD_EMITENTE.value_or(0);
    form_.CodClienteAtual = p.COD_CLI_DESTINATARIO.value_or(0);
    emitenteEscolhido_ = p.NOME_EMITENTE;
    clienteEscolhido_ = p.NOME_DESTINATARIO;
    QStringList falhas;
    for (const auto &mostrar : {MostrarItensPedidos, MostrarCobrancas, MostrarReferenciadas}) {
        QString motivo;
        if (mostrar && !mostrar(&motivo)) falhas << motivo;
    }
    if (p.TOTAIS_DO_DOCUMENTO) manterTotais(p);
    naoLida_ = !falhas.isEmpty();
    // While an order is entered or edited the mode's buttons stand (Habilita).
    if (!form_.editing()) {
        SituacaoPedido situacao = situacaoDoPedido(p);
        situacao.cancelamentoPendente = QryPedidos.cancelamentoPendente(cod);
        situacao.cartaPendente = QryPedidos.cartaPendente(cod);
        applyActions(acoesDoPedido(situacao));
    }
    if (naoLida_) avisarNaoLida(falhas);
}

void OrderPage::mostrarSemPedido() {
    Ui::InvoicePage *ui = invoiceForm();
    SqlPesqPedidos = Pedido();
    PastaArquivos.clear();
    showing_ = true;
    mostrarPedido(Pedido());
    showing_ = false;
    form_.CodEmitenteAtual = 0;
    form_.CodClienteAtual = 0;
    emitenteEscolhido_.clear();
    clienteEscolhido_.clear();
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet18), false);
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet19), false);
    // With no order their lists come out empty.
    for (const auto &mostrar : {MostrarItensPedidos, MostrarCobrancas, MostrarReferenciadas}) {
        if (mostrar) mostrar(nullptr);
    }
    naoLida_ = false;
    // No command acts on an order; "Duplicar Nota" stays offered, as for every order, and finds none.
    AcoesPedido nenhuma;
    nenhuma.copiar = true;
    applyActions(nenhuma);
}

void OrderPage::avisarNaoLida(const QStringList &motivos) {
    informFailure(kNaoLida + QLatin1Char('\n') + motivos.join(QLatin1Char('\n')), motivos, UserQuestions::Icon::Warning,
                  kAtencao);
}

bool OrderPage::browsing() const { return form_.mode() == Mode::Browse || form_.mode() == Mode::None; }

void OrderPage::mostrarPedido(const Pedido &p) {
    auto index = [](QComboBox *combo, const std::optional<int> &item) { combo->setCurrentIndex(item.value_or(-1)); };
    auto item = [](const std::optional<int> &code, int itemDoNove) {
        return code ? std::optional<int>(ItemDeCodigo(*code, itemDoNove)) : std::nullopt;
    };
    auto amount = [](CurrencyEdit *edit, const std::optional<Decimal> &value) {
        edit->setValue(value.value_or(Decimal()));
    };
    auto text = [](QComboBox *combo, const QString &value) { combo->setCurrentIndex(combo->findText(value)); };
    auto lookup = [](LookupComboBox *combo, const std::optional<int> &key) { combo->setKeyValue(AsKey(key)); };
    setSearchesAttached(false);
    Ui::InvoiceDataPage *data = invoiceDataForm();
    ShowText(data->sEdit60, p.MODELO_NF);
    ShowText(data->sEdit61, p.SERIE_NF);
    ShowText(data->sEdit62, p.NUM_NF);
    data->sDateEdit1->setDate(p.DATAHORA_EMISSAO.date());
    data->sTimePicker1->setTime(p.DATAHORA_EMISSAO.time());
    emissaoMostrada_ = QDateTime(data->sDateEdit1->date(), data->sTimePicker1->time());
    data->sDateEdit2->setDate(p.DATAHORA_SAIDAENTRADA.date());
    data->sTimePicker2->setTime(p.DATAHORA_SAIDAENTRADA.time());
    index(data->sComboBox11, p.TP_NF);
    index(data->sComboBox12, p.FORMA_PGT);
    invoiceForm_.tabDadosNFe->mostrarMeioPagamento(p.MEIO_PAGAMENTO, p.DESCRICAO_MEIO_PAGAMENTO);
    index(data->sComboBox13, p.TIPO_EMIS_NFE);
    index(data->sComboBox14, p.FIN_NFE);
    index(data->sComboBox17, p.IDDEST);
    index(data->sComboBox16, p.INDFINAL);
    index(data->sComboBox18, item(p.INDPRESS, 4));
    invoiceForm_.tabDadosNFe->mostrarIntermediador(p.IND_INTERMED, p.CNPJ_INTERMED, p.ID_CAD_INT_TRAN);
    data->sComboBox7->setEditText(p.NATUREZA_OP);
    lookup(data->sDBLookupComboBox1, p.UF_EMITENTE_NFE);
    fillMunNota(AsKey(p.UF_EMITENTE_NFE));
    lookup(data->sDBLookupComboBox12, p.COD_MUNFG);
    index(data->sComboBox2, item(p.TRANSP_FRETE_CONTA, 3));
    ShowText(data->sEdit66, p.AUTXML_CNPJCPF);

    Ui::InvoiceIssuerPage *issuer = issuerForm();
    ShowText(issuer->sEdit35, p.NOME_EMITENTE);
    ShowText(issuer->sEdit36, p.NOME_FANTASIA_EMITENTE);
    ShowText(issuer->sEdit41, p.CNPJ_EMITENTE);
    ShowText(issuer->sEdit37, p.IE_EMITENTE);
    ShowText(issuer->sEdit38, p.IM_EMITENTE);
    ShowText(issuer->sEdit40, p.CNAE_EMITENTE);
    ShowText(issuer->sEdit47, p.FONE_EMITENTE);
    ShowText(issuer->sEdit73, p.EMAIL_EMITENTE);
    index(issuer->sComboBox6, p.CRT_EMITENTE);
    ShowAddress(p, kPickupColumns, PickupBlock(*issuer));

    Ui::InvoiceCustomerPage *customer = customerForm();
    ShowText(customer->sEdit49, p.NOME_DESTINATARIO);
    ShowText(customer->sEdit48, p.CNPJ_DESTINATARIO);
    ShowText(customer->sEdit52, p.FONE_DESTINATARIO);
    ShowText(customer->sEdit51, p.IE_DESTINATARIO);
    ShowText(customer->sEdit50, p.EMAIL_DESTINATARIO);
    index(customer->sComboBox22, item(p.INDIE_DESTINATARIO, 3));
    ShowAddress(p, kDeliveryColumns, DeliveryBlock(*customer));

    Ui::CarrierPage *carrier = carrierForm();
    ShowText(carrier->sEdit89, p.TRANSP_NOME);
    ShowText(carrier->sEdit97, p.TRANSP_PLACA_VEICULO);
    ShowText(carrier->sEdit102, p.TRANSP_CNPJ_CPF);
    ShowText(carrier->sEdit93, p.TRANSP_ENDER);
    ShowText(carrier->sEdit98, p.TRANSP_MUNICIPIO);
    ShowText(carrier->sEdit101, p.TRANSP_IE);
    ShowText(carrier->sEdit94, p.TRANSP_QNT);
    ShowText(carrier->sEdit96, p.TRANSP_ESPECIE);
    ShowText(carrier->sEdit95, p.TRANSP_MARCA);
    text(carrier->sComboBox3, p.TRANSP_UF_VEICULO);
    text(carrier->sComboBox4, p.TRANSP_UF);
    ShowText(carrier->sEdit99, p.TRANSP_NRO ? QString::number(*p.TRANSP_NRO) : QString());
    amount(carrier->sCurrencyEdit9, p.TRANSP_PESO_B);
    amount(carrier->sCurrencyEdit10, p.TRANSP_PESO_L);
    ShowText(carrier->sEdit122, p.TRANSP_REBOQUE_P1);
    text(carrier->sComboBox25, p.TRANSP_UF_P1);
    ShowText(carrier->sEdit123, p.TRANSP_REBOQUE_P2);
    text(carrier->sComboBox26, p.TRANSP_UF_P2);

    items_->mostrarTotaisDoPedido(p);
    billing_->mostrarFatura(
        {p.NUMERO_FATURA, p.VALOR_ORIGINAL_FATURA, p.VALOR_DESCONTO_FATURA, p.VALOR_LIQUIDO_FATURA});
    Ui::AdditionalInfoPage *additionalInfo = additionalInfoForm();
    additionalInfo->sMemo1->setPlainText(p.INFADFISCO);
    additionalInfo->sMemo2->setPlainText(p.INFO_COMPLEMENTAR);
}

void OrderPage::MostrarPedidoImportado(const Pedido &p, const QList<Duplicata> &duplicatas,
                                       const QList<NotaReferenciada> &referenciadas) {
    // What the document does not give keeps what the new invoice put there.
    Ui::InvoiceDataPage *data = invoiceDataForm();
    const QString autorizacao = data->sEdit66->text();
    QList<std::pair<QComboBox *, int>> indices;
    for (QComboBox *combo :
         {data->sComboBox2, data->sComboBox14, data->sComboBox16, data->sComboBox18, customerForm()->sComboBox22}) {
        indices.append({combo, combo->currentIndex()});
    }
    // The window shows the issuer's and the recipient's addresses in the controls of the pickup and
    // delivery places.
    Pedido shown = p;
    shown.LOGRADOURO_RETIRADA = p.ENDERECO_EMITENTE;
    shown.NUMERO_RETIRADA = p.NRO_EMITENTE;
    shown.COMPLEMENTO_RETIRADA = p.COMPLEMENTO_EMITENTE;
    shown.BAIRRO_RETIRADA = p.BAIRRO_EMITENTE;
    shown.CEP_RETIRADA = p.CEP_EMITENTE;
    shown.COD_PAIS_RETIRADA = p.COD_PAIS_EMITENTE;
    shown.COD_UF_RETIRADA = p.COD_UF_EMITENTE;
    shown.COD_MUN_RETIRADA = p.COD_MUN_EMITENTE;
    shown.LOGRADOURO_ENTREGA = p.ENDERECO_DESTINATARIO;
    shown.NUMERO_ENTREGA = p.NRO_DESTINATARIO;
    shown.COMPLEMENTO_ENTREGA = p.COMPLEMENTO_DESTINATARIO;
    shown.BAIRRO_ENTREGA = p.BAIRRO_DESTINATARIO;
    shown.CEP_ENTREGA = p.CEP_DESTINATARIO;
    shown.COD_PAIS_ENTREGA = p.COD_PAIS_DESTINATARIO;
    shown.COD_UF_ENTREGA = p.COD_UF_DESTINATARIO;
    shown.COD_MUN_ENTREGA = p.COD_MUN_DESTINATARIO;
    mostrarPedido(shown);
    if (p.AUTXML_CNPJCPF.isEmpty()) data->sEdit66->setText(autorizacao);
    billing_->setDuplicatas(duplicatas);
    references_->setNotas(referenciadas);
    for (const auto &[combo, index] : indices) {
        if (combo->currentIndex() < 0) combo->setCurrentIndex(index);
    }
    setSearchesAttached(true);
    pedidoImportado = p;
    form_.CodEmitenteAtual = p.COD_EMITENTE.value_or(0);
    form_.CodClienteAtual = 0;
    emitenteEscolhido_ = p.NOME_EMITENTE;
    clienteEscolhido_ = p.NOME_DESTINATARIO;
}

void OrderPage::manterTotaisDoDocumento(const Pedido &p) {
    // Shown first: showing the freight proposes the items' shares again, and the kept totals are
    // those of the items as they then stand.
    items_->mostrarTotaisDoPedido(p);
    manterTotais(p);
}

void OrderPage::manterTotais(const Pedido &p) {
    Pedido calculado = p;
    QString error;
    if (!items_->orderTotals(calculado, &error)) return totaisMantidos_.reset();
    totaisMantidos_ = TotaisMantidos{TotaisDoPedido(p), TotaisDoPedido(calculado)};
}

std::optional<Decimal> OrderPage::seguroDaNota() const {
    if (form_.mode() != Mode::Novo) return SqlPesqPedidos.VALOR_SEGURO;
    return pedidoImportado ? pedidoImportado->VALOR_SEGURO : std::nullopt;
}

// ---- new, check, save ----

void OrderPage::NovoNfe() {
    const IniFile ini(CreateIniFile());
    // A configured reader whose check digits are wrong is no reader: the new order starts without one.
    QString autorizacao = readSetting(ini, kNFeCPFCNPJAutorizacao);
    if (!DocumentoValido(autorizacao, DocumentoAceito::CpfCnpjOuNenhum)) autorizacao.clear();
    Ui::InvoicePage *ui = invoiceForm();
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet18), false);
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet19), false);
    // Every invoice data page, whichever inner page shows.
    QWidget *page = invoiceDataPage();
    form_.ControlarComponentesDeUmTab(page, false);
    form_.LimparComponentesDeUmTab(page);
    form_.HabilitaNovoNFE();
    form_.RetornaIndex(page);
    issuerForm()->sCheckBox3->setChecked(false);
    customerForm()->sCheckBox4->setChecked(false);
    setPickupEnabled(false);
    setDeliveryEnabled(false);
    Ui::InvoiceDataPage *data = invoiceDataForm();
    const QDateTime now = clock_();
    data->sDateEdit1->setDate(now.date());
    data->sDateEdit2->setDate(now.date());
    data->sTimePicker1->setTime(now.time());
    data->sTimePicker2->setTime(now.time());
    emissaoMostrada_ = QDateTime(data->sDateEdit1->date(), data->sTimePicker1->time());
    setSearchesAttached(false);
    for (QLineEdit *edit : searchFields()) edit->clear();
    // The items' searches, editor leftovers and lists start empty.
    items_->startNewInvoice();
    data->sEdit62->clear();
    data->sComboBox2->setCurrentIndex(0);
    carrierForm()->sComboBox3->setCurrentIndex(0);
    carrierForm()->sComboBox4->setCurrentIndex(0);
    ui->sDBGrid1->setEnabled(false);
    setSearchesAttached(true);
    data->sEdit60->setText(QStringLiteral("55"));
    data->sComboBox11->setCurrentIndex(1);
    data->sComboBox12->setCurrentIndex(0);
    invoiceForm_.tabDadosNFe->mostrarMeioPagamento(QString(), QString());
    data->sComboBox13->setCurrentIndex(1);
    data->sComboBox14->setCurrentIndex(1);
    data->sComboBox17->setCurrentIndex(1);
    data->sComboBox16->setCurrentIndex(1);
    data->sComboBox18->setCurrentIndex(1);
    invoiceForm_.tabDadosNFe->mostrarIntermediador(std::nullopt, QString(), QString());
    data->sEdit66->setText(autorizacao);
    Ui::AdditionalInfoPage *additionalInfo = additionalInfoForm();
    additionalInfo->sMemo2->setPlainText(readSetting(ini, kNFeComplementares));
    additionalInfo->sMemo1->setPlainText(readSetting(ini, kNFeFisco));
    form_.CodEmitenteAtual = 0;
    form_.CodClienteAtual = 0;
    emitenteEscolhido_.clear();
    clienteEscolhido_.clear();
    pedidoImportado.reset();
    totaisMantidos_.reset();
    ui->sPageControl3->setCurrentIndex(0);
}

const Pedido *OrderPage::destinatarioSemCadastro() const {
    if (form_.CodClienteAtual > 0) return nullptr;
    if (pedidoImportado) return &*pedidoImportado;
    const bool semCadastro = SqlPesqPedidos.COD_PEDIDOS > 0 && SqlPesqPedidos.COD_CLI_DESTINATARIO == 0;
    return form_.mode() == Mode::Editar && semCadastro ? &SqlPesqPedidos : nullptr;
}

bool OrderPage::TodosCamposPreenchidosNFE() {
    QList<QWidget *> all;
    QList<QWidget *> missing;
    auto check = [&](QWidget *field, bool fails) {
        all << field;
        if (fails) missing << field;
    };
    auto empty = [](const QLineEdit *edit) { return edit->text().isEmpty(); };
    auto comboEmpty = [](const QComboBox *combo) { return combo->currentText().isEmpty(); };
    auto noKey = [](const LookupComboBox *lookup) { return !lookup->keyValue().isValid(); };
    const bool destinatarioDoDocumento = destinatarioSemCadastro() != nullptr;
    Ui::InvoiceDataPage *data = invoiceDataForm();
    Ui::InvoiceIssuerPage *issuer = issuerForm();
    Ui::InvoiceCustomerPage *customer = customerForm();

    check(data->sEdit60, empty(data->sEdit60));
    check(data->sEdit61, empty(data->sEdit61));
    // A date typed that no calendar has is refused as such, not as missing.
    QList<std::pair<QWidget *, QString>> refused;
    for (OptionalDateEdit *date : {data->sDateEdit1, data->sDateEdit2}) {
        check(date, date->isEmpty());
        if (!date->isEmpty() && date->date().isNull()) {
            refused.append({date, QStringLiteral("Data inválida: ") + date->text()});
        }
    }
    for (QComboBox *combo :
         {data->sComboBox11, data->sComboBox12, data->sComboBox13, data->sComboBox14, data->sComboBox17}) {
        check(combo, comboEmpty(combo));
    }
    // The payment's means, as the layout the configuration issues in and the finality ask.
    const InvoiceDataPage &dados = *invoiceForm_.tabDadosNFe;
    const QString meio = dados.meioPagamento();
    check(data->cmbMeioPagamento,
          meio.isEmpty() && MeioPagamentoExigido(LeiauteDaVersao(CarregarConfiguracao(&Configuracoes::VersaoXML)),
                                                 Index(data->sComboBox14)));
    check(data->edtDescricaoMeioPagamento,
          DescricaoMeioPagamentoExigida(meio) && dados.descricaoMeioPagamento().isEmpty());
    const QString descricaoRecusada = RecusaDescricaoMeioPagamento(meio, dados.descricaoMeioPagamento());
    if (!descricaoRecusada.isEmpty()) refused.append({data->edtDescricaoMeioPagamento, descricaoRecusada});
    // The intermediary of a sale not made in person: whether one took part, and then which.
    Pedido intermediador;
    intermediador.INDPRESS = CodigoDeItem(data->sComboBox18->currentIndex(), 4);
    intermediador.IND_INTERMED = dados.indIntermed();
    intermediador.CNPJ_INTERMED = dados.cnpjIntermediador();
    intermediador.ID_CAD_INT_TRAN = dados.idCadIntTran();
    check(data->cmbIntermediador, IntermediadorAplicavel(intermediador.INDPRESS) && !intermediador.IND_INTERMED);
    check(data->edtCNPJIntermediador, false);
    check(data->edtIdCadIntTran, false);
    for (const CampoIntermediadorRecusado &recusado : RecusasDoIntermediador(intermediador)) {
        refused.append({recusado.campo == &Pedido::CNPJ_INTERMED ? data->edtCNPJIntermediador : data->edtIdCadIntTran,
                        recusado.motivo});
    }
    check(data->sDBLookupComboBox1, noKey(data->sDBLookupComboBox1));
    for (QComboBox *combo : {data->sComboBox16, data->sComboBox18, data->sComboBox7}) check(combo, comboEmpty(combo));
    check(data->sDBLookupComboBox12, noKey(data->sDBLookupComboBox12));
    // The authorised reader ("Autorização Download") is optional: an invoice may name none.
    // A name typed without a pick names no register row.
    const QString emitente = issuer->sEdit35->text();
    check(issuer->sEdit35, emitente.isEmpty() || form_.CodEmitenteAtual <= 0 || emitente != emitenteEscolhido_);
    check(issuer->sEdit41, empty(issuer->sEdit41));
    check(issuer->sEdit37, empty(issuer->sEdit37));
    check(issuer->sComboBox6, issuer->sComboBox6->currentIndex() <= 0);
    check(issuer->sEdit73, empty(issuer->sEdit73));
    for (QLineEdit *edit : {issuer->sEdit42, issuer->sEdit44, issuer->sEdit45}) check(edit, empty(edit));
    for (LookupComboBox *lookup :
         {issuer->sDBLookupComboBox6, issuer->sDBLookupComboBox7, issuer->sDBLookupComboBox8}) {
        check(lookup, noKey(lookup));
    }
    check(issuer->sEdit46, empty(issuer->sEdit46));
    check(issuer->sEdit23, issuer->sCheckBox3->isChecked() && empty(issuer->sEdit23));
    const QString cliente = customer->sEdit49->text();
    check(customer->sEdit49, cliente.isEmpty() || (!destinatarioDoDocumento &&
                                                   (form_.CodClienteAtual <= 0 || cliente != clienteEscolhido_)));
    const bool exterior = customer->sDBLookupComboBox11->currentText() == QLatin1String("EX");
    check(customer->sEdit48, !exterior && empty(customer->sEdit48));
    check(customer->sEdit50, empty(customer->sEdit50));
    check(customer->sEdit54, empty(customer->sEdit54));
    check(customer->sDBLookupComboBox11, comboEmpty(customer->sDBLookupComboBox11));
    check(customer->sDBLookupComboBox9, !exterior && comboEmpty(customer->sDBLookupComboBox9));
    check(customer->sDBLookupComboBox10, comboEmpty(customer->sDBLookupComboBox10));
    check(customer->sEdit56, empty(customer->sEdit56));
    check(customer->sEdit121, customer->sCheckBox4->isChecked() && empty(customer->sEdit121));
    check(customer->sComboBox22, !exterior && customer->sComboBox22->currentIndex() < 0);

    return form_.CamposObrigatorios(
        all, missing,
        QStringLiteral("Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e "
                       "as abas de Emitente/Cliente, então tente novamente..."),
        refused);
}

Pedido OrderPage::indicadoresDoDestino() const {
    Pedido p;
    Ui::InvoiceDataPage *data = invoiceDataForm();
    p.IDDEST = Index(data->sComboBox17);
    p.INDFINAL = Index(data->sComboBox16);
    if (const std::optional<int> ie = Index(customerForm()->sComboBox22)) p.INDIE_DESTINATARIO = CodigoDeItem(*ie, 3);
    return p;
}

int OrderPage::anoDaEmissao() const {
    // An emission date left empty is the moment of the generation: this year.
    const QDate emissao = invoiceDataForm()->sDateEdit1->date();
    return emissao.isValid() ? emissao.year() : QDate::currentDate().year();
}

bool OrderPage::pedidoDaTela(bool novo, Pedido &p, QString *error) {
    p = novo ? Pedido() : SqlPesqPedidos;
    p.VALOR_SEGURO = seguroDaNota();
    auto code = [](const std::optional<int> &item, int itemDoNove) {
        return item ? std::optional<int>(CodigoDeItem(*item, itemDoNove)) : std::nullopt;
    };
    Ui::InvoiceDataPage *data = invoiceDataForm();
    p.MODELO_NF = data->sEdit60->text();
    p.SERIE_NF = data->sEdit61->text();
    p.NUM_NF = data->sEdit62->text();
    p.DATAHORA_EMISSAO = QDateTime(data->sDateEdit1->date(), data->sTimePicker1->time());
    if (p.DATAHORA_EMISSAO != emissaoMostrada_) p.DATAHORA_EMISSAO_DIGITADA = 1;
    p.DATAHORA_SAIDAENTRADA = QDateTime(data->sDateEdit2->date(), data->sTimePicker2->time());
    p.TP_NF = Index(data->sComboBox11);
    p.FORMA_PGT = Index(data->sComboBox12);
    p.MEIO_PAGAMENTO = invoiceForm_.tabDadosNFe->meioPagamento();
    p.DESCRICAO_MEIO_PAGAMENTO = invoiceForm_.tabDadosNFe->descricaoMeioPagamento();
    p.TIPO_EMIS_NFE = Index(data->sComboBox13);
    p.FIN_NFE = Index(data->sComboBox14);
    p.IDDEST = Index(data->sComboBox17);
    p.INDFINAL = Index(data->sComboBox16);
    p.INDPRESS = code(Index(data->sComboBox18), 4);
    p.IND_INTERMED = invoiceForm_.tabDadosNFe->indIntermed();
    p.CNPJ_INTERMED = invoiceForm_.tabDadosNFe->cnpjIntermediador();
    p.ID_CAD_INT_TRAN = invoiceForm_.tabDadosNFe->idCadIntTran();
    p.NATUREZA_OP = data->sComboBox7->currentText();
    p.UF_EMITENTE_NFE = Key(data->sDBLookupComboBox1);
    p.COD_MUNFG = Key(data->sDBLookupComboBox12);
    p.TRANSP_FRETE_CONTA = code(Index(data->sComboBox2), 3);
    // The column holds the document's 14 or 11 digits; the default comes punctuated.
    p.AUTXML_CNPJCPF = DocumentoLimpo(data->sEdit66->text());

    Ui::InvoiceIssuerPage *issuer = issuerForm();
    p.NOME_EMITENTE = issuer->sEdit35->text();
    p.NOME_FANTASIA_EMITENTE = issuer->sEdit36->text();
    p.CNPJ_EMITENTE = issuer->sEdit41->text();
    p.IE_EMITENTE = issuer->sEdit37->text();
    p.IM_EMITENTE = issuer->sEdit38->text();
    p.CNAE_EMITENTE = issuer->sEdit40->text();
    p.FONE_EMITENTE = issuer->sEdit47->text();
    p.EMAIL_EMITENTE = issuer->sEdit73->text();
    p.CRT_EMITENTE = Index(issuer->sComboBox6);

    // The issuer's address: the register's row of the picked issuer (for an imported invoice, until
    // another issuer is picked, the row the import found by the document's CNPJ digits).
    if (!ranThrough<DatabaseError>([&] { CopiarEmitenteParaPedido(form_.dm(), form_.CodEmitenteAtual, p); }, error))
        return false;
    ReadAddress(PickupBlock(*issuer), kPickupColumns, p);

    Ui::InvoiceCustomerPage *customer = customerForm();
    p.NOME_DESTINATARIO = customer->sEdit49->text();
    p.CNPJ_DESTINATARIO = customer->sEdit48->text();
    p.FONE_DESTINATARIO = customer->sEdit52->text();
    p.IE_DESTINATARIO = customer->sEdit51->text();
    p.EMAIL_DESTINATARIO = customer->sEdit50->text();
    p.INDIE_DESTINATARIO = code(Index(customer->sComboBox22), 3);
    if (const Pedido *semCadastro = destinatarioSemCadastro()) {
        CopiarDestinatarioSemCadastro(*semCadastro, p);
    } else if (!ranThrough<DatabaseError>([&] { CopiarClienteParaPedido(form_.dm(), form_.CodClienteAtual, p); },
                                          error)) {
        return false;
    }
    ReadAddress(DeliveryBlock(*customer), kDeliveryColumns, p);

    Ui::CarrierPage *carrier = carrierForm();
    p.TRANSP_NOME = carrier->sEdit89->text();
    p.TRANSP_PLACA_VEICULO = carrier->sEdit97->text();
    p.TRANSP_CNPJ_CPF = carrier->sEdit102->text();
    p.TRANSP_ENDER = carrier->sEdit93->text();
    p.TRANSP_MUNICIPIO = carrier->sEdit98->text();
    p.TRANSP_IE = carrier->sEdit101->text();
    p.TRANSP_QNT = carrier->sEdit94->text();
    p.TRANSP_ESPECIE = carrier->sEdit96->text();
    p.TRANSP_MARCA = carrier->sEdit95->text();
    p.TRANSP_UF_VEICULO = carrier->sComboBox3->currentText();
    p.TRANSP_UF = carrier->sComboBox4->currentText();
    const QString numero = carrier->sEdit99->text();
    p.TRANSP_NRO = numero.isEmpty() ? 0 : numero.toInt();
    p.TRANSP_PESO_B = Amount(carrier->sCurrencyEdit9);
    p.TRANSP_PESO_L = Amount(carrier->sCurrencyEdit10);
    p.TRANSP_REBOQUE_P1 = carrier->sEdit122->text();
    p.TRANSP_UF_P1 = carrier->sComboBox25->currentText();
    p.TRANSP_REBOQUE_P2 = carrier->sEdit123->text();
    p.TRANSP_UF_P2 = carrier->sComboBox26->currentText();

    items_->lerTotais(p);
    const Fatura fatura = billing_->fatura();
    p.NUMERO_FATURA = fatura.numero;
    p.VALOR_ORIGINAL_FATURA = fatura.valorOriginal;
    p.VALOR_DESCONTO_FATURA = fatura.valorDesconto;
    p.VALOR_LIQUIDO_FATURA = fatura.valorLiquido;
    Ui::AdditionalInfoPage *additionalInfo = additionalInfoForm();
    p.INFADFISCO = additionalInfo->sMemo1->toPlainText();
    p.INFO_COMPLEMENTAR = additionalInfo->sMemo2->toPlainText();
    return true;
}

bool OrderPage::numeroTransportadoraInteiro() {
    QLineEdit *numero = carrierForm()->sEdit99;
    bool inteiro = numero->text().isEmpty();
    if (!inteiro) numero->text().toInt(&inteiro);
    if (!inteiro) {
        // The conversion error of the application-wide handler: logged with the window's picture
        // and told; nothing is saved and the page keeps what was typed.
        ApplicationEvents1Exception(numero, QStringLiteral("ConversionError"),
                                    QStringLiteral("'%1' is not a valid integer value").arg(numero->text()));
    }
    return inteiro;
}

void OrderPage::SalvarNFe() { salvar(true); }

void OrderPage::EditarNFe() { salvar(false); }

void OrderPage::salvar(bool novo) {
    Ui::InvoicePage *ui = invoiceForm();
    if (!novo && naoLida_) {
        UserQuestions::current().inform(kNaoLida, UserQuestions::Icon::Warning, kAtencao);
        return;
    }
    if (!novo) {
        ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet18), false);
        ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet19), false);
    }
    if (!numeroTransportadoraInteiro()) return;
    if (!novo) {
        const QString transportadora = carrierForm()->sEdit102->text();
        const bool valid = DocumentoValido(transportadora, DocumentoAceito::CpfCnpjOuNenhum);
        if (!valid) {
            UserQuestions::current().inform(
                QStringLiteral("Aviso: Número de CNPJ ") + transportadora + QStringLiteral(" inválido!\r"),
                UserQuestions::Icon::Information, kAtencao);
            return;
        }
    }
    if (items_->itemPendente()) {
        UserQuestions::current().inform(
            QStringLiteral("Ainda existem itens a serem adicionados, verifique a tela de produtos."),
            UserQuestions::Icon::Information, kAtencao);
        return;
    }
    if (!TodosCamposPreenchidosNFE()) {
        ui->sPageControl3->setCurrentIndex(0);
        return;
    }
    Pedido p;
    QString error;
    if (!pedidoDaTela(novo, p, &error) || (orderTotals && !orderTotals(p, &error))) {
        UserQuestions::current().inform(error, UserQuestions::Icon::Information, kAtencao);
        return;
    }
    const int ambiente = readSettingInteger(IniFile(CreateIniFile()), kNFeAmbieteDestino);
    if (!ranThrough<DatabaseError>([&] { ConferirNota(form_.dm(), p, ambiente, !novo); }, &error)) {
        // The order changed at the authority meanwhile: nothing runs, the page stays in its mode.
        UserQuestions::current().inform(error, UserQuestions::Icon::Information, kAtencao);
        return;
    }
    ModoGravacao = form_.mode();
    form_.setMode(Mode::Browse);
    if (!novo) form_.CodPedidoAtual = SqlPesqPedidos.COD_PEDIDOS;
    int chave = novo ? 0 : SqlPesqPedidos.COD_PEDIDOS;
    // The pages keep their rows as typed: should the save fail, nothing written survives and the
    // rows must not carry its keys.
    ListasDaNota listas{items_->itens(), billing_->duplicatas(), references_->notas()};
    TDM1 &dm = form_.dm();
    // The order is checked again inside the save's transaction: during the delay another
    // workstation may have transmitted it.
    const auto save = [&dm, &p, ambiente, &chave, &listas] { SalvarNotaInteira(dm, p, ambiente, chave, listas); };
    if (!form_.SalvarAdiado(save)) {
        // Nothing was stored; everything typed stays for another try.
        form_.setMode(ModoGravacao);
        return;
    }
    if (novo) form_.CodPedidoAtual = chave;
    afterSave();
}

void OrderPage::afterSave() {
    Ui::InvoicePage *ui = invoiceForm();
    items_->setItemCommandsEnabled(false);
    setSearchesAttached(false);
    form_.Habilita();
    QWidget *page = invoiceDataPage();
    form_.ControlarComponentesDeUmTab(page, false);
    form_.LimparComponentesDeUmTab(page);
    form_.RetornaIndex(page);
    for (QLineEdit *field : searchFields()) field->setEnabled(false);
    items_->closeEditing();
    billing_->closeEditing();
    ui->sDBGrid1->setEnabled(true);
    for (QLineEdit *field : searchFields()) field->clear();
    pedidoImportado.reset();
    showing_ = true;
    refreshList(form_.CodPedidoAtual);
    showing_ = false;
    if (ui->sDBGrid1->isEnabled()) {
        ui->sDBGrid1->setFocus();
        sDBGrid1ScrollData();
    }
}

// ---- delete ----

void OrderPage::D2Click() {
    const int row = currentRow();
    if (row < 0) return;
    const int cod = QryPedidos.codPedidos(row);
    // The order as it stands now, not as the list last read it.
    Pedido p;
    try {
        LerPedido(form_.dm(), cod, p);
    } catch (const DatabaseError &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Information, kAtencao);
        refreshList(0);
        return;
    }
    const QString recusa = MotivoRecusa(situacaoDoPedido(p), AcaoPedido::Excluir);
    if (!recusa.isEmpty()) {
        UserQuestions::current().inform(recusa, UserQuestions::Icon::Information, kAtencao);
        refreshList(cod);
        return;
    }
    const QString pergunta = QStringLiteral("Tem Certeza que deseja Excluir a nota de Número ") + p.NUM_NF +
                             QStringLiteral(
                                 "? A exclusão de um registro é definitiva, e não pode ser revertida, para "
                                 "cancelar a exclusão clique em \"Não\"");
    if (!UserQuestions::current().askYesNo(pergunta, false, kAtencao)) return;
    // Checked again as it is deleted: it may have been transmitted while the question was open.
    try {
        ExcluirPedido(form_.dm(), cod);
    } catch (const DatabaseError &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Information, kAtencao);
        return;
    }
    refreshList(0);
}

// ---- pickup and delivery ----

void OrderPage::setPickupEnabled(bool enabled) {
    for (QWidget *field : AddressFields(PickupBlock(*issuerForm()))) field->setEnabled(enabled);
}

void OrderPage::setDeliveryEnabled(bool enabled) {
    for (QWidget *field : AddressFields(DeliveryBlock(*customerForm()))) field->setEnabled(enabled);
}

void OrderPage::sCheckBox3Click() {
    if (browsing()) return;
    setPickupEnabled(issuerForm()->sCheckBox3->isChecked());
}

void OrderPage::sCheckBox4Click() {
    if (browsing()) return;
    setDeliveryEnabled(customerForm()->sCheckBox4->isChecked());
}
