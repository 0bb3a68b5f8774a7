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
bool Listar(TDM1 &dm, const records::ColumnTable<R> &table, const QString &where, const SqlParams &params,
            QList<R> &rows, QString *error) {
    BufferedQuery query;
    if (!query.open(dm,
                    QStringLiteral("select ") + table.selectList() + QStringLiteral("\nfrom ") + table.table() +
                        QStringLiteral(" where ") + where + QStringLiteral("\norder by ") + table.keyColumn(),
                    params, error)) {
        return false;
    }
    QList<R> lidas;
    for (query.first(); !query.eof(); query.next()) {
        R row;
        if (!table.load(query.row(), row, error)) return false;
        lidas.append(row);
    }
    rows = lidas;
    return true;
}

// The order of the declaration `codImportacao` (and its number), or false when there is none.
bool DaDeclaracao(TDM1 &dm, int codImportacao, int &codPedidos, QString &numero, QString *error) {
    BufferedQuery query;
    if (!query.open(
            dm, QStringLiteral("select COD_PEDIDOS, NUMERO from IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO"),
            {{QStringLiteral("COD_IMPORTACAO"), codImportacao}}, error)) {
        return false;
    }
    if (query.isEmpty())
        return Fail(error, QStringLiteral("Declaração de importação %1 não encontrada.").arg(codImportacao));
    RowReader r = query.reader();
    codPedidos = r.integer(QStringLiteral("COD_PEDIDOS"));
    numero = r.text(QStringLiteral("NUMERO"));
    return r.ok() || Fail(error, r.error());
}

bool Confirmar(TransactionScope &escopo, QString *error) {
    if (!escopo.began()) return Fail(error, escopo.error());
    return escopo.commit(error);
}

}  // namespace

bool MostrarImportacoes(TDM1 &dm, int codPedidosItens, QList<ImportacaoNFe> &importacoes, QString *error) {
    return Listar(dm, ImportacaoNFeColumns(), QStringLiteral("COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS"),
                  {{QStringLiteral("COD_PEDIDOS_ITENS"), codPedidosItens}}, importacoes, error);
}

bool MostrarAdicoes(TDM1 &dm, int codImportacao, QList<AdicaoImportacao> &adicoes, QString *error) {
    return Listar(dm, AdicaoImportacaoColumns(), QStringLiteral("COD_IMPORTACAO = :COD_IMPORTACAO"),
                  {{QStringLiteral("COD_IMPORTACAO"), codImportacao}}, adicoes, error);
}

bool IncluirImportacao(TDM1 &dm, ImportacaoNFe &importacao, QString *error) {
    if (!importacao.COD_PEDIDOS_ITENS) return Fail(error, QStringLiteral("Escolha o item da importação."));
    TransactionScope escopo(dm);
    if (!escopo.began()) return Fail(error, escopo.error());
    BufferedQuery item;
    if (!item.open(dm,
                   QStringLiteral("select COD_PEDIDOS, COD_PRODUTOS from PEDIDOS_ITENS "
                                  "where COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS"),
                   {{QStringLiteral("COD_PEDIDOS_ITENS"), *importacao.COD_PEDIDOS_ITENS}}, error)) {
        return false;
    }
    if (item.isEmpty()) return Fail(error, QStringLiteral("Salve a nota antes de realizar importação."));
    RowReader r = item.reader();
    ImportacaoNFe nova = importacao;
    nova.COD_PEDIDOS = r.integer(QStringLiteral("COD_PEDIDOS"));
    if (!r.isNull(QStringLiteral("COD_PRODUTOS"))) nova.COD_PRODUTOS = r.integer(QStringLiteral("COD_PRODUTOS"));
    if (!r.ok()) return Fail(error, r.error());
    if (importacao.COD_PEDIDOS > 0 && importacao.COD_PEDIDOS != nova.COD_PEDIDOS) {
        return Fail(error, QStringLiteral("O item escolhido não pertence a esta nota."));
    }
    if (!PedidoAlteravel(dm, nova.COD_PEDIDOS, error)) return false;
    ColumnValues values;
    if (!ImportacaoNFeColumns().savedValues(nova, values, error)) return false;
    int chave = 0;
    if (!records::InsertRow(dm, ImportacaoNFeColumns().table(), values, ImportacaoNFeColumns().keyColumn(), chave,
                            error) ||
        !Confirmar(escopo, error)) {
        return false;
    }
    nova.COD_IMPORTACAO = chave;
    importacao = nova;
    return true;
}

bool IncluirAdicao(TDM1 &dm, AdicaoImportacao &adicao, QString *error) {
    TransactionScope escopo(dm);
    if (!escopo.began()) return Fail(error, escopo.error());
    int codPedidos = 0;
    AdicaoImportacao nova = adicao;
    if (!DaDeclaracao(dm, adicao.COD_IMPORTACAO, codPedidos, nova.NUMERO_IMPORTACAO, error) ||
        !PedidoAlteravel(dm, codPedidos, error)) {
        return false;
    }
    ColumnValues values;
    if (!AdicaoImportacaoColumns().savedValues(nova, values, error)) return false;
    int chave = 0;
    if (!records::InsertRow(dm, AdicaoImportacaoColumns().table(), values, AdicaoImportacaoColumns().keyColumn(), chave,
                            error) ||
        !Confirmar(escopo, error)) {
        return false;
    }
    nova.COD_ADICAO_IMPORTACAO_NFE = chave;
    adicao = nova;
    return true;
}

bool ExcluirImportacao(TDM1 &dm, int codImportacao, QString *error) {
    TransactionScope escopo(dm);
    if (!escopo.began()) return Fail(error, escopo.error());
    int codPedidos = 0;
    QString numero;
    return DaDeclaracao(dm, codImportacao, codPedidos, numero, error) && PedidoAlteravel(dm, codPedidos, error) &&
           records::Execute(dm, QStringLiteral("delete from IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO"),
                            {{QStringLiteral("COD_IMPORTACAO"), codImportacao}}, error) &&
           Confirmar(escopo, error);
}

bool ExcluirAdicao(TDM1 &dm, int codImportacao, int codAdicao, QString *error) {
    TransactionScope escopo(dm);
    if (!escopo.began()) return Fail(error, escopo.error());
    int codPedidos = 0;
    QString numero;
    return DaDeclaracao(dm, codImportacao, codPedidos, numero, error) && PedidoAlteravel(dm, codPedidos, error) &&
           records::Execute(dm,
                            QStringLiteral("delete from ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = :COD_IMPORTACAO "
                                           "and COD_ADICAO_IMPORTACAO_NFE = :COD_ADICAO_IMPORTACAO_NFE"),
                            {{QStringLiteral("COD_IMPORTACAO"), codImportacao},
                             {QStringLiteral("COD_ADICAO_IMPORTACAO_NFE"), codAdicao}},
                            error) &&
           Confirmar(escopo, error);
}
