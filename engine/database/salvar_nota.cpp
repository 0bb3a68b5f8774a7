#include "engine/database/salvar_nota.h"

#include "engine/database/pedido_records.h"
#include "engine/database/record_columns.h"

bool GravarCabecalhoPedido(TDM1 &dm, const StatementHolder &cabecalho, int codPedidos, QSqlRecord *returned,
                           QString *error) {
    if (!cabecalho.isComposed()) return records::Fail(error, QStringLiteral("Nenhum comando preparado para gravar."));
    if (codPedidos > 0 && !PedidoAlteravel(dm, codPedidos, error)) return false;
    StatementResult resultado;
    if (!executeSql(dm, cabecalho.sql(), cabecalho.params(), &resultado, error, SqlCommit::Later)) return false;
    if (codPedidos <= 0 && resultado.returned.isEmpty()) {
        return records::Fail(error, QStringLiteral("A inclusão da nota não devolveu a sua chave."));
    }
    if (codPedidos > 0 && resultado.rowsAffected == 0) {
        return records::Fail(error,
                             QStringLiteral("Nenhuma alteração foi gravada: o pedido %1 não foi encontrado.").arg(codPedidos));
    }
    if (returned) *returned = resultado.returned;
    return true;
}

bool SalvarNotaInteira(TDM1 &dm, const StatementHolder &cabecalho, int &codPedidos, ListasDaNota &listas,
                       QString *error) {
    if (!cabecalho.isComposed()) return records::Fail(error, QStringLiteral("Nenhum comando preparado para gravar."));
    TransactionScope escopo(dm);
    if (!escopo.began()) return records::Fail(error, escopo.error());
    QSqlRecord devolvido;
    if (!GravarCabecalhoPedido(dm, cabecalho, codPedidos, &devolvido, error)) return false;
    const int chave = codPedidos > 0 ? codPedidos : devolvido.value(0).toInt();
    ListasDaNota gravadas = listas;
    if (!SalvarPedidosItens(dm, chave, gravadas.itens, error) ||
        !SalvarCobranca(dm, chave, gravadas.duplicatas, error) ||
        !SalvarReferenciada(dm, chave, gravadas.referencias, error) || !escopo.commit(error)) {
        return false;
    }
    codPedidos = chave;
    listas = gravadas;
    return true;
}
