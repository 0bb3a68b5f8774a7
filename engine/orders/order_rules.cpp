#include "engine/orders/order_rules.h"

#include "engine/database/database_error.h"

namespace {

bool cancelada(const SituacaoPedido &s) { return s.SITUACAO_NF.trimmed() == QLatin1String("S"); }

// Why an order that left the program's hands may not be `participio` ("alterada", "transmitida");
// empty when nothing stands in the way.
QString motivoFechada(const SituacaoPedido &s, const QString &participio) {
    if (cancelada(s)) return QStringLiteral("A nota foi cancelada e não pode ser %1.").arg(participio);
    if (s.STATUS == 1) return QStringLiteral("A nota já foi autorizada e não pode ser %1.").arg(participio);
    if (s.STATUS == 2) {
        return QStringLiteral("O número desta nota foi inutilizado; a nota não pode ser %1.").arg(participio);
    }
    if (usoDenegado(s.CSTAT))
        return QStringLiteral("O uso desta nota foi denegado; a nota não pode ser %1.").arg(participio);
    return {};
}

}  // namespace

const QList<ColunaPedido> &ColunasSituacao() {
    static const QList<ColunaPedido> colunas = {
        &Pedido::STATUS,      &Pedido::SITNFE,     &Pedido::NUM_LOTE_NFE, &Pedido::CSTAT,
        &Pedido::SITUACAO_NF, &Pedido::NSEQEVENTO, &Pedido::NUM_NF,
    };
    return colunas;
}

SituacaoPedido situacaoDoPedido(const Pedido &p) {
    SituacaoPedido s;
    s.STATUS = p.STATUS.value_or(0);
    s.SITNFE = p.SITNFE.value_or(0);
    s.NUM_LOTE_NFE = p.NUM_LOTE_NFE;
    s.CSTAT = p.CSTAT;
    s.SITUACAO_NF = p.SITUACAO_NF;
    s.NSEQEVENTO = p.NSEQEVENTO.value_or(0);
    s.NUM_NF = p.NUM_NF;
    return s;
}

bool AcoesPedido::permite(AcaoPedido acao) const {
    switch (acao) {
        case AcaoPedido::Editar:
            return editar;
        case AcaoPedido::Transmitir:
            return transmitir;
        case AcaoPedido::Imprimir:
            return imprimir;
        case AcaoPedido::Cancelamento:
            return cancelamento;
        case AcaoPedido::CartaCorrecao:
            return carta;
        case AcaoPedido::Excluir:
            return excluir;
        case AcaoPedido::Inutilizar:
            return inutilizar;
        case AcaoPedido::Email:
            return email;
        case AcaoPedido::Exportar:
            return exportar;
        case AcaoPedido::Copiar:
            return copiar;
    }
    return false;
}

AcoesPedido acoesDoPedido(const SituacaoPedido &s) {
    const bool autorizada = s.STATUS == 1 && !cancelada(s);
    const bool aberta = s.STATUS != 1 && !cancelada(s);
    const bool semNumero = s.NUM_NF.trimmed().isEmpty();
    const bool naAutoridade = orderMayBeAtAuthority(s);
    const bool fechada = usoDenegado(s.CSTAT) || s.STATUS == 2;
    AcoesPedido a;
    a.editar = aberta && !fechada && !naAutoridade;
    a.transmitir = aberta && !fechada;
    a.imprimir = !aberta;
    a.cancelamento = autorizada && (!s.cartaPendente || s.cancelamentoPendente);
    a.carta = autorizada && s.NSEQEVENTO < 20 && !s.cancelamentoPendente;
    a.excluir = aberta && semNumero && !fechada && !naAutoridade;
    a.inutilizar = aberta && !semNumero && !fechada && !naAutoridade;
    a.email = !aberta;
    a.exportar = !aberta;
    a.copiar = true;
    return a;
}

QString MotivoRecusa(const SituacaoPedido &s, AcaoPedido acao) {
    if (acoesDoPedido(s).permite(acao)) return {};
    switch (acao) {
        case AcaoPedido::Editar: {
            const QString fechada = motivoFechada(s, QStringLiteral("alterada"));
            if (!fechada.isEmpty()) return fechada;
            return QStringLiteral(
                "O lote desta nota já foi transmitido e aguarda o retorno da SEFAZ.\n"
                "Consulte o retorno (Transmitir) antes de alterar a nota.");
        }
        case AcaoPedido::Transmitir:
            return motivoFechada(s, QStringLiteral("transmitida"));
        case AcaoPedido::Excluir:
            return QStringLiteral("A nota já foi transmitida e não pode ser deletada.");
        case AcaoPedido::Inutilizar:
            // Voiding a number whose invoice may be at the authority could leave it issued and voided.
            if (orderMayBeAtAuthority(s)) {
                return QStringLiteral(
                           "A nota %1 pode já estar na SEFAZ (lote enviado sem retorno guardado). "
                           "Consulte-a antes de inutilizar o número.")
                    .arg(s.NUM_NF.trimmed());
            }
            return QStringLiteral("A nota %1 não pode ser inutilizada.").arg(s.NUM_NF.trimmed());
        case AcaoPedido::Cancelamento:
        case AcaoPedido::CartaCorrecao:
            if (s.STATUS != 1) {
                return QStringLiteral("Esta nota não está autorizada: nenhum evento pode ser registrado para ela.");
            }
            if (cancelada(s))
                return QStringLiteral("Esta nota está cancelada: nenhum evento pode ser registrado para ela.");
            if (acao == AcaoPedido::CartaCorrecao && s.cancelamentoPendente) {
                return QStringLiteral(
                    "O cancelamento desta nota está pendente: confirme-o com \"Transmitir\" antes de uma Carta de "
                    "Correção.");
            }
            if (acao == AcaoPedido::Cancelamento && s.cartaPendente) {
                return QStringLiteral(
                    "A Carta de Correção desta nota está pendente: confirme-a com \"Transmitir\" antes do "
                    "Cancelamento.");
            }
            return QStringLiteral(
                "Não é possível emitir nova Carta Correção.\nO cota de emissão de CCe já foi atingida!");
        case AcaoPedido::Imprimir:
        case AcaoPedido::Email:
        case AcaoPedido::Exportar:
        case AcaoPedido::Copiar:
            break;
    }
    // Commands the window only shows disabled: nothing tells their refusal.
    return QStringLiteral("A nota não permite esta ação.");
}

bool orderMayBeAtAuthority(const SituacaoPedido &situacao) {
    if (!situacao.NUM_LOTE_NFE.trimmed().isEmpty()) return true;
    // A protocol (authorised, rejected, denied) or a voided number ends the wait.
    const bool semProtocolo = situacao.STATUS != 1 && situacao.STATUS != -1 && situacao.STATUS != 2;
    return semProtocolo && (situacao.SITNFE == 4 || situacao.SITNFE == 5);
}

bool usoDenegado(const QString &cStat) {
    const QString codigo = cStat.trimmed();
    return codigo == QLatin1String("110") || codigo == QLatin1String("301") || codigo == QLatin1String("302") ||
           codigo == QLatin1String("303");
}

bool usoAutorizado(const QString &cStat) {
    const QString codigo = cStat.trimmed();
    return codigo == QLatin1String("100") || codigo == QLatin1String("150");
}

namespace {

void Recusar(const SituacaoPedido &situacao, AcaoPedido acao) {
    const QString motivo = MotivoRecusa(situacao, acao);
    if (!motivo.isEmpty()) throw DatabaseError(motivo);
}

}  // namespace

void PedidoAlteravel(TDM1 &dm, int codPedidos) {
    static const records::ColumnTable<Pedido> situacao = PedidoColumns().only(ColunasSituacao());
    Pedido p;
    LerPedido(dm, codPedidos, situacao, p);
    Recusar(situacaoDoPedido(p), AcaoPedido::Editar);
}

void AlterarPedido(TDM1 &dm, StatementHolder &qryPedidosIns, const Pedido &pedido, int environmentSetting) {
    qryPedidosIns.close();
    if (pedido.COD_PEDIDOS <= 0) throw DatabaseError(QStringLiteral("Nenhuma nota carregada para alterar."));
    PedidoAlteravel(dm, pedido.COD_PEDIDOS);
    ComporAlteracaoPedido(qryPedidosIns, pedido, environmentSetting);
}

void PedidoAindaPermite(TDM1 &dm, int codPedidos, AcaoPedido acao) {
    static const records::ColumnTable<Pedido> situacao = PedidoColumns().only(ColunasSituacao());
    Recusar(situacaoDoPedido(LerPedidoTravado(dm, codPedidos, situacao)), acao);
}
