#include "engine/orders/importacao_do_pedido.h"

#include "engine/database/record_statements.h"
#include "engine/orders/order_rules.h"

using records::Fail;

namespace {

void DaDeclaracao(TDM1 &dm, int codImportacao, int &codPedidos, QString &numero) {
    BufferedQuery query;
    query.open(dm,
               QStringLiteral("select COD_PEDIDOS, NUMERO from IMPORTACAO_NFE where COD_IMPORTACAO = "
                              ":COD_IMPORTACAO"),
               {{QStringLiteral("COD_IMPORTACAO"), codImportacao}});
    if (query.isEmpty()) Fail(QStringLiteral("Declaração de importação %1 não encontrada.").arg(codImportacao));
    RowReader r = query.reader();
    codPedidos = r.integer(QStringLiteral("COD_PEDIDOS"));
    numero = r.text(QStringLiteral("NUMERO"));
    if (!r.ok()) Fail(r.error());
}

void Confirmar(TransactionScope &escopo) { escopo.commit(); }

}  // namespace

void IncluirImportacao(TDM1 &dm, ImportacaoNFe &importacao) {
    if (!importacao.COD_PEDIDOS_ITENS) Fail(QStringLiteral("Escolha o item da importação."));
    TransactionScope escopo(dm);
    BufferedQuery item;
    item.open(dm,
              QStringLiteral("select COD_PEDIDOS, COD_PRODUTOS from PEDIDOS_ITENS "
                             "where COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS"),
              {{QStringLiteral("COD_PEDIDOS_ITENS"), *importacao.COD_PEDIDOS_ITENS}});
    if (item.isEmpty()) Fail(QStringLiteral("Salve a nota antes de realizar importação."));
    RowReader r = item.reader();
    ImportacaoNFe nova = importacao;
    nova.COD_PEDIDOS = r.integer(QStringLiteral("COD_PEDIDOS"));
    if (!r.isNull(QStringLiteral("COD_PRODUTOS"))) nova.COD_PRODUTOS = r.integer(QStringLiteral("COD_PRODUTOS"));
    if (!r.ok()) Fail(r.error());
    if (importacao.COD_PEDIDOS > 0 && importacao.COD_PEDIDOS != nova.COD_PEDIDOS) {
        Fail(QStringLiteral("O item escolhido não pertence a esta nota."));
    }
    PedidoAlteravel(dm, nova.COD_PEDIDOS);
    const int chave = records::InsertRow(dm, ImportacaoNFeColumns().table(), ImportacaoNFeColumns().savedValues(nova),
                                         ImportacaoNFeColumns().keyColumn());
    Confirmar(escopo);
    nova.COD_IMPORTACAO = chave;
    importacao = nova;
}

void IncluirAdicao(TDM1 &dm, AdicaoImportacao &adicao) {
    TransactionScope escopo(dm);
    int codPedidos = 0;
    AdicaoImportacao nova = adicao;
    DaDeclaracao(dm, adicao.COD_IMPORTACAO, codPedidos, nova.NUMERO_IMPORTACAO);
    PedidoAlteravel(dm, codPedidos);
    const int chave =
        records::InsertRow(dm, AdicaoImportacaoColumns().table(), AdicaoImportacaoColumns().savedValues(nova),
                           AdicaoImportacaoColumns().keyColumn());
    Confirmar(escopo);
    nova.COD_ADICAO_IMPORTACAO_NFE = chave;
    adicao = nova;
}

void ExcluirImportacao(TDM1 &dm, int codImportacao) {
    TransactionScope escopo(dm);
    int codPedidos = 0;
    QString numero;
    DaDeclaracao(dm, codImportacao, codPedidos, numero);
    PedidoAlteravel(dm, codPedidos);
    records::Execute(dm, QStringLiteral("delete from IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO"),
                     {{QStringLiteral("COD_IMPORTACAO"), codImportacao}});
    Confirmar(escopo);
}

void ExcluirAdicao(TDM1 &dm, int codImportacao, int codAdicao) {
    TransactionScope escopo(dm);
    int codPedidos = 0;
    QString numero;
    DaDeclaracao(dm, codImportacao, codPedidos, numero);
    PedidoAlteravel(dm, codPedidos);
    records::Execute(
        dm,
        QStringLiteral("delete from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO "
                       "and COD_ADICAO_IMPORTACAO_NFE = :COD_ADICAO_IMPORTACAO_NFE"),
        {{QStringLiteral("COD_IMPORTACAO"), codImportacao}, {QStringLiteral("COD_ADICAO_IMPORTACAO_NFE"), codAdicao}});
    Confirmar(escopo);
}
