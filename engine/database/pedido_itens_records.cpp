#include "engine/database/pedido_itens_records.h"

#include "engine/database/record_statements.h"

using records::ColumnKind;
using records::ColumnValues;
using records::Fail;

#define COLUMN(column, kind) \
    records::Column<ItemPedido> { #column, &ItemPedido::column, ColumnKind::kind }

const records::ColumnTable<ItemPedido> &ItemPedidoColumns() {
    // clang-format off
    static const records::ColumnTable<ItemPedido> table("PEDIDOS_ITENS", "COD_PEDIDOS_ITENS",
                                                        &ItemPedido::COD_PEDIDOS_ITENS, {
        COLUMN(COD_PEDIDOS, Integer),
        COLUMN(NUM_ITEM, Integer),
        COLUMN(COD_PRODUTOS, Integer),
        COLUMN(REF_PRODUTOS, Text),
        COLUMN(PRODUTO, Text),
        COLUMN(CFOP, Integer),
        COLUMN(CEAN, Text),
        COLUMN(CEANTRIB, Text),
        COLUMN(NCM, Text),
        COLUMN(APR_UND, Text),
        COLUMN(UN_TRIB, Text),
        COLUMN(QUANTIDADE, Decimal),
        COLUMN(QTD_TRIB, Decimal),
        COLUMN(PRC_VENDA, Decimal),
        COLUMN(VALOR_UNTRIB, Decimal),
        COLUMN(VALOR_UNIT_COM, Decimal),
        COLUMN(SUBTOTAL, Decimal),
        COLUMN(BASE_ICMS, Decimal),
        COLUMN(ALIQUOTA_ICMS, Decimal),
        COLUMN(VALOR_ICMS, Decimal),
        COLUMN(BASE_IPI, Decimal),
        COLUMN(ALIQUOTA_IPI, Decimal),
        COLUMN(VALOR_IPI, Decimal),
        COLUMN(VALOR_BC_PIS, Decimal),
        COLUMN(ALIQ_PIS, Decimal),
        COLUMN(VALOR_PIS, Decimal),
        COLUMN(VALOR_BC_COFINS, Decimal),
        COLUMN(ALIQ_COFINS, Decimal),
        COLUMN(VALOR_COFINS, Decimal),
        COLUMN(PERC_DESCONTO, Decimal),
        COLUMN(VALOR_DESCONTO, Decimal),
        COLUMN(VTOTTRIB, Decimal),
        COLUMN(S_TRIB, Text),
        COLUMN(CST_IPI, Text),
        COLUMN(CST_PIS, Text),
        COLUMN(CST_COFINS, Text),
        COLUMN(ORIGEM_MERCADORIA, Integer),
        COLUMN(MODBC_ICMS, Text),
        COLUMN(COD_ENQ_IPI, Text),
        COLUMN(CLASSE_ENQ_IPI, Text),
        COLUMN(IND_TOT, Integer),
        COLUMN(BASE_II, Decimal),
        COLUMN(VALOR_II, Decimal),
        COLUMN(VALOR_DESP_ADU, Decimal),
        COLUMN(VALOR_IOF, Decimal),
        COLUMN(ICMSSN_MODBCST, Integer),
        COLUMN(ICMSSN_PREDBCST, Decimal),
        COLUMN(ICMSSN_PMVAST, Decimal),
        COLUMN(ICMSSN_VBCST, Decimal),
        COLUMN(ICMSSN_PICMSST, Decimal),
        COLUMN(ICMSSN_VICMSST, Decimal),
        COLUMN(VALOR_OUTROS, Decimal),
        COLUMN(ICMSSN_PREDBC, Decimal),
        COLUMN(ICMSSN_PCREDSN, Decimal),
        COLUMN(ICMSSN_VCREDICMSSN, Decimal),
        COLUMN(MODBCST, Integer),
        COLUMN(PERC_MVAST, Decimal),
        COLUMN(PERC_REDBCST, Decimal),
        COLUMN(VALOR_BCST, Decimal),
        COLUMN(ALIQ_ICMSST, Decimal),
        COLUMN(VALOR_ICMSST, Decimal),
        COLUMN(PERC_REDBC, Decimal),
        COLUMN(VALOR_ICMS_DESON, Decimal),
        COLUMN(MOT_DES_ICMS, Text),
        COLUMN(IND_DEDUZ_DESON, Integer),
        COLUMN(VALOR_ICMS_OP, Decimal),
        COLUMN(PERC_DIF, Decimal),
        COLUMN(VALOR_ICMS_DIF, Decimal),
        COLUMN(VALOR_BCST_RET, Decimal),
        COLUMN(PERC_ST_RET, Decimal),
        COLUMN(VALOR_ICMS_SUBSTITUTO, Decimal),
        COLUMN(VALOR_ICMSST_RET, Decimal),
        COLUMN(BASE_FCP, Decimal),
        COLUMN(PERC_FCP, Decimal),
        COLUMN(VALOR_FCP, Decimal),
        COLUMN(BASE_FCPST, Decimal),
        COLUMN(PERC_FCPST, Decimal),
        COLUMN(VALOR_FCPST, Decimal),
        COLUMN(BASE_FCPST_RET, Decimal),
        COLUMN(PERC_FCPST_RET, Decimal),
        COLUMN(VALOR_FCPST_RET, Decimal),
        COLUMN(PAUTA_ST, Decimal),
        COLUMN(QTD_BC_PIS, Decimal),
        COLUMN(VALOR_ALIQ_PIS, Decimal),
        COLUMN(QTD_BC_COFINS, Decimal),
        COLUMN(VALOR_ALIQ_COFINS, Decimal),
        COLUMN(BASE_ICMS_UFDEST, Decimal),
        COLUMN(BASE_FCP_UFDEST, Decimal),
        COLUMN(PERC_FCP_UFDEST, Decimal),
        COLUMN(PERC_ICMS_UFDEST, Decimal),
        COLUMN(PERC_ICMS_INTER, Decimal),
        COLUMN(PERC_ICMS_INTER_PART, Decimal),
        COLUMN(VALOR_FCP_UFDEST, Decimal),
        COLUMN(VALOR_ICMS_UFDEST, Decimal),
        COLUMN(VALOR_ICMS_UFREMET, Decimal),
        COLUMN(CBENEF, Text),
        COLUMN(PERC_REDBC_EFET, Decimal),
        COLUMN(BASE_ICMS_EFET, Decimal),
        COLUMN(ALIQUOTA_ICMS_EFET, Decimal),
        COLUMN(VALOR_ICMS_EFET, Decimal),
        COLUMN(CEST, Text),
        COLUMN(COD_ANVISA, Text),
        COLUMN(MOTIVO_ISENCAO_ANVISA, Text),
        COLUMN(PRECO_MAXIMO_CONSUMIDOR, Decimal),
        COLUMN(IBSCBS_CST, Text),
        COLUMN(IBSCBS_CCLASSTRIB, Text),
        COLUMN(IBSCBS_VBC, Decimal),
        COLUMN(IBSUF_PALIQ, Decimal),
        COLUMN(IBSUF_PREDALIQ, Decimal),
        COLUMN(IBSUF_PALIQEFET, Decimal),
        COLUMN(IBSUF_VALOR, Decimal),
        COLUMN(IBSMUN_PALIQ, Decimal),
        COLUMN(IBSMUN_PREDALIQ, Decimal),
        COLUMN(IBSMUN_PALIQEFET, Decimal),
        COLUMN(IBSMUN_VALOR, Decimal),
        COLUMN(CBS_PALIQ, Decimal),
        COLUMN(CBS_PREDALIQ, Decimal),
        COLUMN(CBS_PALIQEFET, Decimal),
        COLUMN(CBS_VALOR, Decimal),
        COLUMN(IBSUF_PDIF, Decimal),
        COLUMN(IBSUF_VDIF, Decimal),
        COLUMN(IBSMUN_PDIF, Decimal),
        COLUMN(IBSMUN_VDIF, Decimal),
        COLUMN(CBS_PDIF, Decimal),
        COLUMN(CBS_VDIF, Decimal),
        COLUMN(PRECO_UNITARIO_COM, Price),
        COLUMN(PRECO_UNITARIO_TRIB, Price),
    });
    // clang-format on
    return table;
}

#undef COLUMN

#define LOTE(column, kind) \
    records::Column<LoteItem> { #column, &LoteItem::column, ColumnKind::kind }

const records::ColumnTable<LoteItem> &LoteItemColumns() {
    // clang-format off
    static const records::ColumnTable<LoteItem> table("PEDIDOS_ITENS_LOTES", "", nullptr, {
        LOTE(LOTE, Text),
        LOTE(QUANTIDADE, Decimal),
        LOTE(DATA_FABRICACAO, Date),
        LOTE(DATA_VALIDADE, Date),
        LOTE(COD_AGREGACAO, Text),
    });
    // clang-format on
    return table;
}

#undef LOTE

QHash<int, QList<LoteItem>> LotesDoPedido(TDM1 &dm, int codPedidos) {
    const records::ColumnTable<LoteItem> &table = LoteItemColumns();
    BufferedQuery query;
    query.open(dm,
               QStringLiteral("select COD_PEDIDOS_ITENS, %1\nfrom %2 where COD_PEDIDOS = :COD_PEDIDOS\n"
                              "order by COD_PEDIDOS_ITENS, NUM_LOTE")
                   .arg(table.selectList(), table.table()),
               {{QStringLiteral("COD_PEDIDOS"), codPedidos}});
    QHash<int, QList<LoteItem>> lotes;
    for (query.first(); !query.eof(); query.next()) {
        const int item = query.reader().integer(QStringLiteral("COD_PEDIDOS_ITENS"));
        table.load(query.row(), lotes[item].emplace_back());
    }
    return lotes;
}

namespace {

QString NomeDoItem(int posicao, const ItemPedido &item) {
    return QStringLiteral("Item %1 (%2)").arg(posicao + 1).arg(item.REF_PRODUTOS);
}

// The batches of the saved rows, renumbered from 1 within each item: the order's old batches
// go first, so that a batch taken out of the list goes with them.
void SalvarLotes(TDM1 &dm, int codPedidos, const QList<ItemPedido> &itens, const QList<int> &chaves) {
    const records::ColumnTable<LoteItem> &table = LoteItemColumns();
    records::Execute(dm, QStringLiteral("delete from %1 where COD_PEDIDOS = :COD_PEDIDOS").arg(table.table()),
                     {{QStringLiteral("COD_PEDIDOS"), codPedidos}});
    for (qsizetype i = 0; i < itens.size(); ++i) {
        for (qsizetype n = 0; n < itens[i].LOTES.size(); ++n) {
            ColumnValues valores;
            try {
                valores = table.savedValues(itens[i].LOTES[n]);
            } catch (const DatabaseError &e) {
                Fail(NomeDoItem(int(i), itens[i]) + QStringLiteral(", lote %1: ").arg(n + 1) + e.message());
            }
            QStringList nomes{QStringLiteral("COD_PEDIDOS_ITENS"), QStringLiteral("NUM_LOTE"), QStringLiteral("COD_PEDIDOS")};
            SqlParams parametros{{nomes[0], chaves[i]}, {nomes[1], int(n) + 1}, {nomes[2], codPedidos}};
            for (const auto &[nome, valor] : valores) {
                nomes << nome;
                parametros.append({nome, valor});
            }
            QStringList marcadores;
            for (const QString &nome : nomes) marcadores << QLatin1Char(':') + nome;
            try {
                records::Execute(dm,
                                 QStringLiteral("insert into %1 (%2) values (%3)")
                                     .arg(table.table(), nomes.join(QStringLiteral(", ")),
                                          marcadores.join(QStringLiteral(", "))),
                                 parametros);
            } catch (const DatabaseError &e) {
                Fail(NomeDoItem(int(i), itens[i]) + QStringLiteral(", lote %1: ").arg(n + 1) + e.message());
            }
        }
    }
}

}  // namespace

void MostrarItensPedidos(TDM1 &dm, int codPedidos, QList<ItemPedido> &itens) {
    QList<ItemPedido> lidos = ItemPedidoColumns().loadOwned(dm, &ItemPedido::COD_PEDIDOS, codPedidos,
                                                            {&ItemPedido::NUM_ITEM, &ItemPedido::COD_PEDIDOS_ITENS});
    const QHash<int, QList<LoteItem>> lotes = LotesDoPedido(dm, codPedidos);
    for (ItemPedido &item : lidos) item.LOTES = lotes.value(item.COD_PEDIDOS_ITENS);
    itens = lidos;
}

void SalvarPedidosItens(TDM1 &dm, int codPedidos, QList<ItemPedido> &itens) {
    const auto &table = ItemPedidoColumns();
    // Every row checked and composed before anything is written.
    QList<ColumnValues> valores;
    for (qsizetype i = 0; i < itens.size(); ++i) {
        ItemPedido item = itens[i];
        item.COD_PEDIDOS = codPedidos;
        item.NUM_ITEM = int(i) + 1;
        try {
            valores.append(table.savedValues(item));
        } catch (const DatabaseError &e) {
            Fail(NomeDoItem(int(i), item) + QStringLiteral(": ") + e.message());
        }
    }

    QList<int> chavesAtuais;
    for (const ItemPedido &item : itens) chavesAtuais.append(item.COD_PEDIDOS_ITENS);
    // Rows taken out of the list go with their declarations (the additions follow by cascade).
    const auto semDeclaracoes = [&dm](int chave) {
        records::Execute(dm,
                         QStringLiteral("delete from IMPORTACAO_NFE where COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS"),
                         {{QStringLiteral("COD_PEDIDOS_ITENS"), chave}});
    };
    const QList<int> chaves = records::ReplaceOwnedRows(
        dm, table.table(), table.keyColumn(), QStringLiteral("COD_PEDIDOS"), codPedidos, chavesAtuais, valores,
        [&itens](qsizetype i) { return NomeDoItem(int(i), itens[i]); }, semDeclaracoes);

    // Declarations whose item an older save replaced: linked to the first row of their product.
    for (qsizetype i = 0; i < itens.size(); ++i) {
        if (!itens[i].COD_PRODUTOS) continue;
        records::Execute(dm,
                         QStringLiteral("update IMPORTACAO_NFE set COD_PEDIDOS_ITENS = :COD_PEDIDOS_ITENS\n"
                                        "where COD_PEDIDOS = :COD_PEDIDOS and COD_PRODUTOS = :COD_PRODUTOS "
                                        "and COD_PEDIDOS_ITENS is null"),
                         {{QStringLiteral("COD_PEDIDOS_ITENS"), chaves[i]},
                          {QStringLiteral("COD_PEDIDOS"), codPedidos},
                          {QStringLiteral("COD_PRODUTOS"), *itens[i].COD_PRODUTOS}});
    }

    SalvarLotes(dm, codPedidos, itens, chaves);

    for (qsizetype i = 0; i < itens.size(); ++i) {
        itens[i].COD_PEDIDOS_ITENS = chaves[i];
        itens[i].COD_PEDIDOS = codPedidos;
        itens[i].NUM_ITEM = int(i) + 1;
    }
}
