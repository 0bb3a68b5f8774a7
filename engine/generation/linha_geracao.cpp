#include "engine/generation/linha_geracao.h"

#include "engine/generation/erro_geracao.h"

QString TextoDataHora(const QDateTime &momento, const QTimeZone &fuso) {
    const QDateTime local(momento.date(), momento.time(), fuso);
    const int segundos = local.offsetFromUtc();
    const int minutos = (segundos < 0 ? -segundos : segundos) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char(segundos < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutos / 60, 2, 10, QLatin1Char('0'))
               .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QString TextoData(const QDate &data) { return data.toString(QStringLiteral("yyyy-MM-dd")); }

Pedido PedidoDaGeracao(TDM1 &dm, int codPedidos, const records::ColumnTable<Pedido> &colunas) {
    Pedido pedido;
    try {
        LerPedido(dm, codPedidos, colunas, pedido);
    } catch (const PedidoNaoEncontrado &e) {
        throw ErroGeracao(e.message());
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler o pedido %1: %2").arg(codPedidos).arg(e.message()));
    }
    return pedido;
}

void FalharGeracao(const QString &onde, const QString &mensagem) {
    throw ErroGeracao(onde + QStringLiteral(": ") + mensagem);
}
