#include "engine/orders/excluir_pedido.h"

#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/orders/order_rules.h"

bool ExcluirPedido(TDM1 &dm, int codPedidos, QString *error) {
    TransactionScope escopo(dm);
    if (!escopo.began()) return records::Fail(error, escopo.error());
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    Pedido p;
    bool found = false;
    if (!pedidos.only(ColunasSituacao()).loadByKey(dm, codPedidos, p, found, error)) return false;
    if (!found) return records::Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    const QString motivo = MotivoRecusa(situacaoDoPedido(p), AcaoPedido::Excluir);
    if (!motivo.isEmpty()) return records::Fail(error, motivo);
    // The rows that belong to the order go with it (the schema's cascades).
    if (!executeSql(dm, QStringLiteral("delete from %1 where %2 = :%2").arg(pedidos.table(), pedidos.keyColumn()),
                    {{pedidos.keyColumn(), codPedidos}}, nullptr, error, SqlCommit::Later)) {
        return false;
    }
    return escopo.commit(error);
}
