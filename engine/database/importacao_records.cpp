#include "engine/database/importacao_records.h"

#include "engine/database/pedido_records.h"
#include "engine/database/record_statements.h"

using records::ColumnKind;
using records::ColumnValues;
using records::Fail;

#define DECLARACAO(column, kind) \
    records::Column<ImportacaoNFe> { #column, &ImportacaoNFe::column, ColumnKind::kind }
#define ADICAO(column, kind) \
    records::Column<AdicaoImportacao> { #column, &AdicaoImportacao::column, ColumnKind::kind }

const records::ColumnTable<ImportacaoNFe> &ImportacaoNFeColumns() {
    // clang-format off
    static const records::ColumnTable<ImportacaoNFe> table("IMPORTACAO_NFE", "COD_IMPORTACAO",
                                                           &ImportacaoNFe::COD_IMPORTACAO, {
        DECLARACAO(COD_PEDIDOS, Integer),
        DECLARACAO(COD_PEDIDOS_ITENS, Integer),
        DECLARACAO(COD_PRODUTOS, Integer),
        DECLARACAO(NUMERO, Text),
        DECLARACAO(DATA, Date),
        DECLARACAO(COD_EXPORTADOR, Text),
        DECLARACAO(VALOR_AFRMM, Decimal),
        DECLARACAO(TIPO_IMPORTACAO, Text),
        DECLARACAO(COD_TIPO_IMPORTACAO, Integer),
        DECLARACAO(TRANSPORTE, Text),
        DECLARACAO(COD_TRANSPORTE, Integer),
        DECLARACAO(LOCAL_ADUANEIRO, Text),
        DECLARACAO(UF_ADUANEIRO, Text),
        DECLARACAO(COD_UF_ADUANEIRO, Integer),
        DECLARACAO(DATA_ADUANEIRO, Date),
        DECLARACAO(CNPJ_ADQUIRENTE, Text),
        DECLARACAO(UF_ADQUIRENTE, Text),
        DECLARACAO(COD_UF_ADQUIRENTE, Integer),
    });
    // clang-format on
    return table;
}

const records::ColumnTable<AdicaoImportacao> &AdicaoImportacaoColumns() {
    // clang-format off
    static const records::ColumnTable<AdicaoImportacao> table("ADICAO_IMPORTACAO_NFE", "COD_ADICAO_IMPORTACAO_NFE",
                                                              &AdicaoImportacao::COD_ADICAO_IMPORTACAO_NFE, {
        ADICAO(COD_IMPORTACAO, Integer),
        ADICAO(NUMERO, Text),
        ADICAO(COD_FABRICANTE, Text),
        ADICAO(DESCONTO, Decimal),
        ADICAO(NUMERO_DRAWBACK, Text),
        ADICAO(NUMERO_IMPORTACAO, Text),
    });
    // clang-format on
    return table;
}

#undef DECLARACAO
#undef ADICAO

namespace {

template <class R>
void Listar(TDM1 &dm, const records::ColumnTable<R> &table, const QString &where, const SqlParams &params,
            QList<R> &rows) {
    BufferedQuery query;
    query.open(dm,
               QStringLiteral("select ") + table.selectList() + QStringLiteral("\nfrom ") + table.table() +
                   QStringLiteral(" where ") + where + QStringLiteral("\norder by ") + table.keyColumn(),
               params);
    QList<R> lidas;
    for (query.first(); !query.eof(); query.next()) {
        R row;
        table.load(query.row(), row);
        lidas.append(row);
    }
    rows = lidas;
}

// The order of the declaration `codImportacao` (and its number); refused when there is none.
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

void MostrarImportacoes(TDM1 &dm, int codPedidosItens, QList<ImportacaoNFe> &importacoes) {
    Listar(dm, ImportacaoNFeColumns(), QStringLiteral("COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS"),
           {{QStringLiteral("COD_PEDIDOS_ITENS"), codPedidosItens}}, importacoes);
}

void MostrarAdicoes(TDM1 &dm, int codImportacao, QList<AdicaoImportacao> &adicoes) {
    Listar(dm, AdicaoImportacaoColumns(), QStringLiteral("COD_IMPORTACAO = :COD_IMPORTACAO"),
           {{QStringLiteral("COD_IMPORTACAO"), codImportacao}}, adicoes);
}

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
    records::Execute(dm,
                     QStringLiteral("delete from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO "
                                    "and COD_ADICAO_IMPORTACAO_NFE = :COD_ADICAO_IMPORTACAO_NFE"),
                     {{QStringLiteral("COD_IMPORTACAO"), codImportacao},
                      {QStringLiteral("COD_ADICAO_IMPORTACAO_NFE"), codAdicao}});
    Confirmar(escopo);
}
