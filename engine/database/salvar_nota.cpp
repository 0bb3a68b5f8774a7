#include "engine/database/salvar_nota.h"

#include "engine/database/pedido_records.h"
#include "engine/database/record_columns.h"

bool SalvarNotaInteira(TDM1 &dm, const StatementHolder &cabecalho, int &codPedidos, ListasDaNota &listas,
                       QString *error) {
    if (!cabecalho.isComposed()) return records::Fail(error, QStringLiteral("Nenhum comando preparado para gravar."));
    TransactionScope escopo(dm);
    if (!escopo.began()) return records::Fail(error, escopo.error());
    // An edited order is checked again inside the transaction that writes it.
    if (codPedidos > 0 && !PedidoAlteravel(dm, codPedidos, error)) return false;
    StatementResult resultado;
    if (!executeSql(dm, cabecalho.sql(), cabecalho.params(), &resultado, error, SqlCommit::Later)) return false;
    int chave = codPedidos;
    if (chave <= 0) {
        if (resultado.returned.isEmpty()) {
            return records::Fail(error, QStringLiteral("A inclusão da nota não devolveu a sua chave."));
        }
        chave = resultado.returned.value(0).toInt();
    } else if (resultado.rowsAffected == 0) {
        return records::Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(chave));
    }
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
