// The batches of traced goods and a medicine's data: written as det/prod/rastro and det/prod/med
// in a 4.00 document valid against the authority's package, never in 3.10, read back by the import
// as they were written; what the layout or the authority would refuse (an expiry before the
// manufacture, a lot without its number, no quantity, more than 500 batches, an exemption without
// its reason, an ST item without CEST) stops the generation before any number, naming the field.
#include "engine/importing/ler_nfe_importacao.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/engine/generation/generation_test.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

using testsupport::Columns;
using testsupport::GenerationFixture;

namespace {

// One batch of test data, named after the det/prod/rastro elements it should produce. qLote is a
// decimal string parsed in Gerar, and an empty cAgreg is inserted as NULL.
struct Lote {
    QString nLote;
    QString qLote;
    QDate dFab;
    QDate dVal;
    QString cAgreg;
};

// The second batch has no aggregation code, so its cAgreg element is expected to be absent. Its
// manufacture date is checked only when the import reads it back.
const QList<Lote> kDoisLotes = {
    {QStringLiteral("L-2026-01"), QStringLiteral("10.5"), QDate(2015, 1, 10), QDate(2017, 1, 31), QStringLiteral("AG1")},
    {QStringLiteral("L-2026-02"), QStringLiteral("4"), QDate(2015, 2, 1), QDate(2017, 2, 28), QString()},
};

// Decimal::parse is dereferenced, so "45.9" must parse; the document is expected to write it as
// "45.90".
const Columns kMedicamento = {{QStringLiteral("COD_ANVISA"), QStringLiteral("1234567890123")},
                              {QStringLiteral("PRECO_MAXIMO_CONSUMIDOR"), QVariant::fromValue(*Decimal::parse(u"45.9"))}};

}  // namespace

// Lets QTest data columns hold QList<Lote>, as refusedNamingTheField_data needs.
Q_DECLARE_METATYPE(QList<Lote>)

class TestGenerationRastroMed : public testsupport::GenerationTest {
    Q_OBJECT

public:
    TestGenerationRastroMed() : GenerationTest(300) {}

private slots:
    // Two batches and a medicine in their places; the import reads the same values back.
    void writtenAndImportedBack() {
        // The layout must be chosen before Gerar, since generation happens inside it.
        fixture_.UseLayout(QStringLiteral("4.00"));
        const ResultadoGeracao r = Gerar(kDoisLotes, kMedicamento);
        QString problem;
        // ValidDocument gives an empty array and sets problem when the document cannot be read or
        // fails validation.
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        // Elements maps element paths to their text, with a repeated element indexed as rastro[2].
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        const QMap<QString, QString> expected{{"det/prod/rastro/nLote", "L-2026-01"},
                                              {"det/prod/rastro/qLote", "10.5"},
                                              {"det/prod/rastro/dFab", "2015-01-10"},
                                              {"det/prod/rastro/dVal", "2017-01-31"},
                                              {"det/prod/rastro/cAgreg", "AG1"},
                                              {"det/prod/rastro[2]/nLote", "L-2026-02"},
                                              {"det/prod/rastro[2]/qLote", "4"},
                                              {"det/prod/rastro[2]/dVal", "2017-02-28"},
                                              {"det/prod/rastro[2]/cAgreg", "-"},
                                              {"det/prod/med/cProdANVISA", "1234567890123"},
                                              {"det/prod/med/xMotivoIsencao", "-"},
                                              {"det/prod/med/vPMC", "45.90"}};
        // Comparing "path=value" strings makes a failure name the path. An absent element reads as
        // "-", which is why "-" in expected means the element must be missing.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(it.key() + QLatin1Char('=') + e.value(it.key(), QStringLiteral("-")),
                     it.key() + QLatin1Char('=') + it.value());
        }

        // The import reads the written file back; each batch must return in list order with every
        // field, including the second batch's manufacture date.
        const NFeImportada lida = LerNFeImportacao(r.CaminhoArquivo, fixture_.Dm());
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QCOMPARE(lida.itens.size(), 1);
        const ItemPedido &item = lida.itens.first();
        QCOMPARE(item.COD_ANVISA, QStringLiteral("1234567890123"));
        // No exemption reason was written, so none comes back.
        QCOMPARE(item.MOTIVO_ISENCAO_ANVISA, QString());
        QCOMPARE(item.PRECO_MAXIMO_CONSUMIDOR, Decimal::parse(u"45.9"));
        QCOMPARE(item.LOTES.size(), kDoisLotes.size());
        for (qsizetype i = 0; i < kDoisLotes.size(); ++i) {
            QCOMPARE(item.LOTES[i].LOTE, kDoisLotes[i].nLote);
            QCOMPARE(item.LOTES[i].QUANTIDADE, Decimal::parse(kDoisLotes[i].qLote));
            QCOMPARE(item.LOTES[i].DATA_FABRICACAO, kDoisLotes[i].dFab);
            QCOMPARE(item.LOTES[i].DATA_VALIDADE, kDoisLotes[i].dVal);
            QCOMPARE(item.LOTES[i].COD_AGREGACAO, kDoisLotes[i].cAgreg);
        }
    }

    // An exempt medicine carries its reason; layout 3.10 carries neither group.
    void exemptAndLayout310() {
        fixture_.UseLayout(QStringLiteral("4.00"));
        // An exempt medicine with price 0: the reason is written and the price appears as "0.00".
        const Columns isento = {{QStringLiteral("COD_ANVISA"), QStringLiteral("ISENTO")},
                                {QStringLiteral("MOTIVO_ISENCAO_ANVISA"), QStringLiteral("RDC 98/2016")},
                                {QStringLiteral("PRECO_MAXIMO_CONSUMIDOR"), QVariant::fromValue(*Decimal::parse(u"0"))}};
        QString problem;
        QByteArray xml = fixture_.ValidDocument(Gerar({}, isento), &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        QMap<QString, QString> e = GenerationFixture::Elements(xml);
        QCOMPARE(e.value("det/prod/med/cProdANVISA"), QStringLiteral("ISENTO"));
        QCOMPARE(e.value("det/prod/med/xMotivoIsencao"), QStringLiteral("RDC 98/2016"));
        QCOMPARE(e.value("det/prod/med/vPMC"), QStringLiteral("0.00"));

        // Reset separates the two generations in one function; under 3.10 the same inputs that
        // produce both groups in 4.00 produce neither, and the document still validates.
        fixture_.Reset();
        fixture_.UseLayout(QStringLiteral("3.10"));
        xml = fixture_.ValidDocument(Gerar(kDoisLotes, kMedicamento), &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        e = GenerationFixture::Elements(xml);
        QVERIFY(!e.contains("det/prod/rastro/nLote"));
        QVERIFY(!e.contains("det/prod/med/cProdANVISA"));
    }

    // Each row holds the batches, extra item columns and the expected error text; FailureMismatch
    // gives an empty string when the result matches that text.
    void refusedNamingTheField_data() {
        QTest::addColumn<QList<Lote>>("lotes");
        QTest::addColumn<Columns>("item");
        QTest::addColumn<QString>("error");
        const QDate fab(2015, 1, 10);
        // The first batch is valid, so the error names Lote 2. 2015-01-10 minus one day gives
        // 09/01/2015 in the message, in day/month/year form.
        QTest::newRow("an expiry before the manufacture")
            << QList<Lote>{kDoisLotes[0], {QStringLiteral("L3"), QStringLiteral("1"), fab, fab.addDays(-1), {}}}
            << Columns{} << "Item 1 (código 1001): Lote 2 - Validade: a validade (09/01/2015) é anterior à fabricação";
        QTest::newRow("a batch without its lot")
            << QList<Lote>{{QString(), QStringLiteral("1"), fab, fab.addYears(1), {}}} << Columns{}
            << "Lote 1 - Número: informe o número do lote.";
        // "0" parses to zero, which is refused as a quantity.
        QTest::newRow("a quantity of zero")
            << QList<Lote>{{QStringLiteral("L1"), QStringLiteral("0"), fab, fab.addYears(1), {}}} << Columns{}
            << "Lote 1 - Quantidade: informe uma quantidade maior que zero.";
        // 501 batches numbered L0 to L500, each with validity equal to manufacture, which is not
        // before it; only the count is refused.
        QList<Lote> demais;
        for (int i = 0; i < 501; ++i) demais.append({QStringLiteral("L%1").arg(i), QStringLiteral("1"), fab, fab, {}});
        QTest::newRow("501 batches") << demais << Columns{} << "Lotes: o item tem 501 lotes; o documento aceita no máximo 500.";
        // ISENTO with a price but no MOTIVO_ISENCAO_ANVISA.
        QTest::newRow("an exemption without its reason")
            << QList<Lote>{}
            << Columns{{QStringLiteral("COD_ANVISA"), QStringLiteral("ISENTO")},
                       {QStringLiteral("PRECO_MAXIMO_CONSUMIDOR"), QVariant::fromValue(*Decimal::parse(u"10"))}}
            << "Motivo da Isenção ANVISA: informe a decisão que isenta o medicamento do registro.";
        // An S_TRIB of 60 with an empty CEST.
        QTest::newRow("an ST item without CEST, as an import may bring it")
            << QList<Lote>{}
            << Columns{{QStringLiteral("S_TRIB"), QStringLiteral("60")}, {QStringLiteral("CEST"), QString()}}
            << "Item 1 (código 1001): CEST: o item da situação tributária 60 está sob ICMS-ST";
    }
    void refusedNamingTheField() {
        QFETCH(QList<Lote>, lotes);
        QFETCH(Columns, item);
        QFETCH(QString, error);
        fixture_.UseLayout(QStringLiteral("4.00"));
        const ResultadoGeracao r = Gerar(lotes, item);
        const QString mismatch = fixture_.FailureMismatch(r, error);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The expected refusal question is cleared once checked.
        fixture_.Questions().clear();
    }

private:
    // Inserts a one-item order paying with "01" and the given item columns; codItem receives the
    // item's key. Each batch takes NUM_LOTE from its 1-based position, so list order becomes batch
    // number. qLote must parse, since the parse result is dereferenced.
    ResultadoGeracao Gerar(const QList<Lote> &lotes, const Columns &item) {
        int codItem = 0;
        const int codPedidos = fixture_.InsertOneItemOrder(issuer_, {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}}, item, &codItem);
        for (qsizetype n = 0; n < lotes.size(); ++n) {
            const Lote &l = lotes[n];
            fixture_.Insert(QStringLiteral("PEDIDOS_ITENS_LOTES"),
                            {{QStringLiteral("COD_PEDIDOS_ITENS"), codItem},
                             {QStringLiteral("NUM_LOTE"), int(n) + 1},
                             {QStringLiteral("COD_PEDIDOS"), codPedidos},
                             {QStringLiteral("LOTE"), l.nLote},
                             {QStringLiteral("QUANTIDADE"), QVariant::fromValue(*Decimal::parse(l.qLote))},
                             {QStringLiteral("DATA_FABRICACAO"), l.dFab},
                             {QStringLiteral("DATA_VALIDADE"), l.dVal},
                             {QStringLiteral("COD_AGREGACAO"), l.cAgreg.isEmpty() ? QVariant() : QVariant(l.cAgreg)}},
                            QStringLiteral("NUM_LOTE"));
        }
        // The result is returned whether generation succeeded or was refused; callers check which.
        return fixture_.Generate(codPedidos);
    }
};

QTEST_GUILESS_MAIN(TestGenerationRastroMed)
#include "test_generation_rastro_med.moc"
