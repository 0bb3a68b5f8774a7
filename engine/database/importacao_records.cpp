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
}  // namespace

void MostrarImportacoes(TDM1 &dm, int codPedidosItens, QList<ImportacaoNFe> &importacoes) {
    Listar(dm, ImportacaoNFeColumns(), QStringLiteral("COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS"),
           {{QStringLiteral("COD_PEDIDOS_ITENS"), codPedidosItens}}, importacoes);
}

void MostrarAdicoes(TDM1 &dm, int codImportacao, QList<AdicaoImportacao> &adicoes) {
    Listar(dm, AdicaoImportacaoColumns(), QStringLiteral("COD_IMPORTACAO = :COD_IMPORTACAO"),
           {{QStringLiteral("COD_IMPORTACAO"), codImportacao}}, adicoes);
}
