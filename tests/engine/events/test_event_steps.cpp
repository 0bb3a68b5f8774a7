// The correction letter and the cancellation against the simulated authority on loopback, over a
// real embedded database: the envEvento as the schemas and xmlsec1 see it, the sequence and its
// quota, the EVENTO_NFE row and the order's change, answers that store nothing, the batch counter,
// answer files that never replace one another, and the recovery of a registering answer that was
// never stored.
#include "common/ini_file.h"
#include "common/network_wait.h"
#include "engine/database/sql_statement.h"
#include "engine/events/event_documents.h"
#include "engine/events/event_steps.h"
#include "engine/events/eventos_pendentes.h"
#include "engine/issuing/contingencia.h"
#include "engine/issuing/issuing_steps.h"
#include "engine/issuing/parada.h"
#include "tests/engine/events/event_test_helpers.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"
#include "transport/soap_envelope.h"

#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <utility>

using testsupport::FilesUnder;
using testsupport::ReadAll;
using testsupport::RoadFixture;
using testsupport::WriteAll;

namespace {

const QString kNfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
const QString kKey = QStringLiteral("29151211222333000181550010000000051000045676");
const QString kProtocol = QStringLiteral("129150000012345");
const QString kCorrection = QStringLiteral("Correção do endereço de entrega: Rua das Flores, 10");
const QString kSentCorrection = QStringLiteral("Correcao do endereco de entrega: Rua das Flores, 10");
const QString kJustification = QStringLiteral("Pedido cancelado pelo cliente antes da saída");
const QString kSentJustification = QStringLiteral("Pedido cancelado pelo cliente antes da saida");
const QDateTime kDecember(QDate(2015, 12, 10), QTime(9, 30));
const QDateTime kMarch(QDate(2016, 3, 5), QTime(14, 0));
const QString kLetter = QStringLiteral("110110");
const QString kCancellation = QStringLiteral("110111");
const QString kMayBeRegistered =
    QStringLiteral("O evento pode já estar registrado na SEFAZ: clique em \"Transmitir\" para confirmá-lo.");
const QString kPendingTextRefused = QStringLiteral(
    "Este evento já foi enviado à SEFAZ e o retorno não chegou: ele pode já estar registrado.\n"
    "Um novo texto não é aceito enquanto ele estiver pendente: clique em \"Transmitir\" com o texto enviado "
    "para confirmá-lo.");

QString SchemaFile(const QString &package, const QString &schema) {
    return testsupport::SchemasDir() + QLatin1Char('/') + package + QLatin1Char('/') + schema;
}

}  // namespace

class TestEventSteps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    void init() {
        order_ = fixture_.NewOrder(SefazTestServer::Authority{});
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("STATUS"), 1},
                                      {QStringLiteral("SITNFE"), 6},
                                      {QStringLiteral("NUM_NF"), QStringLiteral("5")},
                                      {QStringLiteral("CHAVE_NFE"), kKey},
                                      {QStringLiteral("NUM_PROT"), kProtocol},
                                      {QStringLiteral("CSTAT"), QStringLiteral("100")}});
        fixture_.Server().clearAnswers();
        fixture_.Generation().Questions().clear();
        // Each case starts without the files of the cases before it (their answers would be
        // recovered as this order's: the access key is the same).
        QVERIFY(QDir(fixture_.IssuerFolder()).removeRecursively());
        QVERIFY(QDir().mkpath(fixture_.IssuerFolder()));
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(), QStringLiteral("delete from EVENTO_NFE"), {}));
    }
    void cleanup() {
        auto &questions = fixture_.Generation().Questions();
        QVERIFY2(questions.problems().isEmpty(), qPrintable(questions.problems().join(u'\n')));
    }

    void correctionLetter_data() {
        QTest::addColumn<int>("before");  // the order's nSeqEvento; -1 empty
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("batch");  // the batch's cStat
        QTest::addColumn<QString>("event");  // the event's cStat
        QTest::addColumn<int>("sequence");   // sent; 0 nothing sent
        QTest::addColumn<QString>("dhEvento");
        QTest::addColumn<QString>("caption");
        const QString ok = QStringLiteral("Evento Processado");
        const QString december = QStringLiteral("2015-12-10T09:30:00-02:00");
        QTest::newRow("first letter") << -1 << kDecember << "128"
                                      << "135" << 1 << december << ok;
        QTest::newRow("9 to 10") << 9 << kDecember << "128"
                                 << "135" << 10 << december << ok;
        QTest::newRow("19 to 20") << 19 << kDecember << "128"
                                  << "135" << 20 << december << ok;
        QTest::newRow("March, outside summer time") << -1 << kMarch << "128"
                                                    << "135" << 1 << "2016-03-05T14:00:00-03:00" << ok;
        QTest::newRow("quota reached") << 20 << kDecember << "128"
                                       << "135" << 0 << QString() << QString();
        QTest::newRow("event rejected") << 2 << kDecember << "128"
                                        << "594" << 3 << december << "Evento Processado com Rejeição!";
        QTest::newRow("batch refused") << 2 << kDecember << "491" << QString() << 3 << december << "Rejeição:";
    }
    void correctionLetter() {
        QFETCH(int, before);
        QFETCH(QDateTime, moment);
        QFETCH(QString, batch);
        QFETCH(QString, event);
        QFETCH(int, sequence);
        QFETCH(QString, dhEvento);
        QFETCH(QString, caption);
        SetSequence(before);
        const QString nProt = QStringLiteral("129150000099%1").arg(sequence, 3, 10, QLatin1Char('0'));
        const QString seq = QString::number(sequence);
        fixture_.Server().setAnswer(
            SefazTestServer::recepcaoEventoPath(),
            SefazTestServer::recepcaoEventoAnswer(
                batch,
                batch == QStringLiteral("128") ? QStringLiteral("Lote de evento processado")
                                               : QStringLiteral("Rejeicao: Falha no lote"),
                batch == QStringLiteral("128") ? QList<SefazTestServer::EventResult>{Result(kLetter, seq, event, nProt)}
                                               : QList<SefazTestServer::EventResult>{}));
        const QStringList filesBefore = FilesUnder(fixture_.IssuerFolder());
        const int counterBefore = Counter();

        const ResultadoEvento result =
            shown(CartaCorrecao(fixture_.Generation().Dm(), order_, kCorrection, Ambiente(moment)));

        const bool registered = event == QStringLiteral("135") && batch == QStringLiteral("128") && sequence > 0;
        QCOMPARE(result.ok, registered);
        QCOMPARE(Rows(), registered ? 1 : 0);
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")),
                 registered ? seq : (before < 0 ? QString() : QString::number(before)));
        if (sequence == 0) {
            QCOMPARE(fixture_.Generation().Questions().texts(),
                     QStringList{QStringLiteral(
                         "Não é possível emitir nova Carta Correção.\nO cota de emissão de CCe já foi atingida!")});
            QCOMPARE(FilesUnder(fixture_.IssuerFolder()), filesBefore);
            QVERIFY(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).isEmpty());
            QCOMPARE(Counter(), counterBefore);
            return;
        }
        // Sent once, whatever the answer; the batch number is used up either way.
        QCOMPARE(Counter(), counterBefore + 1);
        const QByteArray sent = SentEvent(QStringLiteral("Evento_CCe_PL_v1.01"), QStringLiteral("envCCe_v1.00.xsd"));
        const QString id = QStringLiteral("ID110110") + kKey + CompletarZeros(seq, 2);
        QVERIFY(
            sent.contains("<idLote>" + CompletarZeros(QString::number(counterBefore + 1), 15).toUtf8() + "</idLote>"));
        QVERIFY(sent.contains("Id=\"" + id.toUtf8() + "\""));
        QVERIFY(sent.contains("<CNPJ>11222333000181</CNPJ>"));
        QVERIFY(sent.contains("<dhEvento>" + dhEvento.toUtf8() + "</dhEvento>"));
        QVERIFY(sent.contains("<nSeqEvento>" + seq.toUtf8() + "</nSeqEvento>"));
        QVERIFY(sent.contains("<xCorrecao>" + kSentCorrection.toUtf8() + "</xCorrecao>"));
        QCOMPARE(result.painel.legenda, caption);
        QCOMPARE(result.painel.cor, registered ? PainelRetorno::Cor::Verde : PainelRetorno::Cor::Vermelho);
        // Answered, registered or not: nothing is pending.
        QVERIFY(!Pending(true));
        if (!registered) return;

        QCOMPARE(result.painel.linhas, QStringList({QStringLiteral("--  2015-12-10T09:31:02-02:00  --"),
                                                    QStringLiteral("Nº Protocolo: ") + nProt}));
        const QMap<QString, QString> row = Row(nProt);
        const QString month = moment.toString(QStringLiteral("MMyyyy"));
        const QString document = QStringLiteral("CCe_NF_5_%1_%2.xml").arg(moment.toString("ddMMyyyy"), seq);
        QCOMPARE(row.value("COD_EVENTO_NFE"), QString::number(result.COD_EVENTO_NFE));
        QCOMPARE(row.value("ID"), QStringLiteral("ID") + kKey + "110110" + CompletarZeros(seq, 2));
        QCOMPARE(row.value("NSEQEVENTO"), seq);
        QCOMPARE(row.value("TP_EVENTO"), kLetter);
        QCOMPARE(row.value("CORGAO_UF"), QStringLiteral("29"));
        QCOMPARE(row.value("TP_AMB"), QStringLiteral("2"));
        QCOMPARE(row.value("XCORRECAO"), kSentCorrection);
        QVERIFY(row.value("XCOND_USO").startsWith(QStringLiteral("A Carta de Correcao e disciplinada")));
        QCOMPARE(row.value("XJUSTIFICATIVA"), QString());
        QCOMPARE(row.value("DATAHORA_REGEVENTO"), QStringLiteral("2015-12-10T09:31:02.000"));
        QCOMPARE(row.value("XML_ASSINATURA"),
                 month + QStringLiteral("\\CartaCorrecao\\2. Assinadas_ATransmitir\\") + document);
        QCOMPARE(row.value("XML_RETORNO"), month + QStringLiteral("\\CartaCorrecao\\4. Retorno\\CCe_NF_5_") +
                                               moment.toString("ddMMyyyy") + "_.xml");
        const QByteArray signedCopy = ReadAll(Stored(row.value("XML_ASSINATURA")));
        QCOMPARE(fixture_.VerifySignature(signedCopy, QStringLiteral("infEvento")), QString());
        QVERIFY(ReadAll(Stored(row.value("XML_RETORNO"))).contains(nProt.toUtf8()));
    }

    void twoLettersOnOneDay() {
        SetSequence(-1);
        QStringList answers;
        for (int sequence = 1; sequence <= 2; ++sequence) {
            const QString nProt = QStringLiteral("12915000009900%1").arg(sequence);
            fixture_.Server().setAnswer(
                SefazTestServer::recepcaoEventoPath(),
                SefazTestServer::recepcaoEventoAnswer(
                    QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                    {Result(kLetter, QString::number(sequence), QStringLiteral("135"), nProt)}));
            const ResultadoEvento result =
                shown(CartaCorrecao(fixture_.Generation().Dm(), order_, kCorrection, Ambiente(kDecember)));
            QVERIFY2(result.ok, qPrintable(result.error));
            answers << Row(nProt).value("XML_RETORNO");
            QVERIFY(ReadAll(Stored(answers.last())).contains(nProt.toUtf8()));
        }
        QCOMPARE(Rows(), 2);
        QCOMPARE(answers, QStringList({QStringLiteral("122015\\CartaCorrecao\\4. Retorno\\CCe_NF_5_10122015_.xml"),
                                       QStringLiteral("122015\\CartaCorrecao\\4. Retorno\\CCe_NF_5_10122015__2.xml")}));
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")), QStringLiteral("2"));
    }

    // A second run of the same letter while the first one's request is out (delivered by an event
    // loop of the wait) registers the letter; the first request's own answer, the authority's
    // duplicate, arrives afterwards under a name of its own: the registering answer stays on disk
    // as the row names it.
    void answerOnDiskIsNeverReplaced() {
        SetSequence(-1);
        const QString nProt = QStringLiteral("129150000055555");
        const auto answer = [this](const QString &cStat, const QString &protocol) {
            fixture_.Server().setAnswer(SefazTestServer::recepcaoEventoPath(),
                                        SefazTestServer::recepcaoEventoAnswer(
                                            QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                                            {Result(kLetter, QStringLiteral("1"), cStat, protocol)}));
        };
        struct SecondRunMeanwhile : NetworkWait {
            void run(const NetworkExchange &exchange) override {
                if (const std::function<void()> second = std::exchange(meanwhile, {})) second();
                const StopRequest stop{false};
                exchange(stop);
            }
            std::function<void()> meanwhile;
        } wait;
        ResultadoEvento second;
        wait.meanwhile = [&] {
            answer(QStringLiteral("135"), nProt);
            second = shown(CartaCorrecao(fixture_.Generation().Dm(), order_, kCorrection, Ambiente()));
            answer(QStringLiteral("573"), QString());
        };
        ScopedNetworkWait installed(wait);
        const ResultadoEvento first = Run(true);

        QVERIFY2(second.ok, qPrintable(second.error));
        QCOMPARE(first.desfecho, ResultadoEvento::Desfecho::Registrado);
        QCOMPARE(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).size(), 2);
        QCOMPARE(Rows(), 1);
        const QByteArray registering = ReadAll(Stored(OneEvent().value("XML_RETORNO")));
        QVERIFY2(registering.contains(nProt.toUtf8()) && registering.contains("<cStat>135</cStat>"),
                 registering.constData());
        const QStringList answers =
            FilesUnder(fixture_.IssuerFolder() + QStringLiteral("/122015/CartaCorrecao/4. Retorno"));
        QCOMPARE(answers.size(), 2);
        QVERIFY2(std::any_of(answers.begin(), answers.end(),
                             [](const QString &file) { return ReadAll(file).contains("<cStat>573</cStat>"); }),
                 qPrintable(answers.join(u'\n')));
    }

    // A missing issuer gives no batch number 0: the event says why, and nothing is sent.
    void batchCounterOfAMissingIssuer() {
        SetSequence(-1);
        const int missing = fixture_.CodEmitente() + 1000;
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("COD_EMITENTE"), missing}});
        const ResultadoEvento result = Run(true);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QStringLiteral("Emitente %1 não encontrado: sem número de lote.").arg(missing));
        QVERIFY(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).isEmpty());
        QCOMPARE(Rows(), 0);
    }

    void textsCheckedBeforeAnyFile_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("condition");  // CondUsoCCe_3 when not empty
        QTest::addColumn<QString>("message");
        const QString correction = QStringLiteral("A correção deve conter no mínimo 15 e no máximo 1000 caracteres.");
        const QString justification =
            QStringLiteral("A justificativa deve conter no mínimo 15 e no máximo 255 caracteres.");
        QTest::newRow("correction of 14 after cleaning") << true << " Troca de CFOPs\n" << QString() << correction;
        QTest::newRow("correction of 1001") << true << QString(1001, u'a') << QString() << correction;
        QTest::newRow("condition lines changed")
            << true << kCorrection << "esteja relacionado com: I - as variaveis"
            << "As condições de uso da Carta de Correção da configuração não conferem com o texto fixado pela "
               "SEFAZ.\nVerifique a configuração e tente novamente...";
        QTest::newRow("justification of 14") << false << "\n Cliente  sumiu \r\n" << QString() << justification;
        QTest::newRow("justification of 256") << false << QString(256, u'b') << QString() << justification;
    }
    void textsCheckedBeforeAnyFile() {
        QFETCH(bool, letter);
        QFETCH(QString, text);
        QFETCH(QString, condition);
        QFETCH(QString, message);
        const QString section = QStringLiteral("EventoNFe_CCe");
        const QString key = QStringLiteral("CondUsoCCe_3");
        const bool had = IniFile(fixture_.Generation().ConfigFile()).valueExists(section, key);
        const QString stored = IniFile(fixture_.Generation().ConfigFile()).readString(section, key, QString());
        const auto restore = qScopeGuard([&] {
            IniFile ini(fixture_.Generation().ConfigFile());
            if (had)
                ini.writeString(section, key, stored);
            else
                ini.deleteKey(section, key);
            ini.save();
        });
        if (!condition.isEmpty()) {
            IniFile ini(fixture_.Generation().ConfigFile());
            ini.writeString(section, key, condition);
            ini.save();
        }
        const QStringList before = FilesUnder(fixture_.IssuerFolder());
        const int counter = Counter();
        const ResultadoEvento result = letter
                                           ? shown(CartaCorrecao(fixture_.Generation().Dm(), order_, text, Ambiente()))
                                           : shown(Cancelamento(fixture_.Generation().Dm(), order_, text, Ambiente()));
        QVERIFY(!result.ok);
        QCOMPARE(result.error, message);
        QCOMPARE(fixture_.Generation().Questions().texts(), QStringList{message});
        QCOMPARE(FilesUnder(fixture_.IssuerFolder()), before);
        QCOMPARE(Counter(), counter);
        QVERIFY(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).isEmpty());
    }

    void cancellation_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("detailed");  // the answer file holds the whole exchange
        QTest::newRow("registered") << "135"
                                    << "Evento Processado!" << false;
        QTest::newRow("registered, detailed answer") << "135"
                                                     << "Evento Processado!" << true;
        QTest::newRow("rejected") << "501"
                                  << "Evento Processado com Rejeição!" << false;
    }
    void cancellation() {
        QFETCH(QString, event);
        QFETCH(QString, caption);
        QFETCH(bool, detailed);
        fixture_.SetDetailed(detailed);
        SetSequence(3);
        const QString nProt = QStringLiteral("129160000000777");
        fixture_.Server().setAnswer(
            SefazTestServer::recepcaoEventoPath(),
            SefazTestServer::recepcaoEventoAnswer(QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                                                  {Result(kCancellation, QStringLiteral("1"), event, nProt,
                                                          QStringLiteral("2016-03-05T14:05:09-03:00"))}));
        const ResultadoEvento result =
            shown(Cancelamento(fixture_.Generation().Dm(), order_, kJustification, Ambiente(kMarch)));
        const bool registered = event == QStringLiteral("135");
        QCOMPARE(result.ok, registered);
        QCOMPARE(result.painel.legenda, caption);
        const QByteArray sent =
            SentEvent(QStringLiteral("Evento_Canc_PL_v1.01"), QStringLiteral("envEventoCancNFe_v1.00.xsd"));
        QVERIFY(sent.contains("Id=\"ID110111" + kKey.toUtf8() + "01\""));
        QVERIFY(sent.contains("<nSeqEvento>1</nSeqEvento>"));
        QVERIFY(sent.contains("<nProt>" + kProtocol.toUtf8() + "</nProt><xJust>" + kSentJustification.toUtf8() +
                              "</xJust>"));
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")), QStringLiteral("3"));
        if (!registered) {
            QCOMPARE(Rows(), 0);
            QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")), QStringLiteral("N"));
            QVERIFY(fixture_.Column(order_, QStringLiteral("DATAHORA_CANCELAMENTO")).isEmpty());
            return;
        }
        QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")), QStringLiteral("S"));
        QCOMPARE(fixture_.Generation()
                     .Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                            QStringLiteral("DATAHORA_CANCELAMENTO"))
                     .toDateTime(),
                 QDateTime(QDate(2016, 3, 5), QTime(14, 5, 9)));
        const QMap<QString, QString> row = Row(nProt);
        QCOMPARE(row.value("ID"), QStringLiteral("ID") + kKey + "11011101");
        QCOMPARE(row.value("NSEQEVENTO"), QStringLiteral("1"));
        QCOMPARE(row.value("XJUSTIFICATIVA"), kSentJustification);
        QCOMPARE(row.value("NUM_PROT_NF"), kProtocol);
        QCOMPARE(row.value("XCORRECAO"), QString());
        QCOMPARE(row.value("DATAHORA_REGEVENTO"), QStringLiteral("2016-03-05T14:05:09.000"));
        QCOMPARE(row.value("XML_ASSINATURA"),
                 QStringLiteral("032016\\Cancelamento\\2. Assinadas_ATransmitir\\Cancelamento_NF_5_05032016_1.xml"));
        const QByteArray answer = ReadAll(Stored(row.value("XML_RETORNO")));
        QVERIFY(answer.contains(nProt.toUtf8()));
        QCOMPARE(answer.contains("<envEvento"), detailed);
    }

    // The program stopped between a registering answer and its row: the next click records the
    // answer on disk and sends nothing, also when the authority gave an earlier event of the key
    // the same protocol (the event is its key, type and sequence).
    void recordsARegisteringAnswerLeftOnDisk_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("protocolRepeated");  // the stored letter 4 carries the same protocol
        QTest::newRow("letter") << true << false;
        QTest::newRow("cancellation") << false << false;
        QTest::newRow("letter, protocol repeated") << true << true;
        QTest::newRow("cancellation, protocol repeated") << false << true;
    }
    void recordsARegisteringAnswerLeftOnDisk() {
        QFETCH(bool, letter);
        QFETCH(bool, protocolRepeated);
        SetSequence(4);
        const QString code = letter ? kLetter : kCancellation;
        const QString seq = letter ? QStringLiteral("5") : QStringLiteral("1");
        const QString nProt = QStringLiteral("129150000055555");
        // The first run: registered, and its rows lost.
        fixture_.Server().setAnswer(
            SefazTestServer::recepcaoEventoPath(),
            SefazTestServer::recepcaoEventoAnswer(QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                                                  {Result(code, seq, QStringLiteral("135"), nProt)},
                                                  CompletarZeros(QString::number(Counter() + 1), 15)));
        const ResultadoEvento first = Run(letter);
        QVERIFY2(first.ok, qPrintable(first.error));
        const QMap<QString, QString> lost = Row(nProt);
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(), QStringLiteral("delete from EVENTO_NFE"), {}));
        if (protocolRepeated) {
            fixture_.Generation().Insert(QStringLiteral("EVENTO_NFE"),
                                         {{QStringLiteral("COD_PEDIDOS"), order_},
                                          {QStringLiteral("CHAVE_NFE"), kKey},
                                          {QStringLiteral("TP_EVENTO"), kLetter},
                                          {QStringLiteral("NSEQEVENTO"), 4},
                                          {QStringLiteral("XCORRECAO"), QStringLiteral("Carta anterior, guardada")},
                                          {QStringLiteral("NUM_PROT_RET_EVENTO"), nProt}},
                                         QStringLiteral("COD_EVENTO_NFE"));
        }
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("NSEQEVENTO"), 4},
                                      {QStringLiteral("SITUACAO_NF"), QStringLiteral("N")},
                                      {QStringLiteral("DATAHORA_CANCELAMENTO"), QVariant()}});
        fixture_.Server().clearRecords();
        fixture_.Server().setAnswer(
            SefazTestServer::recepcaoEventoPath(),
            SefazTestServer::recepcaoEventoAnswer(QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                                                  {Result(code, seq, QStringLiteral("573"), QString())}));

        const ResultadoEvento again = Run(letter);
        QVERIFY2(again.ok, qPrintable(again.error));
        QVERIFY(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).isEmpty());
        QMap<QString, QString> row = EventRow(code, seq.toInt());
        for (const char *column : {"ID", "NSEQEVENTO", "XCORRECAO", "XCOND_USO", "XJUSTIFICATIVA", "XML_ASSINATURA",
                                   "XML_RETORNO", "DATAHORA_REGEVENTO", "DESC_EVENTO", "VERSAO_EVENTO"})
            QCOMPARE(row.value(column), lost.value(column));
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")), letter ? seq : QStringLiteral("4"));
        QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")),
                 letter ? QStringLiteral("N") : QStringLiteral("S"));

        // Recorded once: the next letter asks the authority for the next sequence; a cancelled
        // invoice takes no further event, and nothing is sent.
        const ResultadoEvento third = Run(letter);
        QVERIFY(!third.ok);
        QCOMPARE(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).size(), letter ? 1 : 0);
        if (!letter) {
            QCOMPARE(third.error,
                     QStringLiteral("Esta nota está cancelada: nenhum evento pode ser registrado para ela."));
        }
        QCOMPARE(Rows(), protocolRepeated ? 2 : 1);
    }

    // The authority that holds the event already, its registering answer lost on the way (the
    // first request's row and answer file gone): the event is pending, a new text is refused, and
    // "Transmitir" with the pending text sends the very same request again. Its duplicate (573), or
    // for a cancellation "already cancelled" (218), stores the event as registered without a
    // protocol, naming the request the authority holds; an unknown invoice (217) stays a rejection.
    void heldByTheAuthorityWithoutAnAnswer_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<QString>("before");  // "sent": the first request registered; "cancelled": elsewhere
        QTest::addColumn<QString>("cStat");   // the answer to this request
        QTest::newRow("letter, duplicate") << true << "sent"
                                           << "573";
        QTest::newRow("cancellation, duplicate") << false << "sent"
                                                 << "573";
        QTest::newRow("cancellation, cancelled elsewhere") << false << "cancelled"
                                                           << "218";
        QTest::newRow("letter, invoice unknown") << true << "unknown"
                                                 << "217";
        QTest::newRow("cancellation, invoice unknown") << false << "unknown"
                                                       << "217";
    }
    void heldByTheAuthorityWithoutAnAnswer() {
        QFETCH(bool, letter);
        QFETCH(QString, before);
        QFETCH(QString, cStat);
        SetSequence(-1);
        SefazTestServer::Authority authority;
        if (before != QLatin1String("unknown")) authority.eventKeys = QStringList{kKey};
        if (before == QLatin1String("cancelled")) authority.cancelledKeys = QStringList{kKey};
        fixture_.Server().setAuthority(authority);
        const QString firstText = QStringLiteral("Texto da primeira tentativa, que a SEFAZ registrou");
        const bool sent = before == QLatin1String("sent");
        QString firstSigned;
        if (sent) {
            const ResultadoEvento first = Run(letter, firstText);
            QVERIFY2(first.ok, qPrintable(first.error));
            // Its answer never reached the disk, nor its rows the database.
            const QMap<QString, QString> lost = OneEvent();
            firstSigned = lost.value("XML_ASSINATURA");
            QVERIFY(QFile::remove(Stored(lost.value("XML_RETORNO"))));
            QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(), QStringLiteral("delete from EVENTO_NFE"), {}));
            fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                         {{QStringLiteral("NSEQEVENTO"), QVariant()},
                                          {QStringLiteral("SITUACAO_NF"), QStringLiteral("N")},
                                          {QStringLiteral("DATAHORA_CANCELAMENTO"), QVariant()}});
            QCOMPARE(Pending(letter), std::optional<QString>(firstText));

            // Another text is refused while the first request is pending; nothing is sent.
            const ResultadoEvento refused = Run(letter);
            QCOMPARE(refused.desfecho, ResultadoEvento::Desfecho::Pendente);
            QVERIFY(!refused.ok);
            QCOMPARE(refused.error, kPendingTextRefused);
            QCOMPARE(fixture_.Generation().Questions().texts(), QStringList{kPendingTextRefused});
            QCOMPARE(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).size(), 1);
            QCOMPARE(Rows(), 0);
            fixture_.Generation().Questions().clear();
        }

        const ResultadoEvento result = sent ? Run(letter, firstText) : Run(letter);
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::recepcaoEventoPath());
        QCOMPARE(posted.size(), sent ? 2 : 1);
        // The pending request goes again byte for byte: the same batch, the same signed evento.
        if (sent) QCOMPARE(posted.last(), posted.first());
        QVERIFY(posted.last().contains(sent ? firstText.toUtf8()
                                            : (letter ? kSentCorrection.toUtf8() : kSentJustification.toUtf8())));
        if (cStat == QLatin1String("217")) {
            QVERIFY(!result.ok);
            QCOMPARE(result.desfecho, ResultadoEvento::Desfecho::Rejeitado);
            QCOMPARE(result.painel.legenda, QStringLiteral("Evento Processado com Rejeição!"));
            QVERIFY(result.painel.linhas.contains(QStringLiteral("Status: 217")));
            QCOMPARE(Rows(), 0);
            QVERIFY(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")).isEmpty());
            QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")), QStringLiteral("N"));
            QVERIFY(!Pending(letter));
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.desfecho, ResultadoEvento::Desfecho::Registrado);
        QVERIFY(fixture_.Generation().Questions().texts().isEmpty());
        const QString note = cStat == QLatin1String("218")
                                 ? QStringLiteral(
                                       "A SEFAZ já tem esta NF-e cancelada; o protocolo do cancelamento não "
                                       "está disponível neste computador.")
                                 : QStringLiteral(
                                       "A SEFAZ já tem este evento registrado; o protocolo do registro não "
                                       "está disponível neste computador.");
        QCOMPARE(result.painel.legenda,
                 letter ? QStringLiteral("Evento Processado") : QStringLiteral("Evento Processado!"));
        QCOMPARE(result.painel.cor, PainelRetorno::Cor::Verde);
        QCOMPARE(result.painel.linhas.size(), 4);
        QCOMPARE(result.painel.linhas.value(1), QStringLiteral("Status: ") + cStat);
        QCOMPARE(result.painel.linhas.value(3), note);
        const QMap<QString, QString> row = OneEvent();
        QCOMPARE(row.value("COD_EVENTO_NFE"), QString::number(result.COD_EVENTO_NFE));
        QCOMPARE(row.value("NSEQEVENTO"), QStringLiteral("1"));
        QVERIFY(row.value("NUM_PROT_RET_EVENTO").isEmpty());
        QVERIFY(row.value("DATAHORA_REGEVENTO").isEmpty());
        QVERIFY(ReadAll(Stored(row.value("XML_RETORNO"))).contains("<cStat>" + cStat.toUtf8() + "</cStat>"));
        // The texts and the signed document of the request the authority registered.
        const QString sentText = sent ? firstText : letter ? kSentCorrection : kSentJustification;
        QCOMPARE(row.value(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), sentText);
        if (sent) QCOMPARE(row.value("XML_ASSINATURA"), firstSigned);
        const QByteArray signedDocument = ReadAll(Stored(row.value("XML_ASSINATURA")));
        QVERIFY(posted.first().contains(signedDocument.mid(signedDocument.indexOf("<evento")).trimmed()));
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")), letter ? QStringLiteral("1") : QString());
        QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")),
                 letter ? QStringLiteral("N") : QStringLiteral("S"));
        QVERIFY(fixture_.Column(order_, QStringLiteral("DATAHORA_CANCELAMENTO")).isEmpty());
        QVERIFY(!Pending(letter));
    }

    // The request reached the authority and the connection closed before its answer: the event is
    // pending (across runs: nothing but the files says so), the failure says that it may be
    // registered already, a pending cancellation holds back a letter and a pending letter a
    // cancellation, and "Transmitir" with the pending text confirms it with the request the
    // authority registered.
    void pendingUntilConfirmed_data() {
        QTest::addColumn<bool>("letter");
        QTest::newRow("letter") << true;
        QTest::newRow("cancellation") << false;
    }
    void pendingUntilConfirmed() {
        QFETCH(bool, letter);
        SetSequence(2);
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        authority.eventPlan = QStringList{QStringLiteral("process_drop")};
        fixture_.Server().setAuthority(authority);

        const ResultadoEvento lost = Run(letter);
        QCOMPARE(lost.desfecho, ResultadoEvento::Desfecho::Pendente);
        QVERIFY(!lost.ok);
        const QString box = (letter ? QStringLiteral("Erro Transmitir Carta de Correção...")
                                    : QStringLiteral("Erro Transmitir Cancelamento...")) +
                            QStringLiteral("\nVerifique e tente novamente...\n") + kMayBeRegistered;
        QCOMPARE(lost.error, box);
        const QStringList boxes = fixture_.Generation().Questions().texts();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.last(), box);
        QCOMPARE(lost.painel.legenda,
                 letter ? QStringLiteral("Carta de Correção pendente") : QStringLiteral("Cancelamento pendente"));
        QCOMPARE(lost.painel.linhas, QStringList{kMayBeRegistered});
        QCOMPARE(Rows(), 0);
        const QString text = letter ? kSentCorrection : kSentJustification;
        QCOMPARE(Pending(letter), std::optional<QString>(text));
        QCOMPARE(Pending(!letter), std::optional<QString>());
        // (The earlier cases' orders carry the same key.)
        QCOMPARE(PedidosComCancelamentoPendente(fixture_.Generation().Dm()).contains(order_), !letter);
        QCOMPARE(PedidosComCartaPendente(fixture_.Generation().Dm()).contains(order_), letter);
        fixture_.Generation().Questions().clear();
        // Each pending event holds back the other one, before anything is written or sent.
        const QStringList filesBefore = FilesUnder(fixture_.IssuerFolder());
        const ResultadoEvento held = Run(!letter);
        QCOMPARE(held.desfecho, ResultadoEvento::Desfecho::NaoEnviado);
        QCOMPARE(held.error, letter ? QStringLiteral("A Carta de Correção desta nota está pendente: confirme-a com "
                                                     "\"Transmitir\" antes do Cancelamento.")
                                    : QStringLiteral("O cancelamento desta nota está pendente: confirme-o com "
                                                     "\"Transmitir\" antes de uma Carta de Correção."));
        QCOMPARE(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).size(), 1);
        QCOMPARE(FilesUnder(fixture_.IssuerFolder()), filesBefore);
        fixture_.Generation().Questions().clear();

        // The typed text as the window shows it again: with its accents, or as sent.
        const ResultadoEvento confirmed = Run(letter);
        QVERIFY2(confirmed.ok, qPrintable(confirmed.error));
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::recepcaoEventoPath());
        QCOMPARE(posted.size(), 2);
        QCOMPARE(posted.last(), posted.first());
        const QMap<QString, QString> row = OneEvent();
        QCOMPARE(row.value(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), text);
        const QByteArray signedDocument = ReadAll(Stored(row.value("XML_ASSINATURA")));
        QVERIFY(!signedDocument.isEmpty());
        QVERIFY(posted.first().contains(signedDocument.mid(signedDocument.indexOf("<evento")).trimmed()));
        QVERIFY(!Pending(letter));
        QVERIFY(!PedidosComCancelamentoPendente(fixture_.Generation().Dm()).contains(order_));
        QVERIFY(!PedidosComCartaPendente(fixture_.Generation().Dm()).contains(order_));
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")),
                 letter ? QStringLiteral("3") : QStringLiteral("2"));
    }

    // A send of a pending request that the authority refuses as a whole batch (656, consumo
    // indevido) says nothing of the earlier send: the event stays pending, across runs, until an
    // answer gives its result.
    void resentBatchRefusedStaysPending_data() {
        QTest::addColumn<bool>("letter");
        QTest::newRow("letter") << true;
        QTest::newRow("cancellation") << false;
    }
    void resentBatchRefusedStaysPending() {
        QFETCH(bool, letter);
        SetSequence(-1);
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        authority.eventPlan = QStringList{QStringLiteral("process_drop")};
        fixture_.Server().setAuthority(authority);
        QCOMPARE(Run(letter).desfecho, ResultadoEvento::Desfecho::Pendente);
        const QString text = letter ? kSentCorrection : kSentJustification;
        QCOMPARE(Pending(letter), std::optional<QString>(text));
        fixture_.Generation().Questions().clear();

        fixture_.Server().setAnswer(SefazTestServer::recepcaoEventoPath(),
                                    SefazTestServer::recepcaoEventoAnswer(
                                        QStringLiteral("656"), QStringLiteral("Rejeicao: Consumo Indevido"), {},
                                        CompletarZeros(QString::number(Counter()), 15)));
        const ResultadoEvento refused = Run(letter);
        QCOMPARE(refused.desfecho, ResultadoEvento::Desfecho::Pendente);
        QCOMPARE(refused.error, QStringLiteral("656: Rejeicao: Consumo Indevido\n") + kMayBeRegistered);
        QCOMPARE(refused.painel.linhas,
                 QStringList({QStringLiteral("656: Rejeicao: Consumo Indevido"), kMayBeRegistered}));
        QCOMPARE(Pending(letter), std::optional<QString>(text));
        QCOMPARE(PedidosComCancelamentoPendente(fixture_.Generation().Dm()).contains(order_), !letter);
        QCOMPARE(PedidosComCartaPendente(fixture_.Generation().Dm()).contains(order_), letter);
        QCOMPARE(Rows(), 0);
        fixture_.Generation().Questions().clear();

        // The authority's duplicate confirms the first send, with its request.
        fixture_.Server().clearAnswers();
        const ResultadoEvento confirmed = Run(letter);
        QVERIFY2(confirmed.ok, qPrintable(confirmed.error));
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::recepcaoEventoPath());
        QCOMPARE(posted.size(), 3);
        QCOMPARE(posted.last(), posted.first());
        QCOMPARE(OneEvent().value(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), text);
        QVERIFY(!Pending(letter));
    }

    // The order list's mark of an event follows the event's life step by step, kept in the database
    // by the steps themselves: set while a request may be at the authority, gone once an answer
    // settles it (registered, the authority's duplicate, a rejection) or the request never left.
    // Each step: "lost" (the answer never arrives), "656" (a resend refused as a whole batch),
    // "again" (sent again: the authority answers its duplicate), "rejected" (the batch refused at
    // its first send), "registered", "unreachable" (nothing listens at the authority's address).
    void markFollowsTheEventsLife_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("marked");  // after each step: 1 marked, 0 not
        const QStringList lostThenConfirmed{"lost", "656", "again"};
        const QStringList settledAtOnce{"rejected", "registered"};
        const QStringList neverLeft{"unreachable", "lost", "again"};
        for (const bool letter : {true, false}) {
            const char *event = letter ? "letter" : "cancellation";
            QTest::addRow("%s: lost, refused resend, confirmed", event) << letter << lostThenConfirmed << "110";
            QTest::addRow("%s: rejected, registered", event) << letter << settledAtOnce << "00";
            QTest::addRow("%s: never left, lost, confirmed", event) << letter << neverLeft << "010";
        }
    }
    void markFollowsTheEventsLife() {
        QFETCH(bool, letter);
        QFETCH(QStringList, steps);
        QFETCH(QString, marked);
        SetSequence(-1);
        const QString code = letter ? kLetter : kCancellation;
        const QString hosts = fixture_.Generation().Home() + QStringLiteral("/sefaz_hosts_3.10.csv");
        const auto reachable = qScopeGuard([&] { WriteAll(hosts, fixture_.Server().hostTable()); });
        // The authority keeps what it registered across the steps; the one it loses the answer of
        // is the first request that reaches it.
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        if (steps.contains(QStringLiteral("lost"))) authority.eventPlan = QStringList{QStringLiteral("process_drop")};
        fixture_.Server().setAuthority(authority);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            fixture_.Server().clearAnswers();
            WriteAll(hosts, fixture_.Server().hostTable());
            if (step == QLatin1String("656"))
                fixture_.Server().setAnswer(SefazTestServer::recepcaoEventoPath(),
                                            SefazTestServer::recepcaoEventoAnswer(
                                                QStringLiteral("656"), QStringLiteral("Rejeicao: Consumo Indevido"),
                                                {}, CompletarZeros(QString::number(Counter()), 15)));
            if (step == QLatin1String("rejected"))
                fixture_.Server().setAnswer(SefazTestServer::recepcaoEventoPath(),
                                            SefazTestServer::recepcaoEventoAnswer(
                                                QStringLiteral("491"), QStringLiteral("Rejeicao: Falha no lote"), {}));
            if (step == QLatin1String("registered"))
                fixture_.Server().setAnswer(
                    SefazTestServer::recepcaoEventoPath(),
                    SefazTestServer::recepcaoEventoAnswer(
                        QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                        {Result(code, QStringLiteral("1"), QStringLiteral("135"), QStringLiteral("129150000077777"))}));
            if (step == QLatin1String("unreachable")) {
                QTcpServer listener;
                QVERIFY(listener.listen(QHostAddress::LocalHost));
                const QByteArray closed = QByteArray::number(listener.serverPort());
                listener.close();
                WriteAll(hosts, "autorizador;ambiente;host\nBA;homologacao;127.0.0.1:" + closed + "\n");
            }
            Run(letter);
            fixture_.Generation().Questions().clear();
            const bool expected = marked.at(i) == u'1';
            TDM1 &dm = fixture_.Generation().Dm();
            QVERIFY_RUNS(EventoPendenteMarcado(dm, order_, code));
            QCOMPARE(EventoPendenteMarcado(dm, order_, code), expected ? std::optional<int>(1) : std::nullopt);
            QCOMPARE((letter ? PedidosComCartaPendente(dm) : PedidosComCancelamentoPendente(dm)).contains(order_),
                     expected);
            // The files say the same: the events page, reading them, finds what the mark says.
            QCOMPARE(Pending(letter).has_value(), expected);
        }
    }

    // A mark the database lost (restored from a copy older than the request) is set again from the
    // files when the events page looks for the order's pending event.
    void pageSetsAMarkTheFilesShow() {
        SetSequence(-1);
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        authority.eventPlan = QStringList{QStringLiteral("process_drop")};
        fixture_.Server().setAuthority(authority);
        QCOMPARE(Run(false).desfecho, ResultadoEvento::Desfecho::Pendente);
        fixture_.Generation().Questions().clear();
        TDM1 &dm = fixture_.Generation().Dm();
        QVERIFY_RUNS(executeSql(dm, QStringLiteral("delete from EVENTO_PENDENTE"), {}));
        QVERIFY(!PedidosComCancelamentoPendente(dm).contains(order_));
        QCOMPARE(Pending(false), std::optional<QString>(kSentJustification));
        QVERIFY(PedidosComCancelamentoPendente(dm).contains(order_));
    }

    // A letter of the next sequence that the authority holds from a request this computer has no
    // trace of (a restored database or folder) gets the duplicate for ever unless the sequence moves
    // on: in layout 3.10 the clerk is offered the next one, and the letter goes with it.
    void letterRegisteredElsewhere_data() {
        QTest::addColumn<int>("before");  // the order's nSeqEvento; -1 empty
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("asked");
        QTest::newRow("next sequence accepted") << -1 << true << true;
        QTest::newRow("next sequence declined") << -1 << false << true;
        QTest::newRow("the twentieth registered elsewhere") << 19 << false << false;
    }
    void letterRegisteredElsewhere() {
        QFETCH(int, before);
        QFETCH(bool, accepted);
        QFETCH(bool, asked);
        SetSequence(before);
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        fixture_.Server().setAuthority(authority);
        QVERIFY(Run(true, QStringLiteral("Carta registrada antes da restauracao")).ok);
        // The database and the folder as they were before that letter.
        QVERIFY(QDir(fixture_.IssuerFolder()).removeRecursively());
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(), QStringLiteral("delete from EVENTO_NFE"), {}));
        SetSequence(before);
        fixture_.Server().clearRecords();
        const int registered = before < 0 ? 1 : before + 1;
        if (asked) fixture_.Generation().Questions().answerYesNo(accepted);

        const ResultadoEvento result = Run(true);
        const QString question =
            QStringLiteral(
                "A SEFAZ já tem registrada uma Carta de Correção de sequência %1 desta nota, que não está neste "
                "computador (banco de dados ou pasta restaurados).\n"
                "Enviar esta correção como a Carta de Correção de sequência %2?")
                .arg(registered)
                .arg(registered + 1);
        const QStringList texts = fixture_.Generation().Questions().texts();
        QCOMPARE(texts.contains(question), asked);
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::recepcaoEventoPath());
        if (!accepted) {
            QCOMPARE(result.desfecho, ResultadoEvento::Desfecho::Rejeitado);
            QVERIFY(result.painel.linhas.contains(QStringLiteral("Status: 573")));
            QCOMPARE(posted.size(), 1);
            QCOMPARE(Rows(), 0);
            QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")),
                     before < 0 ? QString() : QString::number(before));
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(posted.size(), 2);
        QVERIFY(posted.last().contains("<nSeqEvento>" + QByteArray::number(registered + 1) + "</nSeqEvento>"));
        QVERIFY(posted.last().contains(kSentCorrection.toUtf8()));
        const QMap<QString, QString> row = OneEvent();
        QCOMPARE(row.value("NSEQEVENTO"), QString::number(registered + 1));
        QCOMPARE(row.value("XCORRECAO"), kSentCorrection);
        QVERIFY(!row.value("NUM_PROT_RET_EVENTO").isEmpty());
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")), QString::number(registered + 1));
    }

    // Layout 4.00 in and after a contingency: a letter is refused while in it, with the reason, and
    // nothing is sent; a cancellation goes where its invoice was authorised (TIPO_EMIS_NFE), also
    // once the contingency is over; the letter of an invoice the contingency authorised goes to the
    // state. The address table holds only the rows of the service the rule names: an event sent
    // elsewhere finds no address.
    void eventsInContingency_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<int>("emissionType");    // the order's TIPO_EMIS_NFE: 5 SVC-AN, 1 normal
        QTest::addColumn<bool>("inContingency");  // SVC-AN entered
        QTest::addColumn<QString>("rows");        // the address table's authority
        QTest::addColumn<QString>("refusal");     // empty: registered
        QTest::newRow("cancellation of an SVC-AN invoice in contingency") << false << 5 << true << "SVC-AN" << "";
        QTest::newRow("cancellation of an SVC-AN invoice after it") << false << 5 << false << "SVC-AN" << "";
        QTest::newRow("cancellation of a normal invoice in contingency") << false << 1 << true << "BA" << "";
        QTest::newRow("letter in contingency")
            << true << 5 << true << "SVC-AN" << "A contingência SVC-AN não registra Carta de Correção";
        QTest::newRow("letter of an SVC-AN invoice after it") << true << 5 << false << "BA" << "";
    }
    void eventsInContingency() {
        QFETCH(bool, letter);
        QFETCH(int, emissionType);
        QFETCH(bool, inContingency);
        QFETCH(QString, rows);
        QFETCH(QString, refusal);
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("4.00"));
        const QString addresses = fixture_.Generation().Home() + QStringLiteral("/sefaz_urls_4.00.csv");
        const QByteArray table = testsupport::ReadAll(addresses);
        const auto restore = qScopeGuard([&] {
            fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("3.10"));
            testsupport::WriteAll(addresses, table);
            QVERIFY_RUNS(SairDaContingencia());
        });
        testsupport::WriteAll(addresses, fixture_.Server().addressTable400(rows));
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("TIPO_EMIS_NFE"), emissionType}});
        if (inContingency) {
            QVERIFY_RUNS(EntrarEmContingencia(kModoSvcAn, QStringLiteral("SEFAZ do estado fora do ar"),
                                              QDateTime(QDate(2015, 12, 10), QTime(9, 0))));
        }
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        fixture_.Server().setAuthority(authority);

        const ResultadoEvento result = Run(letter);
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::path400(QStringLiteral("NFeRecepcaoEvento4")));
        if (!refusal.isEmpty()) {
            QVERIFY2(result.error.startsWith(refusal), qPrintable(result.error));
            QCOMPARE(result.desfecho, ResultadoEvento::Desfecho::SemConexao);  // the text kept
            QCOMPARE(fixture_.Generation().Questions().texts(), QStringList{result.error});
            QVERIFY(posted.isEmpty());
            fixture_.Generation().Questions().clear();
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(posted.size(), 1);
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());
    }

    // Layout 4.00 asks the authority which letters it holds (consSitNFe): the letters it lists that
    // this computer lost are stored with their protocols and texts, and the typed letter goes on
    // after the last of them, without a question.
    void letterRegisteredElsewhereIn400() {
        SetSequence(-1);
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("4.00"));
        const auto restore =
            qScopeGuard([this] { fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("3.10")); });
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        fixture_.Server().setAuthority(authority);
        const QString earlier[2] = {QStringLiteral("Primeira carta, registrada antes da restauracao"),
                                    QStringLiteral("Segunda carta, registrada antes da restauracao")};
        QMap<QString, QString> lost[2];
        for (int i = 0; i < 2; ++i) {
            QVERIFY(Run(true, earlier[i]).ok);
            lost[i] = EventRow(kLetter, i + 1);
        }
        QVERIFY(QDir(fixture_.IssuerFolder()).removeRecursively());
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(), QStringLiteral("delete from EVENTO_NFE"), {}));
        SetSequence(-1);
        fixture_.Server().clearRecords();

        const ResultadoEvento result = Run(true);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY2(fixture_.Generation().Questions().asked().isEmpty(),
                 qPrintable(fixture_.Generation().Questions().texts().join(u'\n')));
        const QList<QByteArray> posted = fixture_.Posted(SefazTestServer::path400(QStringLiteral("NFeRecepcaoEvento4")));
        QCOMPARE(posted.size(), 2);
        QVERIFY(posted.first().contains("<nSeqEvento>1</nSeqEvento>"));
        QVERIFY(posted.last().contains("<nSeqEvento>3</nSeqEvento>"));
        QCOMPARE(fixture_.Posted(SefazTestServer::path400(QStringLiteral("NFeConsultaProtocolo4"))).size(), 1);
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());
        QCOMPARE(Rows(), 3);
        for (int i = 0; i < 2; ++i) {
            const QMap<QString, QString> row = EventRow(kLetter, i + 1);
            for (const char *column : {"ID", "XCORRECAO", "XCOND_USO", "NUM_PROT_RET_EVENTO", "DESC_EVENTO",
                                       "VERSAO_EVENTO", "TP_AMB", "CORGAO_UF"})
                QCOMPARE(row.value(column), lost[i].value(column));
            QVERIFY(ReadAll(Stored(row.value("XML_RETORNO"))).contains("<retConsSitNFe"));
        }
        QCOMPARE(EventRow(kLetter, 3).value("XCORRECAO"), kSentCorrection);
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")), QStringLiteral("3"));
        QVERIFY(result.painel.linhas.contains(QStringLiteral(
            "Cartas de Correção já registradas na SEFAZ, guardadas da consulta da chave: sequência 1, 2.")));
        // The next letter follows on.
        QVERIFY(Run(true).ok);
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")), QStringLiteral("4"));
    }

    // A request that provably never left (nothing listens at the authority's address) is no
    // request: its batch goes, the failure says nothing of a registration (the window keeps the
    // text to send again), and another text is taken once the authority is reached.
    void neverSentIsNotPending() {
        SetSequence(-1);
        const QString hosts = fixture_.Generation().Home() + QStringLiteral("/sefaz_hosts_3.10.csv");
        const auto reachable = qScopeGuard([&] { WriteAll(hosts, fixture_.Server().hostTable()); });
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const QByteArray closed = QByteArray::number(listener.serverPort());
        listener.close();
        WriteAll(hosts, "autorizador;ambiente;host\nBA;homologacao;127.0.0.1:" + closed + "\n");

        const ResultadoEvento refused = Run(true);
        QCOMPARE(refused.desfecho, ResultadoEvento::Desfecho::SemConexao);
        QCOMPARE(refused.error, QStringLiteral("Erro Transmitir Carta de Correção...\nVerifique e tente novamente..."));
        QVERIFY(!Pending(true));
        QVERIFY(FilesUnder(fixture_.IssuerFolder() + QStringLiteral("/122015/CartaCorrecao/3. Lote_Transmitido"))
                    .isEmpty());

        WriteAll(hosts, fixture_.Server().hostTable());
        fixture_.Generation().Questions().clear();
        fixture_.Server().setAnswer(
            SefazTestServer::recepcaoEventoPath(),
            SefazTestServer::recepcaoEventoAnswer(
                QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                {Result(kLetter, QStringLiteral("1"), QStringLiteral("135"), QStringLiteral("129150000088888"))}));
        const QString other = QStringLiteral("Outra correcao, digitada depois da falha");
        const ResultadoEvento registered = Run(true, other);
        QVERIFY2(registered.ok, qPrintable(registered.error));
        QCOMPARE(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).size(), 1);
        QCOMPARE(OneEvent().value("XCORRECAO"), other);
    }

    // Each request keeps its own signed document: a second letter of the same day and sequence
    // (the first one rejected) takes the next free name.
    void signedRequestsKeepTheirNames() {
        SetSequence(-1);
        const QString texts[2] = {QStringLiteral("Primeira correcao, recusada pela SEFAZ"),
                                  QStringLiteral("Segunda correcao, registrada pela SEFAZ")};
        const QString answers[2] = {QStringLiteral("594"), QStringLiteral("135")};
        for (int i = 0; i < 2; ++i) {
            fixture_.Server().setAnswer(
                SefazTestServer::recepcaoEventoPath(),
                SefazTestServer::recepcaoEventoAnswer(
                    QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                    {Result(kLetter, QStringLiteral("1"), answers[i], QStringLiteral("129150000077777"))},
                    CompletarZeros(QString::number(Counter() + 1), 15)));
            Run(true, texts[i]);
        }
        const QString folder =
            fixture_.IssuerFolder() + QStringLiteral("/122015/CartaCorrecao/2. Assinadas_ATransmitir/");
        QVERIFY(ReadAll(folder + QStringLiteral("CCe_NF_5_10122015_1.xml")).contains(texts[0].toUtf8()));
        QVERIFY(ReadAll(folder + QStringLiteral("CCe_NF_5_10122015_1_2.xml")).contains(texts[1].toUtf8()));
        QCOMPARE(OneEvent().value("XML_ASSINATURA"),
                 QStringLiteral("122015\\CartaCorrecao\\2. Assinadas_ATransmitir\\CCe_NF_5_10122015_1_2.xml"));
    }

    // A duplicate is the event's registration only for a request of this program left without an
    // answer: to a request of an event this program holds nothing for it is a rejection (for a
    // letter once the clerk declines the next sequence), and where
    // the event's row exists already (an older or restored row, matched by key, type and sequence
    // also without a protocol) nothing is added and the order takes the row's standing.
    void duplicateOfAnotherRequest_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("stored");  // the event's row exists, without its protocol
        QTest::newRow("letter, nothing here") << true << false;
        QTest::newRow("cancellation, nothing here") << false << false;
        QTest::newRow("letter, row stored") << true << true;
        QTest::newRow("cancellation, row stored") << false << true;
    }
    void duplicateOfAnotherRequest() {
        QFETCH(bool, letter);
        QFETCH(bool, stored);
        SetSequence(4);
        const QString code = letter ? kLetter : kCancellation;
        const QString seq = letter ? QStringLiteral("5") : QStringLiteral("1");
        if (stored) {
            // Registered by this program, its answer on disk; the row then lost its protocol (as a
            // row stored from a duplicate has none) and the order its standing.
            fixture_.Server().setAnswer(
                SefazTestServer::recepcaoEventoPath(),
                SefazTestServer::recepcaoEventoAnswer(
                    QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                    {Result(code, seq, QStringLiteral("135"), QStringLiteral("129150000066666"))}));
            QVERIFY(Run(letter).ok);
            QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(),
                                    QStringLiteral("update EVENTO_NFE set NUM_PROT_RET_EVENTO = null"), {}));
            fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                         {{QStringLiteral("NSEQEVENTO"), 4},
                                          {QStringLiteral("SITUACAO_NF"), QStringLiteral("N")},
                                          {QStringLiteral("DATAHORA_CANCELAMENTO"), QVariant()}});
            fixture_.Server().clearRecords();
        }
        fixture_.Server().setAnswer(
            SefazTestServer::recepcaoEventoPath(),
            SefazTestServer::recepcaoEventoAnswer(QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                                                  {Result(code, seq, QStringLiteral("573"), QString())}));
        const bool offered = letter && !stored;
        if (offered) fixture_.Generation().Questions().answerYesNo(false);

        const ResultadoEvento result = Run(letter);
        QCOMPARE(fixture_.Generation().Questions().asked().size(), offered ? 1 : 0);
        QCOMPARE(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).size(), 1);
        QCOMPARE(result.ok, stored);
        QCOMPARE(Rows(), stored ? 1 : 0);
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")), letter && stored ? seq : QStringLiteral("4"));
        QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")),
                 !letter && stored ? QStringLiteral("S") : QStringLiteral("N"));
        if (!stored) {
            QCOMPARE(result.desfecho, ResultadoEvento::Desfecho::Rejeitado);
            QCOMPARE(result.painel.legenda, QStringLiteral("Evento Processado com Rejeição!"));
            QVERIFY(result.painel.linhas.contains(QStringLiteral("Status: 573")));
            return;
        }
        QCOMPARE(result.desfecho, ResultadoEvento::Desfecho::Registrado);
        QCOMPARE(result.COD_EVENTO_NFE, OneEvent().value("COD_EVENTO_NFE").toInt());
    }

    // The document routines on their own: sequence, Id, the joined conditions of use, the names, the
    // batch of a signed document and what is refused.
    void documents() {
        Pedido pedido;
        pedido.CHAVE_NFE = kKey;
        pedido.NSEQEVENTO = 9;
        pedido.COD_UF_EMITENTE = 29;
        pedido.TP_AMB = 2;
        pedido.CNPJ_EMITENTE = QStringLiteral("11.222.333/0001-81");
        const QString folder = fixture_.IssuerFolder() + QStringLiteral("/docs/");
        QVERIFY(QDir().mkpath(folder));
        const QTimeZone zone("America/Sao_Paulo");
        const QString letter = GerarCartaCorrecao(pedido, kLetter, "1.00", "Carta de Correcao", kSentCorrection, "a",
                                                  "b", "c", "d", "e", folder, "5", kDecember, zone);
        QCOMPARE(letter, QStringLiteral("CCe_NF_5_10122015_10.xml"));
        const QByteArray document = ReadAll(folder + letter);
        QVERIFY(document.startsWith("<?xml"));
        QVERIFY(document.contains("Id=\"ID110110" + kKey.toUtf8() + "10\""));
        QVERIFY(document.contains("<CNPJ>11222333000181</CNPJ><chNFe>" + kKey.toUtf8() +
                                  "</chNFe><dhEvento>2015-12-10T09:30:00-02:00</dhEvento><tpEvento>110110</tpEvento>"
                                  "<nSeqEvento>10</nSeqEvento><verEvento>1.00</verEvento>"));
        QVERIFY(document.contains("<xCondUso>a b c d e</xCondUso>"));
        // The same letter again on the same day takes the same name.
        QCOMPARE(GerarCartaCorrecao(pedido, kLetter, "1.00", "Carta de Correcao", kSentCorrection, "a", "b", "c", "d",
                                    "e", folder, "5", kDecember, zone),
                 letter);

        pedido.NSEQEVENTO = 7;
        const QString cancellation = GerarCancelamento(pedido, kCancellation, "1.00", "Cancelamento", kProtocol,
                                                       kSentJustification, folder, "5", kMarch, zone);
        QCOMPARE(cancellation, QStringLiteral("Cancelamento_NF_5_05032016_1.xml"));
        const QByteArray cancelling = ReadAll(folder + cancellation);
        QVERIFY(cancelling.contains("Id=\"ID110111" + kKey.toUtf8() + "01\""));
        QVERIFY(cancelling.contains("<dhEvento>2016-03-05T14:00:00-03:00</dhEvento>"));
        QVERIFY(cancelling.contains("<nSeqEvento>1</nSeqEvento>"));

        // Batch 7 of the signed letter.
        QCOMPARE(AssinarDocumento(folder, letter), letter);
        const QString batch = GerarLoteCartaCorrecao(7, "1.00", folder, folder, letter, "5", kDecember.date());
        QCOMPARE(batch, QStringLiteral("CCeLote_7_NF_5_10122015.xml"));
        const QByteArray env = ReadAll(folder + batch);
        QVERIFY(env.startsWith("<envEvento versao=\"1.00\" xmlns=\"" + kNfe.toUtf8() +
                               "\"><idLote>000000000000007</idLote><evento"));
        QCOMPARE(NomeLoteCancelamento(7, "5", kDecember.date()),
                 QStringLiteral("CancelamentoLote_7_NF_5_10122015.xml"));

        // An unsigned document, or a file without an evento, gives no batch and no file.
        QString error;
        QVERIFY_REFUSED(Parada, error, MontarLoteEvento("<nada/>", 8, "1.00"));
        QStringList told;  // the boxes of the refusals
        const auto refused = [&told](const auto &call) {
            try {
                call();
            } catch (const Parada &p) {
                for (const Notice &box : p.avisos()) told << box.text;
                return true;
            }
            return false;
        };
        QVERIFY(refused([&] { GerarLoteCancelamento(8, "1.00", folder, folder, cancellation, "5", kMarch.date()); }));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("CancelamentoLote_8_NF_5_05032016.xml")));
        QVERIFY(refused([&] {
            TransmitirEvento("nenhum.xml", folder, folder, "1.00", 29, 2, 0, false, "5", kDecember.date(), {}, nullptr,
                             Leiaute::V310);
        }));
        QCOMPARE(told, QStringList({QStringLiteral("Erro na geração do lote da evento!"),
                                    QStringLiteral("Arquivo xml inexistente!")}));
    }

    // A registration whose protocol is not a number is not stored: the clerk is told what the
    // authority sent, and the event stays to be registered.
    void eventProtocolNotANumber() {
        SetSequence(-1);
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("4.00"));
        const auto restore = qScopeGuard(
            [this] { fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("3.10")); });
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        authority.eventPlan = QStringList{QStringLiteral("long_nprot")};
        fixture_.Server().setAuthority(authority);

        const ResultadoEvento result = Run(true);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("número de protocolo (nProt)")) &&
                     result.error.contains(QStringLiteral("(30 caracteres)")),
                 qPrintable(result.error));
        QVERIFY(!result.error.contains(QStringLiteral("truncation")));
        QCOMPARE(Rows(), 0);
        fixture_.Generation().Questions().clear();
    }

    // Under the configuration of layout 4.00 the events (still of layout 1.00) go to the authority's
    // 4.00 event service, also those of an invoice issued in 3.10, their requests valid against the
    // 4.00 package's event schemas; a request whose answer was lost stays pending and goes again,
    // byte for byte, as in 3.10.
    void eventsInLayout400_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("answerLost");  // the first request registered, its answer never kept
        QTest::addColumn<QString>("answer");   // the registering answer's cStat; 135 when empty
        QTest::newRow("letter") << true << false << QString();
        QTest::newRow("cancellation") << false << false << QString();
        QTest::newRow("letter registered, not linked (136)") << true << false << "136";
        QTest::newRow("cancellation registered, not linked (136)") << false << false << "136";
        QTest::newRow("cancellation out of time (155)") << false << false << "155";
        QTest::newRow("letter, its answer lost, confirmed") << true << true << QString();
        QTest::newRow("cancellation, its answer lost, confirmed") << false << true << QString();
    }
    void eventsInLayout400() {
        QFETCH(bool, letter);
        QFETCH(bool, answerLost);
        QFETCH(QString, answer);
        SetSequence(-1);
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("VERSAO_LEIAUTE"), QStringLiteral("3.10")}});
        fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("4.00"));
        const auto restore = qScopeGuard(
            [this] { fixture_.Generation().SetConfig(QStringLiteral("VersaoXML"), QStringLiteral("3.10")); });
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{kKey};
        if (answerLost) authority.eventPlan = QStringList{QStringLiteral("process_drop")};
        if (!answer.isEmpty()) authority.eventPlan = QStringList{answer};
        fixture_.Server().setAuthority(authority);
        const QString path = SefazTestServer::path400(QStringLiteral("NFeRecepcaoEvento4"));

        if (answerLost) {
            const ResultadoEvento lost = Run(letter);
            QCOMPARE(lost.desfecho, ResultadoEvento::Desfecho::Pendente);
            QVERIFY(Pending(letter));
            fixture_.Generation().Questions().clear();
        }
        const ResultadoEvento result = Run(letter);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.desfecho, ResultadoEvento::Desfecho::Registrado);
        QVERIFY(!Pending(letter));
        QCOMPARE(Rows(), 1);
        const QMap<QString, QString> row = OneEvent();
        QCOMPARE(row.value("NUM_PROT_RET_EVENTO").isEmpty(), answerLost);  // the duplicate names none
        QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")),
                 letter ? QStringLiteral("N") : QStringLiteral("S"));
        if (!answer.isEmpty()) {
            QCOMPARE(result.painel.cor, PainelRetorno::Cor::Verde);
            QVERIFY2(result.painel.linhas.value(1).startsWith(answer + QStringLiteral(": ")),
                     qPrintable(result.painel.linhas.join(u'|')));
            QVERIFY(result.painel.linhas.last().startsWith(QStringLiteral("Nº Protocolo: 129")));
        }

        QVERIFY(fixture_.Posted(SefazTestServer::recepcaoEventoPath()).isEmpty());
        const QList<QByteArray> posted = fixture_.Posted(path);
        QCOMPARE(posted.size(), answerLost ? 2 : 1);
        QCOMPARE(posted.last(), posted.first());
        QCOMPARE(fixture_.Server().invalidRequests(), QStringList());
        const QByteArray sent = SentEvent(
            QStringLiteral("PL_010_V1.30"),
            letter ? QStringLiteral("envCCe_v1.00.xsd") : QStringLiteral("envEventoCancNFe_v1.00.xsd"), path,
            answerLost ? 2 : 1);
        QVERIFY2(sent.startsWith("<envEvento"), sent.constData());
    }

private:
    static QString CompletarZeros(const QString &text, int size) { return text.rightJustified(size, u'0'); }

    static AmbienteEvento Ambiente(const QDateTime &moment = kDecember) {
        AmbienteEvento ambiente;
        ambiente.Relogio = fixedClock(moment);
        ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
        return ambiente;
    }
    static SefazTestServer::EventResult Result(
        const QString &code, const QString &seq, const QString &cStat, const QString &nProt,
        const QString &dhRegEvento = QStringLiteral("2015-12-10T09:31:02-02:00")) {
        return {kKey,
                code,
                seq,
                cStat,
                cStat == QStringLiteral("135") ? QStringLiteral("Evento registrado") : "Rejeicao",
                nProt,
                dhRegEvento};
    }
    ResultadoEvento Run(bool letter, const QString &text = QString()) {
        return letter ? shown(CartaCorrecao(fixture_.Generation().Dm(), order_, text.isEmpty() ? kCorrection : text,
                                            Ambiente()))
                      : shown(Cancelamento(fixture_.Generation().Dm(), order_, text.isEmpty() ? kJustification : text,
                                           Ambiente()));
    }
    std::optional<QString> Pending(bool letter) {
        return letter ? CartaCorrecaoPendente(fixture_.Generation().Dm(), order_)
                      : CancelamentoPendente(fixture_.Generation().Dm(), order_);
    }
    void SetSequence(int sequence) {
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("NSEQEVENTO"), sequence < 0 ? QVariant() : QVariant(sequence)}});
    }
    // The first envEvento of the `posts` received at `path`: valid against the package's schema, its
    // evento's signature sound.
    QByteArray SentEvent(const QString &package, const QString &schema,
                         const QString &path = SefazTestServer::recepcaoEventoPath(), int posts = 1) {
        const QList<QByteArray> posted = fixture_.Posted(path);
        if (posted.size() != posts) return QByteArray("posted ") + QByteArray::number(posted.size());
        const QByteArray env = ExtrairElemento(posted[0], QStringLiteral("envEvento"), kNfe);
        const QString errors = testsupport::ValidateAgainstSchema(env, SchemaFile(package, schema));
        if (!errors.isEmpty()) return "schema: " + errors.toUtf8();
        const qsizetype start = posted[0].indexOf("<evento");
        const qsizetype end = posted[0].indexOf("</evento>");
        const QString signature = fixture_.VerifySignature(posted[0].mid(start, end + 9 - start), "infEvento");
        if (!signature.isEmpty()) return "signature: " + signature.toUtf8();
        return env;
    }
    int Counter() {
        return fixture_.Generation()
            .Value(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"), fixture_.CodEmitente(),
                   QStringLiteral("COD_ENVLOTE_EVENTO"))
            .toInt();
    }
    QString Stored(const QString &relative) const {
        return fixture_.IssuerFolder() + QLatin1Char('/') + QString(relative).replace(u'\\', u'/');
    }
    QMap<QString, QString> Row(const QString &nProt) {
        return testsupport::OneRow(fixture_.Generation().Dm(),
                                   QStringLiteral("select * from EVENTO_NFE where NUM_PROT_RET_EVENTO = :P"),
                                   {{QStringLiteral("P"), nProt}});
    }
    QMap<QString, QString> EventRow(const QString &tpEvento, int sequence) {
        return testsupport::OneRow(
            fixture_.Generation().Dm(),
            QStringLiteral("select * from EVENTO_NFE where CHAVE_NFE = :K and TP_EVENTO = :T and NSEQEVENTO = :S"),
            {{QStringLiteral("K"), kKey}, {QStringLiteral("T"), tpEvento}, {QStringLiteral("S"), sequence}});
    }
    // The one event row of the order.
    QMap<QString, QString> OneEvent() {
        return testsupport::OneRow(fixture_.Generation().Dm(),
                                   QStringLiteral("select * from EVENTO_NFE where COD_PEDIDOS = :P"),
                                   {{QStringLiteral("P"), order_}});
    }
    int Rows() {
        BufferedQuery query;
        try {
            query.open(fixture_.Generation().Dm(),
                       QStringLiteral("select COD_EVENTO_NFE from EVENTO_NFE where COD_PEDIDOS = :P"),
                       {{QStringLiteral("P"), order_}});
        } catch (const DatabaseError &e) {
            return -1;
        }
        return query.recordCount();
    }

    RoadFixture fixture_;
    int order_ = 0;
};

QTEST_GUILESS_MAIN(TestEventSteps)
#include "test_event_steps.moc"
