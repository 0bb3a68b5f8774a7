// The configured layout ([NFe] VersaoXML) on the road, the events, the inutilização and "Testar
// Status": a value that names no layout is refused by each with the configuration's own reason,
// before a number is taken, an address looked up or a request sent; and an order whose 3.10 batch
// the authority refused for its version goes out again in the configured 4.00 under its number.
#include "engine/configuration.h"
#include "engine/events/event_steps.h"
#include "engine/events/inutilizacao.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QScopeGuard>
#include <QtTest>

using testsupport::ReadAll;
using testsupport::RoadFixture;
using testsupport::WriteAll;

namespace {

const QString kKey = QStringLiteral("29151211222333000181550010000000051000045679");

}  // namespace

class TestLayoutSetting : public QObject {
    Q_OBJECT

    RoadFixture fixture_;

    QString hostsFile() { return fixture_.Generation().Home() + QStringLiteral("/sefaz_hosts_3.10.csv"); }
    QString addressesFile() { return fixture_.Generation().Home() + QStringLiteral("/sefaz_urls_4.00.csv"); }

private slots:
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    void cleanup() {
        WriteAll(hostsFile(), fixture_.Server().hostTable());
        WriteAll(addressesFile(), fixture_.Server().addressTable400());
        fixture_.SetLayout(Leiaute::V310);
        auto &questions = fixture_.Generation().Questions();
        QVERIFY2(questions.problems().isEmpty(), qPrintable(questions.problems().join(u'\n')));
        questions.clear();
    }

    void unreadableLayoutRefusedAlike_data() {
        QTest::addColumn<QString>("command");  // "road", a correction "letter", "inutilizacao", "status"
        QTest::addColumn<QString>("value");    // [NFe] VersaoXML
        for (const char *command : {"road", "letter", "inutilizacao", "status"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, empty").arg(QLatin1String(command)))) << command << "";
            QTest::newRow(qPrintable(QStringLiteral("%1, 4.01").arg(QLatin1String(command)))) << command << "4.01";
        }
    }
    // One reason, word for word the configuration's, in one box; no request, no number, and not
    // even the address tables read (a lookup would put them back in the application folder).
    void unreadableLayoutRefusedAlike() {
        QFETCH(QString, command);
        QFETCH(QString, value);
        const int order = fixture_.NewOrder({});
        if (command == QLatin1String("letter")) {
            fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                         {{QStringLiteral("STATUS"), 1},
                                          {QStringLiteral("SITNFE"), 6},
                                          {QStringLiteral("NUM_NF"), QStringLiteral("5")},
                                          {QStringLiteral("CHAVE_NFE"), kKey},
                                          {QStringLiteral("NUM_PROT"), QStringLiteral("129150000012345")},
                                          {QStringLiteral("CSTAT"), QStringLiteral("100")}});
        }
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), value);
        QVERIFY(QFile::remove(hostsFile()));
        QVERIFY(QFile::remove(addressesFile()));
        fixture_.Server().clearRecords();
        const QString reason = reasonOf<ErroConfiguracao>([&] { LeiauteDaConfiguracao(value); });
        QVERIFY(reason.contains(QStringLiteral("[NFe] VersaoXML")));

        QString error;
        if (command == QLatin1String("road")) {
            error = fixture_.Click(order).error;
            QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_NF")), QString());
            QCOMPARE(fixture_.Column(order, QStringLiteral("SITNFE")), QStringLiteral("0"));
            QCOMPARE(fixture_.LogFunctions(order), QStringList());
        } else if (command == QLatin1String("letter")) {
            error = shown(CartaCorrecao(fixture_.Generation().Dm(), order,
                                        QStringLiteral("Correção do endereço de entrega: Rua das Flores, 10"), {}))
                        .error;
            QCOMPARE(fixture_.Column(order, QStringLiteral("NSEQEVENTO")), QString());
        } else if (command == QLatin1String("inutilizacao")) {
            DadosInutilizacao dados;
            dados.CNPJ = QStringLiteral("11222333000181");
            dados.SERIE = QStringLiteral("1");
            dados.MODELO = QStringLiteral("55");
            dados.ANO = QStringLiteral("15");
            dados.NUM_INI = QStringLiteral("900");
            dados.NUM_FIN = QStringLiteral("901");
            dados.COD_UF = 29;
            dados.JUSTIFICATIVA = QStringLiteral("Numeração pulada por falha do sistema");
            error = shown(InutilizacaoNFE(fixture_.Generation().Dm(), dados)).error;
        } else {
            ConsultaStatus consulta;
            consulta.UF = QStringLiteral("BA");
            consulta.VersaoXML = CarregarConfiguracao(&Configuracoes::VersaoXML);
            consulta.AmbieteDestino = 1;
            const ResultadoStatus result = shown(ConsStatusServicoNFe(fixture_.Generation().Dm(), consulta));
            QVERIFY(!result.consultado);
            error = result.error;
        }
        QCOMPARE(error, reason);
        QCOMPARE(fixture_.Generation().Questions().texts(), QStringList{reason});
        QCOMPARE(fixture_.Server().requests().size(), 0);
        QVERIFY(!QFile::exists(hostsFile()));
        QVERIFY(!QFile::exists(addressesFile()));
    }

    // Sent in 3.10 and refused for its version (239) at reception: once the clerk chooses 4.00, the
    // next click generates the document again in 4.00 under the same number, and it is authorised.
    void refusedVersionGoesOutInConfiguredLayout() {
        SefazTestServer::Authority authority;
        authority.refuse310 = true;
        // An order whose totals the 4.00 authority adds up, first sent under a configuration of 3.10.
        fixture_.SetLayout(Leiaute::V400);
        const int order = fixture_.NewOrder(authority);
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("3.10"));
        const ResultadoTransmissao refused = fixture_.Click(order);
        QCOMPARE(refused.sitNFe, 3);
        QCOMPARE(fixture_.Column(order, QStringLiteral("VERSAO_LEIAUTE")), QStringLiteral("3.10"));
        const QString number = fixture_.Column(order, QStringLiteral("NUM_NF"));
        QVERIFY(!number.isEmpty());
        fixture_.Generation().Questions().clear();

        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("4.00"));
        fixture_.Server().clearRecords();
        const ResultadoTransmissao authorised = fixture_.Click(order);
        QCOMPARE(authorised.error, QString());
        QCOMPARE(authorised.STATUS, 1);
        QCOMPARE(fixture_.Column(order, QStringLiteral("VERSAO_LEIAUTE")), QStringLiteral("4.00"));
        QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_NF")), number);
        QVERIFY2(fixture_.Server().invalidRequests().isEmpty(),
                 qPrintable(fixture_.Server().invalidRequests().join(u'\n')));
        for (const SefazTestServer::Request &request : fixture_.Server().requests())
            QVERIFY2(request.path.endsWith(QLatin1String("4.asmx")), qPrintable(request.path));
    }

    // A batch of another kind of refusal stays as it is: the order goes on in its own layout.
    void otherStopsKeepTheOrdersLayout() {
        SefazTestServer::Authority authority;
        authority.batchPlan = {QStringLiteral("http500")};
        const int order = fixture_.NewOrder(authority);
        fixture_.Click(order);
        QCOMPARE(fixture_.Column(order, QStringLiteral("SITNFE")), QStringLiteral("3"));
        const QString key = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
        fixture_.Generation().Questions().clear();
        fixture_.SetLayout(Leiaute::V400);
        fixture_.Server().clearRecords();
        fixture_.Click(order);
        QCOMPARE(fixture_.Column(order, QStringLiteral("VERSAO_LEIAUTE")), QStringLiteral("3.10"));
        QCOMPARE(fixture_.Column(order, QStringLiteral("CHAVE_NFE")), key);
        fixture_.Generation().Questions().clear();
    }
};

QTEST_GUILESS_MAIN(TestLayoutSetting)
#include "test_layout_setting.moc"
