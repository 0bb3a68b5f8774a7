// The issuing road of one order against the simulated authority: every main path, the sound
// behaviour where an answer is missing, refused or duplicated, what the rows, LOGNFE, files,
// requests and panel hold afterwards, and the nfeProc with both signatures verified by xmlsec1.
#include "common/ini_file.h"
#include "common/network_wait.h"
#include "engine/database/database_settings.h"
#include "engine/issuing/issuing_steps.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/proc_nfe.h"
#include "engine/issuing/road_files.h"
#include "engine/issuing/road_order.h"
#include "engine/orders/order_rules.h"
#include "signing/xml_signer.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/test_helpers.h"
#include "transport/soap_envelope.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(DesfechoEmissao)

using testsupport::ReadAll;
using testsupport::RoadFixture;

namespace {

const QString kNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QStringList kFullRoad = {QStringLiteral("geraNota"),    QStringLiteral("fncAssinarXMLPath"),
                               QStringLiteral("geraLote"),    QStringLiteral("fncNFeAutorizacaoPath"),
                               QStringLiteral("consReciNFe"), QStringLiteral("fncNfeRetAutorizacaoPath")};

QStringList Plus(QStringList list, const QStringList &more) {
    list += more;
    return list;
}

// Every file under `folder` whose path holds `part`.
QStringList FilesUnder(const QString &folder, const QString &part) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(part)) files << file;
    }
    files.sort();
    return files;
}

// Another workstation asking for the issuer's next batch number: a connection of its own in a
// thread of its own, so that a request kept waiting on a row lock holds only that thread.
class OtherWorkstationBatch : public QThread {
public:
    OtherWorkstationBatch(DatabaseSettings settings, int issuer) : settings_(std::move(settings)), issuer_(issuer) {}
    int number = 0;
    QString error;

protected:
    void run() override {
        TDM1 dm(QStringLiteral("other workstation's batch"));
        if (!ranThrough<DatabaseError>([&] { dm.connect(settings_); }, &error)) return;
        {
            TransactionScope scope(dm);
            try {
                const int taken = reservarLote(scope, dm, issuer_);
                scope.commit();
                number = taken;
            } catch (const DatabaseError &e) {
                error = e.message();
            }
        }
        dm.IBTransaction1.commit();
    }

private:
    DatabaseSettings settings_;
    int issuer_;
};

// Sets [NFe] RetornoDetalhado once the document is generated, in the middle of the click.
class ChangesDetailedAfterGeneration : public IssuingObserver {
public:
    explicit ChangesDetailedAfterGeneration(QString configFile) : configFile_(std::move(configFile)) {}
    bool changed = false;
    void reached(const QString &point) override {
        if (point != QLatin1String("arquivo:geraNota")) return;
        IniFile ini(configFile_);
        ini.writeString(QStringLiteral("NFe"), QStringLiteral("RetornoDetalhado"), QStringLiteral("1"));
        changed = ini.save();
    }

private:
    QString configFile_;
};

// The keyring reads of the process: with its session bus pointing nowhere, each one is a warning.
int gKeyringReads = 0;
QtMessageHandler gPreviousHandler = nullptr;
void CountKeyringReads(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(QLatin1String("Keyring not available"))) ++gKeyringReads;
    if (gPreviousHandler) gPreviousHandler(type, context, message);
}

}  // namespace

class TestIssuingRoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    void cleanup() {
        auto &questions = fixture_.Generation().Questions();
        QVERIFY2(questions.problems().isEmpty(), qPrintable(questions.problems().join(u'\n')));
    }

    void road_data() {
        QTest::addColumn<QStringList>("batchPlan");
        QTest::addColumn<QStringList>("queryPlan");
        QTest::addColumn<QStringList>("protocolPlan");
        QTest::addColumn<bool>("otherKeyFirst");
        QTest::addColumn<bool>("detailed");
        QTest::addColumn<int>("firstSit");  // after the first click
        QTest::addColumn<QString>("firstCaption");
        QTest::addColumn<bool>("editRefusedFirst");  // AlterarPedido refuses after the first click
        QTest::addColumn<bool>("secondClick");       // in January 2016
        QTest::addColumn<int>("finalSit");
        QTest::addColumn<int>("finalStatus");
        QTest::addColumn<QString>("finalCStat");
        QTest::addColumn<QString>("finalCaption");
        QTest::addColumn<int>("batchPosts");
        QTest::addColumn<QStringList>("log");

        const QStringList none;
        QTest::newRow("authorised in one click")
            << none << none << none << false << false << 6 << "NFe Autorizada!" << true << false << 6 << 1 << "100"
            << "NFe Autorizada!" << 1 << kFullRoad;
        QTest::newRow("105 then authorised")
            << none << QStringList{"105"} << none << false << false << 5 << "Lote em processamento!" << true << true
            << 6 << 1 << "100"
            << "NFe Autorizada!" << 1 << Plus(kFullRoad, {QStringLiteral("fncNfeRetAutorizacaoPath")});
        QTest::newRow("106 then resent, 204 resolved, authorised")
            << none << QStringList{"106"} << none << false << false << 6 << "NFe Autorizada!" << true << false << 6 << 1
            << "100"
            << "NFe Autorizada!" << 2
            << Plus(kFullRoad, {"fncNFeAutorizacaoPath", "consReciNFe", "fncNfeRetAutorizacaoPath", "consReciNFe",
                                "fncNfeRetAutorizacaoPath"});
        QTest::newRow("denied (110)") << none << none << QStringList{"110"} << false << false << 6 << "Uso Denegado"
                                      << true << false << 6 << -1 << "110"
                                      << "Uso Denegado" << 1 << kFullRoad;
        QTest::newRow("reception refusal then resent")
            << QStringList{"215"} << none << none << false << false << 3 << "Lote Rejeitado!" << false << true << 6 << 1
            << "100"
            << "NFe Autorizada!" << 2 << QStringList{"geraNota",
                                                     "fncAssinarXMLPath",
                                                     "geraLote",
                                                     "fncNFeAutorizacaoPath",
                                                     "fncNFeAutorizacaoPath",
                                                     "consReciNFe",
                                                     "fncNfeRetAutorizacaoPath"};
        QTest::newRow("protocol rejection (539)") << none << none << QStringList{"539"} << false << false << 5
                                                  << "Rejeição:" << false << false << 5 << -1 << "539"
                                                  << "Rejeição:" << 1 << kFullRoad;
        QTest::newRow("HTTP 500 at transmission, resumed at step 3 in a new month")
            << QStringList{"http500"} << none << none << false << false << 3 << "" << true << true << 6 << 1 << "100"
            << "NFe Autorizada!" << 2 << kFullRoad;
        QTest::newRow("another key's protocol first")
            << none << none << none << true << false << 6 << "NFe Autorizada!" << true << false << 6 << 1 << "100"
            << "NFe Autorizada!" << 1 << kFullRoad;
        QTest::newRow("detailed answers")
            << none << none << none << false << true << 6 << "NFe Autorizada!" << true << false << 6 << 1 << "100"
            << "NFe Autorizada!" << 1 << kFullRoad;
    }
    void road() {
        QFETCH(QStringList, batchPlan);
        QFETCH(QStringList, queryPlan);
        QFETCH(QStringList, protocolPlan);
        QFETCH(bool, otherKeyFirst);
        QFETCH(bool, detailed);
        QFETCH(int, firstSit);
        QFETCH(QString, firstCaption);
        QFETCH(bool, editRefusedFirst);
        QFETCH(bool, secondClick);
        QFETCH(int, finalSit);
        QFETCH(int, finalStatus);
        QFETCH(QString, finalCStat);
        QFETCH(QString, finalCaption);
        QFETCH(int, batchPosts);
        QFETCH(QStringList, log);

        SefazTestServer::Authority authority;
        authority.batchPlan = batchPlan;
        authority.queryPlan = queryPlan;
        authority.protocolPlan = protocolPlan;
        authority.otherKeyFirst = otherKeyFirst;
        const int order = fixture_.NewOrder(authority);
        fixture_.SetDetailed(detailed);
        auto &questions = fixture_.Generation().Questions();

        const ResultadoTransmissao first = fixture_.Click(order);
        QCOMPARE(first.sitNFe, firstSit);
        QCOMPARE(first.painel.legenda, firstCaption);
        QCOMPARE(editRefused(order), editRefusedFirst);
        if (!batchPlan.isEmpty() && batchPlan.first() == QLatin1String("http500")) {
            // Only the mark is stored: the batch is on its way.
            QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")), QStringLiteral("1"));
            QVERIFY(fixture_.Column(order, QStringLiteral("XML_TRANSMISSAO")).isEmpty());
        } else {
            QVERIFY(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")).isEmpty());
        }
        if (firstCaption == QLatin1String("Lote em processamento!")) {
            QCOMPARE(first.STATUS, 0);
            QCOMPARE(first.painel.cor, PainelRetorno::Cor::Padrao);
            QCOMPARE(first.painel.linhas.value(1), QStringLiteral("105: Lote em processamento"));
        }

        ResultadoTransmissao last = first;
        if (secondClick) last = fixture_.Click(order, QDateTime(QDate(2016, 1, 4), QTime(8, 0)));
        QCOMPARE(last.sitNFe, finalSit);
        QCOMPARE(last.STATUS, finalStatus);
        QCOMPARE(fixture_.Column(order, QStringLiteral("STATUS")).toInt(), finalStatus);
        QCOMPARE(fixture_.Column(order, QStringLiteral("CSTAT")), finalCStat);
        QCOMPARE(last.painel.legenda, finalCaption);
        QCOMPARE(last.painel.cor, finalStatus == 1 ? PainelRetorno::Cor::Verde : PainelRetorno::Cor::Vermelho);
        QVERIFY(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")).isEmpty());
        QCOMPARE(fixture_.LogFunctions(order), log);

        // Every batch the authority saw is the stored batch, byte for byte, valid against the schema.
        const QList<QByteArray> batches = fixture_.Posted(SefazTestServer::autorizacaoPath());
        QCOMPARE(batches.size(), batchPosts);
        const QString batchFile = fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_LOTE"));
        const QByteArray stored = ReadAll(batchFile);
        QVERIFY(stored.contains("<idLote>000000000000001</idLote>"));
        QCOMPARE(fixture_.SchemaErrors(stored, QStringLiteral("enviNFe_v3.10.xsd")), QString());
        for (const QByteArray &body : batches) {
            QCOMPARE(body, batches.first());
            QVERIFY(body.contains(stored));
        }
        for (const QByteArray &body : fixture_.Posted(SefazTestServer::retAutorizacaoPath())) {
            QCOMPARE(fixture_.SchemaErrors(ExtrairElemento(body, QStringLiteral("consReciNFe"), kNfe),
                                           QStringLiteral("consReciNFe_v3.10.xsd")),
                     QString());
        }
        // Every answer kept as received and readable; none replaced by another.
        for (const QString &file : FilesUnder(fixture_.IssuerFolder(), QStringLiteral("/3. Transmitidas/"))) {
            const QByteArray answer = elementoDaResposta(ReadAll(file), QStringLiteral("retEnviNFe"));
            if (answer.isEmpty()) continue;  // the HTTP 500 error text
            QCOMPARE(fixture_.SchemaErrors(answer, QStringLiteral("retEnviNFe_v3.10.xsd")), QString());
        }
        // A receipt answer is kept as its retConsReciNFe element alone: one document, valid as it stands.
        for (const QString &file : FilesUnder(fixture_.IssuerFolder(), QStringLiteral("/5. Retorno/"))) {
            QCOMPARE(fixture_.SchemaErrors(ReadAll(file), QStringLiteral("retConsReciNFe_v3.10.xsd")), QString());
        }
        if (detailed) {
            const QByteArray exchange =
                ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_TRANSMISSAO")));
            QVERIFY(exchange.contains("<enviNFe"));  // the request as sent, then the answer
        }
        if (secondClick && batchPosts == 2) {
            QVERIFY(fixture_.Column(order, QStringLiteral("XML_TRANSMISSAO"))
                        .startsWith(QStringLiteral("012016/3. Transmitidas/")));
            QVERIFY(fixture_.Column(order, QStringLiteral("XML_LOTE")).startsWith(QStringLiteral("122015/")));
        }

        if (finalSit == 6) {
            QVERIFY(!fixture_.Column(order, QStringLiteral("NUM_PROT")).isEmpty());
            QVERIFY(!fixture_.Column(order, QStringLiteral("DATAHORA_AUTORIZACAO")).isEmpty());
            QCOMPARE(fixture_.Column(order, QStringLiteral("XML_RETORNO")),
                     fixture_.Column(order, QStringLiteral("PATH")));
            checkProc(order);
            QVERIFY(editRefused(order));
        }
        // The box tells the protocol's status, not the batch's.
        if (finalStatus == 1) {
            QVERIFY2(questions.texts().contains(QStringLiteral("100: Autorizado o uso da NF-e em homologação")),
                     qPrintable(questions.texts().join('\n')));
            QVERIFY(!questions.texts().contains(QStringLiteral("104: Lote processado")));
        }
        questions.clear();
    }

    // The first receipt query waits the batch answer's tMed, at most the road's longest wait.
    void firstQueryWaitsTheBatchsTMed_data() {
        QTest::addColumn<int>("tMed");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("2 s") << 2 << QList<int>{2};
        QTest::newRow("0 s: no wait") << 0 << QList<int>{};
        QTest::newRow("40 s: at most 15") << 40 << QList<int>{kEsperaMaximaTMedSegundos};
    }
    void firstQueryWaitsTheBatchsTMed() {
        QFETCH(int, tMed);
        QFETCH(QList<int>, waits);
        SefazTestServer::Authority authority;
        authority.tMed = tMed;
        const int order = fixture_.NewOrder(authority);
        fixture_.Waits().clear();
        const ResultadoTransmissao result = fixture_.Click(order);
        QCOMPARE(result.desfecho, DesfechoEmissao::Autorizada);
        QCOMPARE(fixture_.Waits(), waits);
        QCOMPARE(fixture_.Posted(SefazTestServer::retAutorizacaoPath()).size(), 1);
        fixture_.Generation().Questions().clear();
    }

    // A program stopped while it waits for tMed waits, once started again, for the rest of tMed
    // since the batch answer was recorded before its first query (the clock set back: tMed at most).
    void tMedWaitKeptAcrossARestart_data() {
        QTest::addColumn<int>("restartAfter");  // seconds after the batch answer
        QTest::addColumn<QList<int>>("waits");  // of the click after the restart
        QTest::newRow("at once") << 0 << QList<int>{3};
        QTest::newRow("2 s later") << 2 << QList<int>{1};
        QTest::newRow("tMed later") << 3 << QList<int>{};
        QTest::newRow("an hour later") << 3600 << QList<int>{};
        QTest::newRow("clock set back") << -60 << QList<int>{3};
    }
    void tMedWaitKeptAcrossARestart() {
        QFETCH(int, restartAfter);
        QFETCH(QList<int>, waits);
        SefazTestServer::Authority authority;
        authority.tMed = 3;
        const int order = fixture_.NewOrder(authority);
        const QDateTime answered(QDate(2015, 12, 10), QTime(9, 30));
        fixture_.Waits().clear();
        fixture_.InterruptNextWait();
        const ResultadoTransmissao stopped = fixture_.Click(order, answered);
        QCOMPARE(fixture_.Waits(), QList<int>{3});
        QCOMPARE(stopped.sitNFe, 5);
        QVERIFY(fixture_.Posted(SefazTestServer::retAutorizacaoPath()).isEmpty());
        fixture_.Generation().Questions().clear();

        fixture_.Waits().clear();
        const ResultadoTransmissao authorised = fixture_.Click(order, answered.addSecs(restartAfter));
        QCOMPARE(fixture_.Waits(), waits);
        QCOMPARE(authorised.desfecho, DesfechoEmissao::Autorizada);
        QCOMPARE(fixture_.Posted(SefazTestServer::retAutorizacaoPath()).size(), 1);
        fixture_.Generation().Questions().clear();
    }

    // The program's own wait for tMed is a wait on the authority: the clerk sees the waiting window
    // through it, as through the requests before and after, and a wait ended early (the clerk's
    // "Cancelar", the program ending) stops the click instead of querying before the time.
    void tMedWaitIsAWaitOnTheNetwork() {
        struct CountedWait : NetworkWait {
            void run(const NetworkExchange &exchange) override {
                ++runs;
                const StopRequest stop{stopAt > 0};
                QElapsedTimer timer;
                timer.start();
                exchange(stop);
                elapsedMs = timer.elapsed();
            }
            int runs = 0;
            int stopAt = 0;
            qint64 elapsedMs = 0;
        } counted;
        ScopedNetworkWait installed(counted);
        esperaBloqueante(0);
        QCOMPARE(counted.runs, 0);
        esperaBloqueante(1);
        QCOMPARE(counted.runs, 1);
        QVERIFY2(counted.elapsedMs >= 1000, qPrintable(QString::number(counted.elapsedMs)));
        counted.stopAt = 1;
        QVERIFY_THROWS_EXCEPTION(Parada, esperaBloqueante(15));
        QCOMPARE(counted.runs, 2);
        QVERIFY2(counted.elapsedMs < 1000, qPrintable(QString::number(counted.elapsedMs)));
    }

    // After a 105 the receipt is not queried again before the batch's tMed has passed since that
    // query; after a 656, not before the program's wait has. A click before then sends nothing and
    // says until when; each click reads the time from what is stored, as after a restart.
    void receiptQueriesWait_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<DesfechoEmissao>("answered");
        QTest::addColumn<int>("wait");
        QTest::addColumn<DesfechoEmissao>("blocked");
        QTest::newRow("105") << "105" << DesfechoEmissao::EmProcessamento << 2 << DesfechoEmissao::AguardarConsulta;
        QTest::newRow("656") << "656" << DesfechoEmissao::ConsumoIndevido << kEsperaConsumoIndevidoSegundos
                             << DesfechoEmissao::AguardarConsumoIndevido;
    }
    void receiptQueriesWait() {
        QFETCH(QString, answer);
        QFETCH(DesfechoEmissao, answered);
        QFETCH(int, wait);
        QFETCH(DesfechoEmissao, blocked);
        SefazTestServer::Authority authority;
        authority.tMed = 2;
        authority.queryPlan = QStringList{answer};
        const int order = fixture_.NewOrder(authority);
        const QDateTime first(QDate(2015, 12, 10), QTime(9, 30));
        const QDateTime free = first.addSecs(wait);

        const ResultadoTransmissao queried = fixture_.Click(order, first);
        QCOMPARE(queried.desfecho, answered);
        QCOMPARE(queried.consultarApos, free);
        QCOMPARE(queried.sitNFe, 5);
        QCOMPARE(queried.STATUS, 0);
        QVERIFY(queried.painel.linhas.value(1).startsWith(answer + QStringLiteral(": ")));
        // Still on its way: the order cannot be edited.
        QVERIFY(editRefused(order));
        const QStringList log = fixture_.LogFunctions(order);

        for (const QDateTime &early : {first, free.addSecs(-1)}) {
            const ResultadoTransmissao waiting = fixture_.Click(order, early);
            QCOMPARE(waiting.desfecho, blocked);
            QCOMPARE(waiting.consultarApos, free);
            QCOMPARE(waiting.sitNFe, 5);
            QVERIFY(waiting.error.isEmpty());
            QCOMPARE(fixture_.Posted(SefazTestServer::retAutorizacaoPath()).size(), 1);
            QCOMPARE(fixture_.LogFunctions(order), log);
        }

        const ResultadoTransmissao authorised = fixture_.Click(order, free);
        QCOMPARE(authorised.desfecho, DesfechoEmissao::Autorizada);
        QCOMPARE(authorised.STATUS, 1);
        QCOMPARE(fixture_.Posted(SefazTestServer::retAutorizacaoPath()).size(), 2);
        fixture_.Generation().Questions().clear();
    }

    // A receipt answer stored by earlier versions, the request's envelope followed by the answer's,
    // is still read where the program reads it back.
    void receiptAnswerOfTheOldFormIsRead() {
        const int order = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        const QString stored = fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("PATH"));
        const QByteArray element = ReadAll(stored);
        QVERIFY(element.startsWith("<retConsReciNFe"));
        const QByteArray request = fixture_.Posted(SefazTestServer::retAutorizacaoPath()).value(0);
        const QByteArray answer =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\""
            "http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeRetAutorizacaoLoteResult "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeRetAutorizacao\">" +
            element + "</nfeRetAutorizacaoLoteResult></soap:Body></soap:Envelope>";
        testsupport::WriteAll(stored, "\xEF\xBB\xBF" + request + answer + "\r\n");
        const QString key = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
        const QString proc =
            fixture_.IssuerFolder() + QStringLiteral("/122015/6. XML_Export/") + key + QStringLiteral("-procNfe.xml");
        const QByteArray before = ReadAll(proc);
        QVERIFY(QFile::remove(proc));
        QCOMPARE(GerarProcNFe(fixture_.Generation().Dm(), order).arquivo, proc);
        QCOMPARE(ReadAll(proc), before);
        fixture_.Generation().Questions().clear();
    }

    void batchIdentifierHasFifteenDigits_data() {
        QTest::addColumn<int>("batch");
        QTest::addColumn<QString>("idLote");
        QTest::newRow("1") << 1 << "000000000000001";
        QTest::newRow("7") << 7 << "000000000000007";
        QTest::newRow("10000") << 10000 << "000000000010000";
    }
    void batchIdentifierHasFifteenDigits() {
        QFETCH(int, batch);
        QFETCH(QString, idLote);
        QCOMPARE(IdLote(batch), idLote);
        const int order = fixture_.NewOrder({});
        fixture_.Generation().Update(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"),
                                     fixture_.CodEmitente(), {{QStringLiteral("COD_ENVLOTE"), batch - 1}});
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        const QByteArray posted = fixture_.Posted(SefazTestServer::autorizacaoPath()).value(0);
        QVERIFY(posted.contains("<idLote>" + idLote.toUtf8() + "</idLote>"));
        QCOMPARE(fixture_.SchemaErrors(ExtrairElemento(posted, QStringLiteral("enviNFe"), kNfe),
                                       QStringLiteral("enviNFe_v3.10.xsd")),
                 QString());
        QCOMPARE(fixture_.Generation()
                     .Value(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"),
                            fixture_.CodEmitente(), QStringLiteral("COD_ENVLOTE"))
                     .toInt(),
                 batch);
        fixture_.Generation().Questions().clear();
    }

    // Two orders with the same invoice number (another series, another environment) on one day:
    // each keeps its own files and its own receipt.
    void ordersSharingAnInvoiceNumber() {
        const int first = fixture_.NewOrder({}, QStringLiteral("77"));
        QCOMPARE(fixture_.Click(first).STATUS, 1);
        const int second = fixture_.NewOrder({}, QStringLiteral("77"), true);
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), second,
                                     {{QStringLiteral("SERIE_NF"), QStringLiteral("2")}});
        QCOMPARE(fixture_.Click(second).STATUS, 1);
        for (const QString &column :
             {QStringLiteral("XML"), QStringLiteral("XML_ASSINATURA"), QStringLiteral("XML_LOTE"),
              QStringLiteral("XML_TRANSMISSAO"), QStringLiteral("XML_RETORNO"), QStringLiteral("NUM_REC"),
              QStringLiteral("CHAVE_NFE")}) {
            QVERIFY2(fixture_.Column(first, column) != fixture_.Column(second, column), qPrintable(column));
        }
        QCOMPARE(fixture_.Column(second, QStringLiteral("XML")),
                 QStringLiteral("122015/1. Assinar/NFe_77_10122015_2.xml"));
        // Each row's document is still its own.
        const QByteArray firstDocument =
            ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(first, QStringLiteral("XML")));
        QVERIFY(firstDocument.contains(fixture_.Column(first, QStringLiteral("CHAVE_NFE")).toUtf8()));
        fixture_.Generation().Questions().clear();
    }

    // The export lies in the generation month's folder whenever it is made, and is refused for a
    // protocol of another document.
    void procInGenerationMonthAndRefusedOnDigValMismatch() {
        const int order = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        const QString key = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
        const QString proc =
            fixture_.IssuerFolder() + QStringLiteral("/122015/6. XML_Export/") + key + QStringLiteral("-procNfe.xml");
        QVERIFY(QFile::remove(proc));
        const ResultadoProcNFe again = GerarProcNFe(fixture_.Generation().Dm(), order);
        QCOMPARE(again.arquivo, proc);
        QVERIFY(QFile::exists(proc));

        const QByteArray nfe = ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML")));
        const QByteArray answer = elementoDaResposta(
            ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_RETORNO"))),
            QStringLiteral("retConsReciNFe"));
        QByteArray protocol = ProtocoloDaChave(answer, key);
        QVERIFY(!protocol.isEmpty());
        QString error;
        QVERIFY_RUNS(MontarProcNFe(nfe, protocol, QStringLiteral("3.10")));
        const qsizetype start = protocol.indexOf("<digVal>") + 8;
        protocol.replace(start, 4, "AAAA");
        QVERIFY_REFUSED(Parada, error, MontarProcNFe(nfe, protocol, QStringLiteral("3.10")));
        QVERIFY2(error.contains(QStringLiteral("digVal")), qPrintable(error));
        fixture_.Generation().Questions().clear();
    }

    // The road signs the document it has just generated as it stands, without reading its file
    // back: the file it signs in place and its signed copy are, byte for byte, what signing the file
    // gives.
    void generatedDocumentSignedAsItsFile() {
        const int order = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        const QString signedCopy =
            fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_ASSINATURA"));
        const QByteArray road = ReadAll(signedCopy);
        QCOMPARE(ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML"))), road);
        QTemporaryDir scratch;
        const QString again = scratch.filePath(QStringLiteral("again.xml"));
        QVERIFY(QFile::copy(signedCopy, again));
        QString error;
        QCOMPARE(AssinarArquivoXML(again, &error), int(kAssinaturaOk));
        QCOMPARE(ReadAll(again), road);
        fixture_.Generation().Questions().clear();
    }

    // The batch that a click makes of the bytes it has just signed is the batch that a resumed
    // click makes of the signed file.
    void batchOfTheSignedBytesIsTheBatchOfTheFile() {
        const int order = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        const QFileInfo signedCopy(fixture_.IssuerFolder() + u'/' +
                                   fixture_.Column(order, QStringLiteral("XML_ASSINATURA")));
        const QByteArray batch =
            ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_LOTE")));
        const qsizetype idLote = batch.indexOf("<idLote>");
        QVERIFY(idLote > 0);
        QTemporaryDir scratch;
        QCOMPARE(GerarLoteNFe(QStringLiteral("1"), batch.mid(idLote + 8, 15).toInt(), signedCopy.path(), scratch.path(),
                              signedCopy.fileName(), QStringLiteral("3.10"), QDate(2015, 12, 10),
                              QStringLiteral("again.xml")),
                 QStringLiteral("again.xml"));
        QCOMPARE(ReadAll(scratch.filePath(QStringLiteral("again.xml"))), batch);
        fixture_.Generation().Questions().clear();
    }

    // An order without items runs no step.
    void orderWithoutItems() {
        const int order = fixture_.NewOrder({});
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(),
                                QStringLiteral("delete from PEDIDOS_ITENS where COD_PEDIDOS = :C"),
                                {{QStringLiteral("C"), order}}));
        const ResultadoTransmissao result = fixture_.Click(order);
        QCOMPARE(result.sitNFe, 0);
        QCOMPARE(fixture_.Generation().Questions().texts(),
                 QStringList{QStringLiteral("Não existem produtos cadastrados nessa nota.")});
        QVERIFY(fixture_.Posted(SefazTestServer::autorizacaoPath()).isEmpty());
        fixture_.Generation().Questions().clear();
    }

    // The batch file cannot be written: the message comes once the step's transaction has let go of
    // the issuer's batch counter, so another workstation takes its batch number while the user
    // reads it.
    void batchFailureToldOnceItsTransactionIsOver() {
        const int order = fixture_.NewOrder({});
        NotASignedCopy(order);
        std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
        QVERIFY(settings);
        settings->password = QStringLiteral("masterkey");
        auto &questions = fixture_.Generation().Questions();
        std::unique_ptr<OtherWorkstationBatch> other;
        bool takenWhileShown = false;
        questions.setWhileShown([&](const QString &) {
            if (other) return;
            other = std::make_unique<OtherWorkstationBatch>(*settings, fixture_.CodEmitente());
            other->start();
            takenWhileShown = other->wait(QDeadlineTimer(5000));
        });
        const ResultadoTransmissao result = fixture_.Click(order);
        questions.setWhileShown({});
        QVERIFY(other);
        QVERIFY(other->wait(QDeadlineTimer(60000)));
        QVERIFY2(takenWhileShown, "the other workstation waited for the click on the message");
        QCOMPARE(other->error, QString());
        QCOMPARE(other->number, 1);  // the road's claim was rolled back before the message
        QCOMPARE(result.sitNFe, 2);
        QCOMPARE(questions.texts().size(), 1);
        QVERIFY2(questions.texts().first().startsWith(QStringLiteral("Erro na geração do lote da NFE!\n")),
                 qPrintable(questions.texts().first()));
        // The batch's reason follows the message once, as the user was told it.
        QCOMPARE(result.error,
                 QStringLiteral("Erro na geração do lote da NFE!\nO arquivo assinado não contém uma NFe."));
        QCOMPARE(BatchCounter(), 1);
        questions.clear();
    }

    // A missing issuer gives no batch number 0: the road says why.
    void batchCounterOfAMissingIssuer() {
        const int order = fixture_.NewOrder({});
        NotASignedCopy(order);
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("COD_EMITENTE"), fixture_.CodEmitente() + 1000}});
        const ResultadoTransmissao result = fixture_.Click(order);
        QCOMPARE(result.sitNFe, 2);
        const QString reason =
            QStringLiteral("Emitente %1 não encontrado: sem número de lote.").arg(fixture_.CodEmitente() + 1000);
        QCOMPARE(result.error, reason);
        QCOMPARE(fixture_.Generation().Questions().texts(), QStringList{reason});
        fixture_.Generation().Questions().clear();
    }

    // The configuration is read once, when the click begins, and the keyring only for a remote
    // database (the road needs no password): a change made while the road runs waits for the next
    // click.
    void configurationReadOncePerClick_data() {
        QTest::addColumn<QString>("connection");  // [IBDB] ConexaoRemota
        QTest::addColumn<int>("keyringReads");
        QTest::newRow("local database") << "0" << 0;
        QTest::newRow("remote database") << "1" << 1;
    }
    void configurationReadOncePerClick() {
        QFETCH(QString, connection);
        QFETCH(int, keyringReads);
        // A first click keeps the certificate's password for the run: the counted click reads it
        // from memory.
        QCOMPARE(fixture_.Click(fixture_.NewOrder({})).STATUS, 1);
        const int order = fixture_.NewOrder({});
        IniFile ini(fixture_.Generation().ConfigFile());
        ini.writeString(QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"), connection);
        ini.save();
        const auto restore = qScopeGuard([this] {
            IniFile config(fixture_.Generation().ConfigFile());
            config.writeString(QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"), QStringLiteral("0"));
            config.save();
        });
        ChangesDetailedAfterGeneration change(fixture_.Generation().ConfigFile());
        gKeyringReads = 0;
        gPreviousHandler = qInstallMessageHandler(CountKeyringReads);
        const ResultadoTransmissao result =
            fixture_.Click(order, QDateTime(QDate(2015, 12, 10), QTime(9, 30)), &change);
        qInstallMessageHandler(gPreviousHandler);
        QCOMPARE(result.STATUS, 1);
        QVERIFY(change.changed);
        QCOMPARE(gKeyringReads, keyringReads);
        // The click went on as it began: the answer kept without the request.
        const QByteArray answer =
            ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_TRANSMISSAO")));
        QVERIFY(!answer.isEmpty());
        QVERIFY(!answer.contains("<enviNFe"));
        fixture_.Generation().Questions().clear();
    }

    // A signed NF-e whose root carries a namespace prefix cannot be cut into an nfeProc: refused
    // with the reason, and no file written or reported.
    void procRefusesAPrefixedRoot() {
        const int order = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        fixture_.Generation().Questions().clear();
        const QString key = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
        const QString document = fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML"));
        const QString proc =
            fixture_.IssuerFolder() + QStringLiteral("/122015/6. XML_Export/") + key + QStringLiteral("-procNfe.xml");
        QVERIFY(QFile::remove(proc));
        QByteArray prefixed = ReadAll(document);
        const qsizetype root = prefixed.indexOf("<NFe ");
        QVERIFY(root > 0);
        prefixed.replace(root, 5, "<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\" ");
        prefixed.replace(prefixed.lastIndexOf("</NFe>"), 6, "</nfe:NFe>");
        testsupport::WriteAll(document, prefixed);

        const ResultadoProcNFe result = GerarProcNFe(fixture_.Generation().Dm(), order);
        showNotices({result.aviso()});  // as the window shows it
        QCOMPARE(result.arquivo, QString());
        QVERIFY(!QFile::exists(proc));
        const QString expected = QStringLiteral("Erro na geração do arquivo!\n") + result.error;
        QCOMPARE(fixture_.Generation().Questions().texts(), QStringList{expected});
        QVERIFY2(result.error.contains(QStringLiteral("sem prefixo")), qPrintable(result.error));
        fixture_.Generation().Questions().clear();
    }

private:
    // The order at step 2 (batch) with a signed copy that is no signed NF-e.
    void NotASignedCopy(int order) {
        const QString relative = QStringLiteral("122015/2. Assinadas_ATransmitir/NFe_5_10122015.xml");
        QVERIFY(QDir().mkpath(fixture_.IssuerFolder() + QStringLiteral("/122015/2. Assinadas_ATransmitir")));
        testsupport::WriteAll(fixture_.IssuerFolder() + u'/' + relative, "<semNFe/>");
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("SITNFE"), 2},
                                      {QStringLiteral("NUM_NF"), QStringLiteral("5")},
                                      {QStringLiteral("XML_ASSINATURA"), relative}});
    }
    int BatchCounter() {
        return fixture_.Generation()
            .Value(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"), fixture_.CodEmitente(),
                   QStringLiteral("COD_ENVLOTE"))
            .toInt();
    }

    bool editRefused(int order) {
        Pedido pedido;
        QString folder;
        const QString error = reasonOf([&] { CarregarPedido(fixture_.Generation().Dm(), order, pedido, folder); });
        if (!error.isEmpty()) QVNFE_FAIL_TEST(QStringLiteral("not loaded: ") + error);
        StatementHolder holder;
        return !reasonOf([&] { AlterarPedido(fixture_.Generation().Dm(), holder, pedido, 1); }).isEmpty();
    }

    void checkProc(int order) {
        const QString key = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
        const QByteArray proc = ReadAll(fixture_.IssuerFolder() + QStringLiteral("/122015/6. XML_Export/") + key +
                                        QStringLiteral("-procNfe.xml"));
        QVERIFY(!proc.isEmpty());
        QCOMPARE(fixture_.SchemaErrors(proc, QStringLiteral("procNFe_v3.10.xsd")), QString());
        QCOMPARE(proc.count("<protNFe"), 1);
        QVERIFY(proc.contains(key.toUtf8()));
        const qsizetype nfeStart = proc.indexOf("<NFe");
        const qsizetype protStart = proc.indexOf("<protNFe");
        QCOMPARE(fixture_.VerifySignature(proc.mid(nfeStart, protStart - nfeStart), QStringLiteral("infNFe")),
                 QString());
        const QByteArray prot = proc.mid(protStart, proc.lastIndexOf("</nfeProc>") - protStart);
        QCOMPARE(fixture_.VerifySignature(prot, QStringLiteral("infProt")), QString());
    }

    RoadFixture fixture_;
};

QTEST_GUILESS_MAIN(TestIssuingRoad)
#include "test_issuing_road.moc"
