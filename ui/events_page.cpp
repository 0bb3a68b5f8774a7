#include "ui/events_page.h"

#include "engine/configuration.h"
#include "engine/database/list_queries.h"
#include "ui/cancellation_page.h"
#include "ui/correction_letter_page.h"
#include "ui/notices.h"
#include "ui/order_list.h"
#include "ui/order_transmission.h"
#include "ui/page_frame.h"
#include "ui/print_commands.h"
#include "ui/titled_columns.h"
#include "ui_cancellation_page.h"
#include "ui_correction_letter_page.h"
#include "ui_invoice_page.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace {

const QString kCarta = QStringLiteral("110110");
const QString kCancelamento = QStringLiteral("110111");

// The grid over its list; the columns stay in place (with their titles) also while the order has
// no event.
void SetUpGrid(QTableView *grid, ListModel &list, const QList<std::pair<QString, QString>> &columns,
               const QList<int> &widths) {
    auto *model = new TitledColumns(&list, columns, grid);
    grid->verticalHeader()->hide();
    grid->setWordWrap(false);
    grid->horizontalHeader()->setStretchLastSection(false);
    model->setWidths(widths);
}

bool CanFocus(const QWidget *w) { return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

bool Inside(const QWidget *container, const QWidget *w) { return w && (w == container || container->isAncestorOf(w)); }

// What is typed or pasted beyond `limit` characters is cut.
void LimitarMemo(QPlainTextEdit *memo, int limit) {
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, limit] {
        const QString text = memo->toPlainText();
        if (text.size() <= limit) return;
        const int position = std::min(memo->textCursor().position(), limit);
        memo->setPlainText(text.left(limit));
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(position);
        memo->setTextCursor(cursor);
    });
}

}  // namespace

EventsPage::EventsPage(PageFrame &form, OrderList &page, Ui::InvoicePage &invoiceForm, OrderTransmission &transmission,
                       PrintCommands &printing, QObject *parent)
    : QObject(parent),
      form_(form),
      page_(page),
      invoiceForm_(&invoiceForm),
      transmission_(transmission),
      printing_(printing) {
    Ui::InvoicePage *ui = invoiceForm_;
    Ui::CorrectionLetterPage *letter = letterForm();
    Ui::CancellationPage *cancellation = cancellationForm();
    SetUpGrid(letter->sDBGrid2, qryCarta_Cor,
              {{QStringLiteral("NSEQEVENTO"), QStringLiteral("Sequência Evento")},
               {QStringLiteral("DESC_EVENTO"), QStringLiteral("Descrição Evento")},
               {QStringLiteral("DATAHORA_EVENTO"), QStringLiteral("Data do Evento")},
               {QStringLiteral("NUM_PROT_RET_EVENTO"), QStringLiteral("Nº Protocolo Evento")},
               {QStringLiteral("COD_PEDIDOS"), QString()}},
              {130, 220, 150, 170});
    SetUpGrid(cancellation->sDBGrid3, QryCancel,
              {{QStringLiteral("DESC_EVENTO"), QStringLiteral("Descrição Evento")},
               {QStringLiteral("DATAHORA_EVENTO"), QStringLiteral("Data do Evento")},
               {QStringLiteral("NUM_PROT_RET_EVENTO"), QStringLiteral("Nº Protocolo Evento")},
               {QStringLiteral("COD_PEDIDOS"), QString()}},
              {220, 150, 170});
    LimitarMemo(letter->sMemo3, 1000);
    LimitarMemo(cancellation->sMemo5, 255);

    form_.onClicked(FrameButton::CartaCorrecao, this, [this] { sBitBtn5Click(); });
    form_.onClicked(FrameButton::Cancelamento, this, [this] { sBitBtn6Click(); });
    connect(letter->sDBGrid2, &QAbstractItemView::clicked, this, &EventsPage::sDBGrid2CellClick);
    connect(ui->sDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &EventsPage::MostrarEventos);
    connect(qApp, &QApplication::focusChanged, this, &EventsPage::focusChanged);
    // The conditions of use whenever the letter's tab is shown, also by a click on its header.
    connect(ui->sPageControl3, &QTabWidget::currentChanged, this, [this] {
        if (invoiceForm_->sPageControl3->currentWidget() == invoiceForm_->sTabSheet18) LerCondicoesUso();
    });

    transmission_.CartaCorrecao = [this] { return CartaCorrecao(); };
    transmission_.Cancelamento = [this] { return Cancelamento(); };
}

Ui::CorrectionLetterPage *EventsPage::letterForm() const { return invoiceForm_->sTabSheet18->form(); }

Ui::CancellationPage *EventsPage::cancellationForm() const { return invoiceForm_->sTabSheet19->form(); }

int EventsPage::currentOrder() const {
    const int row = page_.currentRow();
    return row < 0 ? 0 : page_.pedidos().codPedidos(row);
}

void EventsPage::MostrarEventos() {
    const int cod = currentOrder();
    // An order the page could not read (it said so) shows no events.
    if (cod > 0 && page_.pedidoMostrado().COD_PEDIDOS == 0) {
        qryCarta_Cor.close();
        QryCancel.close();
        return;
    }
    QString error;
    if (!qryCarta_Cor.open(form_.dm(), EventosDoPedido(cod, kCarta), &error)) {
        informNotRead(QStringLiteral("As cartas de correção não puderam ser lidas"), error);
        return;
    }
    if (!QryCancel.open(form_.dm(), EventosDoPedido(cod, kCancelamento), &error))
        informNotRead(QStringLiteral("O cancelamento não pôde ser lido"), error);
}

void EventsPage::LerCondicoesUso() {
    const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
    Ui::CorrectionLetterPage *letter = letterForm();
    QLabel *const linhas[] = {letter->sLabel72, letter->sLabel45, letter->sLabel71, letter->sLabel38, letter->sLabel39};
    for (std::size_t i = 0; i < c.CondUsoCCe.size(); ++i) linhas[i]->setText(c.CondUsoCCe[i]);
}

void EventsPage::sBitBtn5Click() {
    Ui::CorrectionLetterPage *letter = letterForm();
    Ui::InvoicePage *ui = invoiceForm_;
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet18), true);
    ui->sPageControl3->setCurrentWidget(ui->sTabSheet18);
    ui->sPanel30->hide();
    transmission_.ModoEvento = EventMode::CartaCorrecao;
    form_.enableButton(FrameButton::Cancelamento, false);
    ui->sDBGrid1->setEnabled(false);
    // A letter that may be at the authority is confirmed with its own text.
    letter->sMemo3->setPlainText(CartaCorrecaoPendente(form_.dm(), currentOrder()).value_or(QString()));
    form_.enableButton(FrameButton::Cancelar, true);
    form_.enableButton(FrameButton::Transmitir, true);
    form_.enableButton(FrameButton::Imprimir, false);
    letter->sMemo3->setEnabled(true);
    if (CanFocus(letter->sMemo3)) letter->sMemo3->setFocus();
    LerCondicoesUso();
}

void EventsPage::sBitBtn6Click() {
    Ui::CancellationPage *cancellation = cancellationForm();
    Ui::InvoicePage *ui = invoiceForm_;
    ui->sPageControl3->setTabVisible(ui->sPageControl3->indexOf(ui->sTabSheet19), true);
    ui->sPageControl3->setCurrentWidget(ui->sTabSheet19);
    ui->sPanel30->hide();
    transmission_.ModoEvento = EventMode::Cancelamento;
    form_.enableButton(FrameButton::CartaCorrecao, false);
    ui->sDBGrid1->setEnabled(false);
    cancellation->sMemo5->setPlainText(CancelamentoPendente(form_.dm(), currentOrder()).value_or(QString()));
    cancellation->sMemo5->setEnabled(true);
    form_.enableButton(FrameButton::Cancelar, true);
    form_.enableButton(FrameButton::Imprimir, false);
    form_.enableButton(FrameButton::Transmitir, true);
    form_.enableButton(FrameButton::Editar, false);
    if (CanFocus(cancellation->sMemo5)) cancellation->sMemo5->setFocus();
}

// Focus entering the page control, and each events page, as the pages' Enter handlers see it.
void EventsPage::focusChanged(QWidget *old, QWidget *now) {
    Ui::InvoicePage *ui = invoiceForm_;
    if (Inside(ui->sPageControl3, now) && !Inside(ui->sPageControl3, old)) sPageControl3Enter();
    if (Inside(ui->sTabSheet18, now) && !Inside(ui->sTabSheet18, old)) sTabSheet18Enter();
    if (Inside(ui->sTabSheet19, now) && !Inside(ui->sTabSheet19, old)) sTabSheet19Enter();
}

void EventsPage::sPageControl3Enter() {
    if (invoiceForm_->sPageControl3->currentIndex() == 8) LerCondicoesUso();
}

// The list takes the focus, unless it went to the text of the event being prepared.
void EventsPage::sTabSheet18Enter() {
    Ui::CorrectionLetterPage *letter = letterForm();
    if (QApplication::focusWidget() == letter->sMemo3) return;
    if (CanFocus(letter->sDBGrid2)) letter->sDBGrid2->setFocus();
}

void EventsPage::sTabSheet19Enter() {
    Ui::CancellationPage *cancellation = cancellationForm();
    if (QApplication::focusWidget() == cancellation->sMemo5) return;
    if (CanFocus(cancellation->sDBGrid3)) cancellation->sDBGrid3->setFocus();
}

void EventsPage::sDBGrid2CellClick(const QModelIndex &index) {
    if (!index.isValid()) return;
    const int cod = qryCarta_Cor.value(index.row(), QStringLiteral("COD_EVENTO_NFE")).toInt();
    QString error;
    if (!qryCompara_Carta.open(form_.dm(), EventoPorChave(cod), &error))
        informNotRead(QStringLiteral("A carta de correção não pôde ser lida"), error);
    printing_.CartaSelecionada = cod;
}

ResultadoEvento::Desfecho EventsPage::CartaCorrecao() {
    Ui::InvoicePage *ui = invoiceForm_;
    ui->sMemo4->clear();
    ui->Label182->clear();
    const int cod = currentOrder();
    if (cod <= 0) return ResultadoEvento::Desfecho::NaoEnviado;
    ultimo_ = ::CartaCorrecao(form_.dm(), cod, letterForm()->sMemo3->toPlainText(), ambiente_);
    informAll(ultimo_.avisos);
    transmission_.painelEvento = ultimo_.painel;
    if (ultimo_.desfecho == ResultadoEvento::Desfecho::Registrado) MostrarEventos();
    // A pending letter holds back the cancellation until it is confirmed.
    if (ultimo_.desfecho == ResultadoEvento::Desfecho::Registrado ||
        ultimo_.desfecho == ResultadoEvento::Desfecho::Pendente)
        page_.refreshList(cod);
    return ultimo_.desfecho;
}

ResultadoEvento::Desfecho EventsPage::Cancelamento() {
    Ui::InvoicePage *ui = invoiceForm_;
    ui->sMemo4->clear();
    ui->Label182->clear();
    const int cod = currentOrder();
    if (cod <= 0) return ResultadoEvento::Desfecho::NaoEnviado;
    ultimo_ = ::Cancelamento(form_.dm(), cod, cancellationForm()->sMemo5->toPlainText(), ambiente_);
    informAll(ultimo_.avisos);
    transmission_.painelEvento = ultimo_.painel;
    if (ultimo_.desfecho == ResultadoEvento::Desfecho::Registrado) MostrarEventos();
    // The list says the order is cancelled, or that its cancellation is pending.
    if (ultimo_.desfecho == ResultadoEvento::Desfecho::Registrado ||
        ultimo_.desfecho == ResultadoEvento::Desfecho::Pendente)
        page_.refreshList(cod);
    return ultimo_.desfecho;
}
