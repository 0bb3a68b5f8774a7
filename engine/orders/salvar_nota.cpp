#include "engine/orders/salvar_nota.h"

#include "engine/database/pedido_records.h"
#include "engine/database/record_columns.h"
#include "engine/database/record_statements.h"
#include "engine/orders/order_rules.h"

void GravarCabecalhoPedido(TDM1 &dm, const StatementHolder &cabecalho, int codPedidos, QSqlRecord *returned) {
    if (!cabecalho.isComposed()) records::Fail(QStringLiteral("Nenhum comando preparado para gravar."));
    if (codPedidos > 0) PedidoAindaPermite(dm, codPedidos, AcaoPedido::Editar);
    const StatementResult resultado = records::Execute(dm, cabecalho.sql(), cabecalho.params());
    if (codPedidos <= 0 && resultado.returned.isEmpty()) {
        records::Fail(QStringLiteral("A inclusão da nota não devolveu a sua chave."));
    }
    if (codPedidos > 0 && resultado.rowsAffected == 0) {
        records::Fail(QStringLiteral("Nenhuma alteração foi gravada: o pedido %1 não foi encontrado.").arg(codPedidos));
    }
    if (returned) *returned = resultado.returned;
}

void SalvarNotaInteira(TDM1 &dm, const StatementHolder &cabecalho, int &codPedidos, ListasDaNota &listas) {
    if (!cabecalho.isComposed()) records::Fail(QStringLiteral("Nenhum comando preparado para gravar."));
    TransactionScope escopo(dm);
    QSqlRecord devolvido;
    GravarCabecalhoPedido(dm, cabecalho, codPedidos, &devolvido);
    const int chave = codPedidos > 0 ? codPedidos : devolvido.value(0).toInt();
    ListasDaNota gravadas = listas;
    SalvarPedidosItens(dm, chave, gravadas.itens);
    SalvarCobranca(dm, chave, gravadas.duplicatas);
    SalvarReferenciada(dm, chave, gravadas.referencias);
    escopo.commit();
    codPedidos = chave;
    listas = gravadas;
}
