#include "ui/order_commands.h"

#include "common/user_questions.h"
#include "engine/database/copiar_pedido.h"
#include "ui/items_page.h"
#include "ui/notices.h"
#include "ui/order_list.h"
#include "ui/page_frame.h"
#include "ui_invoice_page.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

namespace {

const QString kAtencaoEmail = QStringLiteral("Atenção!");

}  // namespace

OrderCommands::OrderCommands(PageFrame &form, OrderList &page, Ui::InvoicePage &invoiceForm, ItemsPage &items,
                             QObject *parent)
    : QObject(parent), form_(form), page_(page), invoiceForm_(&invoiceForm), items_(items) {
    Ui::InvoicePage *ui = invoiceForm_;
    connect(ui->D1, &QAction::triggered, this, &OrderCommands::D1Click);
    connect(ui->E3, &QAction::triggered, this, &OrderCommands::E3Click);
    form_.onClicked(FrameButton::ImportarXml, this, [this] { btnAbrirClick(); });
}

void OrderCommands::D1Click() {
    const int row = page_.currentRow();
    if (row < 0) return;
    int copia = 0;
    try {
        CopiarPedido(form_.dm(), page_.pedidos().codPedidos(row), clock_, copia);
    } catch (const DatabaseError &e) {
        UserQuestions::current().inform(e.message(), UserQuestions::Icon::Error);
        return;
    }
    form_.CodPedidoAtual = copia;
    page_.refreshList(copia);
}

void OrderCommands::E3Click() {
    const int row = page_.currentRow();
    if (row < 0) return;
    if (ambienteEmail_.VersaoAplicativo.isEmpty()) ambienteEmail_.VersaoAplicativo = versaoAplicativo_;
    informAll(EnviarEmailNFe(form_.dm(), page_.pedidos().codPedidos(row), ambienteEmail_).avisos);
}

void OrderCommands::PerguntasEmail(const ResultadoTransmissao &resultado, int codPedidos) {
    if (ambienteEmail_.VersaoAplicativo.isEmpty()) ambienteEmail_.VersaoAplicativo = versaoAplicativo_;
    UserQuestions &questions = UserQuestions::current();
    const QString relatorio = QStringLiteral("Deseja enviar relatório de erro para Velto Software?");
    switch (resultado.desfecho) {
        case DesfechoEmissao::Autorizada:
            if (questions.askYesNo(QStringLiteral("Deseja enviar a Nota por E-Mail?"), false, kAtencaoEmail)) {
                informAll(EnviarEmailNFe(form_.dm(), codPedidos, ambienteEmail_).avisos);
            }
            break;
        case DesfechoEmissao::LoteRejeitado:
            if (questions.askYesNo(relatorio, false, kAtencaoEmail)) {
                informAll(EnviarRelatorioErroTransmissao(form_.dm(), codPedidos, ambienteEmail_).avisos);
            }
            break;
        case DesfechoEmissao::Rejeitada:
            if (questions.askYesNo(relatorio, false, kAtencaoEmail)) {
                informAll(EnviarRelatorioErro(form_.dm(), codPedidos, ambienteEmail_).avisos);
            }
            break;
        default:
            break;
    }
}

void OrderCommands::btnAbrirClick() {
    const std::optional<QString> arquivo =
        UserQuestions::current().chooseFile(UserQuestions::FileChoice::OpenFile, QStringLiteral("Importar XML"),
                                            QDir::homePath(), QStringLiteral("XML (*.xml)"));
    if (!arquivo || arquivo->isEmpty()) return;
    importarArquivo(*arquivo);
}

bool OrderCommands::importarArquivo(const QString &arquivo) {
    // The whole file is read before the window changes, so a bad one leaves it as it was.
    const NFeImportada nota = LerNFeImportacao(arquivo, form_.dm());
    if (!nota.error.isEmpty()) {
        // A file the program cannot take is the clerk's to correct, no failure of the program.
        UserQuestions::current().inform(QStringLiteral("O arquivo não foi importado:\n") +
                                            QDir::toNativeSeparators(arquivo) + QStringLiteral("\n\n") + nota.error,
                                        UserQuestions::Icon::Warning);
        return false;
    }
    form_.showPage(3);
    form_.btnNovoClick();
    // "Importar XML" stays at hand: another import starts the new invoice again.
    form_.enableButton(FrameButton::ImportarXml, true);
    page_.MostrarPedidoImportado(nota.cabecalho, nota.duplicatas, nota.referenciadas);
    itensImportados_.clear();
    if (nota.operacaoComExterior) UserQuestions::current().inform(kAvisoAdicoesImportacao);
    for (const ItemPedido &item : nota.itens) AdicionaItem_abrir(item);
    if (!nota.diferencasTotais.isEmpty()) {
        page_.manterTotaisDoDocumento(nota.cabecalho);
        UserQuestions::current().inform(TextoDiferencasDosTotais(nota.diferencasTotais), UserQuestions::Icon::Warning);
    }
    return true;
}

void OrderCommands::AdicionaItem_abrir(const ItemPedido &item) {
    // Into the item list, which the invoice's save stores with the header.
    itensImportados_.append(item);
    items_.AdicionaItem_abrir(item);
}
