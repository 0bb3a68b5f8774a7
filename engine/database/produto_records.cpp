#include "engine/database/produto_records.h"

using records::ColumnKind;
using records::ColumnUse;
using records::ColumnValues;
using records::Fail;

#define SAVED(column, kind) \
    records::Column<Produto> { #column, &Produto::column, ColumnKind::kind, ColumnUse::Saved }

const records::ColumnTable<Produto> &ProdutoColumns() {
    // clang-format off
    static const records::ColumnTable<Produto> table("PRODUTOS", "COD_PRODUTOS", &Produto::COD_PRODUTOS, {
        SAVED(NOME, Text),
        SAVED(REFERENCIA, Text),
        SAVED(EAN, Text),
        SAVED(NCM, Text),
        SAVED(APR_UND, Text),
        SAVED(PRC_VENDA, Decimal),
        SAVED(ALIQUOTA_IPI, Decimal),
        SAVED(ALIQUOTA_ICMS, Decimal),
        SAVED(ALIQUOTA_COFINS, Decimal),
    });
    // clang-format on
    return table;
}

#undef SAVED

bool CarregarProduto(const QSqlRecord &row, Produto &produto, QString *error) {
    return ProdutoColumns().load(row, produto, error);
}

bool InserirProduto(StatementHolder &qryProdIns, const Produto &produto, QString *error) {
    qryProdIns.close();
    ColumnValues values;
    if (!ProdutoColumns().savedValues(produto, values, error)) return false;
    records::ComposeInsert(qryProdIns, ProdutoColumns().table(), values, ProdutoColumns().keyColumn());
    return true;
}

bool AlterarProduto(StatementHolder &qryProdIns, const Produto &produto, QString *error) {
    qryProdIns.close();
    if (produto.COD_PRODUTOS <= 0) return Fail(error, QStringLiteral("Nenhum produto carregado para alterar."));
    ColumnValues values;
    if (!ProdutoColumns().savedValues(produto, values, error)) return false;
    records::ComposeUpdate(qryProdIns, ProdutoColumns().table(), values, ProdutoColumns().keyColumn(),
                           produto.COD_PRODUTOS);
    return true;
}
