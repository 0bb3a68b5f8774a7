// The column tables against the schema of a real embedded database, read from its system tables:
// every column a table maps is in the schema, and every column of the schema is mapped by a table
// or listed below as kept without one.
#include "engine/database/cadastro_records.h"
#include "engine/database/cobranca_records.h"
#include "engine/database/emitente_records.h"
#include "engine/database/importacao_records.h"
#include "engine/database/issuing_records.h"
#include "engine/database/list_queries.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/produto_records.h"
#include "engine/database/referenciada_records.h"
#include "engine/database/schema.h"
#include "engine/events/eventos_pendentes.h"
#include "tests/support/test_database.h"

#include <QtTest>

namespace {

using Columns = QMap<QString, QStringList>;  // by table

// The columns of the schema that no record's column table maps: the reference lists, read by
// statements of their own, and the order columns the original program had and this one leaves alone.
// clang-format off
const Columns kKept = {
    {"UF",
     {"COD_UF_IBGE", "DESC_UF"}},
    {"MUNICIPIO",
     {"COD_MUN", "COD_MUN_IBGE", "DESC_MUN"}},
    {"PAISES",
     {"COD_PAIS_BACEN", "DESC_PAIS"}},
    {"CFOP_CODIGO",
     {"COD_CFOP_CODIGO", "DESC_OPERACAO"}},
    {"SITUACAO_TRIBUTARIA",
     {"COD_SITUACAO_TRIBUTARIA", "COD_ST", "DESCRICAO", "ICMS", "IPI", "PIS", "COFINS", "ENABLED",
       "SIMPLES_NACIONAL"}},
    {"PEDIDOS",
     {"COD_VEND", "EMITENTE_NF", "NUM_ITENS", "OUTRAS_DESPESAS", "COD_FORMA_PGT", "NUM_PARCELAS", "DESC_PERC",
       "IMP_TIPO", "IMP_OK", "DATAHORA_SAIDA", "FIM_PED", "COTACAO", "COTACAO_ENABLED", "COD_CAIXA_OP_CL",
       "CNPJ_SUBST_TRIB", "IE_SUBST_TRIB", "FAT_01", "VENCIMENTO_01", "VALOR_01", "FAT_02", "VENCIMENTO_02",
       "VALOR_02", "FAT_03", "VENCIMENTO_03", "VALOR_03", "COD_CLI_TRANSP", "ULTATUAL", "ULTATUALCODSETOR",
       "ULTATUALCODSETORUSER", "NUM_VIA", "NUM_FORM", "SERIE_FORM", "DADOS_ADICIONAIS", "OBS", "ICMS_RETIDO",
       "BRANCOS", "CODPDV", "SUB_SERIE_NF", "ESPECIE", "OUTRAS_ICMS", "ICMS_ANTECIPADO", "OUTRAS_IPI",
       "COD_CONTABIL", "VENCIMENTO", "ROMANEIO", "COD_ANTECIPACAO", "PIS_COFINS", "ATIVO_IMOBILIZADO",
       "RESSARCIMENTO_ST", "TRANSF_IMOBILIZADO", "COMPLEMENTO_NF", "TRANSF_CREDITO", "SERVICOS", "COD_CPR1",
       "COD_CPR2", "COD_CPR3", "COD_CONTRATO", "COD_OBRA", "COD_ROMANEIO", "COD_COBRANCA", "COD_ESTOQUE",
       "TIPO_ESTOQUE", "DEVOLUCAO", "OUTRAS_INFORMACOES", "FATURADO_OK", "COD_FISCAL_ICMS", "COD_FISCAL_IPI",
       "NRO_DOC_FISCAL", "IND_PGTO", "VL_ABAT_NT", "IND_DESC", "IND_ACRESC", "NUM_FABRICACAO_ECF",
       "MF_ADICIONAL", "MODELO_ECF", "NRO_ORDEM_USUARIO", "NRO_COO", "NRO_GNF", "NRO_CONTADOR_CCF", "EMCARTAO",
       "EMCHEQUE", "EMDINHEIRO", "EMOUTROS", "INS_SUFRAMA_DESTINATARIO", "VALOR_SERVICOS", "VALOR_BC_ISS",
       "VALOR_ISS", "VALOR_COFINS_SERV", "VALOR_PIS_ISS", "VALOR_COFINS_ISS", "VALOR_RETPIS",
       "VALOR_RETCONFINS", "VALOR_RETCSLL", "VALOR_BCIRRF", "VALOR_IRRF", "VALOR_BCRETPREV", "VALOR_RETPREV",
       "TRANSP_VALOR_SERV", "TRANSP_VALOR_BCRET_ICMS", "TRANSP_ALIQ_ICMSRET", "TRANSP_VALOR_ICMSRET",
       "TRANSP_COD_MUNFG", "TRANSP_RNTC", "TRANSP_NUM_LACRE", "REFNF_COD_UF_EMITENTE", "REFNF_ANO_MES",
       "REFNF_CNPJ_EMITENTE", "REFNF_MODELO_NF", "REFNF_SERIE_NFE", "REFNF_NUM_NF", "REFECF_MODELO_NF",
       "REFECF_NRO_ORDEM_ECF", "REFECF_NRO_COO", "PROC_EMI_NFE", "VER_PROC_NFE", "DATAHORA_CONT",
       "AVULSA_CNPJ_ORG_EMI", "AVULSA_ORGAO_EMI", "AVULSA_MATRIC_AGENTE", "AVULSA_NOME_AGENTE", "AVULSA_FONE",
       "AVULSA_NRO_DOC_ARRECADACAO", "AVULSA_DATA_EMI_DOC", "AVULSA_VALOR_DOC_ARRECADACAO",
       "AVULSA_REP_FISCAL_EMI", "AVULSA_DATA_PGTO_DOC", "AVULSA_UF", "TRANSP_CFOP", "CSTAT_PEDREC",
       "XMOTIVO_PEDREC", "CSTAT_ENVNFE", "XMOTIVO_ENVNFE", "NREC_ENVNFE", "NUM_FABRICACAO_ECF_X", "NRO_COO_X",
       "NRO_CONTADOR_CCF_X", "VALOR_TOTALNF_X", "SITUACAO_NF_X", "CST_ICMS", "FORMA_PAGAMENTO",
       "VALOR_PAGAMENTO", "CNPJ_CREDENCIADORA", "BANDEIRA_OPERADORA", "NUMERO_AUTORIZACAO", "COD_PAIS_BACEN",
       "ALIQUOTA_ICMS", "ALIQUOTA_IPI", "CFOP", "DATAHORA", "ENABLED", "SERVICO", "XJUST"}}
};
// clang-format on

template <class R>
void addMapped(Columns &mapped, const records::ColumnTable<R> &table) {
    QStringList &names = mapped[table.table()];
    if (!table.keyColumn().isEmpty()) names << table.keyColumn();
    for (const records::Column<R> &column : table.columns()) names << column.name();
}

// The columns of every record's column table.
Columns Mapped() {
    Columns mapped;
    addMapped(mapped, PedidoColumns());
    addMapped(mapped, ItemPedidoColumns());
    addMapped(mapped, DuplicataColumns());
    addMapped(mapped, NotaReferenciadaColumns());
    addMapped(mapped, ImportacaoNFeColumns());
    addMapped(mapped, AdicaoImportacaoColumns());
    addMapped(mapped, EmitenteColumns());
    addMapped(mapped, ClienteColumns());
    addMapped(mapped, TransportadoraColumns());
    addMapped(mapped, ProdutoColumns());
    addMapped(mapped, LinhaLogColumns());
    addMapped(mapped, EventoNFeColumns());
    addMapped(mapped, InutilizacaoNFColumns());
    addMapped(mapped, VersaoSchemaColumns());
    addMapped(mapped, PedidoBuscaColumns());
    addMapped(mapped, ParteBuscaColumns());
    addMapped(mapped, LoteItemColumns());
    addMapped(mapped, EventoPendenteColumns());
    addMapped(mapped, PastaDeEventosLidaColumns());
    // A batch's keys: its item, its place among the item's batches and its order, written by the
    // item's save beside the batch's own columns.
    mapped[LoteItemColumns().table()] << QStringLiteral("COD_PEDIDOS_ITENS") << QStringLiteral("NUM_LOTE")
                                      << QStringLiteral("COD_PEDIDOS");
    return mapped;
}

// What does not match, one line each: a mapped or kept column the schema lacks, a schema column
// neither mapped nor kept, a kept column that a table maps after all.
QStringList Mismatches(const Columns &schema, const Columns &mapped, const Columns &kept) {
    QStringList found;
    for (auto t = mapped.cbegin(); t != mapped.cend(); ++t) {
        for (const QString &column : t.value()) {
            if (!schema.value(t.key()).contains(column))
                found << QStringLiteral("%1.%2 is mapped but not in the schema").arg(t.key(), column);
        }
    }
    for (auto t = kept.cbegin(); t != kept.cend(); ++t) {
        for (const QString &column : t.value()) {
            if (!schema.value(t.key()).contains(column))
                found << QStringLiteral("%1.%2 is kept but not in the schema").arg(t.key(), column);
            if (mapped.value(t.key()).contains(column))
                found << QStringLiteral("%1.%2 is kept but mapped").arg(t.key(), column);
        }
    }
    for (auto t = schema.cbegin(); t != schema.cend(); ++t) {
        for (const QString &column : t.value()) {
            if (!mapped.value(t.key()).contains(column) && !kept.value(t.key()).contains(column))
                found << QStringLiteral("%1.%2 is in the schema but no table maps it").arg(t.key(), column);
        }
    }
    return found;
}

}  // namespace

class TestSchemaColumns : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;

    // The user tables of the database and their columns, from the system tables.
    Columns Schema() {
        BufferedQuery q;
        try {
            q.open(db_.Dm(), QStringLiteral("select trim(F.RDB$RELATION_NAME) T, trim(F.RDB$FIELD_NAME) C "
                                            "from RDB$RELATION_FIELDS F join RDB$RELATIONS R "
                                            "on R.RDB$RELATION_NAME = F.RDB$RELATION_NAME "
                                            "where coalesce(R.RDB$SYSTEM_FLAG, 0) = 0 and R.RDB$VIEW_BLR is null "
                                            "order by F.RDB$RELATION_NAME, F.RDB$FIELD_POSITION"));
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
        }
        Columns schema;
        for (q.first(); !q.eof(); q.next()) {
            RowReader r = q.reader();
            schema[r.text(QStringLiteral("T"))] << r.text(QStringLiteral("C"));
        }
        return schema;
    }

private slots:
    void initTestCase() { QVERIFY_OK(db_.Create(&error_)); }

    void everyColumnHasOneHome() {
        const Columns schema = Schema();
        QVERIFY(schema.value(QStringLiteral("PEDIDOS")).contains(QStringLiteral("COD_PEDIDOS")));
        const QStringList mismatches = Mismatches(schema, Mapped(), kKept);
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
    }

    // The check itself: a misspelt column of a table, and a column added to the schema alone.
    void mismatchesAreFound_data() {
        QTest::addColumn<Columns>("schema");
        QTest::addColumn<Columns>("mapped");
        QTest::addColumn<Columns>("kept");
        QTest::addColumn<QStringList>("expected");
        const Columns schema = {{"T", {"K", "A", "B"}}};
        QTest::newRow("matching") << schema << Columns{{"T", {"K", "A"}}} << Columns{{"T", {"B"}}} << QStringList{};
        QTest::newRow("misspelt") << schema << Columns{{"T", {"K", "A", "BB"}}} << Columns{}
                                  << QStringList{"T.BB is mapped but not in the schema",
                                                 "T.B is in the schema but no table maps it"};
        QTest::newRow("table unknown to the schema") << schema << Columns{{"T", {"K", "A", "B"}}, {"U", {"X"}}}
                                                     << Columns{} << QStringList{"U.X is mapped but not in the schema"};
        QTest::newRow("kept then mapped") << schema << Columns{{"T", {"K", "A", "B"}}} << Columns{{"T", {"B"}}}
                                          << QStringList{"T.B is kept but mapped"};
        QTest::newRow("kept, dropped from the schema")
            << schema << Columns{{"T", {"K", "A", "B"}}} << Columns{{"T", {"C"}}}
            << QStringList{"T.C is kept but not in the schema"};
    }
    void mismatchesAreFound() {
        QFETCH(Columns, schema);
        QFETCH(Columns, mapped);
        QFETCH(Columns, kept);
        QFETCH(QStringList, expected);
        QCOMPARE(Mismatches(schema, mapped, kept), expected);
    }
};

QTEST_GUILESS_MAIN(TestSchemaColumns)
#include "test_schema_columns.moc"
