// Order records on a real embedded database: the composed insert and update run, and what they
// store loads back into the invoice pages' values by the loader's rules.
#include "engine/database/pedido_records.h"
#include "engine/orders/order_rules.h"
#include "tests/support/sample_records.h"
#include "tests/support/test_database.h"

#include <QtTest>

namespace {

using testsupport::amount;

// The sample order with the pickup and delivery places typed but not chosen (the saves must not take
// them), the issuer's CNPJ as bare digits, and amounts whose storing and rounding the cases look at.
Pedido NovoPedido() {
    Pedido p = testsupport::SampleOrder(1);
    // Seconds, and a day below 13, make a swapped day and month or a dropped time show up when the
    // order is read back.
    p.DATAHORA_EMISSAO = QDateTime(QDate(2016, 3, 5), QTime(14, 5, 9));
    // Bare digits, while SINTEGRA_INFO holds the punctuated form, so the folder lookup must
    // compare digits only.
    p.CNPJ_EMITENTE = QStringLiteral("11222333000181");
    p.END_RETIRADA_DIF = false;
    // Typed while END_RETIRADA_DIF is false; only the different-pickup case expects it to be
    // stored.
    p.COMPLEMENTO_RETIRADA = QStringLiteral("Galpão 2");
    p.END_ENTREGA_DIF = false;
    p.TRANSP_MUNICIPIO = QStringLiteral("São Francisco de Assis do Piauí");
    // Three decimals: VALOR_ICMS is expected back as 1.005, while the insert stores
    // VALOR_TOTALPRODUTO's 10.125 as 10.13.
    p.VALOR_ICMS = amount("1.005");
    p.VALOR_TOTALPRODUTO = amount("10.125");
    p.VALOR_FRETE = amount("15.3");
    p.VALOR_TOTAL_OUTROS = amount("1.25");
    p.VALOR_LIQUIDO_FATURA = amount("99.5");
    return p;
}

}  // namespace

class TestPedidoRecords : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }

    // RunComposed runs the composed statement; Inserir uses the int it returns as the new order's
    // key.
    int run(const StatementHolder &holder) { return testsupport::RunComposed(dm(), holder); }
    int Inserir(const Pedido &p, int ambiente = 1) {
        StatementHolder qryPedidosIns;
        // The insert is only composed into the holder here; it runs in `run`.
        QVNFE_RUN_OR_FAIL(InserirPedido(qryPedidosIns, p, ambiente));
        return run(qryPedidosIns);
    }
    Pedido Carregar(int cod, QString *pasta = nullptr) {
        Pedido p;
        QString folder;
        QVNFE_RUN_OR_FAIL(CarregarPedido(dm(), cod, p, folder));
        // The folder is handed out only when a pointer is given.
        if (pasta) *pasta = folder;
        return p;
    }
    QSqlRecord Row(int cod) {
        return testsupport::RowOf(dm(), QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), cod);
    }
    // `status` is a QVariant so that a NULL STATUS can be stored.
    void SetState(int cod, const QVariant &status, int sitNFe, const QString &situacao) {
        try {
            executeSql(dm(), "update PEDIDOS set STATUS = :S, SITNFE = :N, SITUACAO_NF = :T where COD_PEDIDOS = :K",
                       {{"S", status}, {"N", sitNFe}, {"T", situacao}, {"K", cod}});
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
        }
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(db_.Create(&error_));
        // The single issuer row, with its CGC punctuated. The loader hands back its PATH_ARQUIVOS
        // as the folder.
        QVERIFY_RUNS(executeSql(dm(),
                                "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, PATH_ARQUIVOS) "
                                "values (1, 'Indústria Açoriana Ltda', '11.222.333/0001-81', '/dados/NFe/Açoriana')",
                                {}));
    }

    void insertStoresTheHeaderAndLoadsItBack() {
        const Pedido p = NovoPedido();
        const int cod = Inserir(p);
        QVERIFY(cod > 0);

        RowReader row(Row(cod));
        // A new order starts at issuing step 0, situation 'N' and DANFE print type 1, with no
        // number.
        QCOMPARE(row.integer("SITNFE"), 0);
        QCOMPARE(row.text("SITUACAO_NF"), QStringLiteral("N"));
        QCOMPARE(row.integer("TIPO_IMP_DANFE"), 1);
        QVERIFY(row.isNull("NUM_NF"));
        QCOMPARE(row.text("FORMA_PGT"), QStringLiteral("1"));
        // TRANSP_QNT is stored as an integer from the text "3" and loads back as the text "3".
        QCOMPARE(row.integer("TRANSP_QNT"), 3);
        QCOMPARE(row.amount("VALOR_ICMS").toString(), QStringLiteral("1.005"));
        // Stored rounded to two places, 10.125 to 10.13, and VALOR_TOTALNF holds the same 10.13,
        // while VALOR_ICMS keeps 1.005.
        QCOMPARE(row.amount("VALOR_TOTALPRODUTO").toString(), QStringLiteral("10.13"));
        QCOMPARE(row.amount("VALOR_TOTALNF").toString(), QStringLiteral("10.13"));
        QCOMPARE(row.amount("TRANSP_PESO_L").toString(), QStringLiteral("10.125"));
        QVERIFY(row.ok());

        QString pasta;
        const Pedido l = Carregar(cod, &pasta);
        QCOMPARE(l.COD_PEDIDOS, cod);
        // The folder comes from the SINTEGRA_INFO row, matched through the issuer's bare-digit
        // CNPJ.
        QCOMPARE(pasta, QStringLiteral("/dados/NFe/Açoriana"));
        QCOMPARE(l.NATUREZA_OP, p.NATUREZA_OP);
        QCOMPARE(l.DATAHORA_EMISSAO, p.DATAHORA_EMISSAO);
        QCOMPARE(l.DATAHORA_SAIDAENTRADA, p.DATAHORA_SAIDAENTRADA);
        QCOMPARE(l.FORMA_PGT, 1);
        QCOMPARE(l.IDDEST, 2);
        QCOMPARE(l.CRT_EMITENTE, 3);
        QCOMPARE(l.NOME_EMITENTE, p.NOME_EMITENTE);
        QCOMPARE(l.NOME_DESTINATARIO, p.NOME_DESTINATARIO);
        QCOMPARE(l.TRANSP_MUNICIPIO, p.TRANSP_MUNICIPIO);
        QCOMPARE(l.TRANSP_QNT, QStringLiteral("3"));
        QCOMPARE(l.TRANSP_NRO, 12);
        QCOMPARE(l.TRANSP_REBOQUE_P2, p.TRANSP_REBOQUE_P2);
        QCOMPARE(l.TRANSP_UF_P2, p.TRANSP_UF_P2);
        QCOMPARE(l.VALOR_ICMS, amount("1.005"));
        QCOMPARE(l.VALOR_FRETE, amount("15.3"));
        QCOMPARE(l.VALOR_TOTAL_OUTROS, amount("1.25"));
        QCOMPARE(l.VALOR_LIQUIDO_FATURA, amount("99.5"));
        QCOMPARE(l.TRANSP_PESO_B, amount("11.5"));
        QCOMPARE(l.INFADFISCO, p.INFADFISCO);
        QCOMPARE(l.INFO_COMPLEMENTAR, p.INFO_COMPLEMENTAR);
        QCOMPARE(l.NUMERO_FATURA, p.NUMERO_FATURA);
        QCOMPARE(l.TIPO_IMP_DANFE, 1);

        // Stored as a date, day and month in their places.
        BufferedQuery parts;
        // Extracting day and month in the database shows the value is stored as a date with 5 as
        // the day and 3 as the month.
        QVERIFY_RUNS(parts.open(dm(),
                                "select extract(day from DATAHORA_EMISSAO) D, extract(month from DATAHORA_EMISSAO) M "
                                "from PEDIDOS where COD_PEDIDOS = :K",
                                {{"K", cod}}));
        QCOMPARE(parts.reader().integer("D"), 5);
        QCOMPARE(parts.reader().integer("M"), 3);
    }

    void listCodesUseTheirItems_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("stored");
        // clang-format off
        QTest::newRow("buyer presence 1") << "INDPRESS" << 1 << 1;
        QTest::newRow("buyer presence, fifth item") << "INDPRESS" << 4 << 9;
        QTest::newRow("IE indicator 2") << "INDIE_DESTINATARIO" << 2 << 2;
        QTest::newRow("IE indicator, fourth item") << "INDIE_DESTINATARIO" << 3 << 9;
        QTest::newRow("freight by issuer") << "TRANSP_FRETE_CONTA" << 0 << 0;
        QTest::newRow("no freight, fourth item") << "TRANSP_FRETE_CONTA" << 3 << 9;
        // clang-format on
    }
    void listCodesUseTheirItems() {
        QFETCH(QString, column);
        QFETCH(int, item);
        QFETCH(int, stored);
        Pedido p = NovoPedido();
        // A pointer to member picks which of the three optional int fields this row sets and reads
        // back.
        std::optional<int> Pedido::*field = column == "INDPRESS"             ? &Pedido::INDPRESS
                                            : column == "INDIE_DESTINATARIO" ? &Pedido::INDIE_DESTINATARIO
                                                                             : &Pedido::TRANSP_FRETE_CONTA;
        const int itemDoNove = column == "INDPRESS" ? 4 : 3;
        // The window stores the code of the chosen item and shows the item of the loaded code.
        p.*field = CodigoDeItem(item, itemDoNove);
        const int cod = Inserir(p);
        QCOMPARE(RowReader(Row(cod)).integer(column), stored);
        QCOMPARE(Carregar(cod).*field, stored);
        QCOMPARE(ItemDeCodigo(*(Carregar(cod).*field), itemDoNove), item);
    }

    void environmentSetsTpAmb_data() {
        QTest::addColumn<int>("ambiente");
        QTest::addColumn<int>("tpAmb");
        // clang-format off
        QTest::newRow("production") << 0 << 1;
        // ambiente 0 stores TP_AMB 1; ambiente 1 stores 2.
        QTest::newRow("homologação") << 1 << 2;
        // clang-format on
    }
    void environmentSetsTpAmb() {
        QFETCH(int, ambiente);
        QFETCH(int, tpAmb);
        const int cod = Inserir(NovoPedido(), ambiente);
        QCOMPARE(RowReader(Row(cod)).integer("TP_AMB"), tpAmb);
        Pedido l = Carregar(cod);
        StatementHolder qryPedidosIns;
        // Updating with the other environment, 1 - ambiente, flips TP_AMB between 1 and 2, which
        // is 3 - tpAmb.
        QVERIFY_RUNS(AlterarPedido(dm(), qryPedidosIns, l, 1 - ambiente));
        run(qryPedidosIns);
        QCOMPARE(RowReader(Row(cod)).integer("TP_AMB"), 3 - tpAmb);
    }

    // Without a different place the insert copies the issuer's (recipient's) address into the
    // pickup (delivery) columns, the update empties them; the loader then shows the own address.
    void placesWithoutADifferentAddress() {
        const Pedido p = NovoPedido();
        const int cod = Inserir(p);
        RowReader inserted(Row(cod));
        QCOMPARE(inserted.integer("END_RETIRADA_DIF"), 0);
        QCOMPARE(inserted.text("CPFCNPJ_RETIRADA"), p.CNPJ_EMITENTE);
        QCOMPARE(inserted.text("LOGRADOURO_RETIRADA"), p.ENDERECO_EMITENTE);
        QCOMPARE(inserted.text("NUMERO_RETIRADA"), p.NRO_EMITENTE);
        QCOMPARE(inserted.text("MUN_RETIRADA"), p.CIDADE_EMITENTE);
        QCOMPARE(inserted.integer("COD_MUN_RETIRADA"), p.COD_MUN_EMITENTE);
        QCOMPARE(inserted.integer("COD_PAIS_RETIRADA"), 1058);
        QCOMPARE(inserted.integer("END_ENTREGA_DIF"), 0);
        QCOMPARE(inserted.text("CPFCNPJ_ENTREGA"), p.CNPJ_DESTINATARIO);
        QCOMPARE(inserted.text("LOGRADOURO_ENTREGA"), p.ENDERECO_DESTINATARIO);
        QCOMPARE(inserted.text("MUN_ENTREGA"), p.CIDADE_DESTINATARIO);
        QCOMPARE(inserted.integer("COD_UF_ENTREGA"), 33);

        Pedido l = Carregar(cod);
        QVERIFY(!l.END_RETIRADA_DIF);
        QCOMPARE(l.LOGRADOURO_RETIRADA, p.ENDERECO_EMITENTE);
        QCOMPARE(l.BAIRRO_RETIRADA, p.BAIRRO_EMITENTE);
        QCOMPARE(l.COD_MUN_RETIRADA, p.COD_MUN_EMITENTE);
        QCOMPARE(l.LOGRADOURO_ENTREGA, p.ENDERECO_DESTINATARIO);
        QCOMPARE(l.COD_MUN_ENTREGA, p.COD_MUN_DESTINATARIO);

        StatementHolder qryPedidosIns;
        // The loaded order still has both flags false, so the update writes empty texts and 0
        // codes into the pickup and delivery columns.
        QVERIFY_RUNS(AlterarPedido(dm(), qryPedidosIns, l, 1));
        run(qryPedidosIns);
        RowReader updated(Row(cod));
        QCOMPARE(updated.integer("END_RETIRADA_DIF"), 0);
        QCOMPARE(updated.text("CPFCNPJ_RETIRADA"), QString());
        QCOMPARE(updated.text("LOGRADOURO_RETIRADA"), QString());
        QCOMPARE(updated.integer("COD_MUN_RETIRADA"), 0);
        QCOMPARE(updated.integer("COD_PAIS_RETIRADA"), 0);
        QCOMPARE(updated.text("LOGRADOURO_ENTREGA"), QString());
        QCOMPARE(updated.integer("COD_UF_ENTREGA"), 0);
        // Even with those columns empty, the loader fills the pickup address from the issuer's.
        QCOMPARE(Carregar(cod).LOGRADOURO_RETIRADA, p.ENDERECO_EMITENTE);
    }

    void differentPickupAddressIsKept() {
        Pedido p = NovoPedido();
        p.END_RETIRADA_DIF = true;
        const int cod = Inserir(p);
        RowReader row(Row(cod));
        QCOMPARE(row.integer("END_RETIRADA_DIF"), 1);
        // With END_RETIRADA_DIF true the typed pickup fields are stored as given. Delivery, still
        // false, copies the recipient's address.
        QCOMPARE(row.text("LOGRADOURO_RETIRADA"), p.LOGRADOURO_RETIRADA);
        QCOMPARE(row.text("CPFCNPJ_RETIRADA"), p.CPFCNPJ_RETIRADA);
        QCOMPARE(row.integer("COD_MUN_RETIRADA"), p.COD_MUN_RETIRADA);
        QCOMPARE(row.integer("END_ENTREGA_DIF"), 0);
        QCOMPARE(row.text("LOGRADOURO_ENTREGA"), p.ENDERECO_DESTINATARIO);

        const Pedido l = Carregar(cod);
        QVERIFY(l.END_RETIRADA_DIF);
        QCOMPARE(l.LOGRADOURO_RETIRADA, p.LOGRADOURO_RETIRADA);
        QCOMPARE(l.COMPLEMENTO_RETIRADA, p.COMPLEMENTO_RETIRADA);
        QCOMPARE(l.MUN_RETIRADA, p.MUN_RETIRADA);
        QCOMPARE(l.COD_MUN_RETIRADA, p.COD_MUN_RETIRADA);
        QVERIFY(!l.END_ENTREGA_DIF);
        QCOMPARE(l.LOGRADOURO_ENTREGA, p.ENDERECO_DESTINATARIO);
    }

    // The update changes the loaded order only, writes NUM_NF and the amounts as passed, keeps
    // TIPO_IMP_DANFE, and sends the order back to issuing step 0.
    void updateChangesTheLoadedOrderOnly() {
        const int cod = Inserir(NovoPedido());
        const int other = Inserir(NovoPedido());
        // TIPO_IMP_DANFE 2 is set directly and must survive the update. State -1 at step 4 is one
        // the update allows.
        QVERIFY_RUNS(executeSql(dm(), "update PEDIDOS set TIPO_IMP_DANFE = 2 where COD_PEDIDOS = :K", {{"K", cod}}));
        SetState(cod, -1, 4, QStringLiteral("N"));

        Pedido l = Carregar(cod);
        l.NUM_NF = QStringLiteral("123");
        l.NATUREZA_OP = QStringLiteral("Devolução de mercadoria");
        l.VALOR_TOTALPRODUTO = amount("10.125");
        StatementHolder qryPedidosIns;
        QVERIFY_RUNS(AlterarPedido(dm(), qryPedidosIns, l, 1));
        StatementResult result;
        QVERIFY_RUNS(result = qryPedidosIns.run(dm()));
        // Exactly one row changed, the loaded order's, leaving `other` as it was inserted.
        QCOMPARE(result.rowsAffected, 1);

        RowReader row(Row(cod));
        QCOMPARE(row.text("NUM_NF"), QStringLiteral("123"));
        QCOMPARE(row.text("NATUREZA_OP"), QStringLiteral("Devolução de mercadoria"));
        // The update writes 10.125 unrounded, unlike the insert, which stored 10.13.
        QCOMPARE(row.amount("VALOR_TOTALPRODUTO").toString(), QStringLiteral("10.125"));
        QCOMPARE(row.integer("TIPO_IMP_DANFE"), 2);
        // The update sends SITNFE back to 0.
        QCOMPARE(row.integer("SITNFE"), 0);
        QCOMPARE(row.text("SITUACAO_NF"), QStringLiteral("N"));
        RowReader untouched(Row(other));
        QCOMPARE(untouched.text("NATUREZA_OP"), NovoPedido().NATUREZA_OP);
        QVERIFY(untouched.isNull("NUM_NF"));
    }

    void sentOrFinalOrdersAreNotSaved_data() {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<int>("sitNFe");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("allowed");
        // clang-format off
        QTest::newRow("new") << QVariant(0) << 0 << "N" << true;
        QTest::newRow("signed, not sent") << QVariant(0) << 3 << "N" << true;
        QTest::newRow("rejected, queried again") << QVariant(-1) << 5 << "N" << true;
        QTest::newRow("rejected at reception") << QVariant(-1) << 4 << "N" << true;
        QTest::newRow("batch sent, receipt not read") << QVariant(0) << 4 << "N" << false;
        QTest::newRow("receipt not yet answered") << QVariant(0) << 5 << "N" << false;
        QTest::newRow("status empty counts as 0") << QVariant() << 5 << "N" << false;
        QTest::newRow("authorised") << QVariant(1) << 6 << "N" << false;
        QTest::newRow("number voided") << QVariant(2) << 0 << "N" << false;
        QTest::newRow("cancelled") << QVariant(1) << 6 << "S" << false;
        QTest::newRow("cancelled, padded") << QVariant(1) << 6 << "S " << false;
        // clang-format on
    }
    void sentOrFinalOrdersAreNotSaved() {
        QFETCH(QVariant, status);
        QFETCH(int, sitNFe);
        QFETCH(QString, situacao);
        QFETCH(bool, allowed);
        const int cod = Inserir(NovoPedido());
        SetState(cod, status, sitNFe, situacao);
        Pedido l = Carregar(cod);
        StatementHolder qryPedidosIns;
        QString error;
        // reasonOf gives the refusal text, empty when AlterarPedido ran through. A refusal must
        // also leave the holder with nothing composed.
        QCOMPARE((error = reasonOf([&] { AlterarPedido(dm(), qryPedidosIns, l, 1); })).isEmpty(), allowed);
        QCOMPARE(qryPedidosIns.isComposed(), allowed);
        QCOMPARE(error.isEmpty(), allowed);
    }

    void updateNeedsALoadedOrder() {
        StatementHolder qryPedidosIns;
        QString error;
        // Two orders are refused: one never loaded, and one whose key 999999 has no row. In both
        // cases the holder stays uncomposed.
        QVERIFY_REFUSED(DatabaseError, error, AlterarPedido(dm(), qryPedidosIns, NovoPedido(), 1));
        QVERIFY(!error.isEmpty());
        Pedido missing = NovoPedido();
        missing.COD_PEDIDOS = 999999;
        QVERIFY_REFUSED(DatabaseError, error, AlterarPedido(dm(), qryPedidosIns, missing, 1));
        QVERIFY(!qryPedidosIns.isComposed());
        Pedido p;
        QString pasta;
        QVERIFY_REFUSED(DatabaseError, error, CarregarPedido(dm(), 999999, p, pasta));
    }

    void volumeCount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");
        // clang-format off
        QTest::newRow("a number") << "12" << true << QVariant(12);
        // Empty text stores NULL. A non-number refuses the insert before anything is composed.
        QTest::newRow("empty is none") << "" << true << QVariant();
        QTest::newRow("not a number") << "doze" << false << QVariant();
        // clang-format on
    }
    void volumeCount() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QVariant, stored);
        Pedido p = NovoPedido();
        p.TRANSP_QNT = typed;
        StatementHolder qryPedidosIns;
        QString error;
        QCOMPARE((error = reasonOf([&] { InserirPedido(qryPedidosIns, p, 1); })).isEmpty(), accepted);
        QCOMPARE(qryPedidosIns.isComposed(), accepted);
        if (!accepted) return;
        // The key the insert returns reads back the row just written.
        RowReader row(Row(run(qryPedidosIns)));
        QCOMPARE(row.isNull("TRANSP_QNT"), stored.isNull());
        if (!stored.isNull()) QCOMPARE(row.integer("TRANSP_QNT"), stored.toInt());
    }

    void issuerFolderIsFoundByTheCnpjDigits_data() {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("folder");
        // clang-format off
        QTest::newRow("digits against a punctuated CGC") << "11222333000181" << "/dados/NFe/Açoriana";
        QTest::newRow("punctuated both") << "11.222.333/0001-81" << "/dados/NFe/Açoriana";
        QTest::newRow("unknown issuer") << "99888777000166" << "";
        QTest::newRow("no CNPJ") << "" << "";
        // clang-format on
    }
    void issuerFolderIsFoundByTheCnpjDigits() {
        QFETCH(QString, cnpj);
        QFETCH(QString, folder);
        Pedido p = NovoPedido();
        p.CNPJ_EMITENTE = cnpj;
        // Preset to "stale", so an empty result shows the loader overwrote the folder.
        QString pasta = QStringLiteral("stale");
        Carregar(Inserir(p), &pasta);
        QCOMPARE(pasta, folder);
    }
};

// QTEST_GUILESS_MAIN builds a main that runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestPedidoRecords)
#include "test_pedido_records.moc"
