#include "ui/order_transmission.h"

#include "common/user_questions.h"
#include "engine/issuing/proc_nfe.h"
#include "ui/notices.h"
#include "ui/order_commands.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"
#include "ui/panel_colours.h"
#include "ui/print_commands.h"
#include "ui/transmission_outcome.h"
#include "ui_invoice_page.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>

#include <exception>
#include <optional>

OrderTransmission::OrderTransmission(PageFrame &form, OrderList &page, Ui::InvoicePage &invoiceForm,
                                     OrderCommands &commands, PrintCommands &printing, QObject *parent)
    : QObject(parent), form_(form), page_(page), invoiceForm_(&invoiceForm), commands_(commands), printing_(printing) {
    Ui::InvoicePage *ui = invoiceForm_;
    form_.onClicked(FrameButton::Transmitir, this, [this] { sBitBtn3Click(); });
    connect(ui->E6, &QAction::triggered, this, &OrderTransmission::E6Click);
}

void OrderTransmission::sBitBtn3Click() {
    // A click that an event loop of this one delivers (the keyring's, while a password is read)
    // would send the same order again: it does nothing.
    if (emCurso_) return;
    const QScopedValueRollback<bool> emCurso(emCurso_, true);
    const int row = page_.currentRow();
    if (row < 0) return;
    const int cod = page_.pedidos().codPedidos(row);
    if (page_.pedidos().situacao(row).STATUS == 1) {
        // An authorised order's click registers the event the events window has prepared.
        painelEvento = PainelRetorno();
        using Desfecho = ResultadoEvento::Desfecho;
        Desfecho desfecho = Desfecho::NaoEnviado;
        std::optional<FrameButton> modo;  // the event button that opened the mode
        if (ModoEvento == EventMode::CartaCorrecao) {
            modo = FrameButton::CartaCorrecao;
            if (CartaCorrecao) desfecho = CartaCorrecao();
            // A request that found no connection keeps the mode with its text, to be sent again.
            if (desfecho == Desfecho::SemConexao) {
                MostrarPainel(painelEvento);
                return;
            }
            form_.enableButton(FrameButton::CartaCorrecao, true);
            form_.enableButton(FrameButton::Cancelamento, true);
            page_.refreshList(cod);
            form_.btnCancelarClick();
        } else if (ModoEvento == EventMode::Cancelamento) {
            modo = FrameButton::Cancelamento;
            if (Cancelamento) desfecho = Cancelamento();
            if (desfecho == Desfecho::SemConexao) {
                MostrarPainel(painelEvento);
                return;
            }
            form_.btnCancelarClick();
        }
        // A request that may be at the authority keeps its mode and text: "Transmitir" confirms it.
        if (modo && desfecho == Desfecho::Pendente) form_.clickButton(*modo);
        MostrarPainel(painelEvento);
        return;
    }

    form_.CodPedidoAtual = cod;
    ultimo_ = TransmitirPedido(form_.dm(), cod, ambiente_);
    informAll(ultimo_.avisos);
    // Reopening the list shows the stored state; it also hides the panel, which comes after.
    page_.refreshList(cod);
    if (ultimo_.desfecho == DesfechoEmissao::Autorizada) {
        // A fresh authorisation prints its DANFE at once, then the window returns to the list; an
        // order authorised before the click runs nothing and prints nothing.
        printing_.Imprimir();
        form_.clickButton(FrameButton::NFe);
        page_.refreshList(cod);
    }
    const QDateTime agora = ambiente_.Relogio();
    MostrarPainel(PainelDaTransmissao(ultimo_, agora));
    const QString aviso = AvisoDaTransmissao(ultimo_, agora);
    if (!aviso.isEmpty()) UserQuestions::current().inform(aviso, UserQuestions::Icon::Warning);
    commands_.PerguntasEmail(ultimo_, cod);
}

void OrderTransmission::MostrarPainel(const PainelRetorno &painel) {
    if (!painel.visivel) return;
    Ui::InvoicePage *ui = invoiceForm_;
    ui->sPanel30->show();
    ui->Label182->show();
    ui->Label182->setText(painel.legenda);
    QFont legenda = ui->Label182->font();
    legenda.setPointSize(11);
    legenda.setBold(true);
    ui->Label182->setFont(legenda);
    // One width for every caption, so the memo does not move from one answer to the next.
    ui->Label182->setMinimumWidth(QFontMetrics(legenda).horizontalAdvance(QStringLiteral("Lote em processamento!")) +
                                  8);
    Colorir(ui->Label182, QPalette::WindowText, CorDoPainel(painel.cor, QPalette::WindowText));

    ui->sMemo4->clear();
    QFont memo = ui->sMemo4->font();
    memo.setPointSize(11);
    ui->sMemo4->setFont(memo);
    Colorir(ui->sMemo4, QPalette::Text, CorDoPainel(painel.cor, QPalette::Text));
    for (const QString &linha : painel.linhas) ui->sMemo4->appendPlainText(linha);
}

void OrderTransmission::E6Click() {
    const int row = page_.currentRow();
    if (row < 0) return;
    const int cod = page_.pedidos().codPedidos(row);
    try {
        const ResultadoProcNFe proc = GerarProcNFe(form_.dm(), cod);
        if (proc.arquivo.isEmpty()) {
            UserQuestions::current().inform(proc.aviso().text, proc.aviso().icon);
        } else {
            // The clerk is to find the file: the message names it.
            UserQuestions::current().inform(QStringLiteral("XML gerado com sucesso.\nArquivo: ") +
                                            QDir::toNativeSeparators(proc.arquivo));
        }
    } catch (const std::exception &e) {
        UserQuestions::current().inform(QStringLiteral("Erro na geração do arquivo!\n") + QString::fromUtf8(e.what()),
                                        UserQuestions::Icon::Error);
    }
}
