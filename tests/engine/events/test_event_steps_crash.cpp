// The correction letter and the cancellation killed between the send and the stored answer, and run
// again: the event runs in the road's driver process against the simulated authority (which lives
// in this process's child and so outlives the kill), is killed by SIGKILL where it waits, and a
// second driver runs it again with another text. The authority registered the first request, so
// the event is stored once, as the authority holds it: with the first answer's protocol when that
// answer reached the disk; else the event is pending, the other text is refused, and a third run
// with the pending text sends the first request again byte for byte and stores the event without a
// protocol, the duplicate as its answer and the first request's text and signed document. The
// letter's sequence moves on and the cancellation marks the invoice.
#include "engine/database/sql_statement.h"
#include "engine/events/event_steps.h"
#include "tests/engine/events/event_test_helpers.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/test_helpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <csignal>

using testsupport::ReadAll;
using testsupport::RoadFixture;

namespace {

const QString kFirstText = QStringLiteral("Primeiro texto enviado: troca do endereco de entrega");
const QString kSecondText = QStringLiteral("Segundo texto, digitado depois que o programa parou");

}  // namespace

class TestEventStepsCrash : public QObject {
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
        QTest::addColumn<QString>("event");  // the event folder: CartaCorrecao, Cancelamento
        QTest::addColumn<QString>("point");  // where the first run is killed; empty: held by the authority
        for (const char *event : {"CartaCorrecao", "Cancelamento"}) {
            const QString e = QString::fromLatin1(event);
            QTest::newRow(qPrintable(e + QStringLiteral(", registered, never answered"))) << e << QString();
            QTest::newRow(qPrintable(e + QStringLiteral(", answer whole"))) << e << QStringLiteral("arquivo:") + e;
            QTest::newRow(qPrintable(e + QStringLiteral(", before the commit"))) << e << QStringLiteral("commit:") + e;
        }
    }
    void killedAndRunAgain() {
        QFETCH(QString, event);
        QFETCH(QString, point);
        const bool letter = event == QLatin1String("CartaCorrecao");
        const bool held = point.isEmpty();

        QVERIFY(QDir(fixture_.IssuerFolder()).removeRecursively());
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(), QStringLiteral("delete from EVENTO_NFE"), {}));
        SefazTestServer::Authority authority;
        if (held) authority.eventPlan = QStringList{QStringLiteral("process_hang")};
        const int order = fixture_.NewOrder(authority);
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        fixture_.Server().clearRecords();
        fixture_.CloseConnections();

        // The first run, killed where it waits.
        StartDriver(order, point, event, kFirstText);
        if (held) {
            QDeadlineTimer deadline(60000);
            while (fixture_.Server().held().isEmpty() && !deadline.hasExpired() &&
                   driver_.state() == QProcess::Running) {
                QThread::msleep(20);
            }
            QCOMPARE(fixture_.Server().held(), QStringList{SefazTestServer::recepcaoEventoPath()});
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

        // The second run, with another text: registered, as the authority holds it, when its answer
        // is on disk; else pending, and the other text refused.
        QString output = RunDriver(order, event, kSecondText);
        QVERIFY2(output.contains(held ? QStringLiteral("\nok: 0\npending: 1\n") : QStringLiteral("\nok: 1\n")),
                 qPrintable(output));
        if (held) {
            QVERIFY2(output.contains(QStringLiteral("inform: Este evento já foi enviado à SEFAZ")), qPrintable(output));
            QCOMPARE(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).size(), 1);
            // The third run, with the text kept for it: the first request confirmed.
            output = RunDriver(order, event, kFirstText);
            QVERIFY2(output.contains(QStringLiteral("\nok: 1\n")), qPrintable(output));
        }
        QVERIFY_OK(fixture_.ReopenConnections(&error_));

        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::recepcaoEventoPath());
        QCOMPARE(posted.size(), held ? 2 : 1);
        if (held) QCOMPARE(posted.last(), posted.first());
        const QMap<QString, QString> row = testsupport::OneRow(
            fixture_.Generation().Dm(), QStringLiteral("select * from EVENTO_NFE where COD_PEDIDOS = :P"),
            {{QStringLiteral("P"), order}});
        QVERIFY2(!row.isEmpty(), "one event row");
        QCOMPARE(row.value("NSEQEVENTO"), QStringLiteral("1"));
        QCOMPARE(row.value(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), kFirstText);
        const QByteArray answer = ReadAll(Stored(row.value("XML_RETORNO")));
        // The request the authority registered is the first one.
        QVERIFY(posted.first().contains(kFirstText.toUtf8()));
        const QByteArray signedDocument = ReadAll(Stored(row.value("XML_ASSINATURA")));
        QVERIFY(!signedDocument.isEmpty());
        QVERIFY(posted.first().contains(signedDocument.mid(signedDocument.indexOf("<evento")).trimmed()));
        if (held) {
            QVERIFY(row.value("NUM_PROT_RET_EVENTO").isEmpty());
            QVERIFY(row.value("DATAHORA_REGEVENTO").isEmpty());
            QVERIFY2(answer.contains("<cStat>573</cStat>"), answer.constData());
            QVERIFY2(output.contains(QStringLiteral("\nline: A SEFAZ já tem este evento registrado; o protocolo do "
                                                    "registro não está disponível neste computador.\n")),
                     qPrintable(output));
        } else {
            QVERIFY(!row.value("NUM_PROT_RET_EVENTO").isEmpty());
            QVERIFY(answer.contains("<nProt>" + row.value("NUM_PROT_RET_EVENTO").toUtf8() + "</nProt>"));
        }
        if (!letter) {
            QCOMPARE(fixture_.Column(order, QStringLiteral("SITUACAO_NF")), QStringLiteral("S"));
            return;
        }
        // The letter's sequence moved on: the next letter is the second, and registered.
        QCOMPARE(fixture_.Column(order, QStringLiteral("NSEQEVENTO")), QStringLiteral("1"));
        AmbienteEvento ambiente;
        ambiente.Relogio = fixedClock(QDateTime(QDate(2015, 12, 10), QTime(9, 45)));
        ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
        const ResultadoEvento next = shown(CartaCorrecao(fixture_.Generation().Dm(), order, kSecondText, ambiente));
        QVERIFY2(next.ok, qPrintable(next.error));
        QCOMPARE(fixture_.Column(order, QStringLiteral("NSEQEVENTO")), QStringLiteral("2"));
        QVERIFY(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).last().contains("<nSeqEvento>2</nSeqEvento>"));
    }

private:
    // A run to its end: what the driver printed (a failed run says so instead).
    QString RunDriver(int order, const QString &event, const QString &text) {
        StartDriver(order, QString(), event, text);
        if (!driver_.waitForFinished(90000)) return QStringLiteral("driver did not end");
        const QString output = QString::fromUtf8(driver_.readAllStandardOutput());
        if (driver_.exitCode() != 0 || output.contains(QStringLiteral("problem: ")))
            return QStringLiteral("failed: ") + output;
        return output;
    }
    void StartDriver(int order, const QString &stopAt, const QString &event, const QString &text) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QVNFE_HOME"), fixture_.Generation().Home());
        driver_.setProcessEnvironment(environment);
        driver_.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("--order=%1").arg(order),
                              QStringLiteral("--password=") + RoadFixture::CertificatePassword(),
                              QStringLiteral("--event=") + event, QStringLiteral("--text=") + text};
        if (!stopAt.isEmpty()) arguments << QStringLiteral("--stop-at=") + stopAt;
        driver_.start(QStringLiteral(QVNFE_ROAD_DRIVER), arguments);
        QVERIFY(driver_.waitForStarted());
    }
    QString Stored(const QString &relative) const {
        return fixture_.IssuerFolder() + QLatin1Char('/') + QString(relative).replace(u'\\', u'/');
    }

    RoadFixture fixture_;
    QProcess driver_;
};

QTEST_GUILESS_MAIN(TestEventStepsCrash)
#include "test_event_steps_crash.moc"
