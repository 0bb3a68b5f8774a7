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
        SAVED(CBENEF, Text),
        SAVED(CEST, Text),
        SAVED(COD_ANVISA, Text),
        SAVED(MOTIVO_ISENCAO_ANVISA, Text),
        SAVED(PRECO_MAXIMO_CONSUMIDOR, Decimal),
        SAVED(IBSCBS_CST, Text),
        SAVED(IBSCBS_CCLASSTRIB, Text),
        SAVED(ALIQUOTA_PIS, Decimal),
    });
    // clang-format on
    return table;
}

#undef SAVED

void CarregarProduto(const QSqlRecord &row, Produto &produto) {
    ProdutoColumns().load(row, produto);
}

void InserirProduto(StatementHolder &qryProdIns, const Produto &produto) {
    qryProdIns.close();
    records::ComposeInsert(qryProdIns, ProdutoColumns().table(), ProdutoColumns().savedValues(produto),
                           ProdutoColumns().keyColumn());
}

void AlterarProduto(StatementHolder &qryProdIns, const Produto &produto) {
    qryProdIns.close();
    if (produto.COD_PRODUTOS <= 0) Fail(QStringLiteral("Nenhum produto carregado para alterar."));
    records::ComposeUpdate(qryProdIns, ProdutoColumns().table(), ProdutoColumns().savedValues(produto),
                           ProdutoColumns().keyColumn(), produto.COD_PRODUTOS);
}
