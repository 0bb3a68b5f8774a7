#include "reports/gerar_relatorios.h"

#include "common/app_folder.h"
#include "engine/configuration.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/reports/report_parameters.h"
#include "reports/erro_relatorio.h"
#include "reports/layout.h"
#include "reports/layout_renderer.h"
#include "reports/report_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

#include <exception>

namespace {

const QString kDanfeLayout = QStringLiteral("DANFE_Retrato.json");
const QString kCartaLayout = QStringLiteral("CartaCorrecao.json");
const QString kCancelamentoLayout = QStringLiteral("Cancelamento.json");

QString textoMenos2(const QString &path) {
    return QStringLiteral("-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ") + path;
}

QString textoMenos3(const QString &layout) {
    return QStringLiteral("-3 ERRO: Arquivo %1 inexistente. Verifique.").arg(layout);
}

const QString kFalhaDanfe = QStringLiteral("-1 ERRO: Erro durante o processo de Impressão do DANFE. Verifique: ");
const QString kFalhaEvento = QStringLiteral("-1 ERRO: Erro durante o processo de Impressão do evento. Verifique: ");

QString pdfName(const QString &xmlName) {
    QString name = QFileInfo(AppFolder::fromStoredPath(xmlName)).fileName();
    name.replace(QStringLiteral(".xml"), QStringLiteral(".pdf"));
    return name;
}

// Writes the report to `fileName` through a temporary file in its folder: the previous PDF stays
// until the new one is complete.
bool writePdf(const LayoutRenderer &renderer, const QString &fileName, const QString &title, QString *error) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = fileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
    try {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Qv-NFe"));
        renderer.render(writer);
    } catch (const ErroRelatorio &e) {
        file.cancelWriting();
        *error = e.message();
        return false;
    }
    if (!file.commit()) {
        *error = fileName + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

bool prepararRelatorio(const QString &layoutFile, ReportParameters parameters, std::unique_ptr<LayoutRenderer> &out,
                       QString *error) {
    try {
        out = std::make_unique<LayoutRenderer>(Layout::load(layoutFile), std::move(parameters));
        out->prepare();
        return true;
    } catch (const ErroRelatorio &e) {
        *error = e.message();
        return false;
    }
}

// What every report starts from: its order, the month's folder its PDF goes to, and its layout file.
struct InicioRelatorio {
    Pedido pedido;
    QString mes;  // "MMyyyy"
    QString pasta;
    QString layoutFile;
};

// Reads the order, makes the PDF's folder (`subpasta` below the month's folder of the issuer's files)
// and finds the source XML and the layout; the report's error text when one of them fails.
QString iniciarRelatorio(TDM1 &dm, int codPedidos, const QString &subpasta, const QString &xmlFile,
                         const QString &layoutName, const QString &falha, const Clock &clock, InicioRelatorio &inicio) {
    QString pastaArquivos;
    try {
        CarregarPedido(dm, codPedidos, inicio.pedido, pastaArquivos);
    } catch (const DatabaseError &e) {
        return falha + e.message();
    }
    if (pastaArquivos.isEmpty()) return falha + QStringLiteral("o emitente do pedido não tem pasta de arquivos.");
    inicio.mes = clock().toString(QStringLiteral("MMyyyy"));
    inicio.pasta = AppFolder::fromStoredPath(pastaArquivos) + QLatin1Char('/') + inicio.mes + subpasta;
    QDir().mkpath(inicio.pasta);
    if (!QFileInfo(xmlFile).isFile()) return textoMenos2(xmlFile);
    inicio.layoutFile = LayoutPath(layoutName);
    if (!QFileInfo::exists(inicio.layoutFile)) return textoMenos3(layoutName);
    return QString();
}

QString gerarDanfe(TDM1 &dm, int codPedidos, const QString &nfeFile, const QString &logoPath, const QString &protocolo,
                   ReportOutput &output, const Clock &clock) {
    const QString &falha = kFalhaDanfe;
    const QString subpasta = QStringLiteral("/DANFE/");
    InicioRelatorio inicio;
    const QString falhou = iniciarRelatorio(dm, codPedidos, subpasta, nfeFile, kDanfeLayout, falha, clock, inicio);
    if (!falhou.isEmpty()) return falhou;
    const Pedido &pedido = inicio.pedido;

    QString error;
    ReportParameters parameters = DanfeParameters(nfeFile, pedido, logoPath, protocolo);
    if (!parameters.ok()) return falha + parameters.error;
    std::unique_ptr<LayoutRenderer> renderer;
    if (!prepararRelatorio(inicio.layoutFile, std::move(parameters), renderer, &error)) return falha + error;

    const QString nome = pdfName(pedido.XML.isEmpty() ? nfeFile : pedido.XML);
    if (!writePdf(*renderer, inicio.pasta + nome, QStringLiteral("DANFE"), &error)) return falha + error;
    try {
        executeSql(
            dm, QStringLiteral("UPDATE PEDIDOS SET\nPDF_PATH = :PDF_PATH WHERE COD_PEDIDOS = :COD_PEDIDOS"),
            {{QStringLiteral("PDF_PATH"), inicio.mes + subpasta + nome}, {QStringLiteral("COD_PEDIDOS"), codPedidos}});
    } catch (const DatabaseError &e) {
        return falha + e.message();
    }
    output.offer(QStringLiteral("DANFE"), *renderer);
    return QString();
}

QString gerarEvento(EventReportKind kind, TDM1 &dm, int codPedidos, int codEventoNfe, const QString &answerFile,
                    const QString &logoPath, ReportOutput &output, const Clock &clock) {
    const QString &falha = kFalhaEvento;
    const bool carta = kind == EventReportKind::CartaCorrecao;
    QString condUso;
    if (carta) {
        const Configuracoes config = CarregarConfiguracao(PasswordScope::RemoteOnly);
        condUso = config.CondUsoCCe[0];
        for (std::size_t i = 1; i < config.CondUsoCCe.size(); ++i) condUso += QLatin1Char(' ') + config.CondUsoCCe[i];
    }
    const QString subpasta =
        carta ? QStringLiteral("/CartaCorrecao/Carta_PDF/") : QStringLiteral("/Cancelamento/Cancelamento_PDF/");
    InicioRelatorio inicio;
    const QString falhou = iniciarRelatorio(dm, codPedidos, subpasta, answerFile,
                                            carta ? kCartaLayout : kCancelamentoLayout, falha, clock, inicio);
    if (!falhou.isEmpty()) return falhou;
    const Pedido &pedido = inicio.pedido;

    QString error;
    EventoNfeRow evento;
    QString descUf;
    try {
        evento = LerEventoNfe(dm, codEventoNfe);
        if (evento.COD_PEDIDOS != codPedidos)
            return falha + QStringLiteral("o evento %1 não é do pedido %2.").arg(codEventoNfe).arg(codPedidos);
        descUf = DescricaoUf(dm, pedido.UF_EMITENTE_NFE.value_or(0));
    } catch (const DatabaseError &e) {
        return falha + e.message();
    }
    ReportParameters parameters = EventReportParameters(kind, answerFile, pedido, evento, descUf, logoPath, condUso);
    if (!parameters.ok()) return falha + parameters.error;
    std::unique_ptr<LayoutRenderer> renderer;
    if (!prepararRelatorio(inicio.layoutFile, std::move(parameters), renderer, &error)) return falha + error;
    const QString titulo = carta ? QStringLiteral("Carta de Correção") : QStringLiteral("Cancelamento");
    if (!writePdf(*renderer, inicio.pasta + pdfName(answerFile), titulo, &error)) return falha + error;
    output.offer(titulo, *renderer);
    return QString();
}

// Runs a report; what it failed with, as the user reads it, is thrown as ErroRelatorio.
template <class F>
void guarded(const QString &falha, F run) {
    QString erro;
    try {
        erro = run();
    } catch (const std::exception &e) {
        erro = falha + QString::fromUtf8(e.what());
    }
    if (!erro.isEmpty()) throw ErroRelatorio(erro);
}

}  // namespace

QString LayoutPath(const QString &fileName) { return AppFolder::filePath(fileName); }

QStringList InstalarLayouts() {
    QStringList problems;
    for (const QString &name : {kDanfeLayout, kCartaLayout, kCancelamentoLayout}) {
        const QString target = LayoutPath(name);
        if (QFileInfo::exists(target)) continue;
        QFile resource(QStringLiteral(":/qvnfe/layouts/") + name);
        if (!resource.open(QIODevice::ReadOnly)) {
            problems << name + QStringLiteral(": ") + resource.errorString();
            continue;
        }
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(resource.readAll()) < 0 || !file.commit())
            problems << target + QStringLiteral(": ") + file.errorString();
    }
    return problems;
}

void GerarDANFE(TDM1 &dm, int codPedidos, const QString &nfeFile, const QString &logoPath, const QString &protocolo,
                ReportOutput &output, const Clock &clock) {
    guarded(kFalhaDanfe, [&] { return gerarDanfe(dm, codPedidos, nfeFile, logoPath, protocolo, output, clock); });
}

void GerarPDFCartaCorrecao(TDM1 &dm, int codPedidos, int codEventoNfe, const QString &answerFile,
                           const QString &logoPath, ReportOutput &output, const Clock &clock) {
    guarded(kFalhaEvento, [&] {
        return gerarEvento(EventReportKind::CartaCorrecao, dm, codPedidos, codEventoNfe, answerFile, logoPath, output,
                           clock);
    });
}

void GerarPDFCancelamento(TDM1 &dm, int codPedidos, int codEventoNfe, const QString &answerFile,
                          const QString &logoPath, ReportOutput &output, const Clock &clock) {
    guarded(kFalhaEvento, [&] {
        return gerarEvento(EventReportKind::Cancelamento, dm, codPedidos, codEventoNfe, answerFile, logoPath, output,
                           clock);
    });
}
