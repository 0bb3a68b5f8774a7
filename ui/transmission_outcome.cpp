#include "ui/transmission_outcome.h"

namespace {

const QString kConsumoIndevido = QStringLiteral("Consumo indevido");
const QString kEmProcessamento = QStringLiteral("Lote em processamento!");

QString Momento(const QDateTime &momento) { return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// The time left until `ate`, rounded up: seconds under two minutes, minutes beyond.
QString Restante(const QDateTime &agora, const QDateTime &ate) {
    const qint64 segundos = qMax<qint64>(1, (agora.msecsTo(ate) + 999) / 1000);
    if (segundos < 120)
        return segundos == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(segundos);
    return QStringLiteral("%1 minutos").arg((segundos + 59) / 60);
}

QString LinhaDaProximaConsulta(const QDateTime &apos) {
    return QStringLiteral("Nova consulta a partir de %1: clique em \"Transmitir\".").arg(Momento(apos));
}

}  // namespace

PainelRetorno PainelDaTransmissao(const ResultadoTransmissao &resultado, const QDateTime &agora) {
    PainelRetorno painel = resultado.painel;
    const QDateTime &apos = resultado.consultarApos;
    switch (resultado.desfecho) {
        case DesfechoEmissao::EmProcessamento:
            if (apos.isValid()) painel.linhas << LinhaDaProximaConsulta(apos);
            break;
        case DesfechoEmissao::ConsumoIndevido:
            painel.legenda = kConsumoIndevido;
            painel.cor = PainelRetorno::Cor::Vermelho;
            painel.linhas << QStringLiteral("Nenhuma consulta do recibo antes de %1.").arg(Momento(apos));
            break;
        case DesfechoEmissao::AguardarConsulta:
            painel.legenda = kEmProcessamento;
            painel.cor = PainelRetorno::Cor::Padrao;
            painel.linhas =
                QStringList{QStringLiteral("Nenhuma consulta enviada: aguarde %1.").arg(Restante(agora, apos)),
                            LinhaDaProximaConsulta(apos)};
            break;
        case DesfechoEmissao::AguardarConsumoIndevido:
            painel.legenda = kConsumoIndevido;
            painel.cor = PainelRetorno::Cor::Vermelho;
            painel.linhas =
                QStringList{QStringLiteral("Nenhuma consulta enviada: aguarde %1.").arg(Restante(agora, apos)),
                            LinhaDaProximaConsulta(apos)};
            break;
        default:
            break;
    }
    return painel;
}

QString AvisoDaTransmissao(const ResultadoTransmissao &resultado, const QDateTime &agora) {
    const QDateTime &apos = resultado.consultarApos;
    switch (resultado.desfecho) {
        case DesfechoEmissao::ConsumoIndevido:
            return QStringLiteral(
                       "Consumo indevido\n\nA SEFAZ recusou a consulta do recibo (656): foi consultado "
                       "vezes demais. O lote continua na SEFAZ.\nClique em \"Transmitir\" a partir de %1; "
                       "antes disso nenhuma consulta é enviada.")
                .arg(Momento(apos));
        case DesfechoEmissao::AguardarConsumoIndevido:
            return QStringLiteral(
                       "Consumo indevido\n\nNenhuma consulta foi enviada: a SEFAZ bloqueou as consultas "
                       "deste recibo. Aguarde %1 e clique em \"Transmitir\" a partir de %2.")
                .arg(Restante(agora, apos), Momento(apos));
        case DesfechoEmissao::AguardarConsulta:
            return QStringLiteral(
                       "O lote ainda está em processamento na SEFAZ.\n\nNenhuma consulta foi enviada. "
                       "Aguarde %1 e clique em \"Transmitir\" de novo.")
                .arg(Restante(agora, apos));
        default:
            return {};
    }
}
