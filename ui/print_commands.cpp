#include "ui/print_commands.h"

#include "common/user_questions.h"
#include "engine/database/list_queries.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/issuing/road_files.h"
#include "engine/reports/report_parameters.h"
#include "reports/erro_relatorio.h"
#include "reports/gerar_relatorios.h"
#include "reports/layout_renderer.h"
#include "reports/report_output.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"
#include "ui/cancellation_page.h"
#include "ui/correction_letter_page.h"
#include "ui_cancellation_page.h"
#include "ui_correction_letter_page.h"
#include "ui_invoice_page.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

namespace {

const QString kArquivoInvalido =
    QStringLiteral("Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido");

// The report in a print preview over the window, from which the user prints it.
class PreviewOutput : public ReportOutput {
public:
    explicit PreviewOutput(QWidget *parent) : parent_(parent) {}
    void offer(const QString &title, const LayoutRenderer &report) override {
        QPrinter printer(QPrinter::HighResolution);
        printer.setFullPage(true);
        printer.setDocName(title);
        QPrintPreviewDialog dialog(&printer, parent_);
        dialog.setWindowTitle(title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&report](QPrinter *device) {
            device->setFullPage(true);
            try {
                report.render(*device);
            } catch (const ErroRelatorio &e) {
                UserQuestions::current().inform(e.message(), UserQuestions::Icon::Error);
            }
        });
        dialog.exec();
    }

private:
    QWidget *parent_;
};

bool ArquivoExiste(const QString &path) { return QFileInfo(path).isFile(); }

// Whether the letter `codEvento` is a correction letter of the order `codPedidos`, read into `row`.
// Throws DatabaseError when it cannot be read.
bool cartaDoPedido(TDM1 &dm, int codEvento, int codPedidos, EventoNfeRow &row) {
    row = LerEventoNfe(dm, codEvento);
    return row.COD_PEDIDOS == codPedidos && row.TP_EVENTO == QLatin1String("110110");
}

}  // namespace

PrintCommands::PrintCommands(PageFrame &form, OrderList &page, Ui::InvoicePage &invoiceForm, QObject *parent)
    : QObject(parent), form_(form), page_(page), preview_(std::make_unique<PreviewOutput>(&form.frameWidget())) {
    output_ = preview_.get();
    form_.onClicked(FrameButton::Imprimir, this, [this] { sBitBtn4Click(); });
    connectEventButtons(invoiceForm);
}

PrintCommands::~PrintCommands() = default;

void PrintCommands::setOutput(ReportOutput *output) { output_ = output ? output : preview_.get(); }

void PrintCommands::connectEventButtons(Ui::InvoicePage &invoiceForm) {
    // The buttons belong to the events window's tabs.
    Ui::InvoicePage *ui = &invoiceForm;
    connect(ui->sTabSheet18->form()->sButton11, &QAbstractButton::clicked, this, &PrintCommands::sButton11Click,
            Qt::UniqueConnection);
    connect(ui->sTabSheet19->form()->sButton12, &QAbstractButton::clicked, this, &PrintCommands::sButton12Click,
            Qt::UniqueConnection);
}

int PrintCommands::currentOrder() const {
    const int row = page_.currentRow();
    return row < 0 ? 0 : page_.pedidos().codPedidos(row);
}

QString PrintCommands::logoDoEmitente(int codEmitente) {
    const ListRows logo = readList(form_.dm(), LogoDoEmitente(codEmitente));
    if (logo.rows.isEmpty()) return QString();
    return RowReader(logo.rows.first(), logo.positions).text(QStringLiteral("LOGO_PATH")).trimmed();
}

QString PrintCommands::logoParaImprimir(int codEmitente) {
    QString logo;
    try {
        logo = logoDoEmitente(codEmitente);
    } catch (const DatabaseError &e) {
        UserQuestions::current().inform(QStringLiteral("Erro ao ler a logo do emitente: ") + e.message() +
                                            QStringLiteral("\rO documento será impresso sem a logo."),
                                        UserQuestions::Icon::Warning);
        return QString();
    }
    if (!ArquivoExiste(logo)) {
        UserQuestions::current().inform(QStringLiteral("Nenhuma Logo selecionada."));
        return QString();
    }
    return logo;
}

void PrintCommands::clickNFe() { form_.clickButton(FrameButton::NFe); }

void PrintCommands::Imprimir() {
    const int cod = currentOrder();
    if (cod <= 0) return;
    UserQuestions &questions = UserQuestions::current();
    Pedido pedido;
    QString pasta;
    try {
        CarregarPedido(form_.dm(), cod, pedido, pasta);
    } catch (const DatabaseError &e) {
        questions.inform(e.message(), UserQuestions::Icon::Error);
        return;
    }
    // An order never signed names the folder itself, which is no file.
    const QString arquivo = caminhoArmazenado(pasta, pedido.XML_ASSINATURA);
    if (!ArquivoExiste(arquivo)) {
        questions.inform(kArquivoInvalido);
        return;
    }
    const QString logo = logoParaImprimir(pedido.COD_EMITENTE.value_or(0));
    try {
        GerarDANFE(form_.dm(), cod, arquivo, logo, textoProtocolo(pedido), *output_, clock_);
    } catch (const ErroRelatorio &e) {
        questions.inform(e.message(), UserQuestions::Icon::Warning);
    }
}

void PrintCommands::ImprimirCarta() { imprimirEvento(Evento::Carta); }

void PrintCommands::ImprimirCancelamento() { imprimirEvento(Evento::Cancelamento); }

void PrintCommands::imprimirEvento(Evento evento) {
    const int cod = currentOrder();
    if (cod <= 0) return;
    UserQuestions &questions = UserQuestions::current();
    TDM1 &dm = form_.dm();
    Pedido pedido;
    QString pasta;
    try {
        CarregarPedido(dm, cod, pedido, pasta);
    } catch (const DatabaseError &e) {
        questions.inform(e.message(), UserQuestions::Icon::Error);
        return;
    }
    const bool carta = evento == Evento::Carta;
    // Only the current order's events print: the letter clicked in the events window when it is
    // this order's, else its latest.
    EventoNfeRow row;
    int codEvento = 0;
    try {
        if (carta && CartaSelecionada > 0 && cartaDoPedido(dm, CartaSelecionada, cod, row)) {
            codEvento = CartaSelecionada;
        } else {
            codEvento = UltimoEventoNfe(dm, cod, carta ? QStringLiteral("110110") : QStringLiteral("110111"));
            row = codEvento > 0 ? LerEventoNfe(dm, codEvento) : EventoNfeRow();
        }
    } catch (const DatabaseError &e) {
        questions.inform(e.message(), UserQuestions::Icon::Error);
        return;
    }
    const QString arquivo = caminhoArmazenado(pasta, row.XML_RETORNO);
    if (codEvento <= 0 || !ArquivoExiste(arquivo)) {
        questions.inform(kArquivoInvalido);
        return;
    }
    const QString logo = logoParaImprimir(pedido.COD_EMITENTE.value_or(0));
    try {
        if (carta)
            GerarPDFCartaCorrecao(dm, cod, codEvento, arquivo, logo, *output_, clock_);
        else
            GerarPDFCancelamento(dm, cod, codEvento, arquivo, logo, *output_, clock_);
    } catch (const ErroRelatorio &e) {
        questions.inform(e.message(), UserQuestions::Icon::Warning);
    }
}

void PrintCommands::sBitBtn4Click() {
    Imprimir();
    clickNFe();
}

void PrintCommands::sButton11Click() {
    ImprimirCarta();
    clickNFe();
}

void PrintCommands::sButton12Click() {
    ImprimirCancelamento();
    clickNFe();
}
