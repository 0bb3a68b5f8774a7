// The correction letter's and the cancellation's PDFs: from an answer of the authority kept in the
// issuer's folder and the event's row, into the month folder of printing, named after the answer;
// the texts of the page; an answer without this event's retEvento and a missing layout or answer.
#include "common/ini_file.h"
#include "engine/database/sql_statement.h"
#include "reports/gerar_relatorios.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/reports/pdf_tools.h"
#include "tests/reports/recording_output.h"
#include "tests/support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtTest>

using testsupport::GenerationFixture;
using testsupport::RecordingOutput;

namespace {

// The fixed clock every generation call receives; the PDF paths below expect its month and year in
// the folder name 062016.
const QDateTime kJunho2016(QDate(2016, 6, 7), QTime(11, 0, 0));

// Builds an authority answer: a retEnvEvento whose lot tpAmb is the argument, holding one
// retEvento (cStat 135) per entry of sequencias. The inner tpAmb is always 2, so only the outer
// one varies. Id and nProt end in the sequence, so seq 2 gives nProt 135160000000002, the same
// protocol InsertEvent stores in NUM_PROT_RET_EVENTO.
QByteArray Resposta(const QString &tpAmb, const QString &chave, const QString &tpEvento, const QList<int> &sequencias) {
    QString eventos;
    for (const int seq : sequencias) {
        // arg(seq) fills both %1 placeholders first; the second arg call then fills %2 with the
        // key and %3 with the event type.
        eventos += QStringLiteral(
                       "<retEvento versao=\"1.00\"><infEvento Id=\"ID13516000000000%1\"><tpAmb>2</tpAmb>"
                       "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
                       "<chNFe>%2</chNFe><tpEvento>%3</tpEvento><nSeqEvento>%1</nSeqEvento>"
                       "<nProt>13516000000000%1</nProt></infEvento></retEvento>")
                       .arg(seq)
                       .arg(chave, tpEvento);
    }
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnvEvento versao=\"1.00\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote><tpAmb>") +
            tpAmb + QStringLiteral("</tpAmb><cStat>128</cStat>") + eventos + QStringLiteral("</retEnvEvento>"))
        .toUtf8();
}

}  // namespace

class TestEventReports : public QObject {
    Q_OBJECT

private slots:
    // Runs once for the class. The C locale keeps number and date formatting independent of the
    // machine. One issuer, one sample order and one generated NF-e are created here, and every
    // test reuses their order_ and chave_.
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        QVERIFY_OK(fixture_.SetUp(&error_));
        QVERIFY(InstalarLayouts().isEmpty());
        const int issuer = fixture_.InsertIssuer(1);
        order_ = fixture_.InsertSampleOrder(issuer);
        const ResultadoGeracao generated = fixture_.Generate(order_);
        QVERIFY2(generated.error.isEmpty(), qPrintable(generated.error));
        chave_ = generated.ChaveNFe;
        // The 44-character key goes into each answer and event row, and it is checked on every
        // page.
        QCOMPARE(chave_.size(), 44);
    }
    // Runs before each test function and before each data row.
    void init() { fixture_.Reset(); }
    // Fails the current test if the fixture recorded any problems, joining them one per line in
    // the message.
    void cleanup() {
        const QStringList problems = fixture_.Questions().problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void events_data() {
        QTest::addColumn<bool>("carta");
        QTest::addColumn<QString>("tpAmb");
        QTest::addColumn<QList<int>>("sequencias");  // the retEvento elements of the answer
        QTest::addColumn<QStringList>("texts");
        // The two dates are the fixed DATAHORA_EVENTO and DATAHORA_REGEVENTO written by
        // InsertEvent. 135160000000002 is the protocol for sequence 2.
        QTest::newRow("letter, homologação")
            << true << "2" << QList<int>{2} << QStringList{"2 - Homologação",    "Corrige a natureza da operação",
                                                           "135160000000002",    "110110 - Carta de Correção",
                                                           "CONDIÇÕES DE USO",   "01/06/2016 09:59:58",
                                                           "01/06/2016 10:00:05"};
        QTest::newRow("letter, produção") << true << "1" << QList<int>{2} << QStringList{"1 - Produção"};
        // With an empty lot tpAmb the page still shows homologação.
        QTest::newRow("letter, empty tpAmb") << true << "" << QList<int>{2} << QStringList{"2 - Homologação"};
        // The answer holds retEvento 1 and then retEvento 2, and the row is sequence 2. The page
        // must show the second element's protocol and Id, not the first one's.
        QTest::newRow("letter, second retEvento is this one")
            << true << "2" << QList<int>{1, 2} << QStringList{"135160000000002", "ID135160000000002"};
        // The justification text comes from XJUSTIFICATIVA, which every row from InsertEvent
        // carries.
        QTest::newRow("cancellation") << false << "2" << QList<int>{1}
                                      << QStringList{"110111 - Cancelamento", "Pedido desistido pelo cliente",
                                                     "135160000000001", "Folha 1 de 1"};
    }
    void events() {
        QFETCH(bool, carta);
        QFETCH(QString, tpAmb);
        QFETCH(QList<int>, sequencias);
        QFETCH(QStringList, texts);
        // Letters use sequence 2 and the cancellation uses 1, so the row always matches a
        // retEvento in that row's answer.
        const int seq = carta ? 2 : 1;
        const QString tpEvento = carta ? QStringLiteral("110110") : QStringLiteral("110111");
        // The PDF takes this base name with a .pdf extension.
        const QString relative =
            carta ? QStringLiteral("CCe_NF_1_01062016.xml") : QStringLiteral("Cancelamento_NF_1_01062016.xml");
        const QString answer = fixture_.Home() + QStringLiteral("/emitente/") + relative;
        // The answer is written before the row that names it is inserted.
        Write(answer, Resposta(tpAmb, chave_, tpEvento, sequencias));
        const int evento = InsertEvent(tpEvento, seq, relative);
        RecordingOutput output;
        // The reason captured from the chosen generator must be empty for the checks below to
        // apply.
        const QString result = carta ? reasonOf<ErroRelatorio>([&] {
            GerarPDFCartaCorrecao(fixture_.Dm(), order_, evento, answer, QString(), output, fixedClock(kJunho2016));
        })
                                     : reasonOf<ErroRelatorio>([&] {
                                           GerarPDFCancelamento(fixture_.Dm(), order_, evento, answer, QString(),
                                                                output, fixedClock(kJunho2016));
                                       });
        QCOMPARE(result, QString());
        // The folder 062016 follows the fixed clock, while the name follows the answer file.
        const QString pdf =
            fixture_.Home() +
            (carta ? QStringLiteral("/emitente/062016/CartaCorrecao/Carta_PDF/CCe_NF_1_01062016.pdf")
                   : QStringLiteral("/emitente/062016/Cancelamento/Cancelamento_PDF/Cancelamento_NF_1_01062016.pdf"));
        QVERIFY2(QFileInfo::exists(pdf), qPrintable(pdf));
        // Each run of non-word characters in the row tag becomes one underscore, so "letter, empty
        // tpAmb" is kept as letter_empty_tpAmb.
        testsupport::KeepForReview(pdf, QString::fromLatin1(QTest::currentDataTag())
                                            .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_")));
        // Exactly one output offer is recorded, and its page count must equal the pages in the
        // written PDF.
        QCOMPARE(output.offers.size(), 1);
        QCOMPARE(testsupport::PdfPages(pdf), output.offers[0].pages);
        const QString text = testsupport::PdfText(pdf);
        QVERIFY(text.contains(chave_));
        // Each expected text is named in the failure message so a missing one is easy to find.
        for (const QString &expected : texts) QVERIFY2(text.contains(expected), qPrintable(expected));
    }

    // An event the authority registered while its answer was lost: the answer on file is its
    // duplicate (573), or "already cancelled" (218), and the page says so instead of a protocol.
    void registeredWithoutProtocol_data() {
        QTest::addColumn<bool>("carta");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("note");
        QTest::newRow("letter, duplicate")
            << true << "573"
            << "A SEFAZ já tem este evento registrado; o protocolo do registro não está disponível neste computador.";
        QTest::newRow("cancellation, already cancelled")
            << false << "218"
            << "A SEFAZ já tem esta NF-e cancelada; o protocolo do cancelamento não está disponível neste computador.";
    }
    // The answer's retEvento carries a rejection cStat with no Id attribute and no nProt. The row
    // is inserted without a protocol, so the page has neither source for one.
    void registeredWithoutProtocol() {
        QFETCH(bool, carta);
        QFETCH(QString, cStat);
        QFETCH(QString, note);
        const int seq = carta ? 2 : 1;
        const QString tpEvento = carta ? QStringLiteral("110110") : QStringLiteral("110111");
        const QString relative = QStringLiteral("Duplicado_%1.xml").arg(cStat);
        const QString answer = fixture_.Home() + QStringLiteral("/emitente/") + relative;
        // The first arg call fills %1 to %3 with cStat, key and event type. arg(seq) then fills
        // %4.
        Write(answer, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnvEvento versao=\"1.00\" "
                                     "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>2</idLote><tpAmb>2</tpAmb>"
                                     "<cStat>128</cStat><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>"
                                     "<cStat>%1</cStat><xMotivo>Rejeicao</xMotivo><chNFe>%2</chNFe><tpEvento>%3"
                                     "</tpEvento><nSeqEvento>%4</nSeqEvento></infEvento></retEvento></retEnvEvento>")
                          .arg(cStat, chave_, tpEvento)
                          .arg(seq)
                          .toUtf8());
        // An empty correction keeps the default text, and order 0 selects order_.
        const int evento = InsertEvent(tpEvento, seq, relative, QString(), 0, false);
        RecordingOutput output;
        const QString result = carta ? reasonOf<ErroRelatorio>([&] {
            GerarPDFCartaCorrecao(fixture_.Dm(), order_, evento, answer, QString(), output, fixedClock(kJunho2016));
        })
                                     : reasonOf<ErroRelatorio>([&] {
                                           GerarPDFCancelamento(fixture_.Dm(), order_, evento, answer, QString(),
                                                                output, fixedClock(kJunho2016));
                                       });
        QCOMPARE(result, QString());
        const QString pdf =
            fixture_.Home() + QStringLiteral("/emitente/062016/") +
            (carta ? QStringLiteral("CartaCorrecao/Carta_PDF/") : QStringLiteral("Cancelamento/Cancelamento_PDF/")) +
            QStringLiteral("Duplicado_%1.pdf").arg(cStat);
        testsupport::KeepForReview(pdf, QStringLiteral("evento_sem_protocolo_") + cStat);
        // simplified() collapses line breaks and repeated spaces, so a multi-word note still
        // matches when it wraps.
        const QString text = testsupport::PdfText(pdf).simplified();
        QVERIFY2(text.contains(note), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Não disponível")), qPrintable(text));
        // The expected Id is ID, then the event type, then the key, then the sequence after a
        // zero. For the letter that is ID110110, the key, and 02.
        QVERIFY2(text.contains(QStringLiteral("ID") + tpEvento + chave_ + QStringLiteral("0%1").arg(seq)),
                 qPrintable(text));
    }

    // The answer and the row are both sequence 3. The conditions of use are 900 words long, enough
    // that the letter must run to at least two pages.
    void longLetterContinues() {
        const QString relative = QStringLiteral("CCe_NF_1_02062016.xml");
        const QString answer = fixture_.Home() + QStringLiteral("/emitente/") + relative;
        Write(answer, Resposta(QStringLiteral("2"), chave_, QStringLiteral("110110"), {3}));
        QStringList words;
        // The words are palavra1 to palavra900, each unique, so a lost or cut word can be
        // identified.
        for (int i = 1; i <= 900; ++i) words << QStringLiteral("palavra%1").arg(i);
        // The conditions of use come from the configuration when the row has none, and have no limit there.
        IniFile ini(fixture_.ConfigFile());
        ini.writeString(QStringLiteral("EventoNFe_CCe"), QStringLiteral("CondUsoCCe_1"), words.join(QLatin1Char(' ')));
        QVERIFY(ini.save());
        const int evento = InsertEvent(QStringLiteral("110110"), 3, relative);
        RecordingOutput output;
        QCOMPARE(reasonOf<ErroRelatorio>([&] {
                     GerarPDFCartaCorrecao(fixture_.Dm(), order_, evento, answer, QString(), output,
                                           fixedClock(kJunho2016));
                 }),
                 QString());
        const QString pdf =
            fixture_.Home() + QStringLiteral("/emitente/062016/CartaCorrecao/Carta_PDF/CCe_NF_1_02062016.pdf");
        testsupport::KeepForReview(pdf, QStringLiteral("carta_longa"));
        const int pages = testsupport::PdfPages(pdf);
        QVERIFY(pages >= 2);
        const QString text = testsupport::PdfText(pdf).simplified();
        // Requiring a following space, or the end of the text, stops a shorter word matching
        // inside a longer one. palavra9 is not satisfied by "palavra90 ", for example.
        for (int i = 1; i <= 900; ++i)
            QVERIFY2(
                text.contains(QStringLiteral("palavra%1 ").arg(i)) || text.endsWith(QStringLiteral("palavra%1").arg(i)),
                qPrintable(QString::number(i)));
        // Both %1 get the page count, so a 3-page letter must show "Folha 3 de 3".
        QVERIFY(text.contains(QStringLiteral("Folha %1 de %1").arg(pages)));
    }

    // Each row names a situation and the prefix the error must start with. The missing-answer
    // message also ends with the path.
    void failures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("answer missing") << "answer"
                                        << "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: ";
        QTest::newRow("letter layout missing") << "layout"
                                               << "-3 ERRO: Arquivo CartaCorrecao.json inexistente. Verifique.";
        QTest::newRow("no retEvento of this event")
            << "other"
            << "-1 ERRO: Erro durante o processo de Impressão do evento. Verifique: ";
        QTest::newRow("answer is an error line")
            << "broken"
            << "-1 ERRO: Erro durante o processo de Impressão do evento. Verifique: ";
    }
    void failures() {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        const QString relative = QStringLiteral("CCe_NF_1_03062016.xml");
        const QString answer = fixture_.Home() + QStringLiteral("/emitente/") + relative;
        // The answer is removed first so the "answer" row finds no file at this path, whatever
        // earlier rows left there.
        QFile::remove(answer);
        // "broken" writes a bare error line instead of XML. "other" writes a valid answer whose
        // only retEvento is sequence 1, while the row inserted below is sequence 4.
        if (situation != QLatin1String("answer"))
            Write(answer, situation == QLatin1String("broken")
                              ? QByteArray("-4 Falha de comunicação")
                              : Resposta(QStringLiteral("2"), chave_, QStringLiteral("110110"), {1}));
        const int evento = InsertEvent(QStringLiteral("110110"), 4, relative);
        const QString layout = LayoutPath(QStringLiteral("CartaCorrecao.json"));
        // The layout is moved aside only for its row. It is restored before the assertions, so a
        // failing check cannot leave it missing for later rows.
        if (situation == QLatin1String("layout")) QVERIFY(QFile::rename(layout, layout + QStringLiteral(".away")));
        RecordingOutput output;
        const QString result = reasonOf<ErroRelatorio>([&] {
            GerarPDFCartaCorrecao(fixture_.Dm(), order_, evento, answer, QString(), output, fixedClock(kJunho2016));
        });
        if (situation == QLatin1String("layout")) QVERIFY(QFile::rename(layout + QStringLiteral(".away"), layout));
        QVERIFY2(result.startsWith(expected), qPrintable(result));
        // Only the missing-answer message is compared in full: the prefix followed by the answer
        // path.
        if (situation == QLatin1String("answer")) QCOMPARE(result, expected + answer);
        // In every failure row, nothing is offered and no PDF is left in the month folder.
        QVERIFY(output.offers.isEmpty());
        QVERIFY(!QFileInfo::exists(fixture_.Home() +
                                   QStringLiteral("/emitente/062016/CartaCorrecao/Carta_PDF/CCe_NF_1_03062016.pdf")));
    }

    // The other order belongs to a second issuer with its own CNPJ. Its letter has sequence 9,
    // higher than anything of order_, and order_ also gets a cancellation. The result must still
    // be a letter row of order_.
    void latestLetterOfTheOrder() {
        // Letters of another order do not count; the highest sequence of this order does.
        const int other = fixture_.InsertSampleOrder(fixture_.InsertIssuer(1, QStringLiteral("11.222.333/0001-81")));
        InsertEvent(QStringLiteral("110110"), 9, QStringLiteral("x.xml"), QString(), other);
        const int cancel = InsertEvent(QStringLiteral("110111"), 1, QStringLiteral("c.xml"));
        int latest = 0;
        QVERIFY_RUNS(latest = UltimoEventoNfe(fixture_.Dm(), order_, QStringLiteral("110110")));
        EventoNfeRow row;
        QVERIFY_RUNS(row = LerEventoNfe(fixture_.Dm(), latest));
        QCOMPARE(row.COD_PEDIDOS, order_);
        QCOMPARE(row.TP_EVENTO, QStringLiteral("110110"));
        QVERIFY(latest != cancel);
        // An order id with no events yields 0.
        QCOMPARE(UltimoEventoNfe(fixture_.Dm(), other + 1000, QStringLiteral("110110")), 0);
    }

private:
    // Creates the parent folders, then replaces any earlier content. Nothing is written if the
    // file cannot be opened.
    static void Write(const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    }

    // An event row as the events store it: with the protocol of its answer (Resposta's), unless
    // `protocolo` is false (registered, the protocol not at hand).
    int InsertEvent(const QString &tpEvento, int seq, const QString &xmlRetorno, const QString &correcao = QString(),
                    int order = 0, bool protocolo = true) {
        // Returns the COD_EVENTO_NFE value from Insert, which the generators take as the event id.
        // The event time is 01/06/2016 09:59:58 and the registration time is 10:00:05, the dates
        // the first letter row expects. The stored protocol uses the same
        // 13516000000000-plus-sequence form as Resposta's nProt.
        return fixture_.Insert(QStringLiteral("EVENTO_NFE"),
                               {{QStringLiteral("COD_PEDIDOS"), order ? order : order_},
                                {QStringLiteral("NUM_PROT_RET_EVENTO"),
                                 protocolo ? QVariant(QStringLiteral("13516000000000%1").arg(seq)) : QVariant()},
                                {QStringLiteral("CHAVE_NFE"), chave_},
                                {QStringLiteral("TP_EVENTO"), tpEvento},
                                {QStringLiteral("NSEQEVENTO"), seq},
                                {QStringLiteral("DATAHORA_EVENTO"), QDateTime(QDate(2016, 6, 1), QTime(9, 59, 58))},
                                {QStringLiteral("DATAHORA_REGEVENTO"), QDateTime(QDate(2016, 6, 1), QTime(10, 0, 5))},
                                {QStringLiteral("XCORRECAO"),
                                 correcao.isEmpty() ? QStringLiteral("Corrige a natureza da operação") : correcao},
                                {QStringLiteral("XJUSTIFICATIVA"), QStringLiteral("Pedido desistido pelo cliente")},
                                {QStringLiteral("XML_RETORNO"), xmlRetorno}},
                               QStringLiteral("COD_EVENTO_NFE"));
    }

    GenerationFixture fixture_;
    // Set once in initTestCase and used as the default order of every inserted event.
    int order_ = 0;
    // The generated NF-e's key, shared by all answers and rows.
    QString chave_;
};

// Generates a main that runs every private slot above, with each data row in turn.
QTEST_MAIN(TestEventReports)
#include "test_event_reports.moc"
