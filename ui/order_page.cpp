#include "ui/order_page.h"

#include "common/ini_file.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/database/cadastro_records.h"
#include "engine/database/emitente_records.h"
#include "engine/database/list_queries.h"
#include "engine/orders/excluir_pedido.h"
#include "engine/orders/partes_do_pedido.h"
#include "engine/orders/salvar_nota.h"
#include "engine/text_helpers.h"
#include "ui/additional_info_page.h"
#include "ui/carrier_page.h"
#include "ui/currency_edit.h"
#include "ui/deferred_save.h"
#include "ui/events_page.h"
#include "ui/exception_log.h"
#include "ui/field_behaviours.h"
#include "ui/form_pesquisa.h"
#include "ui/invoice_customer_page.h"
#include "ui/invoice_data_page.h"
#include "ui/invoice_issuer_page.h"
#include "ui/items_page.h"
#include "ui/lookup_combo_box.h"
#include "ui/page_frame.h"
#include "ui/optional_date_edit.h"
#include "ui/order_commands.h"
#include "ui/order_transmission.h"
#include "ui/print_commands.h"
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

#include <QDebug>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
const QString kNaoLida = QStringLiteral("A nota não pôde ser lida por inteiro e não pode ser editada.");

const char *const kSearchFields[] = {"sEdit35", "sEdit49", "sEdit22", "sEdit31", "sEdit89"};
const char *const kPickup[] = {"sEdit42",
                               "sEdit44",
                               "sEdit43",
                               "sEdit45",
                               "sEdit46",
                               "sEdit23",
                               "sDBLookupComboBox6",
                               "sDBLookupComboBox7",
                               "sDBLookupComboBox8"};
const char *const kDelivery[] = {"sEdit53",
                                 "sEdit54",
                                 "sEdit57",
                                 "sEdit121",
                                 "sEdit55",
                                 "sEdit56",
                                 "sDBLookupComboBox9",
                                 "sDBLookupComboBox10",
                                 "sDBLookupComboBox11"};
// Key filters: digits only (documents, numbers), and Enter/Esc moving between fields.
const char *const kDigitFields[] = {"sEdit48", "sEdit23", "sEdit121", "sEdit66", "sEdit99", "sEdit94"};
const char *const kNavigationFields[] = {"sEdit100", "sEdit103", "sEdit120", "sEdit6"};

std::optional<int> Index(const QComboBox *combo) {
    return combo->currentIndex() >= 0 ? std::optional<int>(combo->currentIndex()) : std::nullopt;
}
std::optional<int> Key(const LookupComboBox *lookup) {
    const QVariant key = lookup->keyValue();
    return key.isValid() ? std::optional<int>(key.toInt()) : std::nullopt;
}
QVariant AsKey(const std::optional<int> &code) { return code ? QVariant(*code) : QVariant(); }
std::optional<Decimal> Amount(const CurrencyEdit *edit) { return edit->value(); }

}  // namespace

template <class T>
T *OrderPage::w(const char *name) const {
    return form_.frameWidget().findChild<T *>(QLatin1String(name));
}

OrderPage::OrderPage(PageFrame &form, Ui::InvoicePage &pageForm, QObject *parent, Clock clock)
    : QObject(parent), form_(form), invoiceForm_(pageForm), clock_(std::move(clock)) {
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
    for (const char *name : kDigitFields) {
        if (auto *f = w(name)) f->installEventFilter(this);
    }
    for (const char *name : kNavigationFields) {
        if (auto *f = w(name)) f->installEventFilter(this);
    }
    for (auto *grid : {issuer->DBGrid3, customer->DBGrid4, carrierForm()->DBGrid7}) grid->verticalHeader()->hide();

    setUpList();
    setUpSearches();
    // First of the order's child saves: the items.
    items_ = invoiceForm_.tabDadosProdutos;
    items_->attach(form_, *this, *issuerForm(), *invoiceForm_.sPageControl3);
    MostrarItensPedidos = [this](QString *error) { return items_->MostrarItensPedidos(error); };
    childSaves.push_back(
        [this](TDM1 &dm, int codPedidos, QString *error) { return items_->salvarItens(dm, codPedidos, error); });
    orderTotals = [this](Pedido &pedido, QString *error) { return items_->orderTotals(pedido, error); };
    printing_ = new PrintCommands(form_, *this, this);
    commands_ = new OrderCommands(form_, *this, invoiceForm_, *items_, this);
    transmission_ = new OrderTransmission(form_, *this, invoiceForm_, *commands_, *printing_, this);
    events_ = new EventsPage(form_, *this, invoiceForm_, *transmission_, *printing_, this);

    form_.whenActivated([this] {
        if (form_.dm().IBDatabase1.connected()) openList({});
    });
    form_.fieldBehaviours().install();
}

OrderPage::~OrderPage() = default;

void OrderPage::leaveEventMode() { transmission_->ModoEvento.clear(); }

Ui::InvoiceIssuerPage *OrderPage::issuerForm() const { return invoiceForm_.tabDadosEmitente->form(); }

Ui::InvoiceCustomerPage *OrderPage::customerForm() const { return invoiceForm_.tabDadosCliente->form(); }

Ui::InvoiceDataPage *OrderPage::invoiceDataForm() const { return invoiceForm_.tabDadosNFe->form(); }

Ui::CarrierPage *OrderPage::carrierForm() const { return invoiceForm_.tabTransportadora->form(); }

Ui::AdditionalInfoPage *OrderPage::additionalInfoForm() const { return invoiceForm_.tabInformacoesAdicionais->form(); }

QWidget *OrderPage::invoiceDataPage() const { return invoiceForm()->tabDadosNFe; }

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
    formPesquisa_->filtrar = [this](const OrderListModel::Filter &filter) { openList(filter); };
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
    auto member = [this](const char *field, const char *panel, const char *grid, ListModel *query, int innerPage,
                         std::function<void()> routine, std::function<void()> pick, QList<int> widths, int panelWidth) {
        SearchFamily::Member m;
        m.field = QLatin1String(field);
        m.routine = std::move(routine);
        m.query = query;
        m.panel = QLatin1String(panel);
        m.grid = QLatin1String(grid);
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
        "sEdit35", "sPanel8", "DBGrid3", &qryEmitente, 1, [this] { PesquisaEmitenteNFE(); },
        [this] { DBGrid3DblClick(); }, {430, 50, 200}, 0);
    member(
        "sEdit49", "sPanel10", "DBGrid4", &qryCliente, 2, [this] { PesquisaClienteNFE(); },
        [this] { DBGrid4DblClick(); }, {250, 50, 150}, 0);
    member(
        "sEdit89", "sPanel22", "DBGrid7", &qryTransportadoraNFE, 4, [this] { PesquisaTransportadoraNFE(); },
        [this] { DBGrid7DblClick(); }, {150, 50, 150}, 500);
    // The carrier's keys search again before they open the panel; this filter runs before the
    // family's, which was installed first.
    carrier->sEdit89->installEventFilter(this);
}

void OrderPage::setSearchesAttached(bool attached) {
    for (const char *field : {"sEdit35", "sEdit49", "sEdit89", "sEdit22", "sEdit31"}) {
        form_.searches().setAttached(QLatin1String(field), attached);
    }
}

void OrderPage::placePanel(const char *fieldName, const char *panelName, const char *gridName, const QList<int> &widths,
                           int panelWidth) {
    auto *field = w<QLineEdit>(fieldName);
    auto *panel = w<QFrame>(panelName);
    auto *grid = w<QTableView>(gridName);
    QWidget *page = panel->parentWidget();
    const QPoint at = field->mapTo(page, QPoint(0, field->height()));
    const int width = panelWidth > 0 ? panelWidth : std::max(field->width(), page->width() - at.x() - 12);
    panel->setGeometry(at.x(), at.y() + 1, width, 200);
    static_cast<TitledColumns *>(grid->model())->setWidths(widths);
}

void OrderPage::PesquisaEmitenteNFE() {
    const QString typed = w<QLineEdit>("sEdit35")->text();
    QString error;
    if (!qryEmitente.open(form_.dm(), PesquisaEmitentesDaNota(typed), &error)) {
        qWarning().noquote() << "Issuer search failed:" << error;
    }
    form_.searches().showFound(QStringLiteral("sEdit35"));
}

void OrderPage::PesquisaClienteNFE() {
    const QString typed = w<QLineEdit>("sEdit49")->text();
    QString error;
    if (!qryCliente.open(form_.dm(), PesquisaCadastrosDaNota(typed, QStringLiteral("C")), &error)) {
        qWarning().noquote() << "Customer search failed:" << error;
    }
    form_.searches().showFound(QStringLiteral("sEdit49"));
}

void OrderPage::PesquisaTransportadoraNFE() {
    const QString typed = w<QLineEdit>("sEdit89")->text();
    QString error;
    if (!qryTransportadoraNFE.open(form_.dm(), PesquisaCadastrosDaNota(typed, QStringLiteral("T")), &error)) {
        qWarning().noquote() << "Carrier search failed:" << error;
    }
    form_.searches().showFound(QStringLiteral("sEdit89"));
}

template <class Record, class Fill>
void OrderPage::pickRow(const char *grid, ListModel &query, void (*load)(const QSqlRecord &, Record &),
                        const char *field, const char *panel, Fill fill) {
    if (query.rowCount() == 0) return;
    const int row = std::max(0, w<QTableView>(grid)->currentIndex().row());
    Record record;
    try {
        load(query.record(row), record);
    } catch (const DatabaseError &e) {
        qWarning().noquote() << "Pick from" << grid << "not loaded:" << e.message();
        return;
    }
    const QString fieldName = QString::fromLatin1(field);
    const bool attached = form_.searches().isAttached(fieldName);
    form_.searches().setAttached(fieldName, false);
    w(panel)->hide();
    fill(record);
    form_.searches().setAttached(fieldName, attached);
}

void OrderPage::DBGrid3DblClick() {
    pickRow("DBGrid3", qryEmitente, &CarregarEmitente, "sEdit35", "sPanel8", [this](const Emitente &e) {
        auto set = [this](const char *name, const QString &value) {
            if (auto *edit = w<QLineEdit>(name)) edit->setText(value);
        };
        set("sEdit35", e.NOME_CONTRIBUINTE);
        set("sEdit41", e.CGC);
        set("sEdit37", e.INSC_EST);
        set("sEdit73", e.EMAIL);
        w<QComboBox>("sComboBox6")->setCurrentIndex(e.CRT.value_or(0));
        set("sEdit47", e.TELEFONE);
        set("sEdit38", e.INSC_MUNICIPAL);
        set("sEdit40", e.CNAE);
        set("sEdit36", e.NOME_FANTASIA);
        set("sEdit42", e.LOGRADOURO);
        set("sEdit43", e.COMPLEMENTO);
        set("sEdit44", e.NRO);
        set("sEdit45", e.BAIRRO);
        set("sEdit46", e.CEP);
        set("sEdit60", e.MODELO_NF);
        set("sEdit61", e.SERIE_NF);
        set("sEdit118", e.PATH_ARQUIVOS);
        set("sEdit77", e.LOGO_PATH);
        w<LookupComboBox>("sDBLookupComboBox6")->setKeyValue(AsKey(e.COD_PAIS));
        w<LookupComboBox>("sDBLookupComboBox7")->setKeyValue(AsKey(e.COD_UF));
        w<LookupComboBox>("sDBLookupComboBox8")->setKeyValue(AsKey(e.COD_MUNICIPIO));
        form_.CodEmitenteAtual = e.COD_SINTEGRA_INFO;
        emitenteEscolhido_ = e.NOME_CONTRIBUINTE;
    });
}

void OrderPage::DBGrid4DblClick() {
    pickRow("DBGrid4", qryCliente, &CarregarCliente, "sEdit49", "sPanel10", [this](const Cliente &c) {
        auto set = [this](const char *name, const QString &value) { w<QLineEdit>(name)->setText(value); };
        set("sEdit49", c.NOME);
        set("sEdit48", c.CGCCPF);
        set("sEdit50", c.EMAIL);
        set("sEdit51", c.INSCEST);
        set("sEdit52", c.FONE);
        w<QComboBox>("sComboBox22")->setCurrentIndex(c.INDIE_CLIENTE ? ItemIndicadorIE(*c.INDIE_CLIENTE) : -1);
        set("sEdit53", c.ENDERECO);
        set("sEdit54", c.NRO);
        set("sEdit55", c.REFERENCIA);
        set("sEdit56", c.BAIRRO);
        set("sEdit57", c.CEP);
        w<LookupComboBox>("sDBLookupComboBox10")->setKeyValue(AsKey(c.COD_PAIS));
        w<LookupComboBox>("sDBLookupComboBox11")->setKeyValue(AsKey(c.COD_UF));
        w<LookupComboBox>("sDBLookupComboBox9")->setKeyValue(AsKey(c.COD_CIDADE));
        form_.CodClienteAtual = c.CODCLI;
        clienteEscolhido_ = c.NOME;
    });
}

void OrderPage::DBGrid7DblClick() {
    pickRow("DBGrid7", qryTransportadoraNFE, &CarregarTransportadora, "sEdit89", "sPanel22",
            [this](const Transportadora &t) {
                w<QLineEdit>("sEdit89")->setText(t.NOME);
                w<QLineEdit>("sEdit93")->setText(t.ENDERECO);
                w<QLineEdit>("sEdit102")->setText(t.CGCCPF);
                auto *uf = w<QComboBox>("sComboBox4");
                uf->setCurrentIndex(uf->findText(t.UF));
                w<QLineEdit>("sEdit98")->setText(t.CIDADE);
                w<QLineEdit>("sEdit101")->setText(t.INSCEST);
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
    const bool escape = key->key() == Qt::Key_Escape;
    if (watched == carrierForm()->sEdit89) {
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up || enter) PesquisaTransportadoraNFE();
        return false;
    }
    auto *field = qobject_cast<QWidget *>(watched);
    if (!field) return false;
    if (enter || escape) {
        if (QWidget *next = FieldBehaviours::nextControl(field, enter)) next->setFocus();
        return true;
    }
    const QString name = field->objectName();
    const bool digitsOnly = std::any_of(std::begin(kDigitFields), std::end(kDigitFields),
                                        [&name](const char *n) { return name == QLatin1String(n); });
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
    if (!QryPedidos.open(form_.dm(), filter, &error)) qWarning().noquote() << "Order list not read:" << error;
    if (QryPedidos.rowCount() > 0) {
        invoiceForm()->sDBGrid1->setCurrentIndex(QryPedidos.index(0, OrderListModel::ColNumNf));
    } else if (browsing()) {
        mostrarSemPedido();
    }
}

void OrderPage::refreshList(int codPedidos) {
    QString error;
    if (!QryPedidos.reopen(&error)) qWarning().noquote() << "Order list not read:" << error;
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
    for (const char *name : {"sListView3", "sListView4"}) {
        if (auto *list = w<QTreeWidget>(name)) list->clear();
    }
    MostrarNotas();
    const int cod = SqlPesqPedidos.COD_PEDIDOS;
    try {
        const ListQuery cartas = EventosDoPedido(cod, QStringLiteral("110110"));
        qryCarta_Pesquisa.open(form_.dm(), cartas.sql, cartas.params);
    } catch (const DatabaseError &e) {
        qWarning().noquote() << "Correction letters not read:" << e.message();
    }
    const bool cancelada = SqlPesqPedidos.SITUACAO_NF.trimmed() == QLatin1String("S");
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet19), cod > 0 && cancelada);
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet18),
                                     cod > 0 && !qryCarta_Pesquisa.isEmpty());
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
    if (!qryMun_Nota.open(form_.dm(), ListaMunicipiosDaUF(codUf.toInt()), &error)) {
        qWarning().noquote() << "Municipalities not read:" << error;
    }
}

void OrderPage::sDBLookupComboBox1Click() { fillMunNota(w<LookupComboBox>("sDBLookupComboBox1")->keyValue()); }

void OrderPage::MostrarNotas() {
    pedidoImportado.reset();
    const int row = currentRow();
    if (row < 0) return;
    const int cod = QryPedidos.codPedidos(row);
    Pedido p;
    QString pasta;
    try {
        CarregarPedido(form_.dm(), cod, p, pasta);
    } catch (const DatabaseError &e) {
        // Not the order shown before while the list shows this one.
        mostrarSemPedido();
        naoLida_ = true;
        avisarNaoLida({e.message()});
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
    naoLida_ = !falhas.isEmpty();
    // While an order is entered or edited the mode's buttons stand (Habilita).
    if (!form_.editing()) {
        SituacaoPedido situacao = situacaoDoPedido(p);
        situacao.cancelamentoPendente = QryPedidos.cancelamentoPendente(cod);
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
    UserQuestions::current().inform(kNaoLida + QLatin1Char('\n') + motivos.join(QLatin1Char('\n')),
                                    UserQuestions::Icon::Warning, kAtencao);
}

bool OrderPage::browsing() const { return form_.mode() == Mode::Browse || form_.mode() == Mode::None; }

void OrderPage::mostrarPedido(const Pedido &p) {
    auto set = [this](const char *name, const QString &value) {
        auto *edit = w<QLineEdit>(name);
        edit->setText(value);
        edit->setCursorPosition(0);
    };
    auto index = [this](const char *name, const std::optional<int> &item) {
        w<QComboBox>(name)->setCurrentIndex(item.value_or(-1));
    };
    auto item = [](const std::optional<int> &code, int itemDoNove) {
        return code ? std::optional<int>(ItemDeCodigo(*code, itemDoNove)) : std::nullopt;
    };
    auto amount = [this](const char *name, const std::optional<Decimal> &value) {
        w<CurrencyEdit>(name)->setValue(value.value_or(Decimal()));
    };
    auto text = [this](const char *name, const QString &value) {
        auto *combo = w<QComboBox>(name);
        combo->setCurrentIndex(combo->findText(value));
    };
    auto lookup = [this](const char *name, const std::optional<int> &key) {
        w<LookupComboBox>(name)->setKeyValue(AsKey(key));
    };
    setSearchesAttached(false);
    set("sEdit60", p.MODELO_NF);
    set("sEdit61", p.SERIE_NF);
    set("sEdit62", p.NUM_NF);
    w<OptionalDateEdit>("sDateEdit1")->setDate(p.DATAHORA_EMISSAO.date());
    w<QTimeEdit>("sTimePicker1")->setTime(p.DATAHORA_EMISSAO.time());
    w<OptionalDateEdit>("sDateEdit2")->setDate(p.DATAHORA_SAIDAENTRADA.date());
    w<QTimeEdit>("sTimePicker2")->setTime(p.DATAHORA_SAIDAENTRADA.time());
    index("sComboBox11", p.TP_NF);
    index("sComboBox12", p.FORMA_PGT);
    index("sComboBox13", p.TIPO_EMIS_NFE);
    index("sComboBox14", p.FIN_NFE);
    index("sComboBox17", p.IDDEST);
    index("sComboBox16", p.INDFINAL);
    index("sComboBox18", item(p.INDPRESS, 4));
    w<QComboBox>("sComboBox7")->setEditText(p.NATUREZA_OP);
    lookup("sDBLookupComboBox1", p.UF_EMITENTE_NFE);
    fillMunNota(AsKey(p.UF_EMITENTE_NFE));
    lookup("sDBLookupComboBox12", p.COD_MUNFG);
    index("sComboBox2", item(p.TRANSP_FRETE_CONTA, 3));
    set("sEdit66", p.AUTXML_CNPJCPF);

    set("sEdit35", p.NOME_EMITENTE);
    set("sEdit36", p.NOME_FANTASIA_EMITENTE);
    set("sEdit41", p.CNPJ_EMITENTE);
    set("sEdit37", p.IE_EMITENTE);
    set("sEdit38", p.IM_EMITENTE);
    set("sEdit40", p.CNAE_EMITENTE);
    set("sEdit47", p.FONE_EMITENTE);
    set("sEdit73", p.EMAIL_EMITENTE);
    index("sComboBox6", p.CRT_EMITENTE);
    w<QCheckBox>("sCheckBox3")->setChecked(p.END_RETIRADA_DIF);
    set("sEdit23", p.CPFCNPJ_RETIRADA);
    set("sEdit42", p.LOGRADOURO_RETIRADA);
    set("sEdit44", p.NUMERO_RETIRADA);
    set("sEdit43", p.COMPLEMENTO_RETIRADA);
    set("sEdit45", p.BAIRRO_RETIRADA);
    set("sEdit46", p.CEP_RETIRADA);
    lookup("sDBLookupComboBox6", p.COD_PAIS_RETIRADA);
    lookup("sDBLookupComboBox7", p.COD_UF_RETIRADA);
    lookup("sDBLookupComboBox8", p.COD_MUN_RETIRADA);

    set("sEdit49", p.NOME_DESTINATARIO);
    set("sEdit48", p.CNPJ_DESTINATARIO);
    set("sEdit52", p.FONE_DESTINATARIO);
    set("sEdit51", p.IE_DESTINATARIO);
    set("sEdit50", p.EMAIL_DESTINATARIO);
    index("sComboBox22", item(p.INDIE_DESTINATARIO, 3));
    w<QCheckBox>("sCheckBox4")->setChecked(p.END_ENTREGA_DIF);
    set("sEdit121", p.CPFCNPJ_ENTREGA);
    set("sEdit53", p.LOGRADOURO_ENTREGA);
    set("sEdit54", p.NUMERO_ENTREGA);
    set("sEdit55", p.COMPLEMENTO_ENTREGA);
    set("sEdit56", p.BAIRRO_ENTREGA);
    set("sEdit57", p.CEP_ENTREGA);
    lookup("sDBLookupComboBox10", p.COD_PAIS_ENTREGA);
    lookup("sDBLookupComboBox11", p.COD_UF_ENTREGA);
    lookup("sDBLookupComboBox9", p.COD_MUN_ENTREGA);

    set("sEdit89", p.TRANSP_NOME);
    set("sEdit97", p.TRANSP_PLACA_VEICULO);
    set("sEdit102", p.TRANSP_CNPJ_CPF);
    set("sEdit93", p.TRANSP_ENDER);
    set("sEdit98", p.TRANSP_MUNICIPIO);
    set("sEdit101", p.TRANSP_IE);
    set("sEdit94", p.TRANSP_QNT);
    set("sEdit96", p.TRANSP_ESPECIE);
    set("sEdit95", p.TRANSP_MARCA);
    text("sComboBox3", p.TRANSP_UF_VEICULO);
    text("sComboBox4", p.TRANSP_UF);
    set("sEdit99", p.TRANSP_NRO ? QString::number(*p.TRANSP_NRO) : QString());
    amount("sCurrencyEdit9", p.TRANSP_PESO_B);
    amount("sCurrencyEdit10", p.TRANSP_PESO_L);
    set("sEdit122", p.TRANSP_REBOQUE_P1);
    text("sComboBox25", p.TRANSP_UF_P1);
    set("sEdit123", p.TRANSP_REBOQUE_P2);
    text("sComboBox26", p.TRANSP_UF_P2);

    // The freight first: its change recomputes the totals, which the stored ones then replace.
    amount("sCurrencyEdit29", p.VALOR_FRETE);
    amount("sCurrencyEdit18", p.VALOR_ICMS);
    amount("sCurrencyEdit19", p.VALOR_ICMS_SUBST);
    amount("sCurrencyEdit20", p.BASE_ICMS);
    amount("sCurrencyEdit21", p.VALOR_ISENTO_ICMS);
    amount("sCurrencyEdit24", p.BASE_ICMS_SUBST);
    amount("sCurrencyEdit31", p.BASE_IPI);
    amount("sCurrencyEdit17", p.VALOR_ISENTO_IPI);
    amount("sCurrencyEdit28", p.VALOR_IPI);
    amount("sCurrencyEdit5", p.VALOR_PIS);
    amount("sCurrencyEdit6", p.VALOR_COFINS);
    amount("sCurrencyEdit8", p.DESCONTO);
    amount("sCurrencyEdit7", p.VALOR_TOTAL_II);
    amount("sCurrencyEdit23", p.VTOTTRIB);
    amount("sCurrencyEdit38", p.VALOR_TOTAL_OUTROS);
    amount("sCurrencyEdit11", p.VALOR_TOTALPRODUTO);
    amount("sCurrencyEdit12", p.VALOR_TOTALNF);

    set("sEdit100", p.NUMERO_FATURA);
    amount("sCurrencyEdit13", p.VALOR_ORIGINAL_FATURA);
    amount("sCurrencyEdit14", p.VALOR_DESCONTO_FATURA);
    amount("sCurrencyEdit15", p.VALOR_LIQUIDO_FATURA);
    w<QPlainTextEdit>("sMemo1")->setPlainText(p.INFADFISCO);
    w<QPlainTextEdit>("sMemo2")->setPlainText(p.INFO_COMPLEMENTAR);
}

void OrderPage::MostrarPedidoImportado(const Pedido &p) {
    // What the document does not give keeps what the new invoice put there.
    const QString autorizacao = w<QLineEdit>("sEdit66")->text();
    QList<std::pair<QComboBox *, int>> indices;
    for (const char *name : {"sComboBox2", "sComboBox14", "sComboBox16", "sComboBox18", "sComboBox22"}) {
        if (auto *combo = w<QComboBox>(name)) indices.append({combo, combo->currentIndex()});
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
    if (p.AUTXML_CNPJCPF.isEmpty()) w<QLineEdit>("sEdit66")->setText(autorizacao);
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

// ---- new, check, save ----

void OrderPage::NovoNfe() {
    const IniFile ini(CreateIniFile());
    // A configured reader whose check digits are wrong is no reader: the new order starts without one.
    QString autorizacao = ini.readString(QStringLiteral("NFe"), QStringLiteral("CPFCNPJ_Autorizacao"), QString());
    if (!DocumentoValido(autorizacao, DocumentoAceito::CpfCnpjOuNenhum)) autorizacao.clear();
    Ui::InvoicePage *ui = invoiceForm();
    if (auto *st = w<QComboBox>("sComboBox24")) st->setCurrentIndex(-1);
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
    setSearchesAttached(false);
    for (const char *name : kSearchFields) {
        if (auto *edit = w<QLineEdit>(name)) edit->clear();
    }
    data->sEdit62->clear();
    data->sComboBox2->setCurrentIndex(0);
    carrierForm()->sComboBox3->setCurrentIndex(0);
    carrierForm()->sComboBox4->setCurrentIndex(0);
    ui->sDBGrid1->setEnabled(false);
    setSearchesAttached(true);
    data->sEdit60->setText(QStringLiteral("55"));
    data->sComboBox11->setCurrentIndex(1);
    data->sComboBox12->setCurrentIndex(0);
    data->sComboBox13->setCurrentIndex(1);
    data->sComboBox14->setCurrentIndex(1);
    data->sComboBox17->setCurrentIndex(1);
    data->sComboBox16->setCurrentIndex(1);
    data->sComboBox18->setCurrentIndex(1);
    if (auto *ipi = w<LookupComboBox>("sDBLookupComboBox15")) ipi->setKeyValue(QVariant());
    for (const char *name : {"sListView1", "sListView4"}) {
        if (auto *list = w<QTreeWidget>(name)) list->clear();
    }
    data->sEdit66->setText(autorizacao);
    Ui::AdditionalInfoPage *additionalInfo = additionalInfoForm();
    additionalInfo->sMemo2->setPlainText(
        ini.readString(QStringLiteral("NFe"), QStringLiteral("Complementares"), QString()));
    additionalInfo->sMemo1->setPlainText(ini.readString(QStringLiteral("NFe"), QStringLiteral("Fisco"), QString()));
    form_.CodEmitenteAtual = 0;
    form_.CodClienteAtual = 0;
    emitenteEscolhido_.clear();
    clienteEscolhido_.clear();
    pedidoImportado.reset();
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
    auto empty = [this](const char *name) { return w<QLineEdit>(name)->text().isEmpty(); };
    auto comboEmpty = [this](const char *name) { return w<QComboBox>(name)->currentText().isEmpty(); };
    auto noKey = [this](const char *name) { return !w<LookupComboBox>(name)->keyValue().isValid(); };
    auto shown = [this](const char *name) { return w<QComboBox>(name)->currentText().isEmpty(); };
    const bool destinatarioDoDocumento = destinatarioSemCadastro() != nullptr;

    check(w("sEdit60"), empty("sEdit60"));
    check(w("sEdit61"), empty("sEdit61"));
    // A date typed that no calendar has is refused as such, not as missing.
    QList<std::pair<QWidget *, QString>> refused;
    for (const char *name : {"sDateEdit1", "sDateEdit2"}) {
        auto *date = w<OptionalDateEdit>(name);
        check(date, date->isEmpty());
        if (!date->isEmpty() && date->date().isNull()) {
            refused.append({date, QStringLiteral("Data inválida: ") + date->text()});
        }
    }
    for (const char *name : {"sComboBox11", "sComboBox12", "sComboBox13", "sComboBox14", "sComboBox17"}) {
        check(w(name), comboEmpty(name));
    }
    check(w("sDBLookupComboBox1"), noKey("sDBLookupComboBox1"));
    for (const char *name : {"sComboBox16", "sComboBox18", "sComboBox7"}) check(w(name), comboEmpty(name));
    check(w("sDBLookupComboBox12"), noKey("sDBLookupComboBox12"));
    // The authorised reader ("Autorização Download") is optional: an invoice may name none.
    // A name typed without a pick names no register row.
    const QString emitente = w<QLineEdit>("sEdit35")->text();
    check(w("sEdit35"), emitente.isEmpty() || form_.CodEmitenteAtual <= 0 || emitente != emitenteEscolhido_);
    check(w("sEdit41"), empty("sEdit41"));
    check(w("sEdit37"), empty("sEdit37"));
    check(w("sComboBox6"), w<QComboBox>("sComboBox6")->currentIndex() <= 0);
    check(w("sEdit73"), empty("sEdit73"));
    for (const char *name : {"sEdit42", "sEdit44", "sEdit45"}) check(w(name), empty(name));
    for (const char *name : {"sDBLookupComboBox6", "sDBLookupComboBox7", "sDBLookupComboBox8"}) {
        check(w(name), noKey(name));
    }
    check(w("sEdit46"), empty("sEdit46"));
    check(w("sEdit23"), w<QCheckBox>("sCheckBox3")->isChecked() && empty("sEdit23"));
    const QString cliente = w<QLineEdit>("sEdit49")->text();
    check(w("sEdit49"), cliente.isEmpty() ||
                            (!destinatarioDoDocumento && (form_.CodClienteAtual <= 0 || cliente != clienteEscolhido_)));
    const bool exterior = w<QComboBox>("sDBLookupComboBox11")->currentText() == QLatin1String("EX");
    check(w("sEdit48"), !exterior && empty("sEdit48"));
    check(w("sEdit50"), empty("sEdit50"));
    check(w("sEdit54"), empty("sEdit54"));
    check(w("sDBLookupComboBox11"), shown("sDBLookupComboBox11"));
    check(w("sDBLookupComboBox9"), !exterior && shown("sDBLookupComboBox9"));
    check(w("sDBLookupComboBox10"), shown("sDBLookupComboBox10"));
    check(w("sEdit56"), empty("sEdit56"));
    check(w("sEdit121"), w<QCheckBox>("sCheckBox4")->isChecked() && empty("sEdit121"));
    check(w("sComboBox22"), !exterior && w<QComboBox>("sComboBox22")->currentIndex() < 0);

    return form_.CamposObrigatorios(
        all, missing,
        QStringLiteral("Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e "
                       "as abas de Emitente/Cliente, então tente novamente..."),
        refused);
}

bool OrderPage::pedidoDaTela(bool novo, Pedido &p, QString *error) {
    p = novo ? Pedido() : SqlPesqPedidos;
    auto text = [this](const char *name) { return w<QLineEdit>(name)->text(); };
    auto combo = [this](const char *name) { return w<QComboBox>(name); };
    auto lookup = [this](const char *name) { return w<LookupComboBox>(name); };
    auto amount = [this](const char *name) { return Amount(w<CurrencyEdit>(name)); };
    auto code = [](const std::optional<int> &item, int itemDoNove) {
        return item ? std::optional<int>(CodigoDeItem(*item, itemDoNove)) : std::nullopt;
    };
    p.MODELO_NF = text("sEdit60");
    p.SERIE_NF = text("sEdit61");
    p.NUM_NF = text("sEdit62");
    Ui::InvoiceDataPage *data = invoiceDataForm();
    p.DATAHORA_EMISSAO = QDateTime(data->sDateEdit1->date(), data->sTimePicker1->time());
    p.DATAHORA_SAIDAENTRADA = QDateTime(data->sDateEdit2->date(), data->sTimePicker2->time());
    p.TP_NF = Index(combo("sComboBox11"));
    p.FORMA_PGT = Index(combo("sComboBox12"));
    p.TIPO_EMIS_NFE = Index(combo("sComboBox13"));
    p.FIN_NFE = Index(combo("sComboBox14"));
    p.IDDEST = Index(combo("sComboBox17"));
    p.INDFINAL = Index(combo("sComboBox16"));
    p.INDPRESS = code(Index(combo("sComboBox18")), 4);
    p.NATUREZA_OP = combo("sComboBox7")->currentText();
    p.UF_EMITENTE_NFE = Key(lookup("sDBLookupComboBox1"));
    p.COD_MUNFG = Key(lookup("sDBLookupComboBox12"));
    p.TRANSP_FRETE_CONTA = code(Index(combo("sComboBox2")), 3);
    // The column holds the document's 14 or 11 digits; the default comes punctuated.
    p.AUTXML_CNPJCPF = SomenteNumeros(text("sEdit66"));

    p.NOME_EMITENTE = text("sEdit35");
    p.NOME_FANTASIA_EMITENTE = text("sEdit36");
    p.CNPJ_EMITENTE = text("sEdit41");
    p.IE_EMITENTE = text("sEdit37");
    p.IM_EMITENTE = text("sEdit38");
    p.CNAE_EMITENTE = text("sEdit40");
    p.FONE_EMITENTE = text("sEdit47");
    p.EMAIL_EMITENTE = text("sEdit73");
    p.CRT_EMITENTE = Index(combo("sComboBox6"));

    // The issuer's address: the register's row of the picked issuer (for an imported invoice, until
    // another issuer is picked, the row the import found by the document's CNPJ digits).
    if (!ranThrough<DatabaseError>([&] { CopiarEmitenteParaPedido(form_.dm(), form_.CodEmitenteAtual, p); }, error))
        return false;

    const bool retirada = issuerForm()->sCheckBox3->isChecked();
    p.END_RETIRADA_DIF = retirada;
    p.CPFCNPJ_RETIRADA = text("sEdit23");
    p.LOGRADOURO_RETIRADA = text("sEdit42");
    p.NUMERO_RETIRADA = text("sEdit44");
    p.COMPLEMENTO_RETIRADA = text("sEdit43");
    p.BAIRRO_RETIRADA = text("sEdit45");
    p.CEP_RETIRADA = text("sEdit46");
    p.MUN_RETIRADA = lookup("sDBLookupComboBox8")->currentText();
    p.UF_RETIRADA = lookup("sDBLookupComboBox7")->currentText();
    p.PAIS_RETIRADA = lookup("sDBLookupComboBox6")->currentText();
    p.COD_MUN_RETIRADA = retirada ? Key(lookup("sDBLookupComboBox8")) : 0;
    p.COD_UF_RETIRADA = retirada ? Key(lookup("sDBLookupComboBox7")) : 0;
    p.COD_PAIS_RETIRADA = retirada ? Key(lookup("sDBLookupComboBox6")) : 0;

    p.NOME_DESTINATARIO = text("sEdit49");
    p.CNPJ_DESTINATARIO = text("sEdit48");
    p.FONE_DESTINATARIO = text("sEdit52");
    p.IE_DESTINATARIO = text("sEdit51");
    p.EMAIL_DESTINATARIO = text("sEdit50");
    p.INDIE_DESTINATARIO = code(Index(combo("sComboBox22")), 3);
    if (const Pedido *semCadastro = destinatarioSemCadastro()) {
        CopiarDestinatarioSemCadastro(*semCadastro, p);
    } else if (!ranThrough<DatabaseError>([&] { CopiarClienteParaPedido(form_.dm(), form_.CodClienteAtual, p); },
                                          error)) {
        return false;
    }

    const bool entrega = customerForm()->sCheckBox4->isChecked();
    p.END_ENTREGA_DIF = entrega;
    p.CPFCNPJ_ENTREGA = text("sEdit121");
    p.LOGRADOURO_ENTREGA = text("sEdit53");
    p.NUMERO_ENTREGA = text("sEdit54");
    p.COMPLEMENTO_ENTREGA = text("sEdit55");
    p.BAIRRO_ENTREGA = text("sEdit56");
    p.CEP_ENTREGA = text("sEdit57");
    p.MUN_ENTREGA = lookup("sDBLookupComboBox9")->currentText();
    p.UF_ENTREGA = lookup("sDBLookupComboBox11")->currentText();
    p.PAIS_ENTREGA = lookup("sDBLookupComboBox10")->currentText();
    p.COD_MUN_ENTREGA = entrega ? Key(lookup("sDBLookupComboBox9")) : 0;
    p.COD_UF_ENTREGA = entrega ? Key(lookup("sDBLookupComboBox11")) : 0;
    p.COD_PAIS_ENTREGA = entrega ? Key(lookup("sDBLookupComboBox10")) : 0;

    p.TRANSP_NOME = text("sEdit89");
    p.TRANSP_PLACA_VEICULO = text("sEdit97");
    p.TRANSP_CNPJ_CPF = text("sEdit102");
    p.TRANSP_ENDER = text("sEdit93");
    p.TRANSP_MUNICIPIO = text("sEdit98");
    p.TRANSP_IE = text("sEdit101");
    p.TRANSP_QNT = text("sEdit94");
    p.TRANSP_ESPECIE = text("sEdit96");
    p.TRANSP_MARCA = text("sEdit95");
    p.TRANSP_UF_VEICULO = combo("sComboBox3")->currentText();
    p.TRANSP_UF = combo("sComboBox4")->currentText();
    p.TRANSP_NRO = text("sEdit99").isEmpty() ? 0 : text("sEdit99").toInt();
    p.TRANSP_PESO_B = amount("sCurrencyEdit9");
    p.TRANSP_PESO_L = amount("sCurrencyEdit10");
    p.TRANSP_REBOQUE_P1 = text("sEdit122");
    p.TRANSP_UF_P1 = combo("sComboBox25")->currentText();
    p.TRANSP_REBOQUE_P2 = text("sEdit123");
    p.TRANSP_UF_P2 = combo("sComboBox26")->currentText();

    p.VALOR_FRETE = amount("sCurrencyEdit29");
    p.VALOR_ICMS = amount("sCurrencyEdit18");
    p.VALOR_ICMS_SUBST = amount("sCurrencyEdit19");
    p.BASE_ICMS = amount("sCurrencyEdit20");
    p.VALOR_ISENTO_ICMS = amount("sCurrencyEdit21");
    p.BASE_ICMS_SUBST = amount("sCurrencyEdit24");
    p.BASE_IPI = amount("sCurrencyEdit31");
    p.VALOR_ISENTO_IPI = amount("sCurrencyEdit17");
    p.VALOR_IPI = amount("sCurrencyEdit28");
    p.VALOR_PIS = amount("sCurrencyEdit5");
    p.VALOR_COFINS = amount("sCurrencyEdit6");
    p.DESCONTO = amount("sCurrencyEdit8");
    p.VALOR_TOTAL_II = amount("sCurrencyEdit7");
    p.VTOTTRIB = amount("sCurrencyEdit23");
    p.VALOR_TOTAL_OUTROS = amount("sCurrencyEdit38");
    p.VALOR_TOTALPRODUTO = amount("sCurrencyEdit11");
    p.VALOR_TOTALNF = amount("sCurrencyEdit12");

    p.NUMERO_FATURA = text("sEdit100");
    p.VALOR_ORIGINAL_FATURA = amount("sCurrencyEdit13");
    p.VALOR_DESCONTO_FATURA = amount("sCurrencyEdit14");
    p.VALOR_LIQUIDO_FATURA = amount("sCurrencyEdit15");
    p.INFADFISCO = w<QPlainTextEdit>("sMemo1")->toPlainText();
    p.INFO_COMPLEMENTAR = w<QPlainTextEdit>("sMemo2")->toPlainText();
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
    const QLineEdit *referencia = w<QLineEdit>("sEdit22");
    const QLineEdit *descricao = w<QLineEdit>("sEdit31");
    if ((referencia && !referencia->text().isEmpty()) || (descricao && !descricao->text().isEmpty())) {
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
    const int ambiente =
        IniFile(CreateIniFile())
            .readInteger(QStringLiteral("NFe"), QStringLiteral("AmbieteDestino"), kAmbieteDestinoPadrao);
    const bool composto = ranThrough<DatabaseError>(
        [&] {
            if (novo) {
                InserirPedido(qryPedidosIns, p, ambiente);
            } else {
                AlterarPedido(form_.dm(), qryPedidosIns, p, ambiente);
            }
        },
        &error);
    if (!composto) {
        // The order changed at the authority meanwhile: nothing runs, the page stays in its mode.
        UserQuestions::current().inform(error, UserQuestions::Icon::Information, kAtencao);
        return;
    }
    ModoGravacao = form_.mode();
    form_.setMode(Mode::Browse);
    if (!novo) form_.CodPedidoAtual = SqlPesqPedidos.COD_PEDIDOS;
    const int chave = novo ? 0 : SqlPesqPedidos.COD_PEDIDOS;
    // Checked again inside the save's transaction: during the delay another workstation may have
    // transmitted the order.
    DeferredSave save =
        DeferredSave::Starting([cabecalho = qryPedidosIns, chave](TDM1 &dm, QSqlRecord *returned, QString *e) {
            return ranThrough<DatabaseError>([&] { GravarCabecalhoPedido(dm, cabecalho, chave, returned); }, e);
        });
    for (const ChildSave &child : childSaves) {
        save.then([child, chave](TDM1 &dm, const QSqlRecord &first, QString *e) {
            return child(dm, chave > 0 ? chave : first.value(0).toInt(), e);
        });
    }
    QSqlRecord returned;
    if (!form_.SalvarAdiado(std::move(save), false, &returned)) {
        // Nothing was stored; everything typed stays for another try.
        form_.setMode(ModoGravacao);
        return;
    }
    if (novo) form_.CodPedidoAtual = returned.value(0).toInt();
    afterSave();
}

void OrderPage::afterSave() {
    Ui::InvoicePage *ui = invoiceForm();
    for (const char *name : {"sButton1", "sButton10"}) {
        if (auto *b = w(name)) b->setEnabled(false);
    }
    setSearchesAttached(false);
    form_.Habilita();
    QWidget *page = invoiceDataPage();
    form_.ControlarComponentesDeUmTab(page, false);
    form_.LimparComponentesDeUmTab(page);
    form_.RetornaIndex(page);
    for (const char *name : kSearchFields) {
        if (auto *f = w(name)) f->setEnabled(false);
    }
    for (const char *name : {"sListView1", "sListView2"}) {
        if (auto *list = w(name)) list->setEnabled(false);
    }
    ui->sDBGrid1->setEnabled(true);
    for (const char *name : kSearchFields) {
        if (auto *edit = w<QLineEdit>(name)) edit->clear();
    }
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
    for (const char *name : kPickup) w(name)->setEnabled(enabled);
}

void OrderPage::setDeliveryEnabled(bool enabled) {
    for (const char *name : kDelivery) w(name)->setEnabled(enabled);
}

void OrderPage::sCheckBox3Click() {
    if (browsing()) return;
    setPickupEnabled(issuerForm()->sCheckBox3->isChecked());
}

void OrderPage::sCheckBox4Click() {
    if (browsing()) return;
    setDeliveryEnabled(customerForm()->sCheckBox4->isChecked());
}
