#include "engine/orders/excluir_pedido.h"

#include "engine/database/pedido_records.h"
#include "engine/database/record_statements.h"
#include "engine/database/sql_statement.h"
#include "engine/orders/order_rules.h"

void ExcluirPedido(TDM1 &dm, int codPedidos) {
    TransactionScope escopo(dm);
    PedidoAindaPermite(dm, codPedidos, AcaoPedido::Excluir);
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    // The rows that belong to the order go with it (the schema's cascades).
    records::Execute(dm, QStringLiteral("delete from %1 where %2 = :%2").arg(pedidos.table(), pedidos.keyColumn()),
                     {{pedidos.keyColumn(), codPedidos}});
    escopo.commit();
}
