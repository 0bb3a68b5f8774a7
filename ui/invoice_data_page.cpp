#include "ui/invoice_data_page.h"

#include "engine/orders/meio_pagamento.h"
#include "ui_invoice_data_page.h"

#include <QEvent>

namespace {

constexpr int kCodigoRole = Qt::UserRole;

}  // namespace

InvoiceDataPage::InvoiceDataPage(QWidget *parent) : QWidget(parent), ui_(std::make_unique<Ui::InvoiceDataPage>()) {
    ui_->setupUi(this);
    QComboBox *meios = ui_->cmbMeioPagamento;
    meios->addItem(QString(), QString());
    for (const MeioPagamento &meio : MeiosPagamento()) meios->addItem(meio.texto(), meio.codigo);
    meios->setCurrentIndex(-1);
    connect(meios, &QComboBox::currentIndexChanged, this, &InvoiceDataPage::habilitarDescricao);
    // The tab routines enable and disable the page's fields by their Tag, in any order.
    meios->installEventFilter(this);
    ui_->edtDescricaoMeioPagamento->installEventFilter(this);
    habilitarDescricao();
}

InvoiceDataPage::~InvoiceDataPage() = default;

QString InvoiceDataPage::meioPagamento() const { return ui_->cmbMeioPagamento->currentData(kCodigoRole).toString(); }

QString InvoiceDataPage::descricaoMeioPagamento() const {
    const QString meio = meioPagamento();
    return DescricaoMeioPagamentoExigida(meio) ? ui_->edtDescricaoMeioPagamento->text().trimmed() : QString();
}

void InvoiceDataPage::mostrarMeioPagamento(const QString &codigo, const QString &descricao) {
    QComboBox *meios = ui_->cmbMeioPagamento;
    const int listados = int(MeiosPagamento().size()) + 1;
    while (meios->count() > listados) meios->removeItem(listados);
    int item = codigo.isEmpty() ? -1 : meios->findData(codigo, kCodigoRole);
    if (!codigo.isEmpty() && item < 0) {
        meios->addItem(codigo, codigo);
        item = listados;
    }
    meios->setCurrentIndex(item);
    ui_->edtDescricaoMeioPagamento->setText(descricao);
    ui_->edtDescricaoMeioPagamento->setCursorPosition(0);
    habilitarDescricao();
}

bool InvoiceDataPage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::EnabledChange) habilitarDescricao();
    return QWidget::eventFilter(watched, event);
}

void InvoiceDataPage::habilitarDescricao() {
    QLineEdit *descricao = ui_->edtDescricaoMeioPagamento;
    const bool aberta = ui_->cmbMeioPagamento->isEnabled() && DescricaoMeioPagamentoExigida(meioPagamento());
    if (descricao->isEnabled() != aberta) descricao->setEnabled(aberta);
}
