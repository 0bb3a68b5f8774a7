#include "engine/issuing/road_layout.h"

#include "engine/issuing/contingencia.h"
#include "engine/issuing/parada.h"

#include <QRegularExpression>

namespace {

// The captions of the order's list "Forma de Emissão", by position.
QString FormaDeEmissao(int tipoEmissao) {
    static const QStringList formas = {
        QString(),
        QStringLiteral("Normal"),
        QStringLiteral("Contingência FS-IA"),
        QStringLiteral("Contingência via EPEC"),
        QStringLiteral("Contingência FS-DA"),
        QStringLiteral("Contingência SVC-AN"),
        QStringLiteral("Contingência SVC-RS"),
    };
    return formas.value(tipoEmissao);
}

}  // namespace

Leiaute LeiauteDaNota(const Pedido &pedido) {
    const QString versao = pedido.VERSAO_LEIAUTE.trimmed();
    if (versao.isEmpty()) return Leiaute::V310;
    if (const std::optional<Leiaute> leiaute = LeiauteDaVersao(versao)) return *leiaute;
    throw Parada{
        QStringLiteral("A nota foi gerada na versão de leiaute \"%1\", que o programa não transmite.").arg(versao)};
}

Leiaute LeiauteDoPedido(const Pedido &pedido, Leiaute configurado) {
    return pedido.SITNFE.value_or(0) > 0 ? LeiauteDaNota(pedido) : configurado;
}

bool GerarNoLeiauteConfigurado(const Pedido &pedido, Leiaute configurado, const QByteArray &respostaDoLote) {
    if (pedido.SITNFE.value_or(0) != 3 || !pedido.NUM_LOTE_NFE.trimmed().isEmpty() ||
        !pedido.NUM_REC.trimmed().isEmpty())
        return false;
    if (LeiauteDaNota(pedido) == configurado) return false;
    // The batch's own status comes before any protocol in retEnviNFe.
    static const QRegularExpression status(
        QStringLiteral("<(?:\\w+:)?retEnviNFe\\b.*?<(?:\\w+:)?cStat>\\s*(\\d+)\\s*<"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch achado = status.match(QString::fromUtf8(respostaDoLote));
    return achado.hasMatch() && VersaoRecusada(achado.captured(1));
}

QString MotivoEmissaoRecusada400(std::optional<int> tipoEmissao, int modoTransmissao) {
    if (modoTransmissao == kModoScan) {
        return QStringLiteral(
            "O SCAN não existe no leiaute 4.00: escolha em Configurações → Nota Fiscal → Modo de Transmissão a "
            "transmissão normal, SVC-AN ou SVC-RS.");
    }
    const int tipo = tipoEmissao.value_or(0);
    const QString forma = FormaDeEmissao(tipo);
    switch (tipo) {
        case 2:
        case 3:
        case 4:
            return QStringLiteral(
                       "A forma de emissão \"%1\" não é transmitida por este programa no leiaute 4.00: escolha em "
                       "Dados NFe → Forma de Emissão \"Normal\", ou a contingência SVC-AN ou SVC-RS do modo de "
                       "transmissão.")
                .arg(forma);
        case 1:
        case 5:
        case 6: {
            const int modo = ModoDaEmissao(tipo);
            if (modo == modoTransmissao) return {};
            return QStringLiteral(
                       "A forma de emissão \"%1\" não é recebida pelo modo de transmissão \"%2\" (Configurações → "
                       "Nota Fiscal): uma SEFAZ de contingência recebe só as notas emitidas para ela, e a normal "
                       "nenhuma delas. Escolha o modo \"%3\" ou outra forma de emissão.")
                .arg(forma, NomeDoModo(modoTransmissao), NomeDoModo(modo));
        }
        default:
            return {};  // the generation refuses what it cannot write
    }
}

QString LinhaLeiaute310Recusado() {
    return QStringLiteral(
        "A SEFAZ não aceita mais o leiaute 3.10: escolha 4.00 em Configurações → Nota Fiscal → Versão XML.");
}

void AcrescentarLeiaute310Recusado(QList<Notice> &avisos, const QString &motivo) {
    if (!motivo.isEmpty() || avisos.isEmpty()) {
        avisos.append({motivo.isEmpty() ? LinhaLeiaute310Recusado() : motivo + u'\n' + LinhaLeiaute310Recusado()});
    } else if (!avisos.last().text.endsWith(LinhaLeiaute310Recusado())) {
        avisos.last().text += u'\n' + LinhaLeiaute310Recusado();
    }
}

bool VersaoRecusada(const QString &cStat) { return cStat.trimmed() == QLatin1String("239"); }
