// Why the issuing road stopped, and whether the batch may be at the authority: the signing box
// with the signer's reason, the transmission box with what failed, and the batch's mark, removed
// when the request provably never left (a closed port, our certificate refused in the handshake)
// and kept when the server may have taken it (the connection closed after the request, an HTTP
// error), against real loopback servers.
#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/events/event_steps.h"
#include "engine/events/inutilizacao.h"
#include "engine/orders/order_rules.h"
#include "signing/certificate_choice.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/test_helpers.h"
#include "transport/transport_settings.h"

#include <QFile>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

using testsupport::ReadAll;
using testsupport::RoadFixture;
using testsupport::WriteAll;

namespace {

const QString kTransmissionBox = QStringLiteral("-2 - Erro durante a transmissao\nVerifique e tente novamente...\n");

const QString kKey = QStringLiteral("29151211222333000181550010000000051000045676");

QByteArray HostTable(const QString &host) {
    return "autorizador;ambiente;host\nBA;homologacao;" + host.toUtf8() + "\n";
}

}  // namespace

class TestRoadFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A server whose client certificates come from another authority: it refuses ours in the
        // handshake. Started before the database is opened, as the fixture's own server.
        const testsupport::TestCertificateAuthority ca(QStringLiteral("AC Estranha de Teste"));
        QVERIFY(scratch_.isValid());
        QVERIFY(ca.certificate().writeCertificatePem(strangerCa()));
        QVERIFY_OK(refusing_.start(ca.issue(testsupport::LocalServerSpec()), ca.certificate(), &error_));
        QVERIFY_OK(fixture_.SetUp(&error_));
    }
    void cleanup() {
        WriteAll(hostsFile(), fixture_.Server().hostTable());
        auto &questions = fixture_.Generation().Questions();
        QVERIFY2(questions.problems().isEmpty(), qPrintable(questions.problems().join(u'\n')));
    }

    // A customer's telephone that the register stored and the layout refuses (the writer copies it
    // with only an upper cap): refused at the generation naming the field, before the order takes
    // a number; nothing is signed or posted, and the order stays where it was.
    void layoutRefusesBeforeAnythingLeaves() {
        const int order = fixture_.NewOrder({});
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("FONE_DESTINATARIO"), QStringLiteral("12345")}});
        const ResultadoTransmissao result = fixture_.Click(order);
        QCOMPARE(result.sitNFe, 0);
        const QStringList told = fixture_.Generation().Questions().texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].endsWith(QStringLiteral(" - Erro ao Gerar Nota Fiscal Eletrônica!\n\"Telefone\" (Dados Cliente, "
                                                 "dest/enderDest/fone): o leiaute não aceita \"12345\" (6 a 14 dígitos).")),
                 qPrintable(told[0]));
        QVERIFY(fixture_.Posted(SefazTestServer::autorizacaoPath()).isEmpty());
        QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_NF")), QString());
        QCOMPARE(fixture_.Column(order, QStringLiteral("XML")), QString());
        QCOMPARE(fixture_.LogFunctions(order), QStringList());
        fixture_.Generation().Questions().clear();
    }

    // The signing box adds the signer's reason on a line of its own.
    void signingSaysWhy() {
        const int order = fixture_.NewOrder({});
        const QByteArray remembered = ReadAll(defaultCertificateFile());
        QVERIFY(QFile::remove(defaultCertificateFile()));  // the chooser then chooses nothing
        const ResultadoTransmissao result = fixture_.Click(order);
        WriteAll(defaultCertificateFile(), remembered);
        QCOMPARE(result.sitNFe, 1);
        QCOMPARE(fixture_.Generation().Questions().texts(),
                 QStringList{QStringLiteral("-1 - Erro durante processo de assinatura na Korvanel.dll.\nVerifique e "
                                            "tente novamente...\nNenhum certificado selecionado.")});
    }

    // The road itself shows nothing, nor does the transport under it: the boxes of a refused
    // certificate come back in the click's result, in their order, for the window to show.
    void roadShowsNothingItself() {
        const int order = fixture_.NewOrder({});
        WriteAll(hostsFile(), refusing_.hostTable());
        const QString trusted = scratch_.filePath(QStringLiteral("trusted.pem"));
        WriteAll(trusted, ReadAll(fixture_.CaFile()) + ReadAll(strangerCa()));
        IniFile ini(fixture_.Generation().ConfigFile());
        ini.writeString(transmissionSection(), extraCaFileKey(), trusted);
        ini.save();
        const ResultadoTransmissao result = fixture_.Road(order);
        QCOMPARE(fixture_.Generation().Questions().texts(), QStringList());
        QCOMPARE(result.sitNFe, 3);
        QCOMPARE(result.avisos.size(), 1);
        QVERIFY2(result.avisos.first().text.startsWith(kTransmissionBox + QStringLiteral("O servidor recusou")),
                 qPrintable(result.avisos.first().text));
        QCOMPARE(result.avisos.first().icon, UserQuestions::Icon::Information);
        QCOMPARE(result.error, QStringLiteral("O lote não foi transmitido."));
    }

    // Without a certificate the transport's box and the status's come back as data, in order.
    void statusShowsNothingItself() {
        fixture_.NewOrder({});
        const QByteArray remembered = ReadAll(defaultCertificateFile());
        QVERIFY(QFile::remove(defaultCertificateFile()));
        ConsultaStatus consulta;
        consulta.UF = QStringLiteral("BA");
        consulta.VersaoXML = QStringLiteral("3.10");
        const ResultadoStatus result = ConsStatusServicoNFe(fixture_.Generation().Dm(), consulta);
        WriteAll(defaultCertificateFile(), remembered);
        QCOMPARE(fixture_.Generation().Questions().texts(), QStringList());
        const QString none = QStringLiteral("Nenhum certificado selecionado. O procedimento foi cancelado.");
        QCOMPARE(result.avisos, (QList<Notice>{{QStringLiteral("ATENÇÃO: ") + none}, {kTransmissionBox + none}}));
    }

    // "Testar Status" without a certificate: the user hears that none was chosen, and the
    // transmission box says it again as what failed.
    void statusSaysWhy() {
        fixture_.NewOrder({});
        const QByteArray remembered = ReadAll(defaultCertificateFile());
        QVERIFY(QFile::remove(defaultCertificateFile()));
        const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
        ConsultaStatus consulta;
        consulta.UF = QStringLiteral("BA");
        consulta.VersaoXML = c.VersaoXML;
        consulta.AmbieteDestino = c.AmbieteDestino;
        consulta.ModoTransmissao = c.ModoTransmissao;
        const ResultadoStatus result = shown(ConsStatusServicoNFe(fixture_.Generation().Dm(), consulta));
        WriteAll(defaultCertificateFile(), remembered);
        QVERIFY(!result.consultado);
        const QString none = QStringLiteral("Nenhum certificado selecionado. O procedimento foi cancelado.");
        QCOMPARE(fixture_.Generation().Questions().texts(),
                 (QStringList{QStringLiteral("ATENÇÃO: ") + none, kTransmissionBox + none}));
    }

    void transmissionSaysWhy_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("sent");  // may have reached the authority
        QTest::newRow("closed port") << "closed"
                                     << "Conexão recusada pelo servidor" << false;
        QTest::newRow("our certificate refused") << "refusing"
                                                 << "O servidor recusou a conexão segura (TLS:" << false;
        QTest::newRow("request taken, connection closed") << "drop"
                                                          << "O servidor fechou a conexão sem responder" << true;
        QTest::newRow("HTTP error") << "http500"
                                    << "O servidor respondeu com texto" << true;
    }
    // The transmission box adds what failed. A batch provably not sent loses its mark in the same
    // click: the order is editable again and goes on from its batch; one that may have been sent
    // keeps it, and the order waits for the authority.
    void transmissionSaysWhy() {
        QFETCH(QString, server);
        QFETCH(QString, reason);
        QFETCH(bool, sent);
        SefazTestServer::Authority authority;
        if (server == QLatin1String("drop") || server == QLatin1String("http500")) authority.batchPlan = {server};
        const int order = fixture_.NewOrder(authority);
        if (server == QLatin1String("closed")) {
            QTcpServer listener;
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            const QString host = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
            listener.close();
            WriteAll(hostsFile(), HostTable(host));
        } else if (server == QLatin1String("refusing")) {
            // Its server certificate is trusted: the handshake goes as far as our certificate.
            const QString trusted = scratch_.filePath(QStringLiteral("trusted.pem"));
            WriteAll(trusted, ReadAll(fixture_.CaFile()) + ReadAll(strangerCa()));
            IniFile ini(fixture_.Generation().ConfigFile());
            ini.writeString(transmissionSection(), extraCaFileKey(), trusted);
            ini.save();
            WriteAll(hostsFile(), refusing_.hostTable());
        }
        const ResultadoTransmissao result = fixture_.Click(order);
        QCOMPARE(result.sitNFe, 3);
        const QStringList told = fixture_.Generation().Questions().texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(kTransmissionBox + reason), qPrintable(told.first()));
        QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")).isEmpty(), !sent);
        const SituacaoPedido situacao{fixture_.Column(order, QStringLiteral("STATUS")).toInt(),
                                      fixture_.Column(order, QStringLiteral("SITNFE")).toInt(),
                                      fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")),
                                      fixture_.Column(order, QStringLiteral("CSTAT")),
                                      {},
                                      0,
                                      {}};
        QCOMPARE(orderMayBeAtAuthority(situacao), sent);
        QCOMPARE(fixture_.Server().requests().size(), sent ? 1 : 0);
        if (sent) return;

        // Once the authority is reached, the same click goes on from the batch to the protocol.
        WriteAll(hostsFile(), fixture_.Server().hostTable());
        fixture_.Generation().Questions().clear();
        QCOMPARE(fixture_.Click(order).STATUS, 1);
    }

    // While the configuration says 3.10, a transmission that the authority refuses for its version
    // (239) or whose 3.10 address does not answer (its name not found, the connection refused) tells
    // the clerk, on the failure's box, to choose 4.00; a failure of another kind, or of 4.00, does not.
    void layout310NoLongerTaken_data() {
        QTest::addColumn<QString>("command");  // "road", a correction "letter", "status", "inutilizacao"
        QTest::addColumn<QString>("layout");   // [NFe] VersaoXML
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("box");  // the start of the box that ends with the advice; empty: no advice
        const QString refused = QStringLiteral("239: Rejeição: Cabeçalho - Versão do arquivo XML não suportada\n");
        QTest::newRow("batch answered 239") << "road" << "3.10" << "refuse310" << refused;
        QTest::newRow("connection refused") << "road" << "3.10" << "closed" << kTransmissionBox;
        QTest::newRow("name not found") << "road" << "3.10" << "unknown" << kTransmissionBox;
        QTest::newRow("HTTP error: no advice") << "road" << "3.10" << "http500" << QString();
        QTest::newRow("letter answered 239") << "letter" << "3.10" << "refuse310" << refused;
        QTest::newRow("letter, connection refused") << "letter" << "3.10" << "closed" << kTransmissionBox;
        QTest::newRow("letter in 4.00, connection refused: no advice") << "letter" << "4.00" << "closed" << QString();
        QTest::newRow("status, connection refused") << "status" << "3.10" << "closed" << kTransmissionBox;
        QTest::newRow("inutilização, connection refused")
            << "inutilizacao" << "3.10" << "closed" << QStringLiteral("Erro Transmitir a inutilização...");
    }
    void layout310NoLongerTaken() {
        QFETCH(QString, command);
        QFETCH(QString, layout);
        QFETCH(QString, server);
        QFETCH(QString, box);
        SefazTestServer::Authority authority;
        authority.refuse310 = server == QLatin1String("refuse310");
        if (server == QLatin1String("http500")) authority.batchPlan = {server};
        const int order = fixture_.NewOrder(authority);
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), layout);
        const QString addresses = fixture_.Generation().Home() + QStringLiteral("/sefaz_urls_4.00.csv");
        const auto restore = qScopeGuard([&] {
            fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("3.10"));
            WriteAll(addresses, fixture_.Server().addressTable400());
        });
        QString host;
        if (server == QLatin1String("closed")) {
            QTcpServer listener;
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            host = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
        } else if (server == QLatin1String("unknown")) {
            host = QStringLiteral("sefaz.nome-inexistente.invalid");
        }
        if (!host.isEmpty()) {
            WriteAll(hostsFile(), HostTable(host));
            WriteAll(addresses, fixture_.Server().addressTable400().replace(fixture_.Server().host().toUtf8(),
                                                                            host.toUtf8()));
        }
        const QString advice =
            QStringLiteral("A SEFAZ não aceita mais o leiaute 3.10: escolha 4.00 em Configurações → Nota Fiscal → "
                           "Versão XML.");
        if (command == QLatin1String("letter")) {
            fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                         {{QStringLiteral("STATUS"), 1},
                                          {QStringLiteral("SITNFE"), 6},
                                          {QStringLiteral("NUM_NF"), QStringLiteral("5")},
                                          {QStringLiteral("CHAVE_NFE"), kKey},
                                          {QStringLiteral("NUM_PROT"), QStringLiteral("129150000012345")},
                                          {QStringLiteral("CSTAT"), QStringLiteral("100")}});
            shown(CartaCorrecao(fixture_.Generation().Dm(), order,
                                QStringLiteral("Correção do endereço de entrega: Rua das Flores, 10"), {}));
        } else if (command == QLatin1String("status")) {
            ConsultaStatus consulta;
            consulta.UF = QStringLiteral("BA");
            consulta.VersaoXML = layout;
            shown(ConsStatusServicoNFe(fixture_.Generation().Dm(), consulta));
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
            shown(InutilizacaoNFE(fixture_.Generation().Dm(), dados));
        } else {
            fixture_.Click(order);
        }
        const QStringList told = fixture_.Generation().Questions().texts();
        fixture_.Generation().Questions().clear();
        if (box.isEmpty()) {
            for (const QString &text : told) QVERIFY2(!text.contains(advice), qPrintable(text));
            QVERIFY(!told.isEmpty());
            return;
        }
        // Once, at the end of the failure's box.
        QCOMPARE(told.join(u'\n').count(advice), 1);
        const auto withAdvice = std::find_if(told.cbegin(), told.cend(), [&](const QString &text) {
            return text.endsWith(u'\n' + advice);
        });
        QVERIFY2(withAdvice != told.cend(), qPrintable(told.join(QStringLiteral("\n--\n"))));
        QVERIFY2(withAdvice->startsWith(box), qPrintable(*withAdvice));
    }

    // The database lost while the click runs: the protocol's step fails, and the click's last
    // reading of the order, which tells the window where the order stands, fails too; the clerk
    // hears that one as well, with the database's reason.
    void lastReadingOfAClosedDatabaseIsTold() {
        const int order = fixture_.NewOrder({});
        struct Closing : IssuingObserver {
            testsupport::RoadFixture &fixture;
            explicit Closing(testsupport::RoadFixture &f) : fixture(f) {}
            void reached(const QString &point) override {
                if (point == QLatin1String("nfeProc")) fixture.CloseConnections();
            }
        } closing(fixture_);
        const ResultadoTransmissao result =
            fixture_.Road(order, QDateTime(QDate(2015, 12, 10), QTime(9, 30)), &closing);
        QVERIFY_OK(fixture_.ReopenConnections(&error_));
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!result.avisos.isEmpty());
        const Notice &last = result.avisos.last();
        QVERIFY2(last.text.startsWith(kSituacaoNaoRelida), qPrintable(last.text));
        QVERIFY2(last.text.size() > kSituacaoNaoRelida.size(), "the database's reason is missing");
        QCOMPARE(last.icon, UserQuestions::Icon::Warning);
    }

private:
    QString hostsFile() { return fixture_.Generation().Home() + QStringLiteral("/sefaz_hosts_3.10.csv"); }

    QString strangerCa() const { return scratch_.filePath(QStringLiteral("stranger-ca.pem")); }

    QTemporaryDir scratch_;
    SefazTestServer refusing_;
    RoadFixture fixture_;
};

QTEST_GUILESS_MAIN(TestRoadFailures)
#include "test_road_failures.moc"
