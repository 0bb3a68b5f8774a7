// The order's commands on a real embedded database: the save and the delete that ask the order's
// rule as the row stands, also when another workstation changed it, and the register rows that an
// order takes its issuer's and recipient's address from.
#include "engine/database/cadastro_records.h"
#include "engine/database/copiar_pedido.h"
#include "engine/database/emitente_records.h"
#include "engine/database/pedido_records.h"
#include "engine/issuing/road_order.h"
#include "engine/orders/excluir_pedido.h"
#include "engine/orders/order_rules.h"
#include "engine/orders/partes_do_pedido.h"
#include "engine/orders/salvar_nota.h"
#include "tests/support/sample_records.h"
#include "tests/support/test_database.h"

#include <QtTest>

#include <functional>

using OrderCommand = std::function<void(TDM1 &, int)>;
Q_DECLARE_METATYPE(OrderCommand)

class TestOrderRows : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }
    // A second connection to the same database file, as another workstation holds one.
    TDM1 other_{QStringLiteral("other workstation")};

    void exec(const QString &sql, const SqlParams &params = {}) {
        try {
            executeSql(dm(), sql, params);
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
        }
    }
    int count(const QString &sql, int cod) {
        BufferedQuery q;
        try {
            q.open(dm(), sql, {{QStringLiteral("C"), cod}});
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
        }
        return q.record().value(0).toInt();
    }
    int order() {
        StatementHolder insert;
        QVNFE_RUN_OR_FAIL(InserirPedido(insert, testsupport::SampleOrder(1), 1));
        return testsupport::RunComposed(dm(), insert);
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(db_.Create(&error_));
        DatabaseSettings settings;
        settings.databasePath = db_.Path();
        settings.password = QStringLiteral("masterkey");
        QVERIFY_RUNS(other_.connect(settings));
    }
    void cleanupTestCase() { QVERIFY_RUNS(other_.IBTransaction1.commit()); }

    // An open order without a number goes with its items and instalments; an order whose row says
    // it left for the authority stays whole, with the rule's reason, whatever the list showed.
    void deleteAsksTheRule_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open") << ""
                              << "";
        QTest::newRow("numbered meanwhile") << "NUM_NF = '10', SITNFE = 4"
                                            << "A nota já foi transmitida e não pode ser deletada.";
        QTest::newRow("batch on its way") << "NUM_LOTE_NFE = '5'"
                                          << "A nota já foi transmitida e não pode ser deletada.";
        QTest::newRow("authorised") << "STATUS = 1, NUM_NF = '10'"
                                    << "A nota já foi transmitida e não pode ser deletada.";
    }
    void deleteAsksTheRule() {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        const int cod = order();
        exec(QStringLiteral("insert into PEDIDOS_ITENS (COD_PEDIDOS, NUM_ITEM) values (:C, 1)"),
             {{QStringLiteral("C"), cod}});
        exec(QStringLiteral("insert into COBRANCA_NFE (COD_PEDIDOS, NUM_DUPLICATA) values (:C, '1')"),
             {{QStringLiteral("C"), cod}});
        if (!change.isEmpty()) {
            exec(QStringLiteral("update PEDIDOS set %1 where COD_PEDIDOS = :C").arg(change),
                 {{QStringLiteral("C"), cod}});
        }
        QString error;
        QCOMPARE((error = reasonOf([&] { ExcluirPedido(dm(), cod); })).isEmpty(), reason.isEmpty());
        QCOMPARE(error, reason);
        const int kept = reason.isEmpty() ? 0 : 1;
        QCOMPARE(count(QStringLiteral("select count(*) from PEDIDOS where COD_PEDIDOS = :C"), cod), kept);
        QCOMPARE(count(QStringLiteral("select count(*) from PEDIDOS_ITENS where COD_PEDIDOS = :C"), cod), kept);
        QCOMPARE(count(QStringLiteral("select count(*) from COBRANCA_NFE where COD_PEDIDOS = :C"), cod), kept);
    }

    // Another workstation changes the order and commits while this one's transaction still sees the
    // order as it was (the save's "Salvando..." delay, the delete's question): the save and the
    // delete see that change and refuse with the rule's reason, or go on when the order still
    // allows them; never the database's conflict.
    void changedAtAnotherWorkstation_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("reason");
        const QString awaited = QStringLiteral(
            "O lote desta nota já foi transmitido e aguarda o retorno da SEFAZ.\n"
            "Consulte o retorno (Transmitir) antes de alterar a nota.");
        const QString transmitted = QStringLiteral("A nota já foi transmitida e não pode ser deletada.");
        QTest::newRow("save, transmitted") << "NUM_NF = '10', SITNFE = 4, NUM_LOTE_NFE = '5'" << false << awaited;
        QTest::newRow("save, still open") << "NATUREZA_OP = 'Outra natureza'" << false << "";
        QTest::newRow("delete, transmitted") << "NUM_NF = '10', SITNFE = 4, NUM_LOTE_NFE = '5'" << true << transmitted;
        QTest::newRow("delete, still open") << "NATUREZA_OP = 'Outra natureza'" << true << "";
    }
    void changedAtAnotherWorkstation() {
        QFETCH(QString, change);
        QFETCH(bool, deleting);
        QFETCH(QString, reason);
        int cod = order();
        Pedido p;
        QVERIFY_RUNS(LerPedido(dm(), cod, p));
        p.INFO_COMPLEMENTAR = QStringLiteral("Digitado nesta estação");
        QVERIFY_RUNS(ConferirNota(dm(), p, 1, true));

        QVERIFY_RUNS(other_.IBTransaction1.commitRetaining());  // it sees the new order
        QVERIFY_RUNS(executeSql(other_, QStringLiteral("update PEDIDOS set %1 where COD_PEDIDOS = :C").arg(change),
                                {{QStringLiteral("C"), cod}}));

        ListasDaNota listas;
        const QString error = reasonOf([&] {
            if (deleting) {
                ExcluirPedido(dm(), cod);
            } else {
                SalvarNotaInteira(dm(), p, 1, cod, listas);
            }
        });
        QCOMPARE(error, reason);
        const int kept = deleting && reason.isEmpty() ? 0 : 1;
        QCOMPARE(count(QStringLiteral("select count(*) from PEDIDOS where COD_PEDIDOS = :C"), cod), kept);
        if (!deleting) {
            const bool saved = reason.isEmpty();
            QCOMPARE(count(QStringLiteral("select count(*) from PEDIDOS where COD_PEDIDOS = :C and "
                                          "INFO_COMPLEMENTAR = 'Digitado nesta estação'"),
                           cod),
                     saved ? 1 : 0);
        }
    }

    // Every command that reads or changes an order by its key tells a missing one alike, as the
    // one kind its callers tell apart from a database that cannot be read.
    void missingOrder_data() {
        QTest::addColumn<OrderCommand>("command");
        using Command = OrderCommand;
        QTest::newRow("delete") << Command([](TDM1 &dm, int cod) { ExcluirPedido(dm, cod); });
        QTest::newRow("read") << Command([](TDM1 &dm, int cod) {
            Pedido p;
            LerPedido(dm, cod, p);
        });
        QTest::newRow("load for the pages") << Command([](TDM1 &dm, int cod) {
            Pedido p;
            QString pasta;
            CarregarPedido(dm, cod, p, pasta);
        });
        QTest::newRow("files folder") << Command([](TDM1 &dm, int cod) { PastaArquivosDoPedido(dm, cod); });
        QTest::newRow("may change") << Command([](TDM1 &dm, int cod) { PedidoAlteravel(dm, cod); });
        QTest::newRow("road") << Command([](TDM1 &dm, int cod) { lerPedidoDaEmissao(dm, cod); });
        QTest::newRow("road re-read") << Command([](TDM1 &dm, int cod) {
            Pedido p;
            relerDoPedido(dm, cod, {&Pedido::SITNFE}, p);
        });
        QTest::newRow("copy") << Command([](TDM1 &dm, int cod) {
            int novo = 0;
            CopiarPedido(dm, cod, fixedClock(QDateTime(QDate(2026, 1, 5), QTime(9, 0))), 1, novo);
        });
    }
    void missingOrder() {
        QFETCH(OrderCommand, command);
        QString error;
        QVERIFY_REFUSED(PedidoNaoEncontrado, error, command(dm(), 987654));
        QCOMPARE(error, QStringLiteral("Pedido 987654 não encontrado."));
    }

    // The order takes the register's key and address; its names, documents and contacts stay as
    // the invoice's fields gave them.
    void issuerAndCustomerRows() {
        Emitente e;
        e.NOME_CONTRIBUINTE = QStringLiteral("Loja do Registro");
        e.CGC = QStringLiteral("11.222.333/0001-81");
        e.LOGRADOURO = QStringLiteral("Avenida São João");
        e.NRO = QStringLiteral("77");
        e.COMPLEMENTO = QStringLiteral("Loja 2");
        e.BAIRRO = QStringLiteral("Centro");
        e.CEP = QStringLiteral("01035000");
        e.MUNICIPIO = QStringLiteral("São Paulo");
        e.UF = QStringLiteral("SP");
        e.PAIS = QStringLiteral("BRASIL");
        e.COD_MUNICIPIO = 3550308;
        e.COD_UF = 35;
        e.COD_PAIS = 1058;
        e.SERIE_NF = e.MODELO_NF = e.NUM_PROX_NF = QStringLiteral("1");
        StatementHolder insert;
        QVERIFY_RUNS(InserirEmitente(insert, e));
        const int codEmitente = testsupport::RunComposed(dm(), insert);

        Cliente c;
        c.NOME = QStringLiteral("Cliente do Registro");
        c.ENDERECO = QStringLiteral("Rua Ñandú");
        c.NRO = QStringLiteral("9");
        c.REFERENCIA = QStringLiteral("Fundos");
        c.BAIRRO = QStringLiteral("Vila Nova");
        c.CEP = QStringLiteral("80000000");
        c.CIDADE = QStringLiteral("Curitiba");
        c.UF = QStringLiteral("PR");
        c.PAIS = QStringLiteral("BRASIL");
        c.COD_CIDADE = 4106902;
        c.COD_UF = 41;
        c.COD_PAIS = 1058;
        c.CGCCPF = QStringLiteral("529.982.247-25");
        c.TIPO = QStringLiteral("C");
        QVERIFY_RUNS(InserirCliente(insert, c));
        const int codCliente = testsupport::RunComposed(dm(), insert);

        Pedido p;
        p.NOME_EMITENTE = QStringLiteral("Nome da tela");
        p.CNPJ_DESTINATARIO = QStringLiteral("documento da tela");
        QVERIFY_RUNS(CopiarEmitenteParaPedido(dm(), codEmitente, p));
        QVERIFY_RUNS(CopiarClienteParaPedido(dm(), codCliente, p));
        QCOMPARE(p.COD_EMITENTE.value_or(0), codEmitente);
        QCOMPARE(QStringList({p.ENDERECO_EMITENTE, p.NRO_EMITENTE, p.COMPLEMENTO_EMITENTE, p.BAIRRO_EMITENTE,
                              p.CEP_EMITENTE, p.CIDADE_EMITENTE, p.UF_EMITENTE, p.PAIS_EMITENTE}),
                 QStringList({e.LOGRADOURO, e.NRO, e.COMPLEMENTO, e.BAIRRO, e.CEP, e.MUNICIPIO, e.UF, e.PAIS}));
        QVERIFY(p.COD_MUN_EMITENTE == e.COD_MUNICIPIO);
        QVERIFY(p.COD_UF_EMITENTE == e.COD_UF);
        QVERIFY(p.COD_PAIS_EMITENTE == e.COD_PAIS);
        QCOMPARE(p.COD_CLI_DESTINATARIO.value_or(0), codCliente);
        QCOMPARE(
            QStringList({p.ENDERECO_DESTINATARIO, p.NRO_DESTINATARIO, p.COMPLEMENTO_DESTINATARIO, p.BAIRRO_DESTINATARIO,
                         p.CEP_DESTINATARIO, p.CIDADE_DESTINATARIO, p.UF_DESTINATARIO, p.PAIS_DESTINATARIO}),
            QStringList({c.ENDERECO, c.NRO, c.REFERENCIA, c.BAIRRO, c.CEP, c.CIDADE, c.UF, c.PAIS}));
        QVERIFY(p.COD_MUN_DESTINATARIO == c.COD_CIDADE);
        QVERIFY(p.COD_UF_DESTINATARIO == c.COD_UF);
        QVERIFY(p.COD_PAIS_DESTINATARIO == c.COD_PAIS);
        QCOMPARE(p.NOME_EMITENTE, QStringLiteral("Nome da tela"));
        QCOMPARE(p.CNPJ_DESTINATARIO, QStringLiteral("documento da tela"));
    }

    // No register row: key 0 (no pick) or a row deleted meanwhile; the order is left as it was.
    void registerRowMissing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("no pick") << 0;
        QTest::newRow("no such row") << 987654;
    }
    void registerRowMissing() {
        QFETCH(int, key);
        Pedido p;
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, CopiarEmitenteParaPedido(dm(), key, p));
        QCOMPARE(error, QStringLiteral("Emitente não encontrado no cadastro."));
        QVERIFY_REFUSED(DatabaseError, error, CopiarClienteParaPedido(dm(), key, p));
        QCOMPARE(error, QStringLiteral("Cliente não encontrado no cadastro."));
        QVERIFY(!p.COD_EMITENTE && !p.COD_CLI_DESTINATARIO);
    }
};

QTEST_GUILESS_MAIN(TestOrderRows)
#include "test_order_rows.moc"
