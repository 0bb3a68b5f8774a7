// Order records on a real embedded database: the composed insert and update run, and what they
// store loads back into the invoice pages' values by the loader's rules.
#include "pedido_records.h"
#include "test_database.h"

#include <QtTest>

namespace {

#define QVERIFY_OK(call)                      \
    do {                                      \
        QString error_;                       \
        QVERIFY2((call), qPrintable(error_)); \
    } while (false)

Decimal D(const char *text) { return *Decimal::Parse(QString::fromLatin1(text)); }

Pedido NovoPedido() {
    Pedido p;
    p.MODELO_NF = QStringLiteral("55");
    p.SERIE_NF = QStringLiteral("1");
    p.NATUREZA_OP = QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros");
    p.DATAHORA_EMISSAO = QDateTime(QDate(2016, 3, 5), QTime(14, 5, 9));
    p.DATAHORA_SAIDAENTRADA = QDateTime(QDate(2016, 3, 6), QTime(8, 0, 0));
    p.TP_NF = 1;
    p.FORMA_PGT = 1;
    p.TIPO_EMIS_NFE = 1;
    p.FIN_NFE = 1;
    p.IDDEST = 2;
    p.INDFINAL = 1;
    p.INDPRESS = 1;
    p.UF_EMITENTE_NFE = 35;
    p.COD_MUNFG = 3550308;
    p.AUTXML_CNPJCPF = QStringLiteral("99999999000199");

    p.COD_EMITENTE = 1;
    p.NOME_EMITENTE = QStringLiteral("Indústria Açoriana Ltda");
    p.NOME_FANTASIA_EMITENTE = QStringLiteral("Açoriana");
    p.CNPJ_EMITENTE = QStringLiteral("11222333000181");
    p.IE_EMITENTE = QStringLiteral("123456789");
    p.IM_EMITENTE = QStringLiteral("998877");
    p.CNAE_EMITENTE = QStringLiteral("4751201");
    p.CRT_EMITENTE = 3;
    p.FONE_EMITENTE = QStringLiteral("1122223333");
    p.EMAIL_EMITENTE = QStringLiteral("nfe@acoriana.com.br");
    p.ENDERECO_EMITENTE = QStringLiteral("Avenida Paulista");
    p.NRO_EMITENTE = QStringLiteral("1000");
    p.COMPLEMENTO_EMITENTE = QStringLiteral("Conjunto 5");
    p.BAIRRO_EMITENTE = QStringLiteral("Bela Vista");
    p.CEP_EMITENTE = QStringLiteral("01310100");
    p.CIDADE_EMITENTE = QStringLiteral("São Paulo");
    p.COD_MUN_EMITENTE = 3550308;
    p.UF_EMITENTE = QStringLiteral("SP");
    p.COD_UF_EMITENTE = 35;
    p.PAIS_EMITENTE = QStringLiteral("BRASIL");
    p.COD_PAIS_EMITENTE = 1058;

    // A pickup place typed but not chosen: the saves must not take it.
    p.CPFCNPJ_RETIRADA = QStringLiteral("44555666000177");
    p.LOGRADOURO_RETIRADA = QStringLiteral("Rua do Depósito");
    p.NUMERO_RETIRADA = QStringLiteral("77");
    p.COMPLEMENTO_RETIRADA = QStringLiteral("Galpão 2");
    p.BAIRRO_RETIRADA = QStringLiteral("Industrial");
    p.MUN_RETIRADA = QStringLiteral("Guarulhos");
    p.COD_MUN_RETIRADA = 3518800;
    p.UF_RETIRADA = QStringLiteral("SP");
    p.COD_UF_RETIRADA = 35;
    p.CEP_RETIRADA = QStringLiteral("07000000");
    p.PAIS_RETIRADA = QStringLiteral("BRASIL");
    p.COD_PAIS_RETIRADA = 1058;

    p.COD_CLI_DESTINATARIO = 7;
    p.NOME_DESTINATARIO = QStringLiteral("João da Silva Ávila");
    p.CNPJ_DESTINATARIO = QStringLiteral("12345678000195");
    p.IE_DESTINATARIO = QStringLiteral("110042490114");
    p.INDIE_DESTINATARIO = 1;
    p.FONE_DESTINATARIO = QStringLiteral("2133334444");
    p.EMAIL_DESTINATARIO = QStringLiteral("compras@cliente.com.br");
    p.ENDERECO_DESTINATARIO = QStringLiteral("Rua São Bento");
    p.NRO_DESTINATARIO = QStringLiteral("120");
    p.COMPLEMENTO_DESTINATARIO = QStringLiteral("Sala 3");
    p.BAIRRO_DESTINATARIO = QStringLiteral("Centro");
    p.CEP_DESTINATARIO = QStringLiteral("20010000");
    p.CIDADE_DESTINATARIO = QStringLiteral("Rio de Janeiro");
    p.COD_MUN_DESTINATARIO = 3304557;
    p.UF_DESTINATARIO = QStringLiteral("RJ");
    p.COD_UF_DESTINATARIO = 33;
    p.PAIS_DESTINATARIO = QStringLiteral("BRASIL");
    p.COD_PAIS_DESTINATARIO = 1058;

    p.CPFCNPJ_ENTREGA = QStringLiteral("98765432000110");
    p.LOGRADOURO_ENTREGA = QStringLiteral("Rua da Entrega");
    p.NUMERO_ENTREGA = QStringLiteral("9");
    p.COMPLEMENTO_ENTREGA = QStringLiteral("Fundos");
    p.BAIRRO_ENTREGA = QStringLiteral("Lapa");
    p.MUN_ENTREGA = QStringLiteral("Niterói");
    p.COD_MUN_ENTREGA = 3303302;
    p.UF_ENTREGA = QStringLiteral("RJ");
    p.COD_UF_ENTREGA = 33;
    p.CEP_ENTREGA = QStringLiteral("24000000");
    p.PAIS_ENTREGA = QStringLiteral("BRASIL");
    p.COD_PAIS_ENTREGA = 1058;

    p.TRANSP_FRETE_CONTA = 1;
    p.TRANSP_NOME = QStringLiteral("Transportes Rápidos");
    p.TRANSP_CNPJ_CPF = QStringLiteral("33.444.555/0001-66");
    p.TRANSP_IE = QStringLiteral("ISENTO");
    p.TRANSP_ENDER = QStringLiteral("Rodovia Anhanguera km 20");
    p.TRANSP_MUNICIPIO = QStringLiteral("São Francisco de Assis do Piauí");
    p.TRANSP_UF = QStringLiteral("PI");
    p.TRANSP_PLACA_VEICULO = QStringLiteral("ABC1D23");
    p.TRANSP_UF_VEICULO = QStringLiteral("SP");
    p.TRANSP_REBOQUE_P1 = QStringLiteral("REB1A11");
    p.TRANSP_UF_P1 = QStringLiteral("SP");
    p.TRANSP_REBOQUE_P2 = QStringLiteral("REB2B22");
    p.TRANSP_UF_P2 = QStringLiteral("MG");
    p.TRANSP_QNT = QStringLiteral("3");
    p.TRANSP_ESPECIE = QStringLiteral("Caixa");
    p.TRANSP_MARCA = QStringLiteral("Açoriana");
    p.TRANSP_NRO = 12;
    p.TRANSP_PESO_L = D("10.125");
    p.TRANSP_PESO_B = D("11.5");

    p.BASE_ICMS = D("1000");
    p.VALOR_ICMS = D("1.005");
    p.BASE_ICMS_SUBST = D("0");
    p.VALOR_ICMS_SUBST = D("0");
    p.VALOR_ISENTO_ICMS = D("2.5");
    p.VALOR_TOTALPRODUTO = D("10.125");
    p.VALOR_FRETE = D("15.3");
    p.DESCONTO = D("0.01");
    p.VALOR_TOTAL_II = D("0");
    p.BASE_IPI = D("100");
    p.VALOR_IPI = D("5");
    p.VALOR_ISENTO_IPI = D("0");
    p.VALOR_PIS = D("0.65");
    p.VALOR_COFINS = D("3");
    p.VALOR_TOTAL_OUTROS = D("1.25");
    p.VALOR_TOTALNF = D("10.125");
    p.VTOTTRIB = D("3.33");

    p.NUMERO_FATURA = QStringLiteral("FAT-1");
    p.VALOR_ORIGINAL_FATURA = D("100");
    p.VALOR_DESCONTO_FATURA = D("0.5");
    p.VALOR_LIQUIDO_FATURA = D("99.5");
    p.INFADFISCO = QStringLiteral("Informação ao fisco: redução de base conforme convênio");
    p.INFO_COMPLEMENTAR = QStringLiteral("Pedido nº 123 — entrega às 8h");
    return p;
}

}  // namespace

class TestPedidoRecords : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }

    int Run(const StatementHolder &holder) {
        StatementResult result;
        QString error;
        if (!holder.Run(dm(), &result, &error)) qFatal("%s", qPrintable(error));
        return result.returned.value(0).toInt();
    }
    int Inserir(const Pedido &p, int ambiente = 1) {
        StatementHolder qryPedidosIns;
        QString error;
        if (!InserirPedido(qryPedidosIns, p, ambiente, &error)) qFatal("%s", qPrintable(error));
        return Run(qryPedidosIns);
    }
    Pedido Carregar(int cod, QString *pasta = nullptr) {
        Pedido p;
        QString folder;
        QString error;
        if (!CarregarPedido(dm(), cod, p, folder, &error)) qFatal("%s", qPrintable(error));
        if (pasta) *pasta = folder;
        return p;
    }
    QSqlRecord Row(int cod) {
        BufferedQuery query;
        QString error;
        if (!query.Open(dm(), "select * from PEDIDOS where COD_PEDIDOS = :K", {{"K", cod}}, &error)) {
            qFatal("%s", qPrintable(error));
        }
        return query.Record();
    }
    void SetState(int cod, const QVariant &status, int sitNFe, const QString &situacao) {
        QString error;
        if (!ExecuteSql(dm(), "update PEDIDOS set STATUS = :S, SITNFE = :N, SITUACAO_NF = :T where COD_PEDIDOS = :K",
                        {{"S", status}, {"N", sitNFe}, {"T", situacao}, {"K", cod}}, nullptr, &error)) {
            qFatal("%s", qPrintable(error));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(db_.Create(&error_));
        QVERIFY_OK(ExecuteSql(dm(),
                              "insert into SINTEGRA_INFO (COD_SINTEGRA_INFO, NOME_CONTRIBUINTE, CGC, PATH_ARQUIVOS) "
                              "values (1, 'Indústria Açoriana Ltda', '11.222.333/0001-81', '/dados/NFe/Açoriana')",
                              {}, nullptr, &error_));
    }

    void insertStoresTheHeaderAndLoadsItBack() {
        const Pedido p = NovoPedido();
        const int cod = Inserir(p);
        QVERIFY(cod > 0);

        RowReader row(Row(cod));
        QCOMPARE(row.Integer("SITNFE"), 0);
        QCOMPARE(row.Text("SITUACAO_NF"), QStringLiteral("N"));
        QCOMPARE(row.Integer("TIPO_IMP_DANFE"), 1);
        QVERIFY(row.IsNull("NUM_NF"));
        QCOMPARE(row.Text("FORMA_PGT"), QStringLiteral("1"));
        QCOMPARE(row.Integer("TRANSP_QNT"), 3);
        QCOMPARE(row.Amount("VALOR_ICMS").ToString(), QStringLiteral("1.005"));
        QCOMPARE(row.Amount("VALOR_TOTALPRODUTO").ToString(), QStringLiteral("10.13"));
        QCOMPARE(row.Amount("VALOR_TOTALNF").ToString(), QStringLiteral("10.13"));
        QCOMPARE(row.Amount("TRANSP_PESO_L").ToString(), QStringLiteral("10.125"));
        QVERIFY(row.Ok());

        QString pasta;
        const Pedido l = Carregar(cod, &pasta);
        QCOMPARE(l.COD_PEDIDOS, cod);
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
        QCOMPARE(l.VALOR_ICMS, D("1.005"));
        QCOMPARE(l.VALOR_FRETE, D("15.3"));
        QCOMPARE(l.VALOR_TOTAL_OUTROS, D("1.25"));
        QCOMPARE(l.VALOR_LIQUIDO_FATURA, D("99.5"));
        QCOMPARE(l.TRANSP_PESO_B, D("11.5"));
        QCOMPARE(l.INFADFISCO, p.INFADFISCO);
        QCOMPARE(l.INFO_COMPLEMENTAR, p.INFO_COMPLEMENTAR);
        QCOMPARE(l.NUMERO_FATURA, p.NUMERO_FATURA);
        QCOMPARE(l.TIPO_IMP_DANFE, 1);

        // Stored as a date, day and month in their places.
        BufferedQuery parts;
        QVERIFY_OK(parts.Open(dm(),
                              "select extract(day from DATAHORA_EMISSAO) D, extract(month from DATAHORA_EMISSAO) M "
                              "from PEDIDOS where COD_PEDIDOS = :K",
                              {{"K", cod}}, &error_));
        QCOMPARE(parts.Reader().Integer("D"), 5);
        QCOMPARE(parts.Reader().Integer("M"), 3);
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
        int Pedido::*field = column == "INDPRESS"             ? &Pedido::INDPRESS
                             : column == "INDIE_DESTINATARIO" ? &Pedido::INDIE_DESTINATARIO
                                                              : &Pedido::TRANSP_FRETE_CONTA;
        p.*field = item;
        const int cod = Inserir(p);
        QCOMPARE(RowReader(Row(cod)).Integer(column), stored);
        QCOMPARE(Carregar(cod).*field, item);
    }

    void environmentSetsTpAmb_data() {
        QTest::addColumn<int>("ambiente");
        QTest::addColumn<int>("tpAmb");
        // clang-format off
        QTest::newRow("production") << 0 << 1;
        QTest::newRow("homologação") << 1 << 2;
        // clang-format on
    }
    void environmentSetsTpAmb() {
        QFETCH(int, ambiente);
        QFETCH(int, tpAmb);
        const int cod = Inserir(NovoPedido(), ambiente);
        QCOMPARE(RowReader(Row(cod)).Integer("TP_AMB"), tpAmb);
        Pedido l = Carregar(cod);
        StatementHolder qryPedidosIns;
        QVERIFY_OK(AlterarPedido(dm(), qryPedidosIns, l, 1 - ambiente, &error_));
        Run(qryPedidosIns);
        QCOMPARE(RowReader(Row(cod)).Integer("TP_AMB"), 3 - tpAmb);
    }

    // Without a different place the insert copies the issuer's (recipient's) address into the
    // pickup (delivery) columns, the update empties them; the loader then shows the own address.
    void placesWithoutADifferentAddress() {
        const Pedido p = NovoPedido();
        const int cod = Inserir(p);
        RowReader inserted(Row(cod));
        QCOMPARE(inserted.Integer("END_RETIRADA_DIF"), 0);
        QCOMPARE(inserted.Text("CPFCNPJ_RETIRADA"), p.CNPJ_EMITENTE);
        QCOMPARE(inserted.Text("LOGRADOURO_RETIRADA"), p.ENDERECO_EMITENTE);
        QCOMPARE(inserted.Text("NUMERO_RETIRADA"), p.NRO_EMITENTE);
        QCOMPARE(inserted.Text("MUN_RETIRADA"), p.CIDADE_EMITENTE);
        QCOMPARE(inserted.Integer("COD_MUN_RETIRADA"), p.COD_MUN_EMITENTE);
        QCOMPARE(inserted.Integer("COD_PAIS_RETIRADA"), 1058);
        QCOMPARE(inserted.Integer("END_ENTREGA_DIF"), 0);
        QCOMPARE(inserted.Text("CPFCNPJ_ENTREGA"), p.CNPJ_DESTINATARIO);
        QCOMPARE(inserted.Text("LOGRADOURO_ENTREGA"), p.ENDERECO_DESTINATARIO);
        QCOMPARE(inserted.Text("MUN_ENTREGA"), p.CIDADE_DESTINATARIO);
        QCOMPARE(inserted.Integer("COD_UF_ENTREGA"), 33);

        Pedido l = Carregar(cod);
        QVERIFY(!l.END_RETIRADA_DIF);
        QCOMPARE(l.LOGRADOURO_RETIRADA, p.ENDERECO_EMITENTE);
        QCOMPARE(l.BAIRRO_RETIRADA, p.BAIRRO_EMITENTE);
        QCOMPARE(l.COD_MUN_RETIRADA, p.COD_MUN_EMITENTE);
        QCOMPARE(l.LOGRADOURO_ENTREGA, p.ENDERECO_DESTINATARIO);
        QCOMPARE(l.COD_MUN_ENTREGA, p.COD_MUN_DESTINATARIO);

        StatementHolder qryPedidosIns;
        QVERIFY_OK(AlterarPedido(dm(), qryPedidosIns, l, 1, &error_));
        Run(qryPedidosIns);
        RowReader updated(Row(cod));
        QCOMPARE(updated.Integer("END_RETIRADA_DIF"), 0);
        QCOMPARE(updated.Text("CPFCNPJ_RETIRADA"), QString());
        QCOMPARE(updated.Text("LOGRADOURO_RETIRADA"), QString());
        QCOMPARE(updated.Integer("COD_MUN_RETIRADA"), 0);
        QCOMPARE(updated.Integer("COD_PAIS_RETIRADA"), 0);
        QCOMPARE(updated.Text("LOGRADOURO_ENTREGA"), QString());
        QCOMPARE(updated.Integer("COD_UF_ENTREGA"), 0);
        QCOMPARE(Carregar(cod).LOGRADOURO_RETIRADA, p.ENDERECO_EMITENTE);
    }

    void differentPickupAddressIsKept() {
        Pedido p = NovoPedido();
        p.END_RETIRADA_DIF = true;
        const int cod = Inserir(p);
        RowReader row(Row(cod));
        QCOMPARE(row.Integer("END_RETIRADA_DIF"), 1);
        QCOMPARE(row.Text("LOGRADOURO_RETIRADA"), p.LOGRADOURO_RETIRADA);
        QCOMPARE(row.Text("CPFCNPJ_RETIRADA"), p.CPFCNPJ_RETIRADA);
        QCOMPARE(row.Integer("COD_MUN_RETIRADA"), p.COD_MUN_RETIRADA);
        QCOMPARE(row.Integer("END_ENTREGA_DIF"), 0);
        QCOMPARE(row.Text("LOGRADOURO_ENTREGA"), p.ENDERECO_DESTINATARIO);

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
        QVERIFY_OK(ExecuteSql(dm(), "update PEDIDOS set TIPO_IMP_DANFE = 2 where COD_PEDIDOS = :K", {{"K", cod}},
                              nullptr, &error_));
        SetState(cod, -1, 4, QStringLiteral("N"));

        Pedido l = Carregar(cod);
        l.NUM_NF = QStringLiteral("123");
        l.NATUREZA_OP = QStringLiteral("Devolução de mercadoria");
        l.VALOR_TOTALPRODUTO = D("10.125");
        StatementHolder qryPedidosIns;
        QVERIFY_OK(AlterarPedido(dm(), qryPedidosIns, l, 1, &error_));
        StatementResult result;
        QVERIFY_OK(qryPedidosIns.Run(dm(), &result, &error_));
        QCOMPARE(result.rowsAffected, 1);

        RowReader row(Row(cod));
        QCOMPARE(row.Text("NUM_NF"), QStringLiteral("123"));
        QCOMPARE(row.Text("NATUREZA_OP"), QStringLiteral("Devolução de mercadoria"));
        QCOMPARE(row.Amount("VALOR_TOTALPRODUTO").ToString(), QStringLiteral("10.125"));
        QCOMPARE(row.Integer("TIPO_IMP_DANFE"), 2);
        QCOMPARE(row.Integer("SITNFE"), 0);
        QCOMPARE(row.Text("SITUACAO_NF"), QStringLiteral("N"));
        RowReader untouched(Row(other));
        QCOMPARE(untouched.Text("NATUREZA_OP"), NovoPedido().NATUREZA_OP);
        QVERIFY(untouched.IsNull("NUM_NF"));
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
        QCOMPARE(AlterarPedido(dm(), qryPedidosIns, l, 1, &error), allowed);
        QCOMPARE(qryPedidosIns.IsComposed(), allowed);
        QCOMPARE(error.isEmpty(), allowed);
    }

    void updateNeedsALoadedOrder() {
        StatementHolder qryPedidosIns;
        QString error;
        QVERIFY(!AlterarPedido(dm(), qryPedidosIns, NovoPedido(), 1, &error));
        QVERIFY(!error.isEmpty());
        Pedido missing = NovoPedido();
        missing.COD_PEDIDOS = 999999;
        QVERIFY(!AlterarPedido(dm(), qryPedidosIns, missing, 1, &error));
        QVERIFY(!qryPedidosIns.IsComposed());
        Pedido p;
        QString pasta;
        QVERIFY(!CarregarPedido(dm(), 999999, p, pasta, &error));
    }

    void volumeCount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("stored");
        // clang-format off
        QTest::newRow("a number") << "12" << true << QVariant(12);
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
        QCOMPARE(InserirPedido(qryPedidosIns, p, 1, &error), accepted);
        QCOMPARE(qryPedidosIns.IsComposed(), accepted);
        if (!accepted) return;
        RowReader row(Row(Run(qryPedidosIns)));
        QCOMPARE(row.IsNull("TRANSP_QNT"), stored.isNull());
        if (!stored.isNull()) QCOMPARE(row.Integer("TRANSP_QNT"), stored.toInt());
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
        QString pasta = QStringLiteral("stale");
        Carregar(Inserir(p), &pasta);
        QCOMPARE(pasta, folder);
    }
};

QTEST_GUILESS_MAIN(TestPedidoRecords)
#include "test_pedido_records.moc"
