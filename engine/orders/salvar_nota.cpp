#include "engine/orders/salvar_nota.h"

#include "engine/database/record_columns.h"
#include "engine/database/record_statements.h"
#include "engine/database/sql_statement.h"
#include "engine/orders/intermediador.h"
#include "engine/orders/order_rules.h"

namespace {

// The header as the first work of the save's scope; the order's key.
// The order's own fields that no document would take, the first named by its caption.
void ConferirCampos(const Pedido &pedido) {
    const QList<CampoIntermediadorRecusado> intermediador = RecusasDoIntermediador(pedido);
    if (!intermediador.isEmpty()) {
        records::Fail(LegendaDoIntermediador(intermediador.first().campo) + QStringLiteral(": ") +
                      intermediador.first().motivo);
    }
}

int GravarCabecalho(TDM1 &dm, const Pedido &pedido, int environmentSetting, int codPedidos) {
    ConferirCampos(pedido);
    StatementHolder cabecalho;
    if (codPedidos > 0) {
        PedidoAindaPermite(dm, codPedidos, AcaoPedido::Editar);
        Pedido alterado = pedido;
        alterado.COD_PEDIDOS = codPedidos;
        ComporAlteracaoPedido(cabecalho, alterado, environmentSetting);
    } else {
        InserirPedido(cabecalho, pedido, environmentSetting);
    }
    const StatementResult resultado = records::Execute(dm, cabecalho.sql(), cabecalho.params());
    if (codPedidos > 0) {
        if (resultado.rowsAffected == 0) {
            records::Fail(
                QStringLiteral("Nenhuma alteração foi gravada: o pedido %1 não foi encontrado.").arg(codPedidos));
        }
        return codPedidos;
    }
    if (resultado.returned.isEmpty()) records::Fail(QStringLiteral("A inclusão da nota não devolveu a sua chave."));
    return resultado.returned.value(0).toInt();
}

}  // namespace

void ConferirNota(TDM1 &dm, const Pedido &pedido, int environmentSetting, bool alteracao) {
    ConferirCampos(pedido);
    StatementHolder cabecalho;
    if (alteracao) {
        AlterarPedido(dm, cabecalho, pedido, environmentSetting);
    } else {
        InserirPedido(cabecalho, pedido, environmentSetting);
    }
}

void SalvarNotaInteira(TDM1 &dm, const Pedido &pedido, int environmentSetting, int &codPedidos, ListasDaNota &listas) {
    TransactionScope escopo(dm);
    const int chave = GravarCabecalho(dm, pedido, environmentSetting, codPedidos);
    ListasDaNota gravadas = listas;
    SalvarPedidosItens(dm, chave, gravadas.itens);
    SalvarCobranca(dm, chave, gravadas.duplicatas);
    SalvarReferenciada(dm, chave, gravadas.referencias);
    escopo.commit();
    codPedidos = chave;
    listas = gravadas;
}
