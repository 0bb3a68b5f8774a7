// The issuing road killed at each of its points and run again: the road runs in a driver process
// against the simulated authority (which lives in this process's child and so outlives the kill),
// is killed by SIGKILL where it waits at a point, and a second driver runs it to the end. Each case
// ends authorised with one protocol, the invoice and batch numbers given once, every batch that the
// authority saw byte for byte the stored one, no answer file replaced, and LOGNFE as the steps ran.
// In layout 4.00 a batch that may have reached the authority is settled by its key, not sent again.
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/test_helpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <csignal>

using testsupport::ReadAll;
using testsupport::RoadFixture;

namespace {

const QStringList kFullRoad = {QStringLiteral("geraNota"),    QStringLiteral("fncAssinarXMLPath"),
                               QStringLiteral("geraLote"),    QStringLiteral("fncNFeAutorizacaoPath"),
                               QStringLiteral("consReciNFe"), QStringLiteral("fncNfeRetAutorizacaoPath")};
// The batch sent again after it reached the authority: its duplicate names the first receipt,
// which is queried.
const QStringList kResent =
    kFullRoad + QStringList{QStringLiteral("consReciNFe"), QStringLiteral("fncNfeRetAutorizacaoPath")};
// Layout 4.00: the protocol in the batch's own answer; or, for a batch that may have reached the
// authority, the protocol its key's query gives.
const QString kKeyQuery = QStringLiteral("fncNfeConsultaProtocoloPath");
const QStringList kSynchronous = {QStringLiteral("geraNota"), QStringLiteral("fncAssinarXMLPath"),
                                  QStringLiteral("geraLote"), QStringLiteral("fncNFeAutorizacaoPath"),
                                  QStringLiteral("fncNfeRetAutorizacaoPath")};
const QStringList kSettledByTheKey = kSynchronous.mid(0, 3) + QStringList{kKeyQuery};

// Every file under `folder` whose path holds one of `parts`, with its content.
QMap<QString, QByteArray> FilesUnder(const QString &folder, const QStringList &parts) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        for (const QString &part : parts) {
            if (file.contains(part)) files.insert(file, ReadAll(file));
        }
    }
    return files;
}

const QStringList kAnswerFolders = {QStringLiteral("/3. Transmitidas/"), QStringLiteral("/5. Retorno/")};

}  // namespace

class TestIssuingRoadCrash : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    void cleanup() {
        if (driver_.state() != QProcess::NotRunning) {
            driver_.kill();
            driver_.waitForFinished(10000);
        }
        QString error;
        QVERIFY2(fixture_.ReopenConnections(&error), qPrintable(error));
    }

    void killedAndRunAgain_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("point");  // where the first run is killed; empty: at the held batch
        QTest::addColumn<QStringList>("batchPlan");
        QTest::addColumn<int>("batchPosts");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("secondRunPasses");  // a point the second run reaches; empty: any

        const QStringList none;
        for (const char *point :
             {"arquivo:geraNota", "commit:geraNota", "arquivo:fncAssinarXMLPath", "commit:fncAssinarXMLPath",
              "arquivo:geraLote", "commit:geraLote", "commit:lote_a_caminho", "arquivo:consReciNFe",
              "commit:consReciNFe", "arquivo:fncNfeRetAutorizacaoPath", "nfeProc", "commit:fncNfeRetAutorizacaoPath"}) {
            QTest::newRow(point) << "3.10" << QString::fromLatin1(point) << none << 1 << kFullRoad << QString();
        }
        // Killed while it waits for the batch answer's tMed: the run after waits the rest of it
        // before the first query (the clock stands still in the driver, so all of it).
        QTest::newRow("espera:1") << "3.10" << QStringLiteral("espera:1") << none << 1 << kFullRoad
                                  << QStringLiteral("espera:1");
        // Killed once the batch may be at the authority: it is sent again, byte for byte.
        QTest::newRow("arquivo:fncNFeAutorizacaoPath")
            << "3.10" << QStringLiteral("arquivo:fncNFeAutorizacaoPath") << none << 2 << kResent << QString();
        QTest::newRow("commit:fncNFeAutorizacaoPath")
            << "3.10" << QStringLiteral("commit:fncNFeAutorizacaoPath") << none << 2 << kResent << QString();
        QTest::newRow("batch processed, never answered")
            << "3.10" << QString() << QStringList{QStringLiteral("process_hang")} << 2 << kResent << QString();

        for (const char *point : {"commit:lote_a_caminho", "nfeProc", "commit:fncNfeRetAutorizacaoPath"}) {
            QTest::newRow(qPrintable(QStringLiteral("4.00 ") + QLatin1String(point)))
                << "4.00" << QString::fromLatin1(point) << none << 1 << kSynchronous << QString();
        }
        // Killed once the batch may be at the authority: its key settles it, nothing is sent again.
        for (const char *point : {"arquivo:fncNFeAutorizacaoPath", "commit:fncNFeAutorizacaoPath"}) {
            QTest::newRow(qPrintable(QStringLiteral("4.00 ") + QLatin1String(point)))
                << "4.00" << QString::fromLatin1(point) << none << 1 << kSettledByTheKey << QString();
        }
        QTest::newRow("4.00 batch processed, never answered")
            << "4.00" << QString() << QStringList{QStringLiteral("process_hang")} << 1 << kSettledByTheKey
            << QString();
    }

    void killedAndRunAgain() {
        QFETCH(QString, layout);
        QFETCH(QString, point);
        QFETCH(QStringList, batchPlan);
        QFETCH(int, batchPosts);
        QFETCH(QStringList, log);
        QFETCH(QString, secondRunPasses);
        const bool v400 = layout == QLatin1String("4.00");

        // Each case's files alone in the issuer's folder.
        QVERIFY(QDir(fixture_.IssuerFolder()).removeRecursively());
        SefazTestServer::Authority authority;
        authority.batchPlan = batchPlan;
        fixture_.SetLayout(v400 ? Leiaute::V400 : Leiaute::V310);
        // Each case starts from the configured number: the orders of the cases before give theirs up.
        fixture_.Generation().ForgetNumbers();
        const int order = fixture_.NewOrder(authority);
        const QString batchPath = fixture_.PathOf(QStringLiteral("NFeAutorizacao4"));
        const QString firstNumber = fixture_.Generation().Config(QStringLiteral("Prox_NF_Hom"));
        fixture_.CloseConnections();

        // The first run, killed where it waits.
        StartDriver(order, point);
        if (point.isEmpty()) {
            QDeadlineTimer deadline(60000);
            while (fixture_.Server().held().isEmpty() && !deadline.hasExpired() &&
                   driver_.state() == QProcess::Running) {
                QThread::msleep(20);
            }
            QCOMPARE(fixture_.Server().held(), QStringList{batchPath});
        } else {
            QByteArray output;
            const QByteArray waiting = "waiting: " + point.toUtf8() + '\n';
            QDeadlineTimer deadline(60000);
            while (!output.contains(waiting) && !deadline.hasExpired() && driver_.state() == QProcess::Running) {
                driver_.waitForReadyRead(200);
                output += driver_.readAllStandardOutput();
            }
            QVERIFY2(output.contains(waiting), output.constData());
        }
        QCOMPARE(::kill(pid_t(driver_.processId()), SIGKILL), 0);
        QVERIFY(driver_.waitForFinished(10000));
        QCOMPARE(driver_.exitStatus(), QProcess::CrashExit);
        const QMap<QString, QByteArray> answersBefore = FilesUnder(fixture_.IssuerFolder(), kAnswerFolders);

        // The second run, to the end.
        StartDriver(order, QString());
        QVERIFY(driver_.waitForFinished(90000));
        const QString output = QString::fromUtf8(driver_.readAllStandardOutput());
        QCOMPARE(driver_.exitStatus(), QProcess::NormalExit);
        QVERIFY2(driver_.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("\nsitNFe: 6\nSTATUS: 1\ncaption: NFe Autorizada!\nerror: \n")),
                 qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("problem: ")), qPrintable(output));
        if (!secondRunPasses.isEmpty()) {
            const qsizetype waited = output.indexOf(QStringLiteral("point: ") + secondRunPasses + u'\n');
            QVERIFY2(waited >= 0, qPrintable(output));
            QVERIFY2(waited < output.indexOf(QStringLiteral("point: arquivo:fncNfeRetAutorizacaoPath")),
                     qPrintable(output));
        }

        QVERIFY_OK(fixture_.ReopenConnections(&error_));
        QCOMPARE(fixture_.Column(order, QStringLiteral("SITNFE")), QStringLiteral("6"));
        QCOMPARE(fixture_.Column(order, QStringLiteral("STATUS")), QStringLiteral("1"));
        QCOMPARE(fixture_.Column(order, QStringLiteral("CSTAT")), QStringLiteral("100"));
        QVERIFY(fixture_.Column(order, QStringLiteral("NUM_LOTE_NFE")).isEmpty());
        QCOMPARE(fixture_.LogFunctions(order), log);

        // The invoice number and the batch number given once.
        QCOMPARE(fixture_.Column(order, QStringLiteral("NUM_NF")), firstNumber);
        QCOMPARE(fixture_.Generation().Config(QStringLiteral("Prox_NF_Hom")), QString::number(firstNumber.toInt() + 1));
        QCOMPARE(fixture_.Generation()
                     .Value(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"),
                            fixture_.CodEmitente(), QStringLiteral("COD_ENVLOTE"))
                     .toInt(),
                 1);

        // Every batch the authority saw is the stored one, byte for byte.
        const QByteArray stored =
            ReadAll(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, QStringLiteral("XML_LOTE")));
        QVERIFY(stored.contains("<idLote>000000000000001</idLote>"));
        QCOMPARE(v400 ? fixture_.SchemaErrors400(stored, QStringLiteral("enviNFe_v4.00.xsd"))
                      : fixture_.SchemaErrors(stored, QStringLiteral("enviNFe_v3.10.xsd")),
                 QString());
        const QList<QByteArray> batches = fixture_.Posted(batchPath);
        QCOMPARE(batches.size(), batchPosts);
        for (const QByteArray &body : batches) QVERIFY(body.contains(stored));

        // No answer replaced: what the first run kept is still there as it was, beside the new ones,
        // and each answer the authority gave lies in a file of its own.
        const QMap<QString, QByteArray> answersAfter = FilesUnder(fixture_.IssuerFolder(), kAnswerFolders);
        for (auto it = answersBefore.cbegin(); it != answersBefore.cend(); ++it) {
            QVERIFY2(answersAfter.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        const int answeredBatches = batchPosts - int(fixture_.Server().held().size());
        const int queries = int(fixture_.Posted(fixture_.PathOf(QStringLiteral("NFeRetAutorizacao4"))).size() +
                                fixture_.Posted(fixture_.PathOf(QStringLiteral("NFeConsultaProtocolo4"))).size());
        QCOMPARE(int(answersAfter.size()), answeredBatches + queries);
        QVERIFY(answersAfter.contains(fixture_.IssuerFolder() + u'/' + fixture_.Column(order, "XML_RETORNO")));
        // Settled by the key, the order keeps no answer of its batch.
        const QString batchAnswer = fixture_.Column(order, QStringLiteral("XML_TRANSMISSAO"));
        if (log.contains(kKeyQuery))
            QVERIFY(batchAnswer.isEmpty());
        else
            QVERIFY(answersAfter.contains(fixture_.IssuerFolder() + u'/' + batchAnswer));
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());

        // One protocol: every answer that authorised the key carries the stored protocol, and so
        // does the nfeProc, once.
        const QString key = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
        const QString nProt = fixture_.Column(order, QStringLiteral("NUM_PROT"));
        QVERIFY(!nProt.isEmpty());
        static const QRegularExpression protocolNumber(QStringLiteral("<nProt>(\\d+)</nProt>"));
        for (auto it = answersAfter.cbegin(); it != answersAfter.cend(); ++it) {
            for (const QRegularExpressionMatch &m : protocolNumber.globalMatch(QString::fromUtf8(it.value()))) {
                QCOMPARE(m.captured(1), nProt);
            }
        }
        const QByteArray proc = ReadAll(fixture_.IssuerFolder() + QStringLiteral("/122015/6. XML_Export/") + key +
                                        QStringLiteral("-procNfe.xml"));
        QCOMPARE(proc.count("<protNFe"), 1);
        QVERIFY(proc.contains("<nProt>" + nProt.toUtf8() + "</nProt>"));
        QCOMPARE(v400 ? fixture_.SchemaErrors400(proc, QStringLiteral("procNFe_v4.00.xsd"))
                      : fixture_.SchemaErrors(proc, QStringLiteral("procNFe_v3.10.xsd")),
                 QString());
    }

private:
    void StartDriver(int order, const QString &stopAt) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QVNFE_HOME"), fixture_.Generation().Home());
        driver_.setProcessEnvironment(environment);
        driver_.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("--order=%1").arg(order),
                              QStringLiteral("--password=") + RoadFixture::CertificatePassword()};
        if (!stopAt.isEmpty()) arguments << QStringLiteral("--stop-at=") + stopAt;
        driver_.start(QStringLiteral(QVNFE_ROAD_DRIVER), arguments);
        QVERIFY(driver_.waitForStarted());
    }

    RoadFixture fixture_;
    QProcess driver_;
};

QTEST_GUILESS_MAIN(TestIssuingRoadCrash)
#include "test_issuing_road_crash.moc"
