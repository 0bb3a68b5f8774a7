// The inutilização of a range of numbers and the service-status query against the simulated
// authority on loopback, over a real embedded database: the request as the schema and xmlsec1 see
// it, the stored row and files, which orders are marked, refusals before any file is written, the
// recovery of an accepted answer that was never stored, and the status group's outcome; both in
// layout 4.00 against the authority's 4.00 services, with the procInutNFe beside the answer.
#include "engine/database/sql_statement.h"
#include "engine/events/inutilizacao.h"
#include "engine/issuing/contingencia.h"
#include "tests/engine/events/event_test_helpers.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"
#include "transport/soap_envelope.h"
#include "transport/web_services.h"

#include <QScopeGuard>
#include <QtTest>

using testsupport::FilesUnder;
using testsupport::ReadAll;
using testsupport::RoadFixture;

namespace {

const QString kNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kCnpj = QStringLiteral("11.222.333/0002-62");
const QString kOtherCnpj = QStringLiteral("55.666.777/0001-88");
const QDateTime kMoment(QDate(2015, 12, 10), QTime(9, 30));

QString Schema400Errors(const QByteArray &xml, const QString &schema) {
    return testsupport::ValidateAgainstSchema(xml,
                                              testsupport::SchemasDir() + QStringLiteral("/PL_010_V1.30/") + schema);
}

}  // namespace

class TestInutilizacao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        issuer_ = fixture_.Generation().InsertIssuer(1, kCnpj);
        otherIssuer_ = fixture_.Generation().InsertIssuer(1, kOtherCnpj);
    }
    void init() {
        fixture_.NewOrder(SefazTestServer::Authority{});
        fixture_.Server().clearAnswers();
        fixture_.Generation().Questions().clear();
    }
    void cleanup() {
        auto &questions = fixture_.Generation().Questions();
        QVERIFY2(questions.problems().isEmpty(), qPrintable(questions.problems().join(u'\n')));
    }

    void voids_data() {
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("justification");
        QTest::addColumn<QString>("sentSerie");
        QTest::addColumn<QString>("sentFirst");
        QTest::addColumn<QString>("sentLast");
        QTest::addColumn<QString>("sentJustification");
        QTest::addColumn<QString>("receipt");  // dhRecbto of the answer
        QTest::addColumn<QString>("stored");   // DATAHORA_INUT, on the clock of São Paulo
        const QString receipt = QStringLiteral("2015-12-10T09:31:02-02:00");
        const QString stored = QStringLiteral("2015-12-10T09:31:02.000");
        // clang-format off
        QTest::newRow("series 1, 15 to 20")
            << "1" << "15" << "20" << "Numeracao pulada por falha do sistema"
            << "1" << "15" << "20" << "Numeracao pulada por falha do sistema" << receipt << stored;
        QTest::newRow("one number")
            << "1" << "31" << "31" << "Número não utilizado"
            << "1" << "31" << "31" << "Numero nao utilizado" << receipt << stored;
        QTest::newRow("zeros typed, line break, receipt at -03:00")
            << "003" << "0040" << "041" << "  Falha no sistema\r\nde emissao \n"
            << "3" << "40" << "41" << "Falha no sistema de emissao"
            << "2015-12-10T09:31:02-03:00" << "2015-12-10T10:31:02.000";
        // clang-format on
    }
    void voids() {
        QFETCH(QString, serie);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, justification);
        QFETCH(QString, sentSerie);
        QFETCH(QString, sentFirst);
        QFETCH(QString, sentLast);
        QFETCH(QString, sentJustification);
        QFETCH(QString, receipt);
        QFETCH(QString, stored);
        const QString nProt = Accept(sentSerie, sentFirst, sentLast, receipt);
        const ResultadoInutilizacao result = Run(serie, first, last, justification);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.painel.legenda, QStringLiteral("Inutilização realidade com sucesso."));
        QCOMPARE(result.painel.linhas, QStringList({QStringLiteral("--  ") + receipt + QStringLiteral("  --"),
                                                    QStringLiteral("Nº Protocolo: ") + nProt}));

        // What reached the authority: valid, signed, the numbers without zeros, the zeros in the Id.
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::inutilizacaoPath());
        QCOMPARE(posted.size(), 1);
        const QByteArray inut = ExtrairElemento(posted[0], QStringLiteral("inutNFe"), kNfe);
        QCOMPARE(RoadFixture::SchemaErrors(inut, QStringLiteral("inutNFe_v3.10.xsd")), QString());
        // The signature over the document as it stands in the message, byte for byte: the envelope's
        // namespace declarations are not part of what was signed.
        const qsizetype start = posted[0].indexOf("<inutNFe");
        const qsizetype end = posted[0].indexOf("</inutNFe>");
        QVERIFY(start > 0 && end > start);
        QCOMPARE(fixture_.VerifySignature(posted[0].mid(start, end + 10 - start), QStringLiteral("infInut")),
                 QString());
        const QString id = QStringLiteral("ID29151122233300026255") + CompletarZeros(sentSerie, 3) +
                           CompletarZeros(sentFirst, 9) + CompletarZeros(sentLast, 9);
        QCOMPARE(id.size(), 43);
        QVERIFY(inut.contains("Id=\"" + id.toUtf8() + "\""));
        QVERIFY(inut.contains("<CNPJ>11222333000262</CNPJ>"));
        QVERIFY(inut.contains("<serie>" + sentSerie.toUtf8() + "</serie><nNFIni>" + sentFirst.toUtf8() +
                              "</nNFIni><nNFFin>" + sentLast.toUtf8() + "</nNFFin>"));
        QVERIFY(inut.contains("<xJust>" + sentJustification.toUtf8() + "</xJust>"));
        QVERIFY(inut.contains("<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"));

        // The row, its paths with the leading separator, and the files they name.
        const QString base = QStringLiteral("Inut_NF_%1_%2_10122015").arg(sentFirst, sentLast);
        const QMap<QString, QString> row = Row(nProt);
        QCOMPARE(row.value("ID"), id);
        QCOMPARE(row.value("CNPJ"), QStringLiteral("11222333000262"));
        QCOMPARE(row.value("COD_INUTILIZACAO_NF"), QString::number(issuer_));
        QCOMPARE(row.value("TP_AMB"), QStringLiteral("2"));
        QCOMPARE(row.value("COD_UF"), QStringLiteral("29"));
        QCOMPARE(row.value("SERIE_NF"), sentSerie);
        QCOMPARE(row.value("NUM_INI"), sentFirst);
        QCOMPARE(row.value("NUM_FIN"), sentLast);
        QCOMPARE(row.value("JUSTIFICATIVA"), sentJustification);
        QCOMPARE(row.value("STATUS"), QStringLiteral("102"));
        QCOMPARE(row.value("DATAHORA_INUT"), stored);
        QCOMPARE(row.value("XML_ASSINAR"), QStringLiteral("\\122015\\Inutilizacao\\1. Assinar\\") + base + "_.xml");
        QCOMPARE(row.value("XML_ASSINADAS"),
                 QStringLiteral("\\122015\\Inutilizacao\\2. Assinadas_ATransmitir\\") + base + ".xml");
        QCOMPARE(row.value("XML_RETORNO"),
                 QStringLiteral("\\122015\\Inutilizacao\\3. Retorno\\Retorno_") + base + "_.xml");
        const QByteArray transmitted = ReadAll(Stored(row.value("XML_ASSINADAS")));
        QVERIFY(transmitted.startsWith("<inutNFe"));
        QCOMPARE(fixture_.VerifySignature(transmitted, QStringLiteral("infInut")), QString());
        // The request as written and signed declares its encoding.
        QVERIFY(ReadAll(Stored(row.value("XML_ASSINAR"))).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(ReadAll(Stored(row.value("XML_RETORNO"))).contains(nProt.toUtf8()));
    }

    void refusedBeforeAnyFile_data() {
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("justification");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("Numeracao pulada por falha");
        const QString justification =
            QStringLiteral("O campo Justificativa deve conter no mínimo 15 dígitos e no máximo 255 dígitos.");
        const QString numbers =
            QStringLiteral("Os números inicial e final devem ser números inteiros de 1 a 999999999.");
        QTest::newRow("reversed range") << "1"
                                        << "20"
                                        << "15"
                                        << "15" << ok << "O número final não pode ser menor que o número inicial.";
        QTest::newRow("justification 14 after cleaning") << "1"
                                                         << "1"
                                                         << "1"
                                                         << "15"
                                                         << " Falha\n no sis!" << justification;
        QTest::newRow("justification 256") << "1"
                                           << "1"
                                           << "1"
                                           << "15" << QString(256, u'a') << justification;
        QTest::newRow("year of one digit") << "1"
                                           << "1"
                                           << "1"
                                           << "6" << ok << "O campo Ano deve conter 2 dígitos.(Ex.: 2016 = 16).";
        QTest::newRow("series 1000") << "1000"
                                     << "1"
                                     << "1"
                                     << "15" << ok << "A série deve ser um número inteiro de 0 a 999.";
        QTest::newRow("number 0") << "1"
                                  << "0"
                                  << "3"
                                  << "15" << ok << numbers;
        QTest::newRow("number not whole") << "1"
                                          << "1.5"
                                          << "3"
                                          << "15" << ok << numbers;
        QTest::newRow("number too long") << "1"
                                         << "1"
                                         << "1000000000"
                                         << "15" << ok << numbers;
    }
    void refusedBeforeAnyFile() {
        QFETCH(QString, serie);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, year);
        QFETCH(QString, justification);
        QFETCH(QString, message);
        const QStringList before = FilesUnder(fixture_.IssuerFolder());
        DadosInutilizacao dados = Dados(serie, first, last, justification);
        dados.ANO = year;
        const ResultadoInutilizacao result = shown(InutilizacaoNFE(fixture_.Generation().Dm(), dados, Ambiente()));
        QVERIFY(!result.ok);
        QCOMPARE(result.error, message);
        QCOMPARE(fixture_.Generation().Questions().texts(), QStringList{message});
        QCOMPARE(FilesUnder(fixture_.IssuerFolder()), before);
        QVERIFY(fixture_.Posted(SefazTestServer::inutilizacaoPath()).isEmpty());
    }

    void marksOnlyTheIssuersUnauthorisedOrders() {
        const int voided = Order(issuer_, kCnpj, "1", "60", 1, 0);
        const int rejected = Order(issuer_, kCnpj, "1", "61", 1, -1);
        const int authorised = Order(issuer_, kCnpj, "1", "62", 1, 1);
        const int otherIssuer = Order(otherIssuer_, kOtherCnpj, "1", "62", 1, 0);
        const int otherSeries = Order(issuer_, kCnpj, "2", "63", 1, 0);
        const int production = Order(issuer_, kCnpj, "1", "63", 0, 0);
        const int outside = Order(issuer_, kCnpj, "1", "65", 1, 0);
        Accept("1", "60", "64");
        const ResultadoInutilizacao result = Run("1", "60", "64");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.pedidosMarcados, 2);
        QCOMPARE(Status(voided), QStringLiteral("2"));
        QCOMPARE(Status(rejected), QStringLiteral("2"));
        QCOMPARE(Status(authorised), QStringLiteral("1"));
        QCOMPARE(Status(otherIssuer), QStringLiteral("0"));
        QCOMPARE(Status(otherSeries), QStringLiteral("0"));
        QCOMPARE(Status(production), QStringLiteral("0"));
        QCOMPARE(Status(outside), QStringLiteral("0"));
    }

    void refusedWhileAnOrderMayBeAtTheAuthority() {
        const int onItsWay = Order(issuer_, kCnpj, "1", "66", 1, 0);
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), onItsWay,
                                     {{QStringLiteral("NUM_LOTE_NFE"), QStringLiteral("12")}});
        Accept("1", "66", "66");
        const ResultadoInutilizacao result = Run("1", "66", "66");
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains(QStringLiteral("66")));
        QVERIFY(fixture_.Posted(SefazTestServer::inutilizacaoPath()).isEmpty());
        QCOMPARE(Status(onItsWay), QStringLiteral("0"));
    }

    // The contingency services void no numbers: said before any file, nothing sent.
    void refusedInContingency() {
        QVERIFY_RUNS(EntrarEmContingencia(kModoSvcRs, QStringLiteral("SEFAZ do estado fora do ar"),
                                          QDateTime(QDate(2015, 12, 10), QTime(9, 0))));
        const auto restore = qScopeGuard([] { QVERIFY_RUNS(SairDaContingencia()); });
        const QStringList before = FilesUnder(fixture_.IssuerFolder());
        const ResultadoInutilizacao result = Run("1", "67", "67");
        QVERIFY(!result.ok);
        QVERIFY2(result.error.startsWith(QStringLiteral("A contingência SVC-RS não inutiliza números")),
                 qPrintable(result.error));
        QCOMPARE(FilesUnder(fixture_.IssuerFolder()), before);
        QVERIFY(fixture_.Posted(SefazTestServer::inutilizacaoPath()).isEmpty());
        fixture_.Generation().Questions().clear();
    }

    void rejectionStoresNothing_data() {
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("reported");
        QTest::newRow("rejected") << "241"
                                  << "241: Rejeicao: Um numero da faixa ja foi utilizado";
        QTest::newRow("duplicate, answer lost") << "256"
                                                << "já está inutilizada";
    }
    void rejectionStoresNothing() {
        QFETCH(QString, cStat);
        QFETCH(QString, reported);
        const int order = Order(issuer_, kCnpj, "1", "70", 1, 0);
        const QString xMotivo = cStat == QStringLiteral("241")
                                    ? QStringLiteral("Rejeicao: Um numero da faixa ja foi utilizado")
                                    : QStringLiteral("Rejeicao: Numeracao ja inutilizada");
        fixture_.Server().setAnswer(SefazTestServer::inutilizacaoPath(),
                                    SefazTestServer::inutilizacaoAnswer(cStat, xMotivo, Range("1", "70", "71")));
        const int rows = RowCount();
        const ResultadoInutilizacao result = Run("1", "70", "71");
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(reported), qPrintable(result.error));
        QCOMPARE(result.painel.legenda, QStringLiteral("Rejeição:"));
        QCOMPARE(result.painel.linhas.value(0), cStat + QStringLiteral(": ") + xMotivo);
        QCOMPARE(result.painel.cor, PainelRetorno::Cor::Vermelho);
        QCOMPARE(RowCount(), rows);
        QCOMPARE(Status(order), QStringLiteral("0"));
        QCOMPARE(fixture_.Posted(SefazTestServer::inutilizacaoPath()).size(), 1);
    }

    void recordsAnAcceptedAnswerLeftOnDisk() {
        const int order = Order(issuer_, kCnpj, "1", "80", 1, 0);
        // A 102 of an earlier day whose row was never written (the program stopped in between).
        const QString nProt = QStringLiteral("129150000099999");
        const QString answers = fixture_.IssuerFolder() + QStringLiteral("/112015/Inutilizacao/3. Retorno");
        QVERIFY(QDir().mkpath(answers));
        testsupport::WriteAll(answers + QStringLiteral("/Retorno_Inut_NF_80_81_30112015_.xml"),
                              SefazTestServer::inutilizacaoAnswer(QStringLiteral("102"),
                                                                  QStringLiteral("Inutilizacao de numero homologado"),
                                                                  Range("1", "80", "81"), nProt)
                                  .body);
        fixture_.Server().setAnswer(SefazTestServer::inutilizacaoPath(),
                                    SefazTestServer::inutilizacaoAnswer(
                                        QStringLiteral("256"), QStringLiteral("Duplicidade"), Range("1", "80", "81")));
        const ResultadoInutilizacao result = Run("1", "80", "81");
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(fixture_.Posted(SefazTestServer::inutilizacaoPath()).isEmpty());
        const QMap<QString, QString> row = Row(nProt);
        QCOMPARE(row.value("XML_RETORNO"),
                 QStringLiteral("\\112015\\Inutilizacao\\3. Retorno\\Retorno_Inut_NF_80_81_30112015_.xml"));
        QCOMPARE(row.value("STATUS"), QStringLiteral("102"));
        QCOMPARE(Status(order), QStringLiteral("2"));
        // Stored once: a second click finds the answer recorded and asks the authority again.
        fixture_.Server().setAnswer(SefazTestServer::inutilizacaoPath(),
                                    SefazTestServer::inutilizacaoAnswer(
                                        QStringLiteral("256"), QStringLiteral("Duplicidade"), Range("1", "80", "81")));
        QVERIFY(!Run("1", "80", "81").ok);
        QCOMPARE(fixture_.Posted(SefazTestServer::inutilizacaoPath()).size(), 1);
    }

    void status_data() {
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("xMotivo");
        QTest::addColumn<bool>("inOperation");
        QTest::addColumn<QString>("label");
        QTest::newRow("107") << "107"
                             << "Servico em Operacao" << true << "Servico em Operacao";
        QTest::newRow("108") << "108"
                             << "Servico Paralisado Momentaneamente" << false
                             << "108 - Servico Paralisado Momentaneamente";
    }
    void status() {
        QFETCH(QString, cStat);
        QFETCH(QString, xMotivo);
        QFETCH(bool, inOperation);
        QFETCH(QString, label);
        fixture_.Server().setAnswer(SefazTestServer::statusPath(), SefazTestServer::statusAnswer(cStat, xMotivo));
        // No folder of the current issuer: the first issuer's folder holds the query's files.
        const ResultadoStatus result =
            shown(ConsStatusServicoNFe(fixture_.Generation().Dm(), Consulta(QStringLiteral("BA"))));
        QVERIFY2(result.consultado, qPrintable(result.error));
        QCOMPARE(result.emOperacao, inOperation);
        QCOMPARE(result.sLabel14, label);
        const QString folder = fixture_.IssuerFolder() + QStringLiteral("/StatusServico/");
        const QByteArray request = ReadAll(folder + QStringLiteral("ConsStatServ.xml"));
        QVERIFY(request.startsWith("<consStatServ"));
        QCOMPARE(RoadFixture::SchemaErrors(request, QStringLiteral("consStatServ_v3.10.xsd")), QString());
        QVERIFY(ReadAll(folder + QStringLiteral("Retorno_ConsStatServ.xml")).contains(xMotivo.toUtf8()));
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::statusPath());
        QCOMPARE(posted.size(), 1);
        const QByteArray sent = ExtrairElemento(posted[0], QStringLiteral("consStatServ"), kNfe);
        QCOMPARE(RoadFixture::SchemaErrors(sent, QStringLiteral("consStatServ_v3.10.xsd")), QString());
        QVERIFY(sent.contains("<tpAmb>2</tpAmb><cUF>29</cUF><xServ>STATUS</xServ>"));
    }

    void statusWithoutAnyFolder() {
        fixture_.Server().setAnswer(SefazTestServer::statusPath(), SefazTestServer::statusAnswer());
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(),
                                QStringLiteral("update SINTEGRA_INFO set PATH_ARQUIVOS = null"), {}));
        const ResultadoStatus result =
            shown(ConsStatusServicoNFe(fixture_.Generation().Dm(), Consulta(QStringLiteral("BA"))));
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(),
                                QStringLiteral("update SINTEGRA_INFO set PATH_ARQUIVOS = :PATH_ARQUIVOS"),
                                {{QStringLiteral("PATH_ARQUIVOS"), fixture_.IssuerFolder()}}));
        QVERIFY(!result.consultado);
        QCOMPARE(fixture_.Generation().Questions().texts(),
                 QStringList{QStringLiteral("Erro ao tentar Consultar Status Webservice da Nota Fiscal Eletronica")});
        QVERIFY(fixture_.Posted(SefazTestServer::statusPath()).isEmpty());
    }

    // [NFe] VersaoXML 4.00: the request in 4.00 to the service the address table names, whatever
    // VersaoXMLInut says, and the procInutNFe beside the answer, before the row.
    void voidsInLayout400() {
        UseLayout400();
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXMLInut"), QStringLiteral("3.10"));
        const ResultadoInutilizacao result = Run("1", "50", "52");
        QVERIFY2(result.ok, qPrintable(result.error));
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::path400(QStringLiteral("NFeInutilizacao4")));
        QCOMPARE(posted.size(), 1);
        const QByteArray inut = ExtrairElemento(posted[0], QStringLiteral("inutNFe"), kNfe);
        QVERIFY(inut.contains("versao=\"4.00\""));
        QCOMPARE(Schema400Errors(inut, QStringLiteral("inutNFe_v4.00.xsd")), QString());
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());

        const QString nProt = result.painel.linhas.value(1).section(QStringLiteral(": "), 1);
        const QMap<QString, QString> row = Row(nProt);
        QCOMPARE(row.value("STATUS"), QStringLiteral("102"));
        QCOMPARE(row.value("XML_RETORNO"),
                 QStringLiteral("\\122015\\Inutilizacao\\3. Retorno\\Retorno_Inut_NF_50_52_10122015_.xml"));
        const QByteArray proc = ReadAll(
            fixture_.IssuerFolder() + QStringLiteral("/122015/Inutilizacao/3. Retorno/ProcInut_NF_50_52_10122015.xml"));
        QCOMPARE(Schema400Errors(proc, QStringLiteral("procInutNFe_v4.00.xsd")), QString());
        QVERIFY(proc.contains("<nProt>" + nProt.toUtf8() + "</nProt>"));
        QCOMPARE(fixture_.VerifySignature(proc, QStringLiteral("infInut")), QString());
    }

    // An issuer of alphanumeric CNPJ, typed in lower case: its CNPJ in upper case in the request's
    // Id and CNPJ, as the 4.00 package takes them, and in the row.
    void voidsForAnAlphanumericCnpj() {
        UseLayout400();
        QString error;
        QVERIFY2(fixture_.UseCompanyCertificate(QStringLiteral("12ABC34501DE35"), &error), qPrintable(error));
        const auto restore = qScopeGuard([this] {
            QString ignored;
            fixture_.UseCompanyCertificate(QStringLiteral("11222333000181"), &ignored);
        });
        fixture_.Generation().InsertIssuer(1, QStringLiteral("12.ABC.345/01DE-35"));
        DadosInutilizacao dados = Dados("7", "901", "902", QStringLiteral("Numeracao pulada por falha"));
        dados.CNPJ = QStringLiteral("12.abc.345/01de-35");
        const ResultadoInutilizacao result = shown(InutilizacaoNFE(fixture_.Generation().Dm(), dados, Ambiente()));
        QVERIFY2(result.ok, qPrintable(result.error));
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::path400(QStringLiteral("NFeInutilizacao4")));
        QVERIFY(!posted.isEmpty());
        const QByteArray inut = ExtrairElemento(posted.last(), QStringLiteral("inutNFe"), kNfe);
        QVERIFY(inut.contains("Id=\"ID291512ABC34501DE3555007000000901000000902\""));
        QVERIFY(inut.contains("<CNPJ>12ABC34501DE35</CNPJ>"));
        QCOMPARE(Schema400Errors(inut, QStringLiteral("inutNFe_v4.00.xsd")), QString());
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());
        const QMap<QString, QString> row = testsupport::OneRow(
            fixture_.Generation().Dm(), QStringLiteral("select CNPJ, STATUS from INUTILIZACAO_NF where NUM_INI = 901"), {});
        QCOMPARE(row.value("CNPJ"), QStringLiteral("12ABC34501DE35"));
        QCOMPARE(row.value("STATUS"), QStringLiteral("102"));
    }

    void statusInLayout400() {
        UseLayout400();
        ConsultaStatus consulta = Consulta(QStringLiteral("BA"));
        QCOMPARE(consulta.VersaoXML, QStringLiteral("4.00"));
        const ResultadoStatus result = shown(ConsStatusServicoNFe(fixture_.Generation().Dm(), consulta));
        QVERIFY2(result.consultado, qPrintable(result.error));
        QVERIFY(result.emOperacao);
        const QByteArray request = ReadAll(fixture_.IssuerFolder() + QStringLiteral("/StatusServico/ConsStatServ.xml"));
        QCOMPARE(Schema400Errors(request, QStringLiteral("consStatServ_v4.00.xsd")), QString());
        QCOMPARE(fixture_.Posted(SefazTestServer::path400(QStringLiteral("NFeStatusServico4"))).size(), 1);
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());
    }

private:
    // The configuration in layout 4.00, the address table sending BA's 4.00 services to the
    // simulated authority.
    void UseLayout400() {
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("4.00"));
        testsupport::WriteAll(addressTable400File(), fixture_.Server().addressTable400());
    }

    // The status query of `uf` with the saved transmission values, the folder left to the engine.
    static ConsultaStatus Consulta(const QString &uf) {
        const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
        ConsultaStatus consulta;
        consulta.UF = uf;
        consulta.VersaoXML = c.VersaoXML;
        consulta.AmbieteDestino = c.AmbieteDestino;
        consulta.ModoTransmissao = c.ModoTransmissao;
        consulta.RetornoDetalhado = c.RetornoDetalhado;
        return consulta;
    }
    static QString CompletarZeros(const QString &text, int size) { return text.rightJustified(size, u'0'); }

    static AmbienteInutilizacao Ambiente() {
        AmbienteInutilizacao ambiente;
        ambiente.Relogio = fixedClock(kMoment);
        ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
        return ambiente;
    }
    static DadosInutilizacao Dados(const QString &serie, const QString &first, const QString &last,
                                   const QString &justification) {
        DadosInutilizacao dados;
        dados.CNPJ = kCnpj;
        dados.SERIE = serie;
        dados.MODELO = QStringLiteral("55");
        dados.ANO = QStringLiteral("15");
        dados.NUM_INI = first;
        dados.NUM_FIN = last;
        dados.COD_UF = 29;
        dados.JUSTIFICATIVA = justification;
        return dados;
    }
    static SefazTestServer::InutRange Range(const QString &serie, const QString &first, const QString &last) {
        return {QStringLiteral("2"),
                QStringLiteral("29"),
                QStringLiteral("15"),
                QStringLiteral("11222333000262"),
                QStringLiteral("55"),
                serie,
                first,
                last};
    }
    // Scripts an acceptance of the range; returns its protocol.
    QString Accept(const QString &serie, const QString &first, const QString &last,
                   const QString &receipt = QStringLiteral("2015-12-10T09:31:02-02:00")) {
        const QString nProt = QStringLiteral("1291500000%1").arg(++protocols_, 5, 10, QLatin1Char('0'));
        fixture_.Server().setAnswer(SefazTestServer::inutilizacaoPath(),
                                    SefazTestServer::inutilizacaoAnswer(
                                        QStringLiteral("102"), QStringLiteral("Inutilizacao de numero homologado"),
                                        Range(serie, first, last), nProt, receipt));
        return nProt;
    }
    ResultadoInutilizacao Run(const QString &serie, const QString &first, const QString &last,
                              const QString &justification = QStringLiteral("Numeracao pulada por falha")) {
        return shown(InutilizacaoNFE(fixture_.Generation().Dm(), Dados(serie, first, last, justification), Ambiente()));
    }
    int Order(int issuer, const QString &cnpj, const QString &serie, const QString &number, int environmentSetting,
              int status) {
        Pedido pedido = testsupport::SampleOrder(issuer);
        pedido.CNPJ_EMITENTE = cnpj;
        const int order = fixture_.Generation().InsertOrder(pedido, environmentSetting);
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("NUM_NF"), number},
                                      {QStringLiteral("SERIE_NF"), serie},
                                      {QStringLiteral("STATUS"), status}});
        return order;
    }
    QString Status(int order) { return fixture_.Column(order, QStringLiteral("STATUS")); }
    QString Stored(const QString &relative) const {
        return fixture_.IssuerFolder() + QString(relative).replace(u'\\', u'/');
    }
    QMap<QString, QString> Row(const QString &nProt) {
        return testsupport::OneRow(fixture_.Generation().Dm(),
                                   QStringLiteral("select * from INUTILIZACAO_NF where NUM_PROT_NF = :NUM_PROT_NF"),
                                   {{QStringLiteral("NUM_PROT_NF"), nProt}});
    }
    int RowCount() {
        BufferedQuery query;
        try {
            query.open(fixture_.Generation().Dm(), QStringLiteral("select COD_INUTILIZACAO from INUTILIZACAO_NF"));
        } catch (const DatabaseError &e) {
            return -1;
        }
        return query.recordCount();
    }

    RoadFixture fixture_;
    int issuer_ = 0;
    int otherIssuer_ = 0;
    int protocols_ = 0;
};

QTEST_GUILESS_MAIN(TestInutilizacao)
#include "test_inutilizacao.moc"
