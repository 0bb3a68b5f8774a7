#include "engine/orders/excluir_pedido.h"

#include "engine/database/pedido_records.h"
#include "engine/database/record_statements.h"
#include "engine/database/sql_statement.h"
#include "engine/orders/order_rules.h"

void ExcluirPedido(TDM1 &dm, int codPedidos) {
    TransactionScope escopo(dm);
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    Pedido p;
    if (!pedidos.only(ColunasSituacao()).loadByKey(dm, codPedidos, p)) {
        records::Fail(QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    }
    const QString motivo = MotivoRecusa(situacaoDoPedido(p), AcaoPedido::Excluir);
    if (!motivo.isEmpty()) records::Fail(motivo);
    // The rows that belong to the order go with it (the schema's cascades).
    records::Execute(dm, QStringLiteral("delete from %1 where %2 = :%2").arg(pedidos.table(), pedidos.keyColumn()),
                     {{pedidos.keyColumn(), codPedidos}});
    escopo.commit();
}
