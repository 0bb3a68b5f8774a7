// The endpoint table: states, environments, transmission modes, the names some states published,
// the codes -3 and -4; the host table the program installs and the user corrects; and no address of
// an earlier call surviving a failed lookup. Layout 4.00: the address table, by state, authority,
// environment and mode, with the action of each service; a missing row named.
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"
#include "transport/web_services.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");

WebService ServiceNamed(const QString &name, Leiaute leiaute = Leiaute::V310) {
    for (std::size_t i = 0; i < kQuantidadeServicosWs; ++i) {
        if (webServiceName(WebService(i), leiaute) == name) return WebService(i);
    }
    QVNFE_FAIL_TEST(QStringLiteral("unknown service ") + name);
    return WebService(0);
}

QStringList UrlsOf(const TEnderecosWs &set) {
    QStringList urls;
    for (const EnderecoWs &entry : set.Servicos) urls.append(entry.URL);
    return urls;
}

}  // namespace

class TestWebServices : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_.emplace();
        QVERIFY(dir_->isValid());
    }
    void cleanup() { dir_.reset(); }

    // With the host table installed with the program.
    void endpointTable_data() {
        QTest::addColumn<int>("uf");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("namespaceName");
        QTest::addColumn<QString>("operation");
        // Services left without URL; every other one has one.
        QTest::addColumn<QStringList>("withoutUrl");

        // 3.10 has no protocol query.
        const QStringList none = {"NfeConsultaProtocolo"};
        const QStringList all = {"NfeInutilizacao", "NfeStatusServico",  "RecepcaoEvento",
                                 "NfeAutorizacao",  "NfeRetAutorizacao", "NfeConsultaProtocolo"};
        QTest::newRow("BA production: BA's own names")
            << 29 << 1 << 0 << 0 << "NfeStatusServico"
            << "https://nfe.sefaz.ba.gov.br/webservices/NfeStatusServico/NfeStatusServico.asmx"
            << "NfeStatusServico"
            << "nfeStatusServicoNF" << none;
        QTest::newRow("BA inutilização")
            << 29 << 2 << 0 << 0 << "NfeInutilizacao"
            << "https://hnfe.sefaz.ba.gov.br/webservices/NfeInutilizacao/NfeInutilizacao.asmx"
            << "NfeInutilizacao"
            << "nfeInutilizacaoNF" << none;
        QTest::newRow("BA events keep the default names")
            << 29 << 1 << 0 << 0 << "RecepcaoEvento"
            << "https://nfe.sefaz.ba.gov.br/webservices/sre/RecepcaoEvento.asmx"
            << "RecepcaoEvento"
            << "nfeRecepcaoEvento" << none;
        QTest::newRow("BA under SCAN: default names")
            << 29 << 1 << 1 << 0 << "NfeStatusServico"
            << "https://www.scan.fazenda.gov.br/NFeStatusServico2/NFeStatusServico2.asmx"
            << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << none;
        QTest::newRow("PR homologação: capital N") << 41 << 2 << 0 << 0 << "NfeRetAutorizacao"
                                                   << "https://homologacao.nfe.fazenda.pr.gov.br/nfe/NFeRetAutorizacao3"
                                                   << "NfeRetAutorizacao3"
                                                   << "NfeRetAutorizacaoLote" << none;
        QTest::newRow("PR authorisation") << 41 << 1 << 0 << 0 << "NfeAutorizacao"
                                          << "https://nfe.fazenda.pr.gov.br/nfe/NFeAutorizacao3"
                                          << "NfeAutorizacao3"
                                          << "nfeAutorizacaoLote" << none;
        QTest::newRow("PR under SVC-RS: default names, SVRS")
            << 41 << 1 << 3 << 0 << "NfeStatusServico"
            << "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico2.asmx"
            << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << none;
        QTest::newRow("RS has hosts of its own")
            << 43 << 1 << 0 << 0 << "NfeAutorizacao"
            << "https://nfe.sefazrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao.asmx"
            << "NfeAutorizacao"
            << "nfeAutorizacaoLote" << none;
        QTest::newRow("SC is served by SVRS")
            << 42 << 2 << 0 << 0 << "NfeInutilizacao"
            << "https://nfe-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao2.asmx"
            << "NfeInutilizacao2"
            << "nfeInutilizacaoNF2" << none;
        QTest::newRow("PA is served by SVAN, homologação paths")
            << 15 << 2 << 0 << 0 << "NfeStatusServico"
            << "https://hom.sefazvirtual.fazenda.gov.br/NfeStatusServico2/NfeStatusServico2.asmx"
            << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << none;
        QTest::newRow("CE homologação asks for the WSDL")
            << 23 << 2 << 0 << 0 << "NfeAutorizacao"
            << "https://nfeh.sefaz.ce.gov.br/nfe2/services/NfeAutorizacao?wsdl"
            << "NfeAutorizacao"
            << "nfeAutorizacaoLote" << none;
        QTest::newRow("MG status path") << 31 << 1 << 0 << 0 << "NfeStatusServico"
                                        << "https://nfe.fazenda.mg.gov.br/nfe2/services/NfeStatus2"
                                        << "NfeStatusServico2"
                                        << "nfeStatusServicoNF2" << none;
        QTest::newRow("MS homologação path")
            << 50 << 2 << 0 << 0 << "NfeRetAutorizacao"
            << "https://homologacao.nfe.ms.gov.br/homologacao/services2/NfeRetAutorizacao"
            << "NfeRetAutorizacao"
            << "nfeRetAutorizacaoLote" << none;
        QTest::newRow("national environment: events only")
            << 91 << 1 << 0 << 0 << "RecepcaoEvento"
            << "https://www.nfe.fazenda.gov.br/RecepcaoEvento/RecepcaoEvento.asmx"
            << "RecepcaoEvento"
            << "nfeRecepcaoEvento"
            << QStringList{"NfeInutilizacao", "NfeStatusServico", "NfeAutorizacao", "NfeRetAutorizacao",
                           "NfeConsultaProtocolo"};
        QTest::newRow("-1 in production is SVAN")
            << -1 << 1 << 0 << 0 << "NfeInutilizacao"
            << "https://www.sefazvirtual.fazenda.gov.br/NFeInutilizacao2/NFeInutilizacao2.asmx"
            << "NfeInutilizacao2"
            << "nfeInutilizacaoNF2" << none;
        QTest::newRow("-2 in production is SVRS")
            << -2 << 1 << 0 << 0 << "NfeRetAutorizacao"
            << "https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao.asmx"
            << "NfeRetAutorizacao"
            << "nfeRetAutorizacaoLote" << none;
        QTest::newRow("-1 in homologação: -4")
            << -1 << 2 << 0 << -4 << "NfeStatusServico" << QString() << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << all;
        QTest::newRow("-2 in homologação: -4")
            << -2 << 2 << 0 << -4 << "NfeStatusServico" << QString() << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << all;
        QTest::newRow("99 in production: -4")
            << 99 << 1 << 0 << -4 << "NfeStatusServico" << QString() << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << all;
        QTest::newRow("0 in homologação: -4")
            << 0 << 2 << 0 << -4 << "NfeStatusServico" << QString() << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << all;
        QTest::newRow("environment 3: -3")
            << 35 << 3 << 0 << -3 << "NfeStatusServico" << QString() << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << all;
        QTest::newRow("environment 3 before the state: -3")
            << 99 << 3 << 0 << -3 << "NfeStatusServico" << QString() << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << all;
        QTest::newRow("99 under SVC-AN succeeds")
            << 99 << 1 << 2 << 0 << "NfeAutorizacao"
            << "https://www.svc.fazenda.gov.br/NfeAutorizacao/NfeAutorizacao.asmx"
            << "NfeAutorizacao"
            << "nfeAutorizacaoLote" << QStringList{"NfeInutilizacao", "NfeConsultaProtocolo"};
        QTest::newRow("SVC-AN homologação: no inutilização")
            << 0 << 2 << 2 << 0 << "NfeStatusServico"
            << "https://hom.svc.fazenda.gov.br/NfeStatusServico2/NfeStatusServico2.asmx"
            << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << QStringList{"NfeInutilizacao", "NfeConsultaProtocolo"};
        QTest::newRow("SCAN homologação: national host, no batches")
            << 35 << 2 << 1 << 0 << "NfeStatusServico"
            << "https://hom.nfe.fazenda.gov.br/SCAN/NfeStatusServico2/NfeStatusServico2.asmx"
            << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << QStringList{"NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo"};
        QTest::newRow("SVC-RS homologação")
            << 35 << 2 << 3 << 0 << "NfeAutorizacao"
            << "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao.asmx"
            << "NfeAutorizacao"
            << "nfeAutorizacaoLote" << none;
        QTest::newRow("unknown mode: success without addresses")
            << 29 << 1 << 7 << 0 << "NfeStatusServico" << QString() << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << all;
        QTest::newRow("contingency with environment 3: no addresses")
            << 29 << 3 << 2 << 0 << "NfeStatusServico" << QString() << "NfeStatusServico2"
            << "nfeStatusServicoNF2" << all;
    }
    void endpointTable() {
        QFETCH(int, uf);
        QFETCH(int, tipo);
        QFETCH(int, modo);
        QFETCH(int, result);
        QFETCH(QString, service);
        QFETCH(QString, url);
        QFETCH(QString, namespaceName);
        QFETCH(QString, operation);
        QFETCH(QStringList, withoutUrl);

        QCOMPARE(DefinirWebServices(uf, tipo, modo, Leiaute::V310), result);
        const EnderecoWs &entry = EnderecosWs[ServiceNamed(service)];
        QCOMPARE(entry.URL, url);
        QCOMPARE(entry.Namespace, kWsdl + namespaceName);
        QCOMPARE(entry.SoapAction, kWsdl + namespaceName + QLatin1Char('/') + operation);
        for (std::size_t i = 0; i < kQuantidadeServicosWs; ++i) {
            const QString name = webServiceName(WebService(i), Leiaute::V310);
            QVERIFY2(EnderecosWs.Servicos[i].URL.isEmpty() == withoutUrl.contains(name), qPrintable(name));
            QVERIFY(EnderecosWs.Servicos[i].HostAusente.isEmpty());
        }
    }

    // A production address of one call is never left for a call whose lookup failed.
    void failedLookupLeavesNoAddress() {
        QCOMPARE(DefinirWebServices(29, 1, 0, Leiaute::V310), 0);
        QVERIFY(!EnderecosWs[WebService::NfeAutorizacao].URL.isEmpty());
        for (const auto &[uf, tipo, modo] : {std::tuple{29, 3, 0}, std::tuple{99, 1, 0}, std::tuple{29, 1, 9}}) {
            DefinirWebServices(29, 1, 0, Leiaute::V310);
            DefinirWebServices(uf, tipo, modo, Leiaute::V310);
            QCOMPARE(UrlsOf(EnderecosWs), QStringList(kQuantidadeServicosWs, QString()));
        }
        DefinirWebServices(29, 1, 0, Leiaute::V310);
        QCOMPARE(DefinirWebServices(91, 1, 0, Leiaute::V310), 0);
        QCOMPARE(EnderecosWs[WebService::NfeAutorizacao].URL, QString());
    }

    void hostTableIsInstalledOnce() {
        const QString table = hostTableFile();
        QCOMPARE(table, dir_->filePath(QStringLiteral("sefaz_hosts_3.10.csv")));
        QVERIFY(!QFile::exists(table));
        QCOMPARE(DefinirWebServices(35, 2, 0, Leiaute::V310), 0);
        QCOMPARE(ReadAll(table), ReadAll(QStringLiteral(QVNFE_PROJECT_DATA_DIR "/sefaz_hosts_3.10.csv")));
        QVERIFY(QFileInfo(table).permissions() & QFileDevice::WriteOwner);

        // The user's corrections stay.
        WriteAll(table, "autorizador;ambiente;host\nSP;homologacao;sp.example:8443\n");
        QVERIFY(installHostTable());
        QCOMPARE(ReadAll(table), QByteArray("autorizador;ambiente;host\nSP;homologacao;sp.example:8443\n"));
    }

    void correctedHostTable_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QString>("url");
        QTest::newRow("host with port") << QByteArray("autorizador;ambiente;host\nBA;homologacao;127.0.0.1:8443\n")
                                        << "https://127.0.0.1:8443/webservices/NfeStatusServico/NfeStatusServico.asmx";
        QTest::newRow("CRLF, blanks, accents, byte-order mark")
            << QByteArray(
                   "\xEF\xBB\xBF"
                   "autorizador;ambiente;host\r\n ba ; Homologação ; hnfe2.sefaz.ba.gov.br \r\n")
            << "https://hnfe2.sefaz.ba.gov.br/webservices/NfeStatusServico/NfeStatusServico.asmx";
        QTest::newRow("IPv6 address") << QByteArray("autorizador;ambiente;host\nBA;homologacao;[::1]:8443\n")
                                      << "https://[::1]:8443/webservices/NfeStatusServico/NfeStatusServico.asmx";
    }
    void correctedHostTable() {
        QFETCH(QByteArray, table);
        QFETCH(QString, url);
        WriteAll(hostTableFile(), table);
        QCOMPARE(DefinirWebServices(29, 2, 0, Leiaute::V310), 0);
        QCOMPARE(EnderecosWs[WebService::NfeStatusServico].URL, url);
    }

    // A host that could carry a path, a user or a second address is not used; the call then knows why
    // it has no address.
    void missingOrUnsafeHost_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<bool>("rejected");  // the row is there, its host is refused
        QTest::newRow("row missing") << QByteArray("autorizador;ambiente;host\nBA;producao;nfe.sefaz.ba.gov.br\n")
                                     << false;
        QTest::newRow("path in the host")
            << QByteArray("autorizador;ambiente;host\nBA;homologacao;evil.example/x?\n") << true;
        QTest::newRow("user in the host")
            << QByteArray("autorizador;ambiente;host\nBA;homologacao;me@evil.example\n") << true;
        QTest::newRow("blank host") << QByteArray("autorizador;ambiente;host\nBA;homologacao;\n") << true;
    }
    void missingOrUnsafeHost() {
        QFETCH(QByteArray, table);
        QFETCH(bool, rejected);
        WriteAll(hostTableFile(), table);
        if (rejected) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Host table .* ignored")));
        QCOMPARE(DefinirWebServices(29, 2, 0, Leiaute::V310), 0);
        QCOMPARE(UrlsOf(EnderecosWs), QStringList(kQuantidadeServicosWs, QString()));
        for (std::size_t i = 0; i < kQuantidadeServicosWs; ++i) {
            if (WebService(i) == WebService::NfeConsultaProtocolo) continue;  // not in 3.10
            const QString &ausente = EnderecosWs.Servicos[i].HostAusente;
            QVERIFY2(ausente.contains(QStringLiteral("não tem o host de BA em homologacao")), qPrintable(ausente));
        }
    }

    // Layout 4.00, with the address table installed with the program.
    void addressTable400_data() {
        QTest::addColumn<int>("uf");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("withoutUrl");

        const QStringList none;
        const QStringList all = {"NFeInutilizacao4", "NFeStatusServico4",  "NFeRecepcaoEvento4",
                                 "NFeAutorizacao4",  "NFeRetAutorizacao4", "NFeConsultaProtocolo4"};
        QTest::newRow("SP: own authority") << 35 << 2 << 0 << 0 << "NFeAutorizacao4"
                                           << "https://homologacao.nfe.fazenda.sp.gov.br/ws/nfeautorizacao4.asmx"
                                           << "NFeAutorizacao4/nfeAutorizacaoLote" << none;
        QTest::newRow("BA protocol query") << 29 << 1 << 0 << 0 << "NFeConsultaProtocolo4"
                                           << "https://nfe.sefaz.ba.gov.br/webservices/NFeConsultaProtocolo4/"
                                              "NFeConsultaProtocolo4.asmx"
                                           << "NFeConsultaProtocolo4/nfeConsultaNF" << none;
        QTest::newRow("RS events") << 43 << 1 << 0 << 0 << "NFeRecepcaoEvento4"
                                   << "https://nfe.sefazrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx"
                                   << "NFeRecepcaoEvento4/nfeRecepcaoEvento" << none;
        QTest::newRow("MA is served by SVAN, events by the national operation")
            << 21 << 1 << 0 << 0 << "NFeRecepcaoEvento4"
            << "https://www.sefazvirtual.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"
            << "NFeRecepcaoEvento4/nfeRecepcaoEventoNF" << none;
        QTest::newRow("CE is served by SVRS")
            << 23 << 2 << 0 << 0 << "NFeInutilizacao4"
            << "https://nfe-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx"
            << "NFeInutilizacao4/nfeInutilizacaoNF" << none;
        QTest::newRow("PA is served by SVRS")
            << 15 << 1 << 0 << 0 << "NFeRetAutorizacao4"
            << "https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx"
            << "NFeRetAutorizacao4/nfeRetAutorizacaoLote" << none;
        QTest::newRow("-1 is SVAN, also in homologação")
            << -1 << 2 << 0 << 0 << "NFeStatusServico4"
            << "https://hom.sefazvirtual.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx"
            << "NFeStatusServico4/nfeStatusServicoNF" << none;
        QTest::newRow("national environment: events only")
            << 91 << 2 << 0 << 0 << "NFeRecepcaoEvento4"
            << "https://hom1.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"
            << "NFeRecepcaoEvento4/nfeRecepcaoEventoNF"
            << QStringList{"NFeInutilizacao4", "NFeStatusServico4", "NFeAutorizacao4", "NFeRetAutorizacao4",
                           "NFeConsultaProtocolo4"};
        QTest::newRow("SVC-AN: no inutilização")
            << 35 << 1 << 2 << 0 << "NFeAutorizacao4"
            << "https://www.sefazvirtual.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx"
            << "NFeAutorizacao4/nfeAutorizacaoLote" << QStringList{"NFeInutilizacao4"};
        QTest::newRow("SVC-RS, whatever the state")
            << 99 << 2 << 3 << 0 << "NFeConsultaProtocolo4"
            << "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx"
            << "NFeConsultaProtocolo4/nfeConsultaNF" << QStringList{"NFeInutilizacao4"};
        QTest::newRow("SCAN is gone") << 35 << 1 << 1 << 0 << "NFeStatusServico4" << QString() << QString() << all;
        QTest::newRow("99 in normal mode: -4")
            << 99 << 1 << 0 << -4 << "NFeStatusServico4" << QString() << QString() << all;
        QTest::newRow("environment 3: -3")
            << 35 << 3 << 0 << -3 << "NFeStatusServico4" << QString() << QString() << all;
    }
    void addressTable400() {
        QFETCH(int, uf);
        QFETCH(int, tipo);
        QFETCH(int, modo);
        QFETCH(int, result);
        QFETCH(QString, service);
        QFETCH(QString, url);
        QFETCH(QString, action);
        QFETCH(QStringList, withoutUrl);

        QCOMPARE(DefinirWebServices(uf, tipo, modo, Leiaute::V400), result);
        const EnderecoWs &entry = EnderecosWs[ServiceNamed(service, Leiaute::V400)];
        QCOMPARE(entry.URL, url);
        QCOMPARE(entry.Namespace, kWsdl + service);
        QCOMPARE(entry.SoapAction, action.isEmpty() ? QString() : kWsdl + action);
        for (std::size_t i = 0; i < kQuantidadeServicosWs; ++i) {
            const QString name = webServiceName(WebService(i), Leiaute::V400);
            QVERIFY2(EnderecosWs.Servicos[i].URL.isEmpty() == withoutUrl.contains(name), qPrintable(name));
            QVERIFY2(EnderecosWs.Servicos[i].HostAusente.isEmpty(), qPrintable(EnderecosWs.Servicos[i].HostAusente));
        }
    }

    void addressTable400IsInstalledOnce() {
        const QString table = addressTable400File();
        QCOMPARE(table, dir_->filePath(QStringLiteral("sefaz_urls_4.00.csv")));
        QVERIFY(!QFile::exists(table));
        QCOMPARE(DefinirWebServices(35, 2, 0, Leiaute::V400), 0);
        QCOMPARE(ReadAll(table), ReadAll(QStringLiteral(QVNFE_PROJECT_DATA_DIR "/sefaz_urls_4.00.csv")));
        QVERIFY(QFileInfo(table).permissions() & QFileDevice::WriteOwner);
        // The 3.10 host table is not made for it.
        QVERIFY(!QFile::exists(hostTableFile()));

        const QByteArray corrected =
            "servico;url;autorizador;ambiente;acao\nNFeStatusServico4;https://sp.example:8443/status;SP;homologacao;"
            "urn:status\n";
        WriteAll(table, corrected);
        QVERIFY(installAddressTable400());
        QCOMPARE(ReadAll(table), corrected);
        QCOMPARE(DefinirWebServices(35, 2, 0, Leiaute::V400), 0);
        QCOMPARE(EnderecosWs[WebService::NfeStatusServico].URL, QStringLiteral("https://sp.example:8443/status"));
        QCOMPARE(EnderecosWs[WebService::NfeStatusServico].SoapAction, QStringLiteral("urn:status"));
    }

    // A row the program cannot use is left out, and the call then names the row it lacks.
    void addressTable400WithoutTheRow_data() {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<bool>("ignored");  // the row is there, its address or action refused
        QTest::addColumn<QString>("reason");
        const QByteArray header = "autorizador;ambiente;servico;versao;url;acao\n";
        const QString missing = QStringLiteral(
            "A tabela de endereços 4.00 dos web services (%1) não tem o serviço NFeAutorizacao4 de "
            "SVRS em homologacao.");
        QTest::newRow("row of production only")
            << header + "SVRS;producao;NFeAutorizacao4;4.00;https://nfe.svrs.example/a4;urn:a" << false << missing;
        QTest::newRow("plain http") << header + "SVRS;homologacao;NFeAutorizacao4;4.00;http://nfe.svrs.example/a4;urn:a"
                                    << true << missing;
        QTest::newRow("credentials in the address")
            << header + "SVRS;homologacao;NFeAutorizacao4;4.00;https://me@nfe.svrs.example/a4;urn:a" << true << missing;
        QTest::newRow("quote in the action")
            << header + "SVRS;homologacao;NFeAutorizacao4;4.00;https://nfe.svrs.example/a4;urn:a\"" << true << missing;
        QTest::newRow("no action column")
            << QByteArray("autorizador;ambiente;servico;versao;url\n") << false
            << QStringLiteral("A tabela de endereços 4.00 dos web services (%1) não tem a coluna acao.");
    }
    void addressTable400WithoutTheRow() {
        QFETCH(QByteArray, rows);
        QFETCH(bool, ignored);
        QFETCH(QString, reason);
        WriteAll(addressTable400File(), rows);
        if (ignored)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Address table .* ignored")));
        QCOMPARE(DefinirWebServices(42, 2, 0, Leiaute::V400), 0);
        QCOMPARE(EnderecosWs[WebService::NfeAutorizacao].URL, QString());
        QCOMPARE(EnderecosWs[WebService::NfeAutorizacao].HostAusente, reason.arg(addressTable400File()));
    }

private:
    std::optional<testsupport::TemporaryAppFolder> dir_;
};

QTEST_GUILESS_MAIN(TestWebServices)
#include "test_web_services.moc"
