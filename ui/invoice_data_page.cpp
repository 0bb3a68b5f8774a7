#include "ui/invoice_data_page.h"

#include "engine/orders/intermediador.h"
#include "engine/orders/meio_pagamento.h"
#include "engine/text_helpers.h"
#include "ui_invoice_data_page.h"

#include <QEvent>
#include <QSignalBlocker>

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
    for (QComboBox *combo : {ui_->sComboBox18, ui_->cmbIntermediador}) {
        connect(combo, &QComboBox::currentIndexChanged, this, &InvoiceDataPage::habilitarIntermediador);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{ui_->sComboBox18, ui_->cmbIntermediador,
                                                       ui_->edtCNPJIntermediador, ui_->edtIdCadIntTran}) {
        w->installEventFilter(this);
    }
    ui_->cmbIntermediador->setCurrentIndex(-1);
    habilitarIntermediador();
}

InvoiceDataPage::~InvoiceDataPage() = default;

namespace {

// "Tipo Atendimento" lists 0, 1, 2, 3 and 9 in that order.
std::optional<int> Presenca(const QComboBox *combo) {
    static const int kCodigos[] = {0, 1, 2, 3, 9};
    const int item = combo->currentIndex();
    if (item < 0 || item >= int(std::size(kCodigos))) return std::nullopt;
    return kCodigos[item];
}

}  // namespace

std::optional<int> InvoiceDataPage::indIntermed() const {
    if (!IntermediadorAplicavel(Presenca(ui_->sComboBox18))) return std::nullopt;
    const int item = ui_->cmbIntermediador->currentIndex();
    return item < 0 ? std::nullopt : std::optional<int>(item);
}

QString InvoiceDataPage::cnpjIntermediador() const {
    return indIntermed() == 1 ? DocumentoLimpo(ui_->edtCNPJIntermediador->text().trimmed()) : QString();
}

QString InvoiceDataPage::idCadIntTran() const {
    return indIntermed() == 1 ? ui_->edtIdCadIntTran->text().trimmed() : QString();
}

void InvoiceDataPage::mostrarIntermediador(std::optional<int> indIntermed, const QString &cnpj,
                                           const QString &idCadIntTran) {
    ui_->cmbIntermediador->setCurrentIndex(indIntermed == 0 || indIntermed == 1 ? *indIntermed : -1);
    ui_->edtCNPJIntermediador->setText(cnpj);
    ui_->edtIdCadIntTran->setText(idCadIntTran);
    habilitarIntermediador();
}

QString InvoiceDataPage::meioPagamento() const { return ui_->cmbMeioPagamento->currentData(kCodigoRole).toString(); }

QString InvoiceDataPage::descricaoMeioPagamento() const {
    const QString meio = meioPagamento();
    return DescricaoMeioPagamentoExigida(meio) ? ui_->edtDescricaoMeioPagamento->text().trimmed() : QString();
}

void InvoiceDataPage::mostrarMeioPagamento(const QString &codigo, const QString &descricao) {
    // The table as it stands now (the user may have replaced it); a code it no longer has is listed
    // by itself, so that an older order shows and keeps it.
    QComboBox *meios = ui_->cmbMeioPagamento;
    {
        const QSignalBlocker bloqueio(meios);
        meios->clear();
        meios->addItem(QString(), QString());
        for (const MeioPagamento &meio : MeiosPagamento()) meios->addItem(meio.texto(), meio.codigo);
        meios->setCurrentIndex(-1);
    }
    int item = codigo.isEmpty() ? -1 : meios->findData(codigo, kCodigoRole);
    if (!codigo.isEmpty() && item < 0) {
        meios->addItem(codigo, codigo);
        item = meios->count() - 1;
    }
    meios->setCurrentIndex(item);
    ui_->edtDescricaoMeioPagamento->setText(descricao);
    ui_->edtDescricaoMeioPagamento->setCursorPosition(0);
    habilitarDescricao();
}

bool InvoiceDataPage::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::EnabledChange) {
        habilitarDescricao();
        habilitarIntermediador();
    }
    return QWidget::eventFilter(watched, event);
}

void InvoiceDataPage::habilitarDescricao() {
    QLineEdit *descricao = ui_->edtDescricaoMeioPagamento;
    const bool aberta = ui_->cmbMeioPagamento->isEnabled() && DescricaoMeioPagamentoExigida(meioPagamento());
    if (descricao->isEnabled() != aberta) descricao->setEnabled(aberta);
}

void InvoiceDataPage::habilitarIntermediador() {
    QComboBox *combo = ui_->cmbIntermediador;
    const bool aplicavel = IntermediadorAplicavel(Presenca(ui_->sComboBox18));
    const bool aberto = ui_->sComboBox18->isEnabled() && aplicavel;
    if (combo->isEnabled() != aberto) combo->setEnabled(aberto);
    const bool comPlataforma = aberto && combo->currentIndex() == 1;
    for (QLineEdit *edit : {ui_->edtCNPJIntermediador, ui_->edtIdCadIntTran}) {
        if (edit->isEnabled() != comPlataforma) edit->setEnabled(comPlataforma);
    }
}
