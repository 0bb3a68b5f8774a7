#include "ui/import_declarations.h"

#include "ui_items_page.h"

#include "common/user_questions.h"
#include "engine/database/pedido_records.h"
#include "engine/orders/importacao_do_pedido.h"
#include "engine/orders/order_rules.h"
#include "ui/currency_edit.h"
#include "ui/items_page.h"
#include "ui/lookup_combo_box.h"
#include "ui/optional_date_edit.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QTreeWidget>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
const QString kSaveFirst = QStringLiteral("Salve a nota antes de realizar importação.");

// The columns of the declaration list from "cod_pedidos" on, and of the addition list from
// "cod_importacao" on, hold keys: kept for the pop-up operations, not shown.
constexpr int kFirstDeclarationKey = 11;
constexpr int kFirstAdditionKey = 5;

void Tell(const QString &text) { UserQuestions::current().inform(text, UserQuestions::Icon::Information, kAtencao); }

QString IntegerText(const std::optional<int> &value) { return value ? QString::number(*value) : QString(); }

QString AmountText(const std::optional<Decimal> &value) { return CurrencyEdit::format(value.value_or(Decimal()), 2); }

QString DateText(const QDate &date) { return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QTreeWidgetItem *DeclarationRow(const ImportacaoNFe &d) {
    const QStringList textos = {d.NUMERO,
                                DateText(d.DATA),
                                d.COD_EXPORTADOR,
                                d.TRANSPORTE,
                                d.TIPO_IMPORTACAO,
                                AmountText(d.VALOR_AFRMM),
                                d.LOCAL_ADUANEIRO,
                                d.UF_ADUANEIRO,
                                DateText(d.DATA_ADUANEIRO),
                                d.CNPJ_ADQUIRENTE,
                                d.UF_ADQUIRENTE,
                                QString::number(d.COD_PEDIDOS),
                                IntegerText(d.COD_PEDIDOS_ITENS),
                                IntegerText(d.COD_PRODUTOS),
                                IntegerText(d.COD_UF_ADUANEIRO),
                                IntegerText(d.COD_UF_ADQUIRENTE),
                                IntegerText(d.COD_TRANSPORTE),
                                IntegerText(d.COD_TIPO_IMPORTACAO),
                                QString::number(d.COD_IMPORTACAO)};
    auto *row = new QTreeWidgetItem(textos);
    row->setTextAlignment(5, Qt::AlignRight | Qt::AlignVCenter);
    row->setData(0, Qt::UserRole, QVariant::fromValue(d));
    return row;
}

QTreeWidgetItem *AdditionRow(const AdicaoImportacao &a, const QString &numeroImportacao) {
    const QStringList textos = {numeroImportacao,
                                a.NUMERO,
                                AmountText(a.DESCONTO),
                                a.NUMERO_DRAWBACK,
                                a.COD_FABRICANTE,
                                QString::number(a.COD_IMPORTACAO),
                                QString::number(a.COD_ADICAO_IMPORTACAO_NFE)};
    auto *row = new QTreeWidgetItem(textos);
    row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    row->setData(0, Qt::UserRole, QVariant::fromValue(a));
    return row;
}

void PrepareList(QTreeWidget *list, int primeiraChave) {
    for (int c = primeiraChave; c < list->columnCount(); ++c) list->setColumnHidden(c, true);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Grid lines; a styled item must say how it looks when selected.
    list->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }"));
}

QTreeWidgetItem *SelectedRow(const QTreeWidget *list) {
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// A combo item chosen beyond the empty first one: its text and its index, which is its code.
void ComboChoice(const QComboBox *combo, QString &texto, std::optional<int> &codigo) {
    const int index = combo->currentIndex();
    texto = index > 0 ? combo->currentText() : QString();
    codigo = index > 0 ? std::optional<int>(index) : std::nullopt;
}

// A state lookup: its abbreviation and IBGE key, the key 0 when no state is chosen.
void StateChoice(const LookupComboBox *lookup, QString &uf, std::optional<int> &codigo) {
    const QVariant key = lookup->keyValue();
    uf = key.isValid() ? lookup->currentText() : QString();
    codigo = key.isValid() ? key.toInt() : 0;
}

}  // namespace

ImportDeclarations::ImportDeclarations(PageFrame &form, OrderList &orders, ItemsPage &items, QTableView &orderGrid)
    : QObject(&form.frameWidget()), form_(form), orders_(orders), items_(items) {
    setObjectName(QStringLiteral("ImportDeclarations"));
    Ui::ItemsPage *ui = items_.form();
    ui->sDBLookupComboBox19->setLookup(&qryProdutos_Import, 0, 1);
    ui->sDBLookupComboBox13->setLookup(&form_.referenceLists().qryUF, 0, 1);
    ui->sDBLookupComboBox18->setLookup(&form_.referenceLists().qryUF, 0, 1);
    ui->sComboBox21->setCurrentIndex(-1);
    ui->sComboBox23->setCurrentIndex(-1);
    PrepareList(ui->sListView4, kFirstDeclarationKey);
    PrepareList(ui->sListView3, kFirstAdditionKey);

    popupImportacao_ = new QMenu(ui->sListView4);
    popupImportacao_->setObjectName(QStringLiteral("PopupMenuImportacao"));
    QAction *a1 = popupImportacao_->addAction(QStringLiteral("Adição"));
    a1->setObjectName(QStringLiteral("A1"));
    QAction *e5 = popupImportacao_->addAction(QStringLiteral("Excluir Item"));
    e5->setObjectName(QStringLiteral("E5"));
    connect(a1, &QAction::triggered, this, &ImportDeclarations::A1Click);
    connect(e5, &QAction::triggered, this, &ImportDeclarations::E5Click);
    popupAdicao_ = new QMenu(ui->sListView3);
    popupAdicao_->setObjectName(QStringLiteral("PopupMenuAdicao"));
    // "Detalhar" has no action of its own: the list already shows every field of an addition.
    popupAdicao_->addAction(QStringLiteral("Detalhar"))->setObjectName(QStringLiteral("Detalhar1"));
    QAction *e4 = popupAdicao_->addAction(QStringLiteral("Excluir"));
    e4->setObjectName(QStringLiteral("E4"));
    connect(e4, &QAction::triggered, this, &ImportDeclarations::E4Click);
    for (QTreeWidget *list : {ui->sListView4, ui->sListView3}) {
        QMenu *menu = list == ui->sListView4 ? popupImportacao_ : popupAdicao_;
        connect(list, &QWidget::customContextMenuRequested, menu,
                [list, menu](const QPoint &at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    }

    connect(ui->sPageControl7, &QTabWidget::currentChanged, this, &ImportDeclarations::sPageControl7Change);
    connect(ui->sDBLookupComboBox19, &LookupComboBox::keyValueChanged, this,
            &ImportDeclarations::sDBLookupComboBox19Click);
    connect(ui->sButton4, &QAbstractButton::clicked, this, &ImportDeclarations::sButton4Click);
    connect(ui->sButton5, &QAbstractButton::clicked, this, &ImportDeclarations::sButton5Click);
    connect(ui->sButton6, &QAbstractButton::clicked, this, &ImportDeclarations::sButton6Click);
    connect(ui->sButton3, &QAbstractButton::clicked, this, &ImportDeclarations::sButton3Click);
    connect(ui->sButton8, &QAbstractButton::clicked, this, &ImportDeclarations::sButton8Click);
    // The selector follows the order shown while the page is open (entering the page loads it), and
    // is emptied for a new one.
    connect(orderGrid.selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (onImportPage_) loadItemSelector();
    });
    form_.onClicked(FrameButton::Novo, this, [this] { leaveForNewOrder(); });
    form_.onClicked(FrameButton::ImportarXml, this, [this] { leaveForNewOrder(); });
}

ImportacaoNFe ImportDeclarations::declarationOf(const QTreeWidgetItem *row) {
    return row ? row->data(0, Qt::UserRole).value<ImportacaoNFe>() : ImportacaoNFe();
}

AdicaoImportacao ImportDeclarations::additionOf(const QTreeWidgetItem *row) {
    return row ? row->data(0, Qt::UserRole).value<AdicaoImportacao>() : AdicaoImportacao();
}

bool ImportDeclarations::enteringNewOrder() const { return form_.mode() == Mode::Novo; }

bool ImportDeclarations::refusedWhileNew() {
    if (!enteringNewOrder()) return false;
    Tell(kSaveFirst);
    return true;
}

int ImportDeclarations::shownOrder() const {
    if (enteringNewOrder()) return 0;
    const int row = orders_.currentRow();
    return row >= 0 ? orders_.pedidos().codPedidos(row) : 0;
}

// ---- the product pages ----

void ImportDeclarations::sPageControl7Change() {
    Ui::ItemsPage *ui = items_.form();
    const bool importacao = ui->sPageControl7->currentWidget() == ui->sTabSheet21;
    // Qt also reports the changes the program makes, so only the choice of "Importação" is refused
    // here: the item editor selects "Dados do Produto" itself while a new order is entered.
    if (importacao && enteringNewOrder()) {
        Tell(kSaveFirst);
        ui->sPageControl7->setCurrentIndex(0);
        return;
    }
    QWidget *adicionar = ui->sButton1;
    if (importacao && !onImportPage_) {
        addButtonWasEnabled_ = adicionar->isEnabled();
        adicionar->setEnabled(false);
        onImportPage_ = true;
        loadItemSelector();
    } else if (!importacao && onImportPage_) {
        onImportPage_ = false;
        const bool editando = form_.editing();
        adicionar->setEnabled(addButtonWasEnabled_ && editando);
    }
}

void ImportDeclarations::leaveForNewOrder() {
    if (!enteringNewOrder()) return;
    Ui::ItemsPage *ui = items_.form();
    loadingSelector_ = true;
    qryProdutos_Import.close();
    ui->sDBLookupComboBox19->setKeyValue(QVariant());
    loadingSelector_ = false;
    selectorOrder_ = 0;
    ui->sListView4->clear();
    ui->sListView3->clear();
    clearDeclarationFields();
    clearAdditionFields();
    showDeclarationTable();
    if (ui->sPageControl7->currentWidget() == ui->sTabSheet21) ui->sPageControl7->setCurrentIndex(0);
}

void ImportDeclarations::loadItemSelector() {
    Ui::ItemsPage *ui = items_.form();
    LookupComboBox *selector = ui->sDBLookupComboBox19;
    const int pedido = shownOrder();
    const QVariant escolhido = pedido == selectorOrder_ ? selector->keyValue() : QVariant();
    loadingSelector_ = true;
    QString error;
    if (pedido <= 0) {
        qryProdutos_Import.close();
    } else if (!qryProdutos_Import.open(form_.dm(), ItensParaImportacao(pedido), &error)) {
        Tell(QStringLiteral("Os itens da nota não puderam ser lidos: ") + error);
    }
    selector->setKeyValue(escolhido);
    loadingSelector_ = false;
    selectorOrder_ = pedido;
    MostrarImportacoes();
}

// ---- declarations ----

void ImportDeclarations::sDBLookupComboBox19Click() {
    if (!loadingSelector_) MostrarImportacoes();
}

void ImportDeclarations::MostrarImportacoes() {
    Ui::ItemsPage *ui = items_.form();
    ui->sListView4->clear();
    const QVariant item = ui->sDBLookupComboBox19->keyValue();
    if (!item.isValid()) return;
    QList<ImportacaoNFe> importacoes;
    try {
        ::MostrarImportacoes(form_.dm(), item.toInt(), importacoes);
    } catch (const DatabaseError &e) {
        Tell(QStringLiteral("As declarações de importação não puderam ser lidas: ") + e.message());
        return;
    }
    // Newest on top.
    for (const ImportacaoNFe &importacao : importacoes)
        ui->sListView4->insertTopLevelItem(0, DeclarationRow(importacao));
}

void ImportDeclarations::showDeclarationTable() {
    Ui::ItemsPage *ui = items_.form();
    QTabWidget *pages = ui->sPageControl8;
    pages->setTabVisible(pages->indexOf(ui->tabTabelaImportacao), true);
    pages->setCurrentWidget(ui->tabTabelaImportacao);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet23), false);
    pages->setTabVisible(pages->indexOf(ui->sTabSheet24), false);
}

void ImportDeclarations::sButton4Click() {
    if (refusedWhileNew()) return;
    Ui::ItemsPage *ui = items_.form();
    const int row = ui->sDBLookupComboBox19->currentIndex();
    if (!ui->sDBLookupComboBox19->keyValue().isValid() || row < 0) {
        Tell(QStringLiteral("Escolha em \"Produtos\" o item da importação."));
        return;
    }
    const int pedido = qryProdutos_Import.value(row, QStringLiteral("COD_PEDIDOS")).toInt();
    try {
        PedidoAlteravel(form_.dm(), pedido);
    } catch (const DatabaseError &e) {
        Tell(e.message());
        return;
    }
    CodPedidoImportacao = pedido;
    CodItemImportacao = qryProdutos_Import.value(row, QStringLiteral("COD_PEDIDOS_ITENS")).toInt();
    CodProdutoImportacao = qryProdutos_Import.value(row, QStringLiteral("COD_PRODUTOS")).toInt();
    QTabWidget *pages = ui->sPageControl8;
    pages->setTabVisible(pages->indexOf(ui->sTabSheet23), true);
    pages->setCurrentWidget(ui->sTabSheet23);
    pages->setTabVisible(pages->indexOf(ui->tabTabelaImportacao), false);
    ui->sPageControl7->setTabVisible(ui->sPageControl7->indexOf(ui->sTabSheet20), false);
}

bool ImportDeclarations::checkDate(OptionalDateEdit *date, const QString &caption) {
    if (date->date().isValid()) return true;
    Tell(date->isEmpty() ? QStringLiteral("Informe a %1 (dd/mm/aaaa).").arg(caption)
                         : QStringLiteral("%1 inválida: %2.").arg(caption, date->text()));
    date->setFocus();
    return false;
}

void ImportDeclarations::sButton5Click() {
    if (refusedWhileNew()) return;
    Ui::ItemsPage *ui = items_.form();
    if (!checkDate(ui->sDateEdit4, QStringLiteral("Data do Registro")) ||
        !checkDate(ui->sDateEdit5, QStringLiteral("Data do Desembaraço Aduaneiro"))) {
        return;
    }
    ImportacaoNFe importacao;
    importacao.COD_PEDIDOS = CodPedidoImportacao;
    if (CodItemImportacao > 0) importacao.COD_PEDIDOS_ITENS = CodItemImportacao;
    if (CodProdutoImportacao > 0) importacao.COD_PRODUTOS = CodProdutoImportacao;
    importacao.NUMERO = ui->sEdit106->text();
    importacao.DATA = ui->sDateEdit4->date();
    importacao.COD_EXPORTADOR = ui->sEdit107->text();
    ComboChoice(ui->sComboBox21, importacao.TRANSPORTE, importacao.COD_TRANSPORTE);
    ComboChoice(ui->sComboBox23, importacao.TIPO_IMPORTACAO, importacao.COD_TIPO_IMPORTACAO);
    importacao.VALOR_AFRMM = ui->sCurrencyEdit27->value();
    importacao.LOCAL_ADUANEIRO = ui->sEdit108->text();
    StateChoice(ui->sDBLookupComboBox13, importacao.UF_ADUANEIRO, importacao.COD_UF_ADUANEIRO);
    importacao.DATA_ADUANEIRO = ui->sDateEdit5->date();
    importacao.CNPJ_ADQUIRENTE = ui->sEdit109->text();
    StateChoice(ui->sDBLookupComboBox18, importacao.UF_ADQUIRENTE, importacao.COD_UF_ADQUIRENTE);
    try {
        IncluirImportacao(form_.dm(), importacao);
    } catch (const DatabaseError &e) {
        // Nothing was stored: the page keeps what was typed.
        Tell(QStringLiteral("A declaração de importação não foi salva: ") + e.message());
        return;
    }
    showDeclarationTable();
    ui->sPageControl7->setTabVisible(ui->sPageControl7->indexOf(ui->sTabSheet20), true);
    // The list shows the item chosen when the declaration began; the selector may have moved.
    if (ui->sDBLookupComboBox19->keyValue().toInt() == CodItemImportacao) {
        ui->sListView4->insertTopLevelItem(0, DeclarationRow(importacao));
    }
    clearDeclarationFields();
}

void ImportDeclarations::clearDeclarationFields() {
    Ui::ItemsPage *ui = items_.form();
    for (QLineEdit *edit : {ui->sEdit106, ui->sEdit107, ui->sEdit108, ui->sEdit109}) edit->clear();
    ui->sDateEdit4->setDate(QDate());
    ui->sDateEdit5->setDate(QDate());
    ui->sComboBox21->setCurrentIndex(-1);
    ui->sComboBox23->setCurrentIndex(-1);
    ui->sCurrencyEdit27->setValue(Decimal());
    ui->sDBLookupComboBox13->setKeyValue(QVariant());
    ui->sDBLookupComboBox18->setKeyValue(QVariant());
}

void ImportDeclarations::sButton6Click() {
    Ui::ItemsPage *ui = items_.form();
    showDeclarationTable();
    ui->sPageControl7->setTabVisible(ui->sPageControl7->indexOf(ui->sTabSheet20), true);
    clearDeclarationFields();
}

void ImportDeclarations::E5Click() {
    if (refusedWhileNew()) return;
    Ui::ItemsPage *ui = items_.form();
    QTreeWidgetItem *row = SelectedRow(ui->sListView4);
    if (!row) return;
    if (!UserQuestions::current().askYesNo(
            QStringLiteral("Deseja Remover o Item (Número ") + row->text(0) + QStringLiteral(") ?"), false, kAtencao)) {
        return;
    }
    try {
        ExcluirImportacao(form_.dm(), declarationOf(row).COD_IMPORTACAO);
    } catch (const DatabaseError &e) {
        Tell(QStringLiteral("A declaração de importação não foi removida: ") + e.message());
        return;
    }
    delete row;
}

// ---- additions ----

void ImportDeclarations::A1Click() {
    Ui::ItemsPage *ui = items_.form();
    const QTreeWidgetItem *row = SelectedRow(ui->sListView4);
    if (!row) return;
    QTabWidget *pages = ui->sPageControl8;
    pages->setTabVisible(pages->indexOf(ui->sTabSheet24), true);
    pages->setCurrentWidget(ui->sTabSheet24);
    pages->setTabVisible(pages->indexOf(ui->tabTabelaImportacao), false);
    const ImportacaoNFe importacao = declarationOf(row);
    NumeroImportacaoAtual = importacao.NUMERO;
    CodImportacaoAtual = importacao.COD_IMPORTACAO;
    MostrarAdicoes();
}

void ImportDeclarations::MostrarAdicoes() {
    Ui::ItemsPage *ui = items_.form();
    ui->sListView3->clear();
    QList<AdicaoImportacao> adicoes;
    try {
        ::MostrarAdicoes(form_.dm(), CodImportacaoAtual, adicoes);
    } catch (const DatabaseError &e) {
        Tell(QStringLiteral("As adições não puderam ser lidas: ") + e.message());
        return;
    }
    for (const AdicaoImportacao &adicao : adicoes) {
        ui->sListView3->insertTopLevelItem(0, AdditionRow(adicao, NumeroImportacaoAtual));
    }
}

void ImportDeclarations::sButton3Click() {
    if (refusedWhileNew()) return;
    Ui::ItemsPage *ui = items_.form();
    AdicaoImportacao adicao;
    adicao.COD_IMPORTACAO = CodImportacaoAtual;
    adicao.NUMERO = ui->sEdit110->text();
    adicao.DESCONTO = ui->sCurrencyEdit30->value();
    adicao.NUMERO_DRAWBACK = ui->sEdit112->text();
    adicao.COD_FABRICANTE = ui->sEdit111->text();
    try {
        IncluirAdicao(form_.dm(), adicao);
    } catch (const DatabaseError &e) {
        Tell(QStringLiteral("A adição não foi salva: ") + e.message());
        return;
    }
    ui->sListView3->insertTopLevelItem(0, AdditionRow(adicao, NumeroImportacaoAtual));
    clearAdditionFields();
}

void ImportDeclarations::clearAdditionFields() {
    Ui::ItemsPage *ui = items_.form();
    for (QLineEdit *edit : {ui->sEdit110, ui->sEdit112, ui->sEdit111}) edit->clear();
    ui->sCurrencyEdit30->setValue(Decimal());
}

void ImportDeclarations::sButton8Click() { showDeclarationTable(); }

void ImportDeclarations::E4Click() {
    if (refusedWhileNew()) return;
    Ui::ItemsPage *ui = items_.form();
    QTreeWidgetItem *row = SelectedRow(ui->sListView3);
    if (!row) return;
    const AdicaoImportacao adicao = additionOf(row);
    if (!UserQuestions::current().askYesNo(
            QStringLiteral("Deseja Remover o Item (Número ") + row->text(0) + QStringLiteral(") ?"), false, kAtencao)) {
        return;
    }
    try {
        ExcluirAdicao(form_.dm(), adicao.COD_IMPORTACAO, adicao.COD_ADICAO_IMPORTACAO_NFE);
    } catch (const DatabaseError &e) {
        Tell(QStringLiteral("A adição não foi removida: ") + e.message());
        return;
    }
    delete row;
}
