// "Duplicar Nota" on a real embedded database: the copy equals its source but for the columns a new
// open order does not take (its layout among them), its items equal in every column, and a copy
// failing at its third item leaves no new row.
#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/database/copiar_pedido.h"
#include "engine/database/importacao_records.h"
#include "engine/database/pedido_records.h"
#include "engine/orders/importacao_do_pedido.h"
#include "engine/orders/salvar_nota.h"
#include "tests/engine/database/order_lines_samples.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_database.h"

#include <QSet>
#include <QtTest>

using namespace testsupport;

namespace {

// A fixed clock makes the copy's issue and exit times exactly comparable with this constant.
const QDateTime kAgora(QDate(2016, 2, 29), QTime(17, 45, 12));

// The table text is appended after "from", so callers may pass "TABLE where …" to count a subset.
// A database error fails the test.
int Count(TDM1 &dm, const QString &table) {
    BufferedQuery q;
    try {
        q.open(dm, QStringLiteral("select count(*) N from ") + table);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(e.message());
    }
    return q.reader().integer(QStringLiteral("N"));
}

// Null becomes "<null>", so a null and an empty string differ in comparisons and in failure
// messages.
QString Text(const QSqlRecord &r, const QString &column) {
    const QVariant v = r.value(column);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// Every item column filled, ST of situation 10 and the Simples columns included.
ItemPedido FullItem(const QString &referencia, int produto) {
    // Starts from SampleItem, switches the ICMS situation to 10 and fills the ST, Simples and
    // import columns too, so no item column is left empty.
    ItemPedido i = SampleItem(referencia, produto);
    i.S_TRIB = QStringLiteral("10");
    i.ICMSSN_MODBCST = 4;
    i.ICMSSN_PREDBCST = amount("1.1111");
    i.ICMSSN_PMVAST = amount("2.2222");
    i.ICMSSN_VBCST = amount("3.33");
    i.ICMSSN_PICMSST = amount("4.4444");
    i.ICMSSN_VICMSST = amount("5.55");
    i.ICMSSN_PREDBC = amount("6.6666");
    i.ICMSSN_PCREDSN = amount("7.7777");
    i.ICMSSN_VCREDICMSSN = amount("8.88");
    i.MODBCST = 5;
    i.PERC_MVAST = amount("40.1234");
    i.PERC_REDBCST = amount("9.9999");
    i.VALOR_BCST = amount("21.34");
    i.ALIQ_ICMSST = amount("18.0001");
    i.VALOR_ICMSST = amount("1.93");
    i.BASE_II = amount("100.01");
    i.VALOR_II = amount("10.02");
    i.VALOR_DESP_ADU = amount("3.03");
    i.VALOR_IOF = amount("0.04");
    // The relief kept in the total, a choice of the item's the copy keeps.
    i.VALOR_ICMS_DESON = amount("1.10");
    // IND_DEDUZ_DESON is given, with the relief value, as a value the item comparison after the
    // copy must find unchanged.
    i.IND_DEDUZ_DESON = 0;
    return i;
}

}  // namespace

class TestCopiarPedido : public QObject {
    Q_OBJECT

    TemporaryAppFolder home_;
    TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }

    // An order of the sample header with `itens`, a duplicata, a reference and an import
    // declaration, then marked authorised and cancelled with its issuing history filled.
    int Fonte(QList<ItemPedido> itens) {
        ListasDaNota listas;
        // Every item gets a CEST, and the first and last items get batches, medicine data and
        // IBS/CBS values. With a single item both sets go to the same item and the last set
        // overwrites the overlapping columns.
        for (ItemPedido &item : itens) item.CEST = QStringLiteral("0100100");
        // Batches and a medicine's data go with their items.
        if (!itens.isEmpty()) {
            itens.first().LOTES = {{QStringLiteral("L1"), amount("2.5"), QDate(2015, 1, 10), QDate(2017, 1, 31),
                                    QStringLiteral("AG1")},
                                   {QStringLiteral("L2"), amount("1"), QDate(2015, 2, 1), QDate(2017, 2, 28), {}}};
            itens.first().COD_ANVISA = QStringLiteral("ISENTO");
            itens.first().MOTIVO_ISENCAO_ANVISA = QStringLiteral("RDC 98/2016");
            itens.first().PRECO_MAXIMO_CONSUMIDOR = amount("45.90");
            // The reform's IBS and CBS as the item keeps them.
            itens.first().IBSCBS_CST = QStringLiteral("200");
            itens.first().IBSCBS_CCLASSTRIB = QStringLiteral("200034");
            itens.first().IBSCBS_VBC = amount("100");
            itens.first().IBSUF_PALIQ = amount("0.1");
            itens.first().IBSUF_PREDALIQ = amount("60");
            itens.first().IBSUF_PALIQEFET = amount("0.04");
            itens.first().IBSUF_VALOR = amount("0.04");
            itens.first().IBSMUN_PALIQ = amount("0");
            itens.first().IBSMUN_VALOR = amount("0");
            itens.first().CBS_PALIQ = amount("0.9");
            itens.first().CBS_PREDALIQ = amount("60");
            itens.first().CBS_PALIQEFET = amount("0.36");
            itens.first().CBS_VALOR = amount("0.36");
            itens.last().LOTES = {{QStringLiteral("L3"), amount("7"), QDate(2015, 3, 1), QDate(2016, 3, 1), {}}};
            // A deferral (gDif) too.
            itens.last().IBSCBS_CST = QStringLiteral("510");
            itens.last().IBSCBS_CCLASSTRIB = QStringLiteral("510001");
            itens.last().IBSCBS_VBC = amount("100");
            itens.last().IBSUF_PALIQ = amount("0.1");
            itens.last().IBSUF_PDIF = amount("100");
            itens.last().IBSUF_VDIF = amount("0.10");
            itens.last().IBSUF_VALOR = amount("0");
            itens.last().IBSMUN_PALIQ = amount("0");
            itens.last().IBSMUN_PDIF = amount("100");
            itens.last().IBSMUN_VDIF = amount("0");
            itens.last().IBSMUN_VALOR = amount("0");
            itens.last().CBS_PALIQ = amount("0.9");
            itens.last().CBS_PDIF = amount("40");
            itens.last().CBS_VDIF = amount("0.36");
            itens.last().CBS_VALOR = amount("0.54");
        }
        listas.itens = itens;
        listas.duplicatas = {SampleDuplicata("1", QDate(2016, 3, 1), "10")};
        listas.referencias = {ReferencedPaperInvoice()};
        // The header's payment, intermediary, FCP and destination-share columns are filled, so the
        // column-by-column comparison covers them.
        Pedido p = SampleOrder(1);
        p.COD_CLI_DESTINATARIO = 42;
        p.END_RETIRADA_DIF = true;
        p.END_ENTREGA_DIF = true;
        p.MEIO_PAGAMENTO = QStringLiteral("99");
        // The totals of the FCP, the relief and the destination's share go with the items.
        p.VALOR_ICMS_DESONERADO = amount("1.10");
        p.VALOR_FCP = amount("0.45");
        p.VALOR_FCPST = amount("0.20");
        p.VALOR_FCPST_RET = amount("0.30");
        p.VALOR_FCP_UFDEST = amount("0.40");
        p.VALOR_ICMS_UFDEST = amount("2.50");
        p.VALOR_ICMS_UFREMET = amount("0.00");
        p.DESCRICAO_MEIO_PAGAMENTO = QStringLiteral("Permuta de mercadorias");
        // A marketplace sale: the intermediary goes with the copy.
        p.INDPRESS = 2;
        p.IND_INTERMED = 1;
        p.CNPJ_INTERMED = QStringLiteral("11444777000161");
        p.ID_CAD_INT_TRAN = QStringLiteral("loja-0042");
        int cod = 0;
        // The save fills cod with the new order's key and, as the next block relies on, each
        // item's COD_PEDIDOS_ITENS in listas.
        QVNFE_RUN_OR_FAIL(SalvarNotaInteira(dm(), p, 1, cod, listas));
        if (!listas.itens.isEmpty()) {
            ImportacaoNFe di;
            // The import declaration hangs off the first saved item, so it can only be added after
            // the save.
            di.COD_PEDIDOS_ITENS = listas.itens[0].COD_PEDIDOS_ITENS;
            di.NUMERO = QStringLiteral("DI-1");
            QVNFE_RUN_OR_FAIL(IncluirImportacao(dm(), di));
        }
        try {
            // Marks the source as issued, with number, key, protocol, environment 1, bill,
            // trailer, authorisation time and layout, so the copy has history it must drop.
            executeSql(dm(),
                       "update PEDIDOS set NUM_NF = '123', STATUS = 1, SITNFE = 6, SITUACAO_NF = 'S', "
                       "CHAVE_NFE = '35151111222333000181550010000001231000045671', COD_NF = 45, COD_DV = 1, "
                       "NUM_PROT = '135150000000001', NUM_REC = '351000000000001', NSEQEVENTO = 2, TP_AMB = 1, "
                       "XML = 'NFe_123.xml', NUMERO_FATURA = 'F-1', VALOR_LIQUIDO_FATURA = 10, "
                       "TRANSP_REBOQUE_P1 = 'ABC1234', DATAHORA_AUTORIZACAO = '2016-01-02 10:00:00', "
                       "VERSAO_LEIAUTE = '3.10' "
                       "where COD_PEDIDOS = :C",
                       {{"C", cod}});
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
        }
        return cod;
    }

private slots:
    void initTestCase() { QVERIFY_OK(db_.Create(&error_)); }

    void copyEqualsItsSourceButForANewOrdersColumns() {
        const int fonte = Fonte({FullItem("A", 1), FullItem("B-çã", 2), SampleItem("C", 3)});
        int copia = 0;
        QVERIFY_RUNS(CopiarPedido(dm(), fonte, fixedClock(kAgora), 1, copia));
        // The copy is a new row whose key is greater than its source's.
        QVERIFY(copia > fonte);

        const QSqlRecord de = RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", fonte);
        const QSqlRecord para = RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", copia);
        QCOMPARE(para.value("DATAHORA_EMISSAO").toDateTime(), kAgora);
        QCOMPARE(para.value("DATAHORA_SAIDAENTRADA").toDateTime(), kAgora);
        // The source was set to 1 above, yet the copy gets 2.
        QCOMPARE(Text(para, "TP_AMB"), QStringLiteral("2"));  // homologação, whatever the source was
        QCOMPARE(Text(para, "SITUACAO_NF").trimmed(), QStringLiteral("N"));
        QCOMPARE(Text(para, "SITNFE"), QStringLiteral("0"));
        QCOMPARE(Text(para, "STATUS"), QStringLiteral("0"));  // to be transmitted
        QCOMPARE(Text(para, "COD_CLI_DESTINATARIO"), QStringLiteral("42"));
        QCOMPARE(Text(para, "MEIO_PAGAMENTO"), QStringLiteral("99"));
        QCOMPARE(Text(para, "DESCRICAO_MEIO_PAGAMENTO"), QStringLiteral("Permuta de mercadorias"));
        QCOMPARE(Text(para, "CNPJ_INTERMED"), QStringLiteral("11444777000161"));
        QCOMPARE(Text(para, "ID_CAD_INT_TRAN"), QStringLiteral("loja-0042"));
        // Nothing of the source's number, history, bill, places and trailers, nor of its layout: the
        // copy is generated in the one configured when it is, and issued at the moment it is generated
        // unless the clerk types its date.
        const QSet<QString> novos = {"COD_PEDIDOS",   "STATUS", "DATAHORA_EMISSAO", "DATAHORA_SAIDAENTRADA",
                                     "DATAHORA_EMISSAO_DIGITADA", "TP_AMB", "SITUACAO_NF", "SITNFE"};
        const QStringList vazios = {"NUM_NF",
                                    "CHAVE_NFE",
                                    "COD_NF",
                                    "COD_DV",
                                    "NUM_PROT",
                                    "NUM_REC",
                                    "NSEQEVENTO",
                                    "XML",
                                    "NUMERO_FATURA",
                                    "VALOR_ORIGINAL_FATURA",
                                    "VALOR_DESCONTO_FATURA",
                                    "VALOR_LIQUIDO_FATURA",
                                    "TRANSP_REBOQUE_P1",
                                    "TRANSP_UF_P1",
                                    "TRANSP_REBOQUE_P2",
                                    "TRANSP_UF_P2",
                                    "DATAHORA_AUTORIZACAO",
                                    "VERSAO_LEIAUTE",
                                    "END_RETIRADA_DIF",
                                    "END_ENTREGA_DIF",
                                    "LOGRADOURO_RETIRADA",
                                    "LOGRADOURO_ENTREGA"};
        for (const QString &c : vazios) {
            // Each of these columns must be filled in the source. A null in the copy then shows it
            // was cleared, not merely never set.
            QVERIFY2(!de.isNull(c), qPrintable(c));
            QVERIFY2(para.isNull(c), qPrintable(c));
        }
        int iguais = 0;
        // Every other column must match, including nulls, which Text turns into "<null>". Columns
        // ending in _RETIRADA or _ENTREGA are skipped, since the places are not copied.
        for (int c = 0; c < de.count(); ++c) {
            const QString nome = de.fieldName(c);
            if (novos.contains(nome) || vazios.contains(nome) || nome.endsWith("_RETIRADA") ||
                nome.endsWith("_ENTREGA")) {
                continue;
            }
            // Prefixing the column name makes a failure message say which column differs.
            QCOMPARE(nome + u'=' + Text(para, nome), nome + u'=' + Text(de, nome));
            if (!de.isNull(c)) ++iguais;
        }
        // More than 80 non-null columns compared equal, which keeps the loop from passing on a
        // mostly empty row.
        QVERIFY(iguais > 80);

        QList<ItemPedido> itensDe;
        QList<ItemPedido> itensPara;
        QVERIFY_RUNS(MostrarItensPedidos(dm(), fonte, itensDe));
        QVERIFY_RUNS(MostrarItensPedidos(dm(), copia, itensPara));
        QCOMPARE(itensPara.size(), 3);
        QCOMPARE(itensDe.first().LOTES.size(), 2);
        QCOMPARE(itensDe.last().LOTES.size(), 1);
        QCOMPARE(itensPara.first().IBSCBS_CCLASSTRIB, QStringLiteral("200034"));
        QCOMPARE(itensPara.first().CBS_PALIQEFET, std::optional<Decimal>(amount("0.36")));
        QCOMPARE(itensPara.last().CBS_PDIF, std::optional<Decimal>(amount("40")));
        QCOMPARE(itensPara.last().CBS_VDIF, std::optional<Decimal>(amount("0.36")));
        for (qsizetype i = 0; i < itensDe.size(); ++i) {
            // Each item of the copy has its own key and points at the copy. Both keys are then
            // overwritten with the source's so that == compares every remaining column, batches
            // included.
            QVERIFY(itensPara[i].COD_PEDIDOS_ITENS != itensDe[i].COD_PEDIDOS_ITENS);
            QCOMPARE(itensPara[i].COD_PEDIDOS, copia);
            itensPara[i].COD_PEDIDOS_ITENS = itensDe[i].COD_PEDIDOS_ITENS;
            itensPara[i].COD_PEDIDOS = fonte;
            QVERIFY2(itensPara[i] == itensDe[i], qPrintable(itensDe[i].REF_PRODUTOS));
        }
        // The source has a duplicata, a reference and an import declaration, but the copy takes
        // none of them.
        for (const char *tabela : {"COBRANCA_NFE", "NOTA_REFERENCIADA", "IMPORTACAO_NFE"}) {
            QCOMPARE(Count(dm(), QStringLiteral("%1 where COD_PEDIDOS = %2").arg(tabela).arg(copia)), 0);
        }
    }

    // Only a setting that says production copies into production: anything unreadable is homologação.
    void environmentFromTheConfiguration_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("setting");  // [NFe] AmbieteDestino
        QTest::addColumn<QString>("tpAmb");
        // The setting maps "0" to TP_AMB 1 and "1" to 2. Empty, non-numeric or missing settings
        // all give 2.
        QTest::newRow("production") << true << "0"
                                    << "1";
        QTest::newRow("homologação") << true << "1"
                                     << "2";
        QTest::newRow("empty") << true << ""
                               << "2";
        QTest::newRow("not a number") << true << "produção"
                                      << "2";
        QTest::newRow("no key") << false << ""
                                << "2";
    }
    void environmentFromTheConfiguration() {
        QFETCH(bool, present);
        QFETCH(QString, setting);
        QFETCH(QString, tpAmb);
        // The source has no items, so the copy must have none either, as the last check confirms.
        const int fonte = Fonte({});
        {
            // The inner block saves the file and ends the IniFile before CopiarPedido reads the
            // configuration.
            IniFile ini(CreateIniFile());
            if (present) {
                ini.writeString(QStringLiteral("NFe"), QStringLiteral("AmbieteDestino"), setting);
            } else {
                ini.deleteKey(QStringLiteral("NFe"), QStringLiteral("AmbieteDestino"));
            }
            QVERIFY(ini.save());
        }
        int copia = 0;
        // This call passes no fourth argument, unlike the other copies, and leaves TP_AMB to the
        // ini setting.
        QVERIFY_RUNS(CopiarPedido(dm(), fonte, fixedClock(kAgora), copia));
        QCOMPARE(Text(RowOf(dm(), "PEDIDOS", "COD_PEDIDOS", copia), "TP_AMB"), tpAmb);
        QCOMPARE(Count(dm(), QStringLiteral("PEDIDOS_ITENS where COD_PEDIDOS = %1").arg(copia)), 0);
    }

    void missingOrderCopiesNothing() {
        const int pedidos = Count(dm(), "PEDIDOS");
        int copia = -1;
        QString error;
        // An unknown key is refused with its message. copia keeps its -1 and the PEDIDOS count is
        // unchanged.
        QVERIFY_REFUSED(DatabaseError, error, CopiarPedido(dm(), 987654, fixedClock(kAgora), 1, copia));
        QCOMPARE(error, QStringLiteral("Pedido 987654 não encontrado."));
        QCOMPARE(copia, -1);
        QCOMPARE(Count(dm(), "PEDIDOS"), pedidos);
    }

    void copyFailingAtItemThreeLeavesNoNewRow() {
        ItemPedido terceiro = SampleItem("C", 3);
        terceiro.PRODUTO = QStringLiteral("FALHA");
        const int fonte = Fonte({FullItem("A", 1), FullItem("B", 2), terceiro, SampleItem("D", 4)});
        // The exception and trigger make the insert of any item named FALHA fail, here the third
        // of four.
        QVERIFY_RUNS(executeSql(dm(), "create exception FALHA_TESTE 'item três recusado'", {}));
        QVERIFY_RUNS(executeSql(dm(),
                                "create trigger ITEM_FALHA for PEDIDOS_ITENS active before insert position 10 as "
                                "begin if (NEW.PRODUTO = 'FALHA') then exception FALHA_TESTE; end",
                                {}));
        const int pedidos = Count(dm(), "PEDIDOS");
        const int itens = Count(dm(), "PEDIDOS_ITENS");
        int copia = 0;
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, CopiarPedido(dm(), fonte, fixedClock(kAgora), 1, copia));
        QVERIFY2(error.contains(QStringLiteral("item três recusado")), qPrintable(error));
        // copia stays 0, and neither table's count grows. The header and the first two items are
        // undone along with the failing one.
        QCOMPARE(copia, 0);
        QCOMPARE(Count(dm(), "PEDIDOS"), pedidos);
        QCOMPARE(Count(dm(), "PEDIDOS_ITENS"), itens);
        // The trigger is dropped so it cannot affect anything run after this case in the shared
        // database.
        QVERIFY_RUNS(executeSql(dm(), "drop trigger ITEM_FALHA", {}));
    }
};

QTEST_GUILESS_MAIN(TestCopiarPedido)
#include "test_copiar_pedido.moc"
