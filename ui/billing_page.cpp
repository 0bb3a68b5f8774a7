#include "ui/billing_page.h"

#include "ui_invoice_page.h"

#include "common/user_questions.h"
#include "ui/currency_edit.h"
#include "ui/page_frame.h"
#include "ui/optional_date_edit.h"
#include "ui/order_page.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
// What the due-date field reads with nothing typed.
const QString kDataVazia = QStringLiteral("  /  /    ");
constexpr int kRowRole = Qt::UserRole;

}  // namespace

BillingPage::BillingPage(PageFrame &form) : QObject(&form.frameWidget()), form_(form) {
    Ui::InvoicePage *ui = form_.orders().invoiceForm();
    QTreeWidget *list = ui->sListView2;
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
    connect(ui->sBitBtn10, &QAbstractButton::clicked, this, &BillingPage::sBitBtn10Click);

    OrderPage &orders = form_.orders();
    orders.MostrarCobrancas = [this](QString *error) { return MostrarCobrancas(error); };
    orders.childSaves.push_back(
        [this](TDM1 &dm, int codPedidos, QString *error) { return SalvarCobranca(dm, codPedidos, error); });
}

bool BillingPage::editing() const {
    return form_.ModoTela == QLatin1String("Novo") || form_.ModoTela == QLatin1String("Editar");
}

QTreeWidgetItem *BillingPage::selectedRow() const {
    QTreeWidget *list = form_.orders().invoiceForm()->sListView2;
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
    form_.orders().invoiceForm()->sListView2->insertTopLevelItem(position, row);
}

QList<Duplicata> BillingPage::duplicatas() const {
    QTreeWidget *list = form_.orders().invoiceForm()->sListView2;
    QList<Duplicata> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        rows.append(list->topLevelItem(i)->data(0, kRowRole).value<Duplicata>());
    }
    return rows;
}

void BillingPage::setDuplicatas(const QList<Duplicata> &duplicatas) {
    form_.orders().invoiceForm()->sListView2->clear();
    for (const Duplicata &d : duplicatas) insertRow(form_.orders().invoiceForm()->sListView2->topLevelItemCount(), d);
}

void BillingPage::sBitBtn10Click() {
    Ui::InvoicePage *ui = form_.orders().invoiceForm();
    if (ui->sListView2->topLevelItemCount() >= kLimite) {
        UserQuestions::current().inform(QStringLiteral("Limite de itens atingido."), UserQuestions::Icon::None);
    } else {
        Duplicata d;
        d.NUM_DUPLICATA = ui->sEdit103->text();
        d.DATA_VENC = ui->sDateEdit3->date();
        d.VALOR = ui->sCurrencyEdit16->value();
        insertRow(0, d);
    }
    ui->sEdit103->clear();
    ui->sDateEdit3->clear();
    ui->sCurrencyEdit16->setValue(Decimal());
    if (ui->sEdit103->isEnabled() && ui->sEdit103->isVisible()) ui->sEdit103->setFocus();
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
    Ui::InvoicePage *ui = form_.orders().invoiceForm();
    ui->sEdit103->setText(d.NUM_DUPLICATA);
    ui->sDateEdit3->setDate(d.DATA_VENC);
    ui->sCurrencyEdit16->setValue(d.VALOR.value_or(Decimal()));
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
        [&] { ::MostrarCobrancas(form_.dm(), form_.orders().SqlPesqPedidos.COD_PEDIDOS, stored); }, error);
    if (!lidas) stored.clear();
    setDuplicatas(stored);
    return lidas;
}

bool BillingPage::SalvarCobranca(TDM1 &dm, int codPedidos, QString *error) {
    // The list keeps its rows as typed: should the order's save fail after this step, nothing
    // written here survives and the rows must not carry its keys.
    QList<Duplicata> rows = duplicatas();
    return ranThrough<DatabaseError>([&] { ::SalvarCobranca(dm, codPedidos, rows); }, error);
}
