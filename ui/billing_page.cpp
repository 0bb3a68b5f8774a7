#include "ui/billing_page.h"

#include "ui_billing_page.h"

#include "common/user_questions.h"
#include "engine/invoice/invoice_totals.h"
#include "ui/currency_edit.h"
#include "ui/field_behaviours.h"
#include "ui/page_frame.h"
#include "ui/optional_date_edit.h"
#include "ui/order_list.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTreeWidget>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
// What the due-date field reads with nothing typed.
const QString kDataVazia = QStringLiteral("  /  /    ");
constexpr int kRowRole = Qt::UserRole;

}  // namespace

BillingPage::BillingPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::BillingPage>()) {
    ui_->setupUi(this);
    QTreeWidget *list = ui_->sListView2;
    for (int c = 0; c < list->columnCount(); ++c) list->setColumnWidth(c, 150);
    list->header()->setStretchLastSection(false);

    popup_ = new QMenu(list);
    popup_->setObjectName(QStringLiteral("PopupCobranca"));
    auto *excluir = popup_->addAction(QStringLiteral("Excluir Item"));
    excluir->setObjectName(QStringLiteral("E2"));
    connect(excluir, &QAction::triggered, this, &BillingPage::E2Click);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &at) { popup_->popup(list->viewport()->mapToGlobal(at)); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, &BillingPage::sListView2DblClick);
    connect(ui_->sBitBtn10, &QAbstractButton::clicked, this, &BillingPage::sBitBtn10Click);
    for (QLineEdit *field : {ui_->sEdit100, ui_->sEdit103}) field->installEventFilter(this);
}

BillingPage::~BillingPage() = default;

void BillingPage::attach(PageFrame &frame, OrderList &orders) {
    frame_ = &frame;
    orders_ = &orders;
    using Behaviour = FieldBehaviours::Behaviour;
    FieldBehaviours &behaviours = frame.fieldBehaviours();
    behaviours.add({ui_->sCurrencyEdit13, ui_->sCurrencyEdit14, ui_->sCurrencyEdit15, ui_->sCurrencyEdit16},
                   Behaviour::coloured().withKeys().withItemTotal(FieldBehaviours::ItemTotal::WhileQuantity));
    behaviours.add(ui_->sDateEdit3, Behaviour::coloured().withKeys());
    // The net value follows what the clerk types in the original value and the discount.
    for (CurrencyEdit *valor : {ui_->sCurrencyEdit13, ui_->sCurrencyEdit14}) {
        connect(valor, &CurrencyEdit::valueChanged, this, [this] {
            if (mostrando_) return;
            ui_->sCurrencyEdit15->setValue(ValorLiquidoFatura(ui_->sCurrencyEdit13->value(), ui_->sCurrencyEdit14->value()));
        });
    }
}

Fatura BillingPage::fatura() const {
    return {ui_->sEdit100->text(), ui_->sCurrencyEdit13->value(), ui_->sCurrencyEdit14->value(),
            ui_->sCurrencyEdit15->value()};
}

void BillingPage::mostrarFatura(const Fatura &fatura) {
    const QScopedValueRollback<bool> mostrando(mostrando_, true);
    ui_->sEdit100->setText(fatura.numero);
    ui_->sEdit100->setCursorPosition(0);
    ui_->sCurrencyEdit13->setValue(fatura.valorOriginal.value_or(Decimal()));
    ui_->sCurrencyEdit14->setValue(fatura.valorDesconto.value_or(Decimal()));
    ui_->sCurrencyEdit15->setValue(fatura.valorLiquido.value_or(Decimal()));
}

void BillingPage::enableEditing() {
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui_->sEdit100, ui_->sEdit103, ui_->sCurrencyEdit13, ui_->sCurrencyEdit14, ui_->sCurrencyEdit15,
             ui_->sCurrencyEdit16, ui_->sDateEdit3, ui_->sBitBtn10, ui_->sListView2}) {
        control->setEnabled(true);
    }
}

void BillingPage::closeEditing() { ui_->sListView2->setEnabled(false); }

bool BillingPage::eventFilter(QObject *watched, QEvent *event) {
    return FieldBehaviours::moveFocusOnEnter(watched, event) || QWidget::eventFilter(watched, event);
}

bool BillingPage::editing() const { return frame_ && frame_->editing(); }

QTreeWidgetItem *BillingPage::selectedRow() const {
    QTreeWidget *list = ui_->sListView2;
    if (list->topLevelItemCount() == 0) return nullptr;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void BillingPage::insertRow(int position, const Duplicata &d) {
    auto *row = new QTreeWidgetItem;
    row->setText(0, d.NUM_DUPLICATA);
    row->setText(1, d.DATA_VENC.isValid() ? d.DATA_VENC.toString(QStringLiteral("dd/MM/yyyy")) : kDataVazia);
    row->setText(2, d.VALOR ? CurrencyEdit::format(*d.VALOR, 2) : QString());
    row->setData(0, kRowRole, QVariant::fromValue(d));
    ui_->sListView2->insertTopLevelItem(position, row);
}

QList<Duplicata> BillingPage::duplicatas() const {
    QTreeWidget *list = ui_->sListView2;
    QList<Duplicata> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        rows.append(list->topLevelItem(i)->data(0, kRowRole).value<Duplicata>());
    }
    return rows;
}

void BillingPage::setDuplicatas(const QList<Duplicata> &duplicatas) {
    ui_->sListView2->clear();
    for (const Duplicata &d : duplicatas) insertRow(ui_->sListView2->topLevelItemCount(), d);
}

void BillingPage::sBitBtn10Click() {
    if (ui_->sListView2->topLevelItemCount() >= kLimite) {
        UserQuestions::current().inform(QStringLiteral("Limite de itens atingido."), UserQuestions::Icon::None);
    } else {
        Duplicata d;
        d.NUM_DUPLICATA = ui_->sEdit103->text();
        d.DATA_VENC = ui_->sDateEdit3->date();
        d.VALOR = ui_->sCurrencyEdit16->value();
        insertRow(0, d);
    }
    ui_->sEdit103->clear();
    ui_->sDateEdit3->clear();
    ui_->sCurrencyEdit16->setValue(Decimal());
    if (ui_->sEdit103->isEnabled() && ui_->sEdit103->isVisible()) ui_->sEdit103->setFocus();
}

void BillingPage::sListView2DblClick() {
    QTreeWidgetItem *row = selectedRow();
    if (!row || !editing()) return;
    if (!UserQuestions::current().askYesNo(QStringLiteral("Deseja alterar as informações deste item de (Referência ") +
                                               row->text(0) + QStringLiteral(") ?"),
                                           true, kAtencao)) {
        return;
    }
    const Duplicata d = row->data(0, kRowRole).value<Duplicata>();
    ui_->sEdit103->setText(d.NUM_DUPLICATA);
    ui_->sDateEdit3->setDate(d.DATA_VENC);
    ui_->sCurrencyEdit16->setValue(d.VALOR.value_or(Decimal()));
    delete row;
}

void BillingPage::E2Click() {
    QTreeWidgetItem *row = selectedRow();
    if (!row || !editing()) return;
    if (UserQuestions::current().askYesNo(
            QStringLiteral("Deseja Remover o Item (Número ") + row->text(0) + QStringLiteral(") ?"), false, kAtencao)) {
        delete row;
    }
}

bool BillingPage::MostrarCobrancas(QString *error) {
    QList<Duplicata> stored;
    const bool lidas = ranThrough<DatabaseError>(
        [&] { ::MostrarCobrancas(frame_->dm(), orders_->pedidoMostrado().COD_PEDIDOS, stored); }, error);
    if (!lidas) stored.clear();
    setDuplicatas(stored);
    return lidas;
}
