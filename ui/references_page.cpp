#include "ui/references_page.h"

#include "ui_references_page.h"

#include "common/user_questions.h"
#include "ui/lookup_combo_box.h"
#include "ui/page_frame.h"
#include "ui/order_list.h"
#include "ui/radio_group.h"
#include "ui/register_common.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

namespace {

const QString kAtencao = QStringLiteral("Atenção!");
constexpr int kRowRole = Qt::UserRole;
constexpr int kNotaFiscal = 2;

// Columns of the list: the type, then the document's fields; the state's code and the order's key
// are kept out of sight.
enum Column { ColTipo, ColChave, ColSerie, ColNumero, ColModelo, ColCnpj, ColUf, ColData, ColCodUf, ColPedido };

QString Number(const std::optional<int> &n) { return n ? QString::number(*n) : QString(); }

}  // namespace

ReferencesPage::ReferencesPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::ReferencesPage>()) {
    ui_->setupUi(this);
    // The paper invoice's issuer: a CNPJ of digits or the alphanumeric form, letters in upper case.
    ui_->sEdit117->setValidator(registers::documentChars(ui_->sEdit117));
    QTreeWidget *list = ui_->sListView10;
    const int widths[] = {70, 390, 60, 90, 60, 130, 40, 60};
    for (int c = 0; c < int(std::size(widths)); ++c) list->setColumnWidth(c, widths[c]);
    list->setColumnHidden(ColCodUf, true);
    list->setColumnHidden(ColPedido, true);
    list->header()->setStretchLastSection(false);

    popup_ = new QMenu(list);
    popup_->setObjectName(QStringLiteral("PopupReferenciada"));
    auto *excluir = popup_->addAction(QStringLiteral("Excluir Item"));
    excluir->setObjectName(QStringLiteral("MenuItem1"));
    connect(excluir, &QAction::triggered, this, &ReferencesPage::MenuItem1Click);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint &at) { popup_->popup(list->viewport()->mapToGlobal(at)); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, &ReferencesPage::sListView10DblClick);
    connect(ui_->sButton7, &QAbstractButton::clicked, this, &ReferencesPage::sButton7Click);
}

ReferencesPage::~ReferencesPage() = default;

void ReferencesPage::attach(PageFrame &frame, OrderList &orders, QWidget &leadingField) {
    frame_ = &frame;
    orders_ = &orders;
    ui_->sDBLookupComboBox20->setLookup(&frame.referenceLists().QryUFNfe, 0, 1);

    // The window enables the invoice's editing controls by name when an order is entered or
    // edited, and disables them by their Tag afterwards; this page's controls follow one of them,
    // the bill's number field.
    leadingField_ = &leadingField;
    leadingField.installEventFilter(this);
    setFieldsEnabled(!leadingField.testAttribute(Qt::WA_ForceDisabled));
}

bool ReferencesPage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::EnabledChange && watched == leadingField_) {
        setFieldsEnabled(!leadingField_->testAttribute(Qt::WA_ForceDisabled));
    }
    return QWidget::eventFilter(watched, event);
}

void ReferencesPage::setFieldsEnabled(bool enabled) {
    for (QWidget *w : std::initializer_list<QWidget *>{ui_->sRadioGroup2, ui_->sEdit113, ui_->sEdit114, ui_->sEdit115,
                                                       ui_->sEdit116, ui_->sEdit117, ui_->sDBLookupComboBox20,
                                                       ui_->sMaskEdit1, ui_->sButton7, ui_->sListView10}) {
        w->setEnabled(enabled);
    }
}

bool ReferencesPage::editing() const { return frame_ && frame_->editing(); }

QTreeWidgetItem *ReferencesPage::selectedRow() const {
    QTreeWidget *list = ui_->sListView10;
    if (list->topLevelItemCount() == 0) return nullptr;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void ReferencesPage::insertRow(int position, const NotaReferenciada &n) {
    auto *row = new QTreeWidgetItem;
    row->setText(ColTipo, Number(n.TIPO_DOC.value_or(-1)));
    row->setText(ColChave, n.CHAVE_ACESSO);
    row->setText(ColSerie, n.SERIE);
    row->setText(ColNumero, n.NUM_NF);
    row->setText(ColModelo, n.MODELO_DOC);
    row->setText(ColCnpj, n.CNPJ);
    row->setText(ColUf, n.UF);
    row->setText(ColData, n.ANO_MES);
    row->setText(ColCodUf, n.COD_UF.value_or(0) > 0 ? Number(n.COD_UF) : QString());
    row->setText(ColPedido, n.COD_PEDIDOS > 0 ? QString::number(n.COD_PEDIDOS) : QString());
    row->setData(0, kRowRole, QVariant::fromValue(n));
    ui_->sListView10->insertTopLevelItem(position, row);
}

QList<NotaReferenciada> ReferencesPage::notas() const {
    QTreeWidget *list = ui_->sListView10;
    QList<NotaReferenciada> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        rows.append(list->topLevelItem(i)->data(0, kRowRole).value<NotaReferenciada>());
    }
    return rows;
}

void ReferencesPage::setNotas(const QList<NotaReferenciada> &notas) {
    ui_->sListView10->clear();
    for (const NotaReferenciada &n : notas) insertRow(ui_->sListView10->topLevelItemCount(), n);
}

void ReferencesPage::sButton7Click() {
    if (!editing()) return;
    NotaReferenciada n;
    // The order being edited; a new order's rows get its key when it is saved.
    n.COD_PEDIDOS = frame_->mode() == Mode::Editar ? orders_->pedidoMostrado().COD_PEDIDOS : 0;
    n.TIPO_DOC = ui_->sRadioGroup2->itemIndex();
    n.CHAVE_ACESSO = ui_->sEdit113->text();
    n.COD_UF = 0;
    if (*n.TIPO_DOC >= kNotaFiscal) {
        n.SERIE = ui_->sEdit114->text();
        n.NUM_NF = ui_->sEdit115->text();
        n.MODELO_DOC = ui_->sEdit116->text();
        n.CNPJ = ui_->sEdit117->text();
        const QVariant uf = ui_->sDBLookupComboBox20->keyValue();
        if (uf.isValid()) {
            n.UF = ui_->sDBLookupComboBox20->currentText();
            n.COD_UF = uf.toInt();
        }
        QString mes = ui_->sMaskEdit1->text();
        mes.remove(QLatin1Char('_'));
        n.ANO_MES = mes.trimmed();
    }
    insertRow(0, n);
    for (QLineEdit *edit :
         {ui_->sEdit113, ui_->sEdit114, ui_->sEdit115, ui_->sEdit116, ui_->sEdit117, ui_->sMaskEdit1}) {
        edit->clear();
    }
    ui_->sDBLookupComboBox20->setKeyValue(QVariant());
}

void ReferencesPage::sListView10DblClick() {
    QTreeWidgetItem *row = selectedRow();
    if (!row || !editing()) return;
    if (!UserQuestions::current().askYesNo(QStringLiteral("Deseja alterar as informações deste item de (Referência ") +
                                               row->text(ColTipo) + QStringLiteral(") ?"),
                                           true, kAtencao)) {
        return;
    }
    const NotaReferenciada n = row->data(0, kRowRole).value<NotaReferenciada>();
    if (n.TIPO_DOC) ui_->sRadioGroup2->setItemIndex(*n.TIPO_DOC);
    ui_->sEdit113->setText(n.CHAVE_ACESSO);
    ui_->sEdit114->setText(n.SERIE);
    ui_->sEdit115->setText(n.NUM_NF);
    ui_->sEdit116->setText(n.MODELO_DOC);
    ui_->sEdit117->setText(n.CNPJ);
    ui_->sDBLookupComboBox20->setKeyValue(n.COD_UF.value_or(0) > 0 ? QVariant(*n.COD_UF) : QVariant());
    ui_->sMaskEdit1->setText(n.ANO_MES);
    delete row;
}

void ReferencesPage::MenuItem1Click() {
    QTreeWidgetItem *row = selectedRow();
    if (!row || !editing()) return;
    if (UserQuestions::current().askYesNo(QStringLiteral("Deseja Remover o Item?"), false, kAtencao)) delete row;
}

bool ReferencesPage::MostrarReferenciadas(QString *error) {
    QList<NotaReferenciada> stored;
    const bool lidas = ranThrough<DatabaseError>(
        [&] { ::MostrarReferenciadas(frame_->dm(), orders_->pedidoMostrado().COD_PEDIDOS, stored); }, error);
    if (!lidas) stored.clear();
    setNotas(stored);
    return lidas;
}
