// The issuing road in layout 4.00 against the simulated authority of today, which checks every
// message it receives against the 4.00 package: one click authorised by the synchronous answer, the
// receipt when the authority answers later, denial and rejection; a batch whose answer was lost,
// settled by the key before anything is sent again; the emission types 4.00 cannot carry, refused
// before the order takes a number. The nfeProc of 4.00 checked against its schema and both of its
// signatures by xmlsec1.
#include "common/ini_file.h"
#include "engine/issuing/contingencia.h"
#include "engine/issuing/issuing_road.h"
#include "engine/issuing/proc_nfe.h"
#include "engine/issuing/road_files.h"
#include "engine/orders/order_rules.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/test_helpers.h"
#include "transport/soap_envelope.h"
#include "transport/transport_settings.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

Q_DECLARE_METATYPE(DesfechoEmissao)

using testsupport::ReadAll;
using testsupport::RoadFixture;

namespace {

const QString kNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kAutorizacao = QStringLiteral("NFeAutorizacao4");
const QString kRetAutorizacao = QStringLiteral("NFeRetAutorizacao4");
const QString kConsulta = QStringLiteral("NFeConsultaProtocolo4");
// Up to the batch, as in 3.10.
const QStringList kToBatch = {QStringLiteral("geraNota"), QStringLiteral("fncAssinarXMLPath"),
                              QStringLiteral("geraLote")};
// The batch sent and its protocol read from the batch's own answer.
const QStringList kSynchronous =
    kToBatch + QStringList{QStringLiteral("fncNFeAutorizacaoPath"), QStringLiteral("fncNfeRetAutorizacaoPath")};
const QString kKeyQuery = QStringLiteral("fncNfeConsultaProtocoloPath");

// Every file under `folder` whose path holds `part`, with its content.
QMap<QString, QByteArray> FilesUnder(const QString &folder, const QString &part) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(part)) files.insert(file, ReadAll(file));
    }
    return files;
}

// Clears the scripted answers of the simulated authority once the road has stored the answer of its
// first protocol query: the authority of the first query lags, the later ones do not.
class LaggingKeyQuery : public IssuingObserver {
public:
    explicit LaggingKeyQuery(SefazTestServer &server) : server_(server) {}
    void reached(const QString &point) override {
        if (point == QStringLiteral("commit:") + kKeyQuery) server_.clearAnswers();
    }

private:
    SefazTestServer &server_;
};

// A retConsSitNFe of a key the authority does not know, as its protocol query answers it.
SefazTestServer::Answer UnknownKey() {
    return {200, "application/soap+xml; charset=utf-8",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/"
            "soap-envelope\"><soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
            "NFeConsultaProtocolo4\"><retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
            "<tpAmb>2</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic><cStat>217</cStat><xMotivo>Rejeição: NF-e não "
            "consta na base de dados da SEFAZ</xMotivo><cUF>29</cUF><dhRecbto>2015-12-10T09:31:00-02:00</dhRecbto>"
            "<chNFe>29151211222333000181550010000000011000045679</chNFe></retConsSitNFe></nfeResultMsg>"
            "</soap:Body></soap:Envelope>"};
}

}  // namespace

class TestIssuingRoad400 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        fixture_.SetLayout(Leiaute::V400);
    }
    void cleanup() {
        auto &questions = fixture_.Generation().Questions();
        QVERIFY2(questions.problems().isEmpty(), qPrintable(questions.problems().join(u'\n')));
        questions.clear();
        // The authority took every message as layout 4.00 asks it.
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());
        fixture_.Server().clearAnswers();
    }

    void road_data() {
        QTest::addColumn<QStringList>("batchPlan");
        QTest::addColumn<QStringList>("protocolPlan");
        QTest::addColumn<DesfechoEmissao>("outcome");
        QTest::addColumn<int>("sit");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("receiptQueries");
        QTest::addColumn<QStringList>("log");
        const QStringList none;
        QTest::newRow("one click, authorised by the batch's answer (104)")
            << none << none << DesfechoEmissao::Autorizada << 6 << 1 << "NFe Autorizada!" << 0 << kSynchronous;
        QTest::newRow("answered later (103), then the receipt")
            << QStringList{"async"} << none << DesfechoEmissao::Autorizada << 6 << 1 << "NFe Autorizada!" << 1
            << kToBatch + QStringList{"fncNFeAutorizacaoPath", "consReciNFe", "fncNfeRetAutorizacaoPath"};
        QTest::newRow("authorised out of time (150)")
            << none << QStringList{"150"} << DesfechoEmissao::Autorizada << 6 << 1 << "NFe Autorizada!" << 0
            << kSynchronous;
        QTest::newRow("denied (302)") << none << QStringList{"302"} << DesfechoEmissao::UsoDenegado << 6 << -1
                                      << "Uso Denegado" << 0 << kSynchronous;
        QTest::newRow("denied (303)") << none << QStringList{"303"} << DesfechoEmissao::UsoDenegado << 6 << -1
                                      << "Uso Denegado" << 0 << kSynchronous;
        QTest::newRow("rejected (539)") << none << QStringList{"539"} << DesfechoEmissao::Rejeitada << 4 << -1
                                        << "Rejeição:" << 0 << kSynchronous;
    }
    void road() {
        QFETCH(QStringList, batchPlan);
        QFETCH(QStringList, protocolPlan);
        QFETCH(DesfechoEmissao, outcome);
        QFETCH(int, sit);
        QFETCH(int, status);
        QFETCH(QString, caption);
        QFETCH(int, receiptQueries);
        QFETCH(QStringList, log);
        SefazTestServer::Authority authority;
        authority.batchPlan = batchPlan;
        authority.protocolPlan = protocolPlan;
        const int order = fixture_.NewOrder(authority);

        const ResultadoTransmissao result = fixture_.Click(order);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.desfecho, outcome);
        QCOMPARE(result.sitNFe, sit);
        QCOMPARE(result.STATUS, status);
        QCOMPARE(result.painel.legenda, caption);
        QCOMPARE(fixture_.Column(order, QStringLiteral("VERSAO_LEIAUTE")), QStringLiteral("4.00"));
        QCOMPARE(fixture_.Column(order, QStringLiteral("CSTAT")), protocolPlan.value(0, QStringLiteral("100")));
        QVERIFY(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")).isEmpty());
        QCOMPARE(fixture_.LogFunctions(order), log);

        // One batch of one invoice asking for the synchronous answer, as stored.
        const QList<QByteArray> batches = fixture_.Posted(fixture_.PathOf(kAutorizacao));
        QCOMPARE(batches.size(), 1);
        const QByteArray stored =
            ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_LOTE")));
        QVERIFY(stored.contains("<indSinc>1</indSinc>"));
        QVERIFY(batches.first().contains(stored));
        QCOMPARE(fixture_.SchemaErrors400(stored, QStringLiteral("enviNFe_v4.00.xsd")), QString());
        const QList<QByteArray> queries = fixture_.Posted(fixture_.PathOf(kRetAutorizacao));
        QCOMPARE(queries.size(), receiptQueries);
        for (const QByteArray &query : queries) {
            QCOMPARE(fixture_.SchemaErrors400(ExtrairElemento(query, QStringLiteral("consReciNFe"), kNfe),
                                              QStringLiteral("consReciNFe_v4.00.xsd")),
                     QString());
        }
        QVERIFY(fixture_.Posted(fixture_.PathOf(kConsulta)).isEmpty());
        for (const QByteArray &answer : FilesUnder(fixture_.IssuerFolder(), QStringLiteral("/3. Transmitidas/"))) {
            QCOMPARE(fixture_.SchemaErrors400(elementoDaResposta(answer, QStringLiteral("retEnviNFe")),
                                              QStringLiteral("retEnviNFe_v4.00.xsd")),
                     QString());
        }

        if (sit == 6) {
            // The answer that carried the protocol is the one the row keeps.
            QCOMPARE(fixture_.Column(order, QStringLiteral("XML_RETORNO")),
                     fixture_.Column(order, QStringLiteral("PATH")));
            if (receiptQueries == 0)
                QCOMPARE(fixture_.Column(order, QStringLiteral("XML_RETORNO")),
                         fixture_.Column(order, QStringLiteral("XML_TRANSMISSAO")));
            const QByteArray proc = checkProc(order);
            // The export from the list makes the same nfeProc of what the row keeps.
            const QString key = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
            QCOMPARE(GerarProcNFe(fixture_.Generation().Dm(), order).arquivo, procFile(key));
            QCOMPARE(ReadAll(procFile(key)), proc);
        } else {
            // Refused: the order may be corrected and sent again.
            QVERIFY(!orderMayBeAtAuthority(situation(order)));
        }
        // The box tells what became of the invoice, not of its batch.
        const QStringList told = fixture_.Generation().Questions().texts();
        if (outcome == DesfechoEmissao::Autorizada) {
            const QString lead = protocolPlan.value(0, QStringLiteral("100")) + QStringLiteral(": Autorizado o uso");
            QVERIFY2(std::any_of(told.begin(), told.end(), [&](const QString &t) { return t.startsWith(lead); }),
                     qPrintable(told.join(QLatin1Char('|'))));
        }
        if (outcome == DesfechoEmissao::Rejeitada) {
            QVERIFY2(!told.isEmpty() && told.last().startsWith(protocolPlan.value(0) + QStringLiteral(": Rejeição")),
                     qPrintable(told.join(QLatin1Char('|'))));
        }
    }

    // The authority adds up the items as it receives the invoice: an order whose total differs from
    // its items is rejected with the rule's own code and text, and may be corrected and sent again.
    void totalsThatDifferFromTheItems_data() {
        QTest::addColumn<QString>("column");  // of PEDIDOS, set to 987.65
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("vBC") << "BASE_ICMS" << "531" << "Total da BC ICMS difere do somatório dos itens";
        QTest::newRow("vICMS") << "VALOR_ICMS" << "532" << "Total do ICMS difere do somatório dos itens";
        QTest::newRow("vICMSDeson") << "VALOR_ICMS_DESONERADO" << "795"
                                    << "Total do ICMS desonerado difere do somatório dos itens";
        QTest::newRow("vProd") << "VALOR_TOTALPRODUTO" << "564"
                               << "Total do Produto / Serviço difere do somatório dos itens";
        QTest::newRow("vPIS") << "VALOR_PIS" << "602" << "Total do PIS difere do somatório dos itens";
        QTest::newRow("vNF") << "VALOR_TOTALNF" << "610" << "Total da NF difere do somatório dos Valores";
    }
    void totalsThatDifferFromTheItems() {
        QFETCH(QString, column);
        QFETCH(QString, code);
        QFETCH(QString, reason);
        const int order = fixture_.NewOrder(SefazTestServer::Authority());
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{column, QVariant::fromValue(testsupport::amount("987.65"))}});
        const ResultadoTransmissao result = fixture_.Click(order);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.desfecho, DesfechoEmissao::Rejeitada);
        QCOMPARE(fixture_.Column(order, QStringLiteral("CSTAT")), code);
        const QStringList told = fixture_.Generation().Questions().texts();
        QVERIFY2(std::any_of(told.begin(), told.end(),
                             [&](const QString &t) { return t.contains(code + QStringLiteral(": Rejeição: ") + reason); }),
                 qPrintable(told.join(QLatin1Char('|'))));
        QVERIFY(!orderMayBeAtAuthority(situation(order)));
        fixture_.Generation().Questions().clear();
    }

    // A normal-regime order of 2026 with a fully taxed item, one of reduced rates and an immune one,
    // their IBS and CBS written by hand into the items (base 100,00: CBS 0,90, IBS UF 0,10; 60 %
    // less: CBS 0,36, IBS UF 0,04), is authorised in one click; a rate other than 2026's is refused
    // by the authority's rule.
    void ibscbsOf2026_data() {
        QTest::addColumn<QString>("cbs");   // the fully taxed item's CBS rate
        QTest::addColumn<QString>("code");  // the protocol's cStat
        QTest::newRow("authorised") << "0.9" << "100";
        QTest::newRow("the CBS at another rate") << "1.0" << "1037";
    }
    void ibscbsOf2026() {
        QFETCH(QString, cbs);
        QFETCH(QString, code);
        const QDateTime envio(QDate(2026, 12, 10), QTime(9, 30));
        SefazTestServer::Authority authority;
        authority.now = QDateTime(envio.date(), envio.time(), QTimeZone("America/Sao_Paulo"));
        testsupport::Columns integral = testsupport::GenerationFixture::IBSCBSIntegral();
        for (auto &[coluna, valor] : integral) {
            if (coluna == QLatin1String("CBS_PALIQ")) valor = QVariant::fromValue(testsupport::amount(cbs.toLatin1().constData()));
        }
        fixture_.SetItems({integral, testsupport::GenerationFixture::IBSCBSReduzida(), testsupport::GenerationFixture::IBSCBSImune()});
        const int order = fixture_.NewOrder(authority);
        fixture_.SetItems({});
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("DATAHORA_EMISSAO"), QDateTime(QDate(2026, 12, 5), QTime(14, 7, 9))}});

        const ResultadoTransmissao result = fixture_.Click(order, envio);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(fixture_.Column(order, QStringLiteral("CSTAT")), code);
        QCOMPARE(result.desfecho, code == QLatin1String("100") ? DesfechoEmissao::Autorizada : DesfechoEmissao::Rejeitada);
        const QByteArray sent = fixture_.Posted(fixture_.PathOf(QStringLiteral("NFeAutorizacao4"))).last();
        const QByteArray totais = "<IBSCBSTot><vBCIBSCBS>200.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif>"
                                  "<vDevTrib>0.00</vDevTrib><vIBSUF>0.14</vIBSUF></gIBSUF>";
        QVERIFY2(sent.contains(totais), sent.constData());
        QVERIFY(sent.contains("<gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.3600</pAliqEfet></gRed><vCBS>0.36</vCBS>"));
        QVERIFY(sent.contains("<vCBS>1.26</vCBS>"));
        fixture_.Generation().Questions().clear();
    }

    // A batch whose answer never arrived is settled at the next click by the invoice's key before
    // anything is sent again: authorised once by the protocol the authority holds, or, when the
    // authority does not know the key, the same batch sent again, byte for byte; a duplicate (204)
    // to that resend is settled by the key too. Never a new number, never a second protocol.
    void lostAnswerSettledByTheKey_data() {
        QTest::addColumn<QString>("firstAnswer");  // the authority's way with the first batch
        QTest::addColumn<QString>("given");        // the protocol's cStat the authority gives the invoice
        QTest::addColumn<bool>("keyQueryLags");    // the first protocol query answers 217 all the same
        QTest::addColumn<int>("batchPosts");
        QTest::addColumn<int>("keyQueries");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("authorised, its answer lost: the key's protocol")
            << "process_hang" << "100" << false << 1 << 1 << kToBatch + QStringList{kKeyQuery};
        QTest::newRow("authorised out of time (150), its answer lost: the key's protocol")
            << "process_hang" << "150" << false << 1 << 1 << kToBatch + QStringList{kKeyQuery};
        QTest::newRow("denied (110), its answer lost: the key's denial")
            << "process_hang" << "110" << false << 1 << 1 << kToBatch + QStringList{kKeyQuery};
        QTest::newRow("denied (301), its answer lost: the key's denial")
            << "process_hang" << "301" << false << 1 << 1 << kToBatch + QStringList{kKeyQuery};
        QTest::newRow("never processed (217): the same batch again")
            << "hang" << "100" << false << 2 << 1 << kToBatch + QStringList{kKeyQuery} + kSynchronous.mid(3);
        QTest::newRow("the resend answered 204: settled by the key")
            << "process_hang" << "100" << true << 2 << 2
            << kToBatch + QStringList{kKeyQuery} + kSynchronous.mid(3) + QStringList{kKeyQuery};
    }
    void lostAnswerSettledByTheKey() {
        QFETCH(QString, firstAnswer);
        QFETCH(QString, given);
        QFETCH(bool, keyQueryLags);
        QFETCH(int, batchPosts);
        QFETCH(int, keyQueries);
        QFETCH(QStringList, log);
        const bool denied = usoDenegado(given);
        SefazTestServer::Authority authority;
        authority.batchPlan = {firstAnswer};
        authority.protocolPlan = {given};
        const int order = fixture_.NewOrder(authority);

        // The first click gives up waiting: the batch may be at the authority.
        setTotalTimeout(3);
        const ResultadoTransmissao lost = fixture_.Click(order);
        setTotalTimeout(30);
        QCOMPARE(lost.sitNFe, 3);
        QCOMPARE(lost.STATUS, 0);
        const QString number = fixture_.Column(order, QStringLiteral("NUM_NF"));
        QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")), QStringLiteral("1"));
        QVERIFY(orderMayBeAtAuthority(situation(order)));
        // The clerk is told that the invoice may be authorised already and that the next click settles
        // it.
        QVERIFY2(fixture_.Generation().Questions().texts().last().endsWith(kRespostaDoLotePerdida),
                 qPrintable(fixture_.Generation().Questions().texts().join(u'|')));
        fixture_.Generation().Questions().clear();

        if (keyQueryLags) fixture_.Server().setAnswer(fixture_.PathOf(kConsulta), UnknownKey());
        LaggingKeyQuery lag(fixture_.Server());
        const ResultadoTransmissao settled =
            fixture_.Click(order, QDateTime(QDate(2015, 12, 10), QTime(9, 45)), keyQueryLags ? &lag : nullptr);
        QVERIFY2(settled.error.isEmpty(), qPrintable(settled.error));
        QCOMPARE(settled.desfecho, denied ? DesfechoEmissao::UsoDenegado : DesfechoEmissao::Autorizada);
        QCOMPARE(settled.painel.legenda, denied ? QStringLiteral("Uso Denegado") : QStringLiteral("NFe Autorizada!"));
        QCOMPARE(settled.sitNFe, 6);
        QCOMPARE(settled.STATUS, denied ? -1 : 1);
        QCOMPARE(fixture_.Column(order, QStringLiteral("CSTAT")), given);
        QCOMPARE(fixture_.LogFunctions(order), log);
        QVERIFY(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")).isEmpty());

        // No new number, one batch number, and every batch the authority saw the stored one.
        QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_NF")), number);
        QCOMPARE(fixture_.Generation().Config(QStringLiteral("Prox_NF_Hom")), QString::number(number.toInt() + 1));
        const QByteArray stored =
            ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_LOTE")));
        const QList<QByteArray> batches = fixture_.Posted(fixture_.PathOf(kAutorizacao));
        QCOMPARE(batches.size(), batchPosts);
        for (const QByteArray &body : batches) QCOMPARE(body, batches.first());
        QVERIFY(batches.first().contains(stored));
        const QList<QByteArray> keyQueryBodies = fixture_.Posted(fixture_.PathOf(kConsulta));
        QCOMPARE(keyQueryBodies.size(), keyQueries);
        for (const QByteArray &body : keyQueryBodies) {
            QCOMPARE(fixture_.SchemaErrors400(ExtrairElemento(body, QStringLiteral("consSitNFe"), kNfe),
                                              QStringLiteral("consSitNFe_v4.00.xsd")),
                     QString());
        }

        // One protocol: every answer that names one names the stored protocol.
        const QString nProt = fixture_.Column(order, QStringLiteral("NUM_PROT"));
        QVERIFY(!nProt.isEmpty());
        static const QRegularExpression protocol(QStringLiteral("<nProt>(\\d+)</nProt>"));
        for (const QString &folder : {QStringLiteral("/5. Retorno/"), QStringLiteral("/3. Transmitidas/")}) {
            for (const QByteArray &answer : FilesUnder(fixture_.IssuerFolder(), folder)) {
                for (const QRegularExpressionMatch &m : protocol.globalMatch(QString::fromUtf8(answer)))
                    QCOMPARE(m.captured(1), nProt);
            }
        }
        const QByteArray proc = checkProc(order);
        QVERIFY(proc.contains("<nProt>" + nProt.toUtf8() + "</nProt>"));
    }

    // An answer that cannot be the order's own is never stored as its protocol: the authority is asked
    // by the key in the same click, and the invoice is settled by the protocol it holds (or, for a key
    // it never processed, by the same batch sent again).
    void answersThatContradictThemselves_data() {
        QTest::addColumn<QString>("answer");  // the protocol plan's item of the first batch
        QTest::addColumn<QString>("batch");   // the batch plan's item of the first batch
        QTest::addColumn<int>("batchPosts");
        QTest::addColumn<QStringList>("log");
        const QStringList settledByTheKey = kSynchronous + QStringList{kKeyQuery};
        QTest::newRow("104 without its protocol, 217 by the key: the same batch again")
            << "no_protocol" << "accept" << 2 << settledByTheKey + kSynchronous.mid(3);
        QTest::newRow("a protocol of the other environment (tpAmb)")
            << "other_amb" << "accept" << 1 << settledByTheKey;
        QTest::newRow("the order's key with 100 and another digVal")
            << "other_digval" << "accept" << 1 << settledByTheKey;
        QTest::newRow("an nProt of 30 digits") << "long_nprot" << "accept" << 1 << settledByTheKey;
        QTest::newRow("a rejection with an nProt of 30 digits, 217 by the key")
            << "rejected_long_nprot" << "accept" << 2 << settledByTheKey + kSynchronous.mid(3);
        QTest::newRow("a batch cStat of 11 digits") << "100" << "long_status" << 1 << settledByTheKey;
        QTest::newRow("a receipt (nRec) of 30 digits") << "100" << "long_receipt" << 1 << settledByTheKey;
    }
    void answersThatContradictThemselves() {
        QFETCH(QString, answer);
        QFETCH(QString, batch);
        QFETCH(int, batchPosts);
        QFETCH(QStringList, log);
        SefazTestServer::Authority authority;
        authority.protocolPlan = {answer};
        authority.batchPlan = {batch};
        const int order = fixture_.NewOrder(authority);

        const ResultadoTransmissao result = fixture_.Click(order);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.desfecho, DesfechoEmissao::Autorizada);
        QCOMPARE(result.STATUS, 1);
        QCOMPARE(fixture_.LogFunctions(order), log);
        QVERIFY(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")).isEmpty());
        const QList<QByteArray> batches = fixture_.Posted(fixture_.PathOf(kAutorizacao));
        QCOMPARE(batches.size(), batchPosts);
        for (const QByteArray &body : batches) QCOMPARE(body, batches.first());
        QCOMPARE(fixture_.Posted(fixture_.PathOf(kConsulta)).size(), 1);

        // The stored protocol is the one the key's query gave, of this environment and this document.
        const QString nProt = fixture_.Column(order, QStringLiteral("NUM_PROT"));
        QCOMPARE(nProt.size(), 15);
        QCOMPARE(fixture_.Column(order, QStringLiteral("XML_RETORNO")).section(u'/', -2, -2),
                 batchPosts == 1 ? QStringLiteral("5. Retorno") : QStringLiteral("3. Transmitidas"));
        const QByteArray proc = checkProc(order);
        QVERIFY(proc.contains("<nProt>" + nProt.toUtf8() + "</nProt>"));
        QVERIFY(proc.contains("<tpAmb>2</tpAmb><verAplic>SEFAZ-TESTE-1.0</verAplic><chNFe>"));
        fixture_.Generation().Questions().clear();
    }

    // What the program cannot carry in 4.00 is refused before the order takes its number; an
    // emission in contingency goes to its own service's address.
    void emissionTypes_data() {
        QTest::addColumn<int>("emissionType");  // the position in "Forma de Emissão"
        QTest::addColumn<int>("mode");          // [NFe] ModoTransmissao
        QTest::addColumn<QString>("refusal");   // empty: authorised
        QTest::newRow("SCAN") << 1 << 1 << "O SCAN não existe no leiaute 4.00";
        QTest::newRow("FS-DA") << 4 << 0 << "A forma de emissão \"Contingência FS-DA\" não é transmitida";
        QTest::newRow("EPEC") << 3 << 0 << "A forma de emissão \"Contingência via EPEC\" não é transmitida";
        // A mode set by hand, without the contingency's moment and justification.
        QTest::newRow("SVC-AN without its justification")
            << 5 << 2 << "A nota não pode ser emitida na contingência SVC-AN: A justificativa";
    }
    void emissionTypes() {
        QFETCH(int, emissionType);
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        const int order = fixture_.NewOrder({});
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("TIPO_EMIS_NFE"), emissionType}});
        fixture_.Generation().SetConfig(QStringLiteral("ModoTransmissao"), QString::number(mode));
        const QString addresses = fixture_.Generation().Home() + QStringLiteral("/sefaz_urls_4.00.csv");
        // Only the contingency's rows: the state's own addresses are not there to be used.
        testsupport::WriteAll(addresses, fixture_.Server().addressTable400(QStringLiteral("SVC-AN")));
        const auto restore = qScopeGuard([&] {
            fixture_.Generation().SetConfig(QStringLiteral("ModoTransmissao"), QStringLiteral("0"));
            testsupport::WriteAll(addresses, fixture_.Server().addressTable400());
        });

        const ResultadoTransmissao result = fixture_.Click(order);
        if (refusal.isEmpty()) {
            QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
            QCOMPARE(result.STATUS, 1);
            QCOMPARE(fixture_.Posted(fixture_.PathOf(kAutorizacao)).size(), 1);
            return;
        }
        QVERIFY2(result.error.startsWith(refusal), qPrintable(result.error));
        QCOMPARE(fixture_.Generation().Questions().texts(), QStringList{result.error});
        QCOMPARE(result.sitNFe, 0);
        QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_NF")), QString());
        QCOMPARE(fixture_.Generation().Config(QStringLiteral("Prox_NF_Hom")), QStringLiteral("1"));
        QVERIFY(fixture_.Server().requests().isEmpty());
    }

    // In contingency an invoice is issued for the contingency's service (tpEmis, dhCont, xJust) and
    // goes there; its lost answer is settled by the key at that service, also once the contingency
    // is over; after it the next invoice goes to the state again. The address table holds only the
    // rows of the service the rule names: a call sent elsewhere finds no address.
    void contingencyRouting_data() {
        QTest::addColumn<int>("mode");         // the contingency entered
        QTest::addColumn<bool>("leftBefore");  // left before the click, the order saved in it
        QTest::addColumn<bool>("answerLost");  // the batch's answer lost; the contingency left before the next click
        QTest::addColumn<QString>("rows");     // the address table's authority
        QTest::addColumn<QString>("tpEmis");
        QTest::addColumn<bool>("stateRefusedFirst");  // generated and refused a connection by the state first
        QTest::newRow("issued in SVC-AN") << 2 << false << false << "SVC-AN" << "6" << false;
        QTest::newRow("lost answer settled by the key at SVC-RS after leaving")
            << 3 << false << true << "SVC-RS"
            << "7" << false;
        QTest::newRow("after leaving, to the state") << 2 << true << false << "BA" << "1" << false;
        QTest::newRow("the state silent, then generated again for SVC-AN")
            << 2 << false << false << "SVC-AN" << "6" << true;
    }
    void contingencyRouting() {
        QFETCH(int, mode);
        QFETCH(bool, leftBefore);
        QFETCH(bool, answerLost);
        QFETCH(QString, rows);
        QFETCH(QString, tpEmis);
        QFETCH(bool, stateRefusedFirst);
        const QString justification = QStringLiteral("SEFAZ do estado fora do ar desde as nove horas");
        SefazTestServer::Authority authority;
        authority.contingencyRules = true;
        if (answerLost) authority.batchPlan = {QStringLiteral("process_hang")};
        const int order = fixture_.NewOrder(authority);
        const QString addresses = fixture_.Generation().Home() + QStringLiteral("/sefaz_urls_4.00.csv");
        testsupport::WriteAll(addresses, fixture_.Server().addressTable400(rows));
        const auto restore = qScopeGuard([&] {
            QVERIFY_RUNS(SairDaContingencia());
            testsupport::WriteAll(addresses, fixture_.Server().addressTable400());
        });
        QString number;
        if (stateRefusedFirst) {
            // The state's addresses on a port where nothing listens: the connection refused.
            QByteArray closed = fixture_.Server().addressTable400();
            closed.replace(fixture_.Server().host().toUtf8(), "127.0.0.1:1");
            testsupport::WriteAll(addresses, closed + fixture_.Server().addressTable400(rows).mid(
                                                          fixture_.Server().addressTable400(rows).indexOf('\n') + 1));
            const ResultadoTransmissao refused = fixture_.Click(order);
            QCOMPARE(refused.sitNFe, 3);
            QVERIFY(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")).isEmpty());
            number = fixture_.Column(order, QStringLiteral("NUM_NF"));
            fixture_.Generation().Questions().clear();
        }
        QVERIFY_RUNS(EntrarEmContingencia(mode, justification, QDateTime(QDate(2015, 12, 10), QTime(9, 0))));
        if (leftBefore) {
            fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                         {{QStringLiteral("TIPO_EMIS_NFE"), 5}});
            QVERIFY_RUNS(SairDaContingencia());
        }

        if (answerLost) {
            setTotalTimeout(3);
            const ResultadoTransmissao lost = fixture_.Click(order);
            setTotalTimeout(30);
            QCOMPARE(lost.sitNFe, 3);
            QVERIFY_RUNS(SairDaContingencia());
            fixture_.Generation().Questions().clear();
        }
        const ResultadoTransmissao result = fixture_.Click(order);
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
        QCOMPARE(result.desfecho, DesfechoEmissao::Autorizada);
        QCOMPARE(fixture_.Posted(fixture_.PathOf(kConsulta)).size(), answerLost ? 1 : 0);
        const QList<QByteArray> batches = fixture_.Posted(fixture_.PathOf(kAutorizacao));
        QCOMPARE(batches.size(), 1);
        const QByteArray batch = batches.first();
        QVERIFY2(batch.contains("<tpEmis>" + tpEmis.toUtf8() + "</tpEmis>"), batch.constData());
        QCOMPARE(batch.contains("<dhCont>2015-12-10T"), tpEmis != QLatin1String("1"));
        QCOMPARE(batch.contains("<xJust>" + justification.toUtf8() + "</xJust>"), tpEmis != QLatin1String("1"));
        QCOMPARE(fixture_.Column(order, QStringLiteral("TIPO_EMIS_NFE")),
                 QString::number(tpEmis == QLatin1String("1") ? 1 : tpEmis.toInt() - 1));
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());
        // Generated again under the number it took, its key naming the emission type.
        if (stateRefusedFirst) QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_NF")), number);
        QCOMPARE(fixture_.Column(order, QStringLiteral("CHAVE_NFE")).mid(34, 1), tpEmis);
    }

private:
    void setTotalTimeout(int seconds) {
        IniFile ini(fixture_.Generation().ConfigFile());
        ini.writeString(transmissionSection(), totalTimeoutKey(), QString::number(seconds));
        QVERIFY(ini.save());
    }

    SituacaoPedido situation(int order) {
        return {fixture_.Column(order, QStringLiteral("STATUS")).toInt(),
                fixture_.Column(order, QStringLiteral("SITNFE")).toInt(),
                fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")),
                fixture_.Column(order, QStringLiteral("CSTAT")),
                {},
                0,
                fixture_.Column(order, QStringLiteral("NUM_NF"))};
    }

    QString procFile(const QString &key) const {
        return fixture_.IssuerFolder() + QStringLiteral("/122015/6. XML_Export/") + key +
               QStringLiteral("-procNfe.xml");
    }

    // The nfeProc of the order: valid against the 4.00 package, one protocol of its key, the
    // invoice's and the protocol's signatures verified by xmlsec1.
    QByteArray checkProc(int order) {
        const QString key = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
        const QByteArray proc = ReadAll(procFile(key));
        if (proc.isEmpty()) {
            QVNFE_FAIL_TEST(QStringLiteral("no nfeProc"));
            return {};
        }
        if (!proc.startsWith("<nfeProc versao=\"4.00\"")) QVNFE_FAIL_TEST(QString::fromUtf8(proc.left(60)));
        const QString invalid = RoadFixture::SchemaErrors400(proc, QStringLiteral("procNFe_v4.00.xsd"));
        if (!invalid.isEmpty()) QVNFE_FAIL_TEST(invalid);
        if (proc.count("<protNFe") != 1 || !proc.contains(key.toUtf8())) QVNFE_FAIL_TEST(QStringLiteral("protocol"));
        const qsizetype nfeStart = proc.indexOf("<NFe");
        const qsizetype protStart = proc.indexOf("<protNFe");
        const QString nfeSignature =
            fixture_.VerifySignature(proc.mid(nfeStart, protStart - nfeStart), QStringLiteral("infNFe"));
        if (!nfeSignature.isEmpty()) QVNFE_FAIL_TEST(nfeSignature);
        const QString protSignature = fixture_.VerifySignature(
            proc.mid(protStart, proc.lastIndexOf("</nfeProc>") - protStart), QStringLiteral("infProt"));
        if (!protSignature.isEmpty()) QVNFE_FAIL_TEST(protSignature);
        return proc;
    }

    RoadFixture fixture_;
};

QTEST_GUILESS_MAIN(TestIssuingRoad400)
#include "test_issuing_road_400.moc"
