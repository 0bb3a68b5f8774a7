#include "ui/items_page.h"

#include "common/user_questions.h"
#include "engine/database/list_queries.h"
#include "engine/database/pedido_records.h"
#include "engine/database/produto_records.h"
#include "engine/database/sql_statement.h"
#include "engine/invoice/tax_situations.h"
#include "ui/currency_edit.h"
#include "ui/field_behaviours.h"
#include "ui/lookup_combo_box.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"
#include "ui/search_family.h"
#include "ui/titled_columns.h"
#include "ui_invoice_issuer_page.h"
#include "ui_items_page.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QTreeWidget>

#include <QDebug>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");

const char *const kTitulos[ItemsPage::ColumnCount] = {"Referência",
                                                      "Produto",
                                                      "CFOP",
                                                      "EAN",
                                                      "NCM",
                                                      "Unidade",
                                                      "Quantidade",
                                                      "Valor Uni. (R$)",
                                                      "Valor Unit. Com.",
                                                      "Valor Total (R$)",
                                                      "Base ICMS",
                                                      "ICMS (%)",
                                                      "ICMS (R$)",
                                                      "Base IPI",
                                                      "IPI (%)",
                                                      "IPI (R$)",
                                                      "Base PIS",
                                                      "PIS (%)",
                                                      "PIS (R$)",
                                                      "Base COFINS",
                                                      "COFINS (%)",
                                                      "COFINS (R$)",
                                                      "Desc. (%)",
                                                      "Desc. (R$)",
                                                      "Vlr Tot Trib",
                                                      "Cod_Produto",
                                                      "SitTribICMS",
                                                      "SitTribIPI",
                                                      "SitTribPIS",
                                                      "SitTribCOFINS",
                                                      "Origem",
                                                      "SitEnquad",
                                                      "Modalidade",
                                                      "Base II",
                                                      "Valor II",
                                                      "Despesa Adu.",
                                                      "Valor IOF",
                                                      "ClEnq",
                                                      "Modalidade BC ICMSST",
                                                      "Redução ICMSST",
                                                      "Margem ICMSST",
                                                      "Base ICMSST",
                                                      "ICMSST (%)",
                                                      "ICMSST (R$)",
                                                      "Valor Outros"};

const int kLarguras[ItemsPage::ColumnCount] = {80, 200, 80, 100, 100, 60, 70, 80, 80, 90, 80, 80, 80, 80, 80,
                                               80, 80,  80, 80,  80,  80, 80, 80, 80, 50, 50, 50, 50, 50, 50,
                                               0,  0,   50, 80,  80,  80, 80, 0,  50, 80, 80, 80, 80, 80, 80};

// Editor fields and the item columns they show. Where a column is stored twice (commercial and
// taxable unit), a change in the editor goes into both.
struct TextoCampo {
    const char *campo;
    QString ItemPedido::*coluna;
    QString ItemPedido::*copia;
};
const TextoCampo kTextos[] = {
    {"sEdit22", &ItemPedido::REF_PRODUTOS, nullptr}, {"sEdit31", &ItemPedido::PRODUTO, nullptr},
    {"sEdit70", &ItemPedido::CFOP, nullptr},         {"sEdit34", &ItemPedido::CEAN, &ItemPedido::CEANTRIB},
    {"sEdit33", &ItemPedido::NCM, nullptr},          {"sEdit30", &ItemPedido::APR_UND, &ItemPedido::UN_TRIB},
    {"sEdit6", &ItemPedido::COD_ENQ_IPI, nullptr},   {"sEdit120", &ItemPedido::CLASSE_ENQ_IPI, nullptr},
};

struct ValorCampo {
    const char *campo;
    std::optional<Decimal> ItemPedido::*coluna;
    std::optional<Decimal> ItemPedido::*copia;
};
const ValorCampo kValores[] = {
    {"Quantidade", &ItemPedido::QUANTIDADE, &ItemPedido::QTD_TRIB},
    {"Valor_Produto", &ItemPedido::PRC_VENDA, &ItemPedido::VALOR_UNTRIB},
    {"Valor_unit_com", &ItemPedido::VALOR_UNIT_COM, nullptr},
    {"Subtotal", &ItemPedido::SUBTOTAL, nullptr},
    {"Base_ICMS", &ItemPedido::BASE_ICMS, nullptr},
    {"Aliquota_ICMS", &ItemPedido::ALIQUOTA_ICMS, nullptr},
    {"Valor_ICMS", &ItemPedido::VALOR_ICMS, nullptr},
    {"Base_IPI", &ItemPedido::BASE_IPI, nullptr},
    {"Aliquota_IPI", &ItemPedido::ALIQUOTA_IPI, nullptr},
    {"Valor_IPI", &ItemPedido::VALOR_IPI, nullptr},
    {"Base_PIS", &ItemPedido::VALOR_BC_PIS, nullptr},
    {"Aliquota_PIS", &ItemPedido::ALIQ_PIS, nullptr},
    {"Valor_PIS", &ItemPedido::VALOR_PIS, nullptr},
    {"Base_COFINS", &ItemPedido::VALOR_BC_COFINS, nullptr},
    {"Aliquota_COFINS", &ItemPedido::ALIQ_COFINS, nullptr},
    {"Valor_COFINS", &ItemPedido::VALOR_COFINS, nullptr},
    {"Perc_Desc", &ItemPedido::PERC_DESCONTO, nullptr},
    {"Valor_Desc", &ItemPedido::VALOR_DESCONTO, nullptr},
    {"Valor_TotTrib", &ItemPedido::VTOTTRIB, nullptr},
    {"sCurrencyEdit35", &ItemPedido::BASE_II, nullptr},
    {"sCurrencyEdit34", &ItemPedido::VALOR_II, nullptr},
    {"sCurrencyEdit32", &ItemPedido::VALOR_DESP_ADU, nullptr},
    {"sCurrencyEdit33", &ItemPedido::VALOR_IOF, nullptr},
    {"Valor_Outros", &ItemPedido::VALOR_OUTROS, nullptr},
};

struct SituacaoCampo {
    const char *campo;
    QString ItemPedido::*coluna;
};
const SituacaoCampo kSituacoes[] = {{"sDBLookupComboBox14", &ItemPedido::S_TRIB},
                                    {"sDBLookupComboBox15", &ItemPedido::CST_IPI},
                                    {"sDBLookupComboBox16", &ItemPedido::CST_PIS},
                                    {"sDBLookupComboBox17", &ItemPedido::CST_COFINS}};

// The "ICMS ST" group: its modality and values.
const char *const kGrupoST[] = {"sComboBox24", "sCurrencyEdit36", "sCurrencyEdit37",
                                "Base_ICMSST", "Aliquota_ICMSST", "Valor_ICMSST"};
// ICMS fields that a 202 item does not use: its ICMS columns carry the ST values.
const char *const kICMSProprio[] = {"sComboBox19", "Base_ICMS", "Aliquota_ICMS", "Valor_ICMS"};
// Fields that wait for a product (picked, or a row taken back).
const char *const kCamposProduto[] = {"sEdit34",       "sEdit33",    "sEdit30",   "Quantidade",
                                      "Valor_Produto", "Valor_Desc", "Perc_Desc", "Valor_TotTrib"};

QString Valor(const std::optional<Decimal> &v, int decimals = 2) {
    return v ? CurrencyEdit::format(*v, decimals) : QString();
}
QString Inteiro(const std::optional<int> &v) { return v ? QString::number(*v) : QString(); }

void Marcar(QLabel *label, MarcaRotulo marca) {
    if (!label || marca == MarcaRotulo::Manter) return;
    if (marca == MarcaRotulo::Digitado) {
        // A label marked red keeps its mark until the required field is filled.
        if (label->palette().color(QPalette::WindowText) == QColor(Qt::red)) return;
        PageFrame::CamposPreenchidos(label);
        return;
    }
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(false);
    label->setFont(font);
}

}  // namespace

template <class T>
T *ItemsPage::w(const char *name) const {
    return findChild<T *>(QLatin1String(name));
}

ItemsPage::ItemsPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::ItemsPage>()) { ui_->setupUi(this); }

ItemsPage::~ItemsPage() = default;

void ItemsPage::attach(PageFrame &frame, OrderList &orders, Ui::InvoiceIssuerPage &issuerForm, QTabWidget &innerPages) {
    form_ = &frame;
    page_ = &orders;
    issuerForm_ = &issuerForm;
    innerPages_ = &innerPages;
    qRegisterMetaType<ItemPedido>();
    form_->registerList(qryCFOP, ListaCFOP());
    form_->registerList(qrySit_Trib_ICMS, ListaSituacoesTributarias(Tributo::ICMS));
    form_->registerList(qrySit_Trib_IPI, ListaSituacoesTributarias(Tributo::IPI));
    form_->registerList(qrySIT_Trib_COFINS, ListaSituacoesTributarias(Tributo::COFINS));
    form_->registerList(qrySit_Trib_PIS, ListaSituacoesTributarias(Tributo::PIS));
    setUpList();
    setUpEditor();
    setUpSearches();
    FieldBehaviours &behaviours = form_->fieldBehaviours();
    behaviours.Calcula_TotalItem = [this](QWidget *sender, bool changed) { Calcula_TotalItem(sender, changed); };
    behaviours.CalculodeImposto = [this] { CalculodeImposto(); };
}

QTreeWidget *ItemsPage::lista() const { return ui_->sListView1; }

bool ItemsPage::editando() const { return form_->editing(); }

QString ItemsPage::titulo(int column) {
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kTitulos[column]) : QString();
}

int ItemsPage::largura(int column) { return column >= 0 && column < ColumnCount ? kLarguras[column] : 0; }

// ---- the list ----

void ItemsPage::setUpList() {
    Ui::ItemsPage *ui = ui_.get();
    QTreeWidget *list = ui->sListView1;
    list->setColumnCount(ColumnCount);
    QStringList titles;
    for (int c = 0; c < ColumnCount; ++c) titles << titulo(c);
    list->setHeaderLabels(titles);
    list->header()->setStretchLastSection(false);
    for (int c = 0; c < ColumnCount; ++c) {
        list->setColumnHidden(c, largura(c) == 0);
        if (largura(c) > 0) list->setColumnWidth(c, largura(c));
    }
    list->installEventFilter(this);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { sListView1DblClick(); });

    auto *e1 = new QAction(QStringLiteral("Excluir Item"), list);
    e1->setObjectName(QStringLiteral("E1"));
    connect(e1, &QAction::triggered, this, &ItemsPage::E1Click);
    popup_ = new QMenu(list);
    popup_->setObjectName(QStringLiteral("PopupMenuItens"));
    popup_->addAction(e1);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &at) { popup_->popup(list->viewport()->mapToGlobal(at)); });
    connect(ui->sButton9, &QAbstractButton::clicked, this, &ItemsPage::sButton9Click);
}

QStringList ItemsPage::textos(const ItemPedido &i) {
    return {i.REF_PRODUTOS,
            i.PRODUTO,
            i.CFOP,
            i.CEAN,
            i.NCM,
            i.APR_UND,
            Valor(i.QUANTIDADE, 3),
            Valor(i.PRC_VENDA),
            Valor(i.VALOR_UNIT_COM),
            Valor(i.SUBTOTAL),
            Valor(i.BASE_ICMS),
            Valor(i.ALIQUOTA_ICMS),
            Valor(i.VALOR_ICMS),
            Valor(i.BASE_IPI),
            Valor(i.ALIQUOTA_IPI),
            Valor(i.VALOR_IPI),
            Valor(i.VALOR_BC_PIS),
            Valor(i.ALIQ_PIS),
            Valor(i.VALOR_PIS),
            Valor(i.VALOR_BC_COFINS),
            Valor(i.ALIQ_COFINS),
            Valor(i.VALOR_COFINS),
            Valor(i.PERC_DESCONTO),
            Valor(i.VALOR_DESCONTO),
            Valor(i.VTOTTRIB),
            Inteiro(i.COD_PRODUTOS),
            i.S_TRIB,
            i.CST_IPI,
            i.CST_PIS,
            i.CST_COFINS,
            Inteiro(i.ORIGEM_MERCADORIA),
            i.COD_ENQ_IPI,
            i.MODBC_ICMS,
            Valor(i.BASE_II),
            Valor(i.VALOR_II),
            Valor(i.VALOR_DESP_ADU),
            Valor(i.VALOR_IOF),
            i.CLASSE_ENQ_IPI,
            Inteiro(i.ICMSSN_MODBCST),
            Valor(i.ICMSSN_PREDBCST),
            Valor(i.ICMSSN_PMVAST),
            Valor(i.ICMSSN_VBCST),
            Valor(i.ICMSSN_PICMSST),
            Valor(i.ICMSSN_VICMSST),
            Valor(i.VALOR_OUTROS)};
}

void ItemsPage::inserirLinha(int position, const ItemPedido &item) {
    auto *row = new QTreeWidgetItem(textos(item));
    row->setData(0, Qt::UserRole, QVariant::fromValue(item));
    for (int c = 0; c < ColumnCount; ++c) {
        const bool numero = (c >= 6 && c <= 24) || (c >= 33 && c <= 36) || c >= 39;
        if (numero) row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    lista()->insertTopLevelItem(position, row);
}

QList<ItemPedido> ItemsPage::itens() const {
    QList<ItemPedido> rows;
    QTreeWidget *list = lista();
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        rows.append(list->topLevelItem(r)->data(0, Qt::UserRole).value<ItemPedido>());
    }
    return rows;
}

bool ItemsPage::MostrarItensPedidos(QString *error) {
    // A row left in the editor belongs to what was shown before.
    ItemEmEdicao = false;
    original_.reset();
    if (ui_->sPageControl7->isTabVisible(ui_->sPageControl7->indexOf(ui_->sTabSheet20))) {
        editorReset();
    }
    lista()->clear();
    QList<ItemPedido> rows;
    const int cod = page_->pedidoMostrado().COD_PEDIDOS;
    if (cod > 0 && !ranThrough<DatabaseError>([&] { ::MostrarItensPedidos(form_->dm(), cod, rows); }, error))
        return false;
    for (const ItemPedido &item : rows) inserirLinha(lista()->topLevelItemCount(), item);
    return true;
}

bool ItemsPage::salvarItens(TDM1 &dm, int codPedidos, QString *error) {
    QList<ItemPedido> rows = itens();
    return ranThrough<DatabaseError>([&] { ::SalvarPedidosItens(dm, codPedidos, rows); }, error);
}

bool ItemsPage::orderTotals(Pedido &pedido, QString *error) const {
    // The rows the save stores, with the freight and insurance the header stores.
    const TotaisNota t = ::CalculodeImposto(itens(), {pedido.VALOR_FRETE, pedido.VALOR_SEGURO});
    if (!t.error.isEmpty()) {
        if (error) *error = t.error;
        return false;
    }
    AplicarTotais(t, pedido);
    return true;
}

void ItemsPage::AdicionaItem_abrir(const ItemPedido &item) {
    inserirLinha(lista()->topLevelItemCount(), item);
    CalculodeImposto();
}

bool ItemsPage::eventFilter(QObject *watched, QEvent *event) {
    Ui::ItemsPage *ui = ui_.get();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == ui->sListView1) {
            sListView1KeyDown(key);
            return key == Qt::Key_Delete;
        }
        if (watched == ui->sEdit70) {
            // The CFOP keys move into its grid only while the grid is shown.
            const bool intoGrid =
                key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Return || key == Qt::Key_Enter;
            return intoGrid && !ui->sPanel21->isVisible();
        }
        if (auto *lookup = qobject_cast<LookupComboBox *>(watched)) {
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                lookup->setKeyValue(QVariant());
                return true;
            }
            if (lookup == ui->sDBLookupComboBox14 &&
                (key == Qt::Key_F4 || key == Qt::Key_Space ||
                 (key == Qt::Key_Down && (static_cast<QKeyEvent *>(event)->modifiers() & Qt::AltModifier)))) {
                sDBLookupComboBox14DropDown();
            }
        }
        return false;
    }
    if (watched == ui->sDBLookupComboBox14 && event->type() == QEvent::MouseButtonPress) {
        sDBLookupComboBox14DropDown();
    } else if (watched == ui->sDBLookupComboBox15 && event->type() == QEvent::FocusOut) {
        sDBLookupComboBox15Exit();
    }
    return false;
}

void ItemsPage::sListView1KeyDown(int key) {
    QTreeWidget *list = lista();
    if (key == Qt::Key_Delete && list->topLevelItemCount() > 0 && list->currentItem()) {
        QTreeWidgetItem *row = list->currentItem();
        if (UserQuestions::current().askYesNo(
                QStringLiteral("Deseja Remover o Produto (Referência ") + row->text(0) + QStringLiteral(") ?"), false,
                kAtencao)) {
            delete row;
        }
    }
    Resumo();
}

void ItemsPage::E1Click() {
    QTreeWidget *list = lista();
    QTreeWidgetItem *row = list->currentItem();
    if (list->topLevelItemCount() > 0 && row) {
        // The stored row, and its import declarations with their additions, go with the order's
        // save; "Cancelar" shows the order again with them.
        if (UserQuestions::current().askYesNo(
                QStringLiteral("Deseja Remover o Produto (Referência ") + row->text(0) +
                    QStringLiteral(") ? Ao fazer isso todas as adições serão deletadas também."),
                false, kAtencao)) {
            delete row;
        }
    }
    Resumo();
}

void ItemsPage::sListView1DblClick() {
    QTreeWidget *list = lista();
    QTreeWidgetItem *row = list->currentItem();
    if (list->topLevelItemCount() == 0 || !row) return;
    if (!UserQuestions::current().askYesNo(QStringLiteral("Deseja alterar as informações deste item de (Referência ") +
                                               row->text(0) + QStringLiteral(") ?"),
                                           false, kAtencao)) {
        return;
    }
    const ItemPedido item = row->data(0, Qt::UserRole).value<ItemPedido>();
    SearchFamily &searches = form_->searches();
    const bool descricao = searches.isAttached(QStringLiteral("sEdit31"));
    const bool referencia = searches.isAttached(QStringLiteral("sEdit22"));
    for (const char *field : {"sEdit22", "sEdit31", "sEdit70"}) searches.setAttached(QLatin1String(field), false);
    layoutEditor();
    mostrarNoEditor(item);
    form_->CodProdutoAtual = item.COD_PRODUTOS.value_or(0);
    original_ = item;
    mostrado_ = estadoDoEditor();
    delete row;
    ItemEmEdicao = true;
    Resumo();
    searches.setAttached(QStringLiteral("sEdit31"), descricao);
    searches.setAttached(QStringLiteral("sEdit22"), referencia);
    searches.setAttached(QStringLiteral("sEdit70"), true);
    setProductFieldsEnabled(true);
}

// ---- the editor ----

void ItemsPage::setUpEditor() {
    Ui::ItemsPage *ui = ui_.get();
    ui->sEdit70->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->sEdit70));
    ui->sDBLookupComboBox14->setLookup(&qrySit_Trib_ICMS, 1, 2);
    ui->sDBLookupComboBox15->setLookup(&qrySit_Trib_IPI, 1, 2);
    ui->sDBLookupComboBox16->setLookup(&qrySit_Trib_PIS, 1, 2);
    ui->sDBLookupComboBox17->setLookup(&qrySIT_Trib_COFINS, 1, 2);
    for (LookupComboBox *lookup :
         {ui->sDBLookupComboBox14, ui->sDBLookupComboBox15, ui->sDBLookupComboBox16, ui->sDBLookupComboBox17}) {
        lookup->installEventFilter(this);
    }
    connect(ui->sDBLookupComboBox14, &LookupComboBox::keyValueChanged, this, &ItemsPage::sDBLookupComboBox14Click);
    // The situations offered follow the issuer's regime.
    connect(issuerForm_->sComboBox6, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ItemsPage::sDBLookupComboBox14DropDown);
    connect(ui->sButton1, &QAbstractButton::clicked, this, &ItemsPage::sButton1Click);
    connect(ui->sButton10, &QAbstractButton::clicked, this, &ItemsPage::sButton10Click);
    for (QComboBox *combo : {ui->sComboBox5, ui->sComboBox19, ui->sComboBox24}) combo->setCurrentIndex(-1);
    ui->sGroupBox40->hide();
    ui->Valor_unit_com->hide();
    // Computed on the rows: the user types only the freight and the values that are not summed.
    for (CurrencyEdit *total :
         {ui->sCurrencyEdit18, ui->sCurrencyEdit20, ui->sCurrencyEdit24, ui->sCurrencyEdit19, ui->sCurrencyEdit5,
          ui->sCurrencyEdit6, ui->sCurrencyEdit31, ui->sCurrencyEdit28, ui->sCurrencyEdit7, ui->sCurrencyEdit8,
          ui->sCurrencyEdit11, ui->sCurrencyEdit12, ui->sCurrencyEdit38, ui->sCurrencyEdit23}) {
        total->setReadOnly(true);
        total->setFocusPolicy(Qt::NoFocus);
    }
}

void ItemsPage::setProductFieldsEnabled(bool enabled) {
    for (const char *name : kCamposProduto) w(name)->setEnabled(enabled);
}

ItemsPage::Snapshot ItemsPage::estadoDoEditor() const {
    Snapshot s;
    for (const TextoCampo &c : kTextos) s.insert(QLatin1String(c.campo), w<QLineEdit>(c.campo)->text());
    for (const ValorCampo &c : kValores) {
        s.insert(QLatin1String(c.campo), w<CurrencyEdit>(c.campo)->value().units());
    }
    for (const char *name : {"sCurrencyEdit36", "sCurrencyEdit37", "Base_ICMSST", "Aliquota_ICMSST", "Valor_ICMSST"}) {
        s.insert(QLatin1String(name), w<CurrencyEdit>(name)->value().units());
    }
    for (const SituacaoCampo &c : kSituacoes) {
        s.insert(QLatin1String(c.campo), w<LookupComboBox>(c.campo)->keyValue().toString());
    }
    for (const char *name : {"sComboBox5", "sComboBox19", "sComboBox24"}) {
        s.insert(QLatin1String(name), w<QComboBox>(name)->currentIndex());
    }
    return s;
}

void ItemsPage::mostrarNoEditor(const ItemPedido &item) {
    for (const TextoCampo &c : kTextos) {
        auto *edit = w<QLineEdit>(c.campo);
        edit->setText(item.*c.coluna);
        edit->setCursorPosition(0);
    }
    for (const ValorCampo &c : kValores) w<CurrencyEdit>(c.campo)->setValue((item.*c.coluna).value_or(Decimal()));
    // The situations are looked up in the lists of the issuer's regime.
    sDBLookupComboBox14DropDown();
    for (const SituacaoCampo &c : kSituacoes) {
        const QString key = item.*c.coluna;
        w<LookupComboBox>(c.campo)->setKeyValue(key.isEmpty() ? QVariant() : QVariant(key));
    }
    auto index = [this](const char *name, int value) {
        auto *combo = w<QComboBox>(name);
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
    };
    index("sComboBox5", item.ORIGEM_MERCADORIA.value_or(0));
    index("sComboBox19", item.MODBC_ICMS.trimmed().isEmpty() ? 0 : item.MODBC_ICMS.trimmed().toInt());
    // The ST group shows the values the document carries for the situation.
    const ValoresST st = ValoresSTDoItem(item);
    auto valor = [this](const char *name, const std::optional<Decimal> &v) {
        w<CurrencyEdit>(name)->setValue(v.value_or(Decimal()));
    };
    index("sComboBox24", st.modalidade);
    valor("sCurrencyEdit36", st.reducao);
    valor("sCurrencyEdit37", st.margem);
    valor("Base_ICMSST", st.base);
    valor("Aliquota_ICMSST", st.aliquota);
    valor("Valor_ICMSST", st.valor);
    sDBLookupComboBox14Click();
}

ItemPedido ItemsPage::itemDoEditor() const {
    const bool novo = !original_.has_value();
    ItemPedido item = novo ? ItemPedido() : *original_;
    const Snapshot agora = estadoDoEditor();
    // A field the user did not change leaves its column as stored (NULL included).
    auto mudou = [&](const char *name) {
        return novo || agora.value(QLatin1String(name)) != mostrado_.value(QLatin1String(name));
    };
    for (const TextoCampo &c : kTextos) {
        if (!mudou(c.campo)) continue;
        item.*c.coluna = w<QLineEdit>(c.campo)->text();
        if (c.copia) item.*c.copia = item.*c.coluna;
    }
    for (const ValorCampo &c : kValores) {
        if (!mudou(c.campo)) continue;
        item.*c.coluna = w<CurrencyEdit>(c.campo)->value();
        if (c.copia) item.*c.copia = item.*c.coluna;
    }
    for (const SituacaoCampo &c : kSituacoes) {
        if (mudou(c.campo)) item.*c.coluna = w<LookupComboBox>(c.campo)->keyValue().toString();
    }
    const int origem = w<QComboBox>("sComboBox5")->currentIndex();
    if (mudou("sComboBox5")) item.ORIGEM_MERCADORIA = origem;
    if (mudou("sComboBox19")) item.MODBC_ICMS = QString::number(w<QComboBox>("sComboBox19")->currentIndex());

    bool grupoST = mudou("sDBLookupComboBox14");
    for (const char *name : kGrupoST) grupoST = grupoST || mudou(name);
    if (grupoST) {
        auto valor = [this](const char *name) { return std::optional<Decimal>(w<CurrencyEdit>(name)->value()); };
        GuardarValoresST(item, {.modalidade = w<QComboBox>("sComboBox24")->currentIndex(),
                                .reducao = valor("sCurrencyEdit36"),
                                .margem = valor("sCurrencyEdit37"),
                                .base = valor("Base_ICMSST"),
                                .aliquota = valor("Aliquota_ICMSST"),
                                .valor = valor("Valor_ICMSST")});
    }
    return item;
}

bool ItemsPage::TodosCamposPreenchidosProdutos() {
    QList<QWidget *> all;
    QList<QWidget *> missing;
    auto check = [&](const char *name, bool fails) {
        QWidget *field = w(name);
        all << field;
        if (fails) missing << field;
    };
    auto vazio = [this](const char *name) { return w<QLineEdit>(name)->text().isEmpty(); };
    auto semChave = [this](const char *name) { return !w<LookupComboBox>(name)->keyValue().isValid(); };
    const QString situacao = w<LookupComboBox>("sDBLookupComboBox14")->keyValue().toString();
    for (const char *name : {"sEdit22", "sEdit31", "sEdit30", "sEdit33", "sEdit70"}) check(name, vazio(name));
    const Decimal quantidade = w<CurrencyEdit>("Quantidade")->value();
    check("Quantidade", quantidade.isZero());
    check("Valor_Produto", w<CurrencyEdit>("Valor_Produto")->value().isZero());
    QList<std::pair<QWidget *, QString>> refused;
    if (quantidade < Decimal()) refused.append({w("Quantidade"), QStringLiteral("o valor deve ser maior que zero.")});
    check("sComboBox5", w<QComboBox>("sComboBox5")->currentIndex() < 0);
    check("sComboBox19", TemICMSProprio(situacao) && w<QComboBox>("sComboBox19")->currentIndex() < 0);
    // The ST group's modality while the group is shown.
    check("sComboBox24", EditorMostraST(situacao) && w<QComboBox>("sComboBox24")->currentIndex() < 0);
    for (const char *name : {"sDBLookupComboBox14", "sDBLookupComboBox16", "sDBLookupComboBox17"}) {
        check(name, semChave(name));
    }
    return form_->CamposObrigatorios(
        all, missing,
        QStringLiteral("Campo(s) obrigatório(s) não prenchido(s), verifique o preenchimento dos campos em vermelho e "
                       "os campos de Cliente, então tente novamente..."),
        refused);
}

void ItemsPage::AdicionaItem(const QString &CodProduto) {
    ui_->sPageControl5->setCurrentWidget(ui_->sTabSheet9);
    ItemPedido item = itemDoEditor();
    const int codigo = CodProduto.toInt();
    if (!original_ || codigo != original_->COD_PRODUTOS.value_or(0)) item.COD_PRODUTOS = codigo;
    inserirLinha(0, item);
    lista()->setCurrentItem(lista()->topLevelItem(0));
}

bool ItemsPage::adicionar() {
    // A row without a registered product (an imported one) is no duplicate of another.
    const int produto = form_->CodProdutoAtual;
    if (produto != 0) {
        for (const ItemPedido &item : itens()) {
            if (item.COD_PRODUTOS.value_or(0) == produto) {
                UserQuestions::current().inform(QStringLiteral("Produto já adicionado."), UserQuestions::Icon::None,
                                                QString());
                return false;
            }
        }
    }
    if (!TodosCamposPreenchidosProdutos()) return false;
    AdicionaItem(QString::number(produto));
    const QString cfop = w<QLineEdit>("sEdit70")->text();
    // The nature of the operation is the invoice header's, on "Dados NFe".
    auto *natureza = form_->frameWidget().findChild<QComboBox *>(QStringLiteral("sComboBox7"));
    const QList<ItemPedido> rows = itens();
    const bool outroCfop =
        rows.size() > 1 && std::any_of(rows.begin(), rows.end(), [&](const ItemPedido &i) { return i.CFOP != cfop; });
    if (outroCfop) {
        natureza->setEditText(QString());
    } else if (!DescOperacaoCFOP.isEmpty()) {
        natureza->setEditText(DescOperacaoCFOP);
    }
    CalculodeImposto();
    ItemEmEdicao = false;
    original_.reset();
    editorReset();
    return true;
}

void ItemsPage::sButton1Click() { adicionar(); }

void ItemsPage::sButton10Click() {
    if (ItemEmEdicao) {
        const std::optional<ItemPedido> original = original_;
        if (!adicionar() && original) {
            // The row taken back is not lost: it returns as it was.
            inserirLinha(0, *original);
            CalculodeImposto();
        }
        ItemEmEdicao = false;
        original_.reset();
    }
    editorReset();
}

void ItemsPage::sButton9Click() {
    form_->CodProdutoAtual = 0;
    original_.reset();
    sDBLookupComboBox14DropDown();
    layoutEditor();
    setProductFieldsEnabled(false);
    for (const char *name : {"sEdit22", "sEdit31"}) form_->searches().setAttached(QLatin1String(name), editando());
    form_->searches().setAttached(QStringLiteral("sEdit70"), true);
}

void ItemsPage::editorReset() {
    Ui::ItemsPage *ui = ui_.get();
    SearchFamily &searches = form_->searches();
    QHash<QString, bool> attached;
    for (const char *name : {"sEdit22", "sEdit31", "sEdit70"}) {
        attached.insert(QLatin1String(name), searches.isAttached(QLatin1String(name)));
        searches.setAttached(QLatin1String(name), false);
    }
    for (const TextoCampo &c : kTextos) w<QLineEdit>(c.campo)->clear();
    for (const ValorCampo &c : kValores) {
        if (QLatin1String(c.campo) != QLatin1String("Valor_unit_com")) w<CurrencyEdit>(c.campo)->setValue(Decimal());
    }
    for (const char *name : {"sCurrencyEdit36", "sCurrencyEdit37", "Base_ICMSST", "Aliquota_ICMSST", "Valor_ICMSST"}) {
        w<CurrencyEdit>(name)->setValue(Decimal());
    }
    for (const char *name : {"sComboBox5", "sComboBox19", "sComboBox24"}) w<QComboBox>(name)->setCurrentIndex(-1);
    for (const SituacaoCampo &c : kSituacoes) w<LookupComboBox>(c.campo)->setKeyValue(QVariant());
    setProductFieldsEnabled(false);
    ui->sPanel16->hide();
    ui->sPanel21->hide();
    for (auto it = attached.cbegin(); it != attached.cend(); ++it) searches.setAttached(it.key(), it.value());
    layoutLista();
}

void ItemsPage::layoutLista() {
    Ui::ItemsPage *ui = ui_.get();
    QTabWidget *pages = ui->sPageControl7;
    pages->setTabVisible(pages->indexOf(ui->sTabSheet31), true);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet21), true);
    pages->setCurrentWidget(ui->sTabSheet31);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet20), false);
}

void ItemsPage::layoutEditor() {
    Ui::ItemsPage *ui = ui_.get();
    QTabWidget *pages = ui->sPageControl7;
    pages->setTabVisible(pages->indexOf(ui->sTabSheet20), true);
    pages->setCurrentWidget(ui->sTabSheet20);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet31), false);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet21), false);
    ui->sPageControl9->setCurrentIndex(0);
}

// ---- tax situations ----

void ItemsPage::sDBLookupComboBox14DropDown() {
    auto *lookup = w<LookupComboBox>("sDBLookupComboBox14");
    const QVariant key = lookup->keyValue();
    const int regime = issuerForm_->sComboBox6->currentIndex();
    const bool simples = regime == 1 || regime == 2;
    QString error;
    if (!qrySit_Trib_ICMS.open(form_->dm(), ListaSituacoesICMS(simples), &error)) {
        qWarning().noquote() << "ICMS situations not read:" << error;
    }
    lookup->setKeyValue(key);
}

void ItemsPage::sDBLookupComboBox14Click() {
    const QString situacao = w<LookupComboBox>("sDBLookupComboBox14")->keyValue().toString();
    auto *grupo = w<QGroupBox>("sGroupBox40");
    // A 10 item carries its ST values beside its own ICMS; a 202 item carries only ST values.
    grupo->setVisible(EditorMostraST(situacao));
    const bool editavel = editando();
    for (const char *name : kGrupoST) w(name)->setEnabled(editavel);
    const bool proprio = TemICMSProprio(situacao);
    for (const char *name : kICMSProprio) w(name)->setEnabled(editavel && proprio);
}

void ItemsPage::sDBLookupComboBox15Exit() {
    auto *lookup = w<LookupComboBox>("sDBLookupComboBox15");
    if (!lookup->currentText().isEmpty()) return;
    w<QLineEdit>("sEdit6")->clear();
    w<QLineEdit>("sEdit120")->clear();
    for (const char *name : {"Base_IPI", "Aliquota_IPI", "Valor_IPI"}) w<CurrencyEdit>(name)->setValue(Decimal());
}

// ---- searches ----

void ItemsPage::setUpSearches() {
    Ui::ItemsPage *ui = ui_.get();
    new TitledColumns(&qryProdutos,
                      {{QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                       {QStringLiteral("NOME"), QStringLiteral("Produto")}},
                      ui->DBGrid6);
    new TitledColumns(&qryCFOP,
                      {{QStringLiteral("COD_CFOP_CODIGO"), QStringLiteral("Código")},
                       {QStringLiteral("DESC_OPERACAO"), QStringLiteral("Operação")}},
                      ui->DBGrid8);
    for (QTableView *grid : {ui->DBGrid6, ui->DBGrid8}) {
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
    }
    ui->sPanel16->hide();
    ui->sPanel21->hide();
    auto naPagina = [this](bool interna) {
        return [this, interna] {
            return form_->shownPage() == 3 && (!interna || innerPages_->currentIndex() == 3);
        };
    };
    SearchFamily &family = form_->searches();
    // "Descrição" first: Escape in the product grid returns to it.
    SearchFamily::Member descricao;
    descricao.field = QStringLiteral("sEdit31");
    descricao.routine = [this] { PesquisaProdutoNFE(); };
    descricao.query = &qryProdutos;
    descricao.panel = QStringLiteral("sPanel16");
    descricao.grid = QStringLiteral("DBGrid6");
    descricao.onPage = naPagina(true);
    descricao.disablesEditar = true;
    descricao.place = [this] { static_cast<TitledColumns *>(ui_->DBGrid6->model())->setWidths({150}); };
    descricao.pick = [this] { DBGrid6DblClick(); };
    descricao.partner = QStringLiteral("sEdit22");
    family.addMember(descricao);
    SearchFamily::Member referencia = descricao;
    referencia.field = QStringLiteral("sEdit22");
    referencia.routine = [this] { PesquisaProdutoReferenciaNFE(); };
    referencia.onPage = naPagina(false);
    referencia.partner = QStringLiteral("sEdit31");
    family.addMember(referencia);
    SearchFamily::Member cfop;
    cfop.field = QStringLiteral("sEdit70");
    cfop.routine = [this] { PesquisaProdutoCFOP(); };
    cfop.query = &qryCFOP;
    cfop.panel = QStringLiteral("sPanel21");
    cfop.grid = QStringLiteral("DBGrid8");
    cfop.onPage = naPagina(true);
    cfop.place = [this] { static_cast<TitledColumns *>(ui_->DBGrid8->model())->setWidths({100}); };
    cfop.pick = [this] { DBGrid8DblClick(); };
    // The CFOP search stays on from the start.
    cfop.attached = true;
    family.addMember(cfop);
    // After the family's filter, so this one sees the keys first.
    ui->sEdit70->installEventFilter(this);
}

void ItemsPage::PesquisaProdutoNFE() {
    QString error;
    if (!qryProdutos.open(form_->dm(), PesquisaProdutos(w<QLineEdit>("sEdit31")->text(), CampoProduto::Nome, true),
                          &error)) {
        qWarning().noquote() << "Product search failed:" << error;
    }
    form_->searches().showFound(QStringLiteral("sEdit31"));
}

void ItemsPage::PesquisaProdutoReferenciaNFE() {
    QString error;
    if (!qryProdutos.open(form_->dm(),
                          PesquisaProdutos(w<QLineEdit>("sEdit22")->text(), CampoProduto::Referencia, true), &error)) {
        qWarning().noquote() << "Product search failed:" << error;
    }
    form_->searches().showFound(QStringLiteral("sEdit22"));
}

void ItemsPage::PesquisaProdutoCFOP() {
    QString error;
    if (!qryCFOP.open(form_->dm(), PesquisaCFOP(w<QLineEdit>("sEdit70")->text()), &error)) {
        qWarning().noquote() << "CFOP search failed:" << error;
    }
    form_->searches().showFound(QStringLiteral("sEdit70"));
}

void ItemsPage::DBGrid6DblClick() {
    if (qryProdutos.rowCount() == 0) return;
    const int row = std::max(0, ui_->DBGrid6->currentIndex().row());
    Produto p;
    try {
        CarregarProduto(qryProdutos.record(row), p);
    } catch (const DatabaseError &e) {
        qWarning().noquote() << "Product pick not loaded:" << e.message();
        return;
    }
    SearchFamily &searches = form_->searches();
    const bool descricao = searches.isAttached(QStringLiteral("sEdit31"));
    const bool referencia = searches.isAttached(QStringLiteral("sEdit22"));
    searches.setAttached(QStringLiteral("sEdit31"), false);
    searches.setAttached(QStringLiteral("sEdit22"), false);
    ui_->sPanel16->hide();
    w<QLineEdit>("sEdit31")->setText(p.NOME);
    w<QLineEdit>("sEdit22")->setText(p.REFERENCIA);
    w<QLineEdit>("sEdit34")->setText(p.EAN);
    w<QLineEdit>("sEdit33")->setText(p.NCM);
    w<QLineEdit>("sEdit30")->setText(p.APR_UND);
    w<CurrencyEdit>("Valor_Produto")->setValue(p.PRC_VENDA.value_or(Decimal()));
    w<CurrencyEdit>("Aliquota_ICMS")->setValue(p.ALIQUOTA_ICMS.value_or(Decimal()));
    w<CurrencyEdit>("Aliquota_COFINS")->setValue(p.ALIQUOTA_COFINS.value_or(Decimal()));
    for (const char *name : {"sEdit31", "sEdit22"}) w<QLineEdit>(name)->setCursorPosition(0);
    form_->CodProdutoAtual = p.COD_PRODUTOS;
    setProductFieldsEnabled(true);
    searches.setAttached(QStringLiteral("sEdit31"), descricao);
    searches.setAttached(QStringLiteral("sEdit22"), referencia);
    w("sEdit31")->setFocus();
}

void ItemsPage::DBGrid8DblClick() {
    if (qryCFOP.rowCount() == 0) return;
    const int row = std::max(0, ui_->DBGrid8->currentIndex().row());
    ui_->sPanel21->hide();
    SearchFamily &searches = form_->searches();
    searches.setAttached(QStringLiteral("sEdit70"), false);
    w<QLineEdit>("sEdit70")->setText(qryCFOP.value(row, QStringLiteral("COD_CFOP_CODIGO")).toString());
    DescOperacaoCFOP = qryCFOP.data(qryCFOP.index(row, qryCFOP.column(QStringLiteral("DESC_OPERACAO")))).toString();
    searches.setAttached(QStringLiteral("sEdit70"), true);
    w("sEdit70")->setFocus();
}

// ---- arithmetic ----

void ItemsPage::Calcula_TotalItem(QWidget *Sender, bool SenderAlterado) {
    static const QHash<QString, CampoItem> campos = {
        {QStringLiteral("Quantidade"), CampoItem::Quantidade},
        {QStringLiteral("Valor_Produto"), CampoItem::Valor_Produto},
        {QStringLiteral("Perc_Desc"), CampoItem::Perc_Desc},
        {QStringLiteral("Valor_Desc"), CampoItem::Valor_Desc},
        {QStringLiteral("Valor_ICMS"), CampoItem::Valor_ICMS},
        {QStringLiteral("Aliquota_ICMS"), CampoItem::Aliquota_ICMS},
        {QStringLiteral("Valor_PIS"), CampoItem::Valor_PIS},
        {QStringLiteral("Aliquota_PIS"), CampoItem::Aliquota_PIS},
        {QStringLiteral("Valor_COFINS"), CampoItem::Valor_COFINS},
        {QStringLiteral("Aliquota_COFINS"), CampoItem::Aliquota_COFINS},
    };
    const CampoItem campo = Sender ? campos.value(Sender->objectName(), CampoItem::Outro) : CampoItem::Outro;
    auto amount = [this](const char *name) { return w<CurrencyEdit>(name); };
    ValoresItem v;
    v.Quantidade = amount("Quantidade")->value();
    v.Valor_Produto = amount("Valor_Produto")->value();
    v.Perc_Desc = amount("Perc_Desc")->value();
    v.Valor_Desc = amount("Valor_Desc")->value();
    v.Valor_unit_com = amount("Valor_unit_com")->value();
    v.Subtotal = amount("Subtotal")->value();
    v.Base_ICMS = amount("Base_ICMS")->value();
    v.Aliquota_ICMS = amount("Aliquota_ICMS")->value();
    v.Valor_ICMS = amount("Valor_ICMS")->value();
    v.Base_PIS = amount("Base_PIS")->value();
    v.Aliquota_PIS = amount("Aliquota_PIS")->value();
    v.Valor_PIS = amount("Valor_PIS")->value();
    v.Base_COFINS = amount("Base_COFINS")->value();
    v.Aliquota_COFINS = amount("Aliquota_COFINS")->value();
    v.Valor_COFINS = amount("Valor_COFINS")->value();
    v.SituacaoICMS = w<LookupComboBox>("sDBLookupComboBox14")->keyValue().toString();
    const ValoresItem antes = v;
    const MarcasItem marcas = ::Calcula_TotalItem(campo, v, SenderAlterado);
    // Only what changed is written back, so a value being typed elsewhere is not normalised.
    auto put = [&](const char *name, Decimal ValoresItem::*field) {
        if (v.*field != antes.*field) amount(name)->setValue(v.*field);
    };
    put("Perc_Desc", &ValoresItem::Perc_Desc);
    put("Valor_Desc", &ValoresItem::Valor_Desc);
    put("Valor_unit_com", &ValoresItem::Valor_unit_com);
    put("Subtotal", &ValoresItem::Subtotal);
    put("Aliquota_ICMS", &ValoresItem::Aliquota_ICMS);
    put("Valor_ICMS", &ValoresItem::Valor_ICMS);
    put("Aliquota_PIS", &ValoresItem::Aliquota_PIS);
    put("Valor_PIS", &ValoresItem::Valor_PIS);
    put("Aliquota_COFINS", &ValoresItem::Aliquota_COFINS);
    put("Valor_COFINS", &ValoresItem::Valor_COFINS);
    Marcar(w<QLabel>("Label117"), marcas.Subtotal);
    Marcar(w<QLabel>("Label110"), marcas.Valor_ICMS);
    Marcar(w<QLabel>("Label121"), marcas.Valor_PIS);
    Marcar(w<QLabel>("Label129"), marcas.Valor_COFINS);
}

CabecalhoTotais ItemsPage::cabecalhoTotais() const {
    CabecalhoTotais c;
    c.VALOR_FRETE = w<CurrencyEdit>("sCurrencyEdit29")->value();
    // The insurance has no field of its own: a saved order keeps what it stores.
    if (form_->mode() != Mode::Novo) c.VALOR_SEGURO = page_->pedidoMostrado().VALOR_SEGURO;
    return c;
}

void ItemsPage::mostrarTotais(const TotaisNota &t) {
    if (!t.error.isEmpty()) {
        // Nothing half updated: the page keeps its values and the user learns why.
        UserQuestions::current().inform(t.error, UserQuestions::Icon::Information, kAtencao);
        return;
    }
    auto set = [this](const char *name, Decimal value) { w<CurrencyEdit>(name)->setValue(value); };
    set("sCurrencyEdit20", t.BASE_ICMS);
    set("sCurrencyEdit18", t.VALOR_ICMS);
    set("sCurrencyEdit24", t.BASE_ICMS_SUBST);
    set("sCurrencyEdit19", t.VALOR_ICMS_SUBST);
    set("sCurrencyEdit5", t.VALOR_PIS);
    set("sCurrencyEdit6", t.VALOR_COFINS);
    set("sCurrencyEdit31", t.BASE_IPI);
    set("sCurrencyEdit28", t.VALOR_IPI);
    set("sCurrencyEdit7", t.VALOR_TOTAL_II);
    set("sCurrencyEdit8", t.DESCONTO);
    set("sCurrencyEdit11", t.VALOR_TOTALPRODUTO);
    set("sCurrencyEdit38", t.VALOR_TOTAL_OUTROS);
    set("sCurrencyEdit23", t.VTOTTRIB);
    set("sCurrencyEdit12", t.VALOR_TOTALNF);
}

void ItemsPage::CalculodeImposto() { mostrarTotais(::CalculodeImposto(itens(), cabecalhoTotais())); }

void ItemsPage::Resumo() { mostrarTotais(::Resumo(itens(), cabecalhoTotais())); }
