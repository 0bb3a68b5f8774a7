// The items of a generated NF-e: an order whose items carry several import declarations, each with
// its additions, gives byte for byte the document kept in fixtures/; an order of more items than the
// layout numbers is refused before it takes a number.
#include "engine/database/cobranca_records.h"
#include "engine/database/sql_statement.h"
#include "engine/generation/erro_geracao.h"
#include "engine/generation/linha_geracao.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using testsupport::amount;
using testsupport::Columns;
using testsupport::GenerationFixture;
using testsupport::ReadAll;

namespace {

// The QVNFE_GENERATION_FIXTURES macro is placed directly before the literal, so the two string
// literals join at compile time into the path of the expected document.
const char kGoldenFile[] = QVNFE_GENERATION_FIXTURES "/imports_of_several_items.xml";

// Lays the given item number and reference over the plain item's columns. The reference is
// repeated in the product name so each imported item's text can be told apart in the document.
// Both imported items get the same import tax amounts. CEAN and CEANTRIB are set as empty strings
// rather than left out.
Columns ImportedItem(int numItem, const QString &ref) {
    return GenerationFixture::With(GenerationFixture::PlainItem(),
                                   {
                                       // clang-format off
        {QStringLiteral("NUM_ITEM"), numItem},
        {QStringLiteral("REF_PRODUTOS"), ref},
        {QStringLiteral("PRODUTO"), QStringLiteral("Peça importada ") + ref},
        {QStringLiteral("CEAN"), QString()},
        {QStringLiteral("CEANTRIB"), QString()},
        {QStringLiteral("S_TRIB"), QStringLiteral("00")},
        {QStringLiteral("ORIGEM_MERCADORIA"), 1},
        {QStringLiteral("BASE_II"), QVariant::fromValue(amount("100"))},
        {QStringLiteral("VALOR_DESP_ADU"), QVariant::fromValue(amount("5"))},
        {QStringLiteral("VALOR_II"), QVariant::fromValue(amount("10"))},
        {QStringLiteral("VALOR_IOF"), QVariant::fromValue(amount("0.75"))},
                                       // clang-format on
                                   });
}

}  // namespace

// Every test function works on the one fixture_; Qt calls initTestCase once, then init before and
// cleanup after each test function.
class TestGenerationItems : public QObject {
    Q_OBJECT

private slots:
    // A failed set-up here stops every test function of the class, since initTestCase runs before
    // all of them.
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    // Resetting before each test function keeps rows inserted by one, such as the 991 items, out
    // of the next.
    void init() { fixture_.Reset(); }
    // Any problems collected by the fixture's Questions fail the test that just ran, joined one
    // per line in the message. A test that expects a question, as the 991-item test does, must
    // clear Questions before it ends.
    void cleanup() {
        const QStringList problems = fixture_.Questions().problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Item 2 sits between two imported items; items 3 and 1 each get two declarations, and each
    // declaration gets two additions.
    void importDeclarationsOfSeveralItems() {
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(fixture_.InsertIssuer(120)));
        // Rows inserted out of their document order, so that the declarations and additions of the
        // two imported items interleave by key.
        const int third = fixture_.InsertItem(order, ImportedItem(3, QStringLiteral("3003")));
        // Item 2 is a plain item with no declaration, so its det in the document carries none
        // while its neighbours do.
        fixture_.InsertItem(order,
                            GenerationFixture::With(GenerationFixture::PlainItem(), {{QStringLiteral("NUM_ITEM"), 2}}));
        const int first = fixture_.InsertItem(order, ImportedItem(1, QStringLiteral("1001")));

        // Inserts one IMPORTACAO_NFE row for the item whose key is given. The declaration number
        // is repeated in the customs place and the exporter code, so each declaration's elements
        // differ in the golden document. more overrides or adds columns, and the new row's key is
        // returned.
        const auto declaration = [&](int item, const QString &numero, const Columns &more = {}) {
            Columns values = {{QStringLiteral("COD_PEDIDOS"), order},
                              {QStringLiteral("COD_PEDIDOS_ITENS"), item},
                              {QStringLiteral("NUMERO"), numero},
                              {QStringLiteral("DATA"), QDate(2015, 11, 20)},
                              {QStringLiteral("LOCAL_ADUANEIRO"), QStringLiteral("Porto de Santos ") + numero},
                              {QStringLiteral("UF_ADUANEIRO"), QStringLiteral("SP")},
                              {QStringLiteral("DATA_ADUANEIRO"), QDate(2015, 11, 25)},
                              {QStringLiteral("COD_TRANSPORTE"), 1},
                              {QStringLiteral("COD_TIPO_IMPORTACAO"), 1},
                              {QStringLiteral("COD_EXPORTADOR"), QStringLiteral("EXP-") + numero}};
            return fixture_.Insert(QStringLiteral("IMPORTACAO_NFE"), GenerationFixture::With(values, more),
                                   QStringLiteral("COD_IMPORTACAO"));
        };
        // Inserts one ADICAO_IMPORTACAO_NFE row under a declaration key, with its number repeated
        // in the maker code; the new key is not kept.
        const auto addition = [&](int declaracao, const QString &numero, const Columns &more = {}) {
            Columns values = {{QStringLiteral("COD_IMPORTACAO"), declaracao},
                              {QStringLiteral("NUMERO"), numero},
                              {QStringLiteral("COD_FABRICANTE"), QStringLiteral("FAB-") + numero}};
            fixture_.Insert(QStringLiteral("ADICAO_IMPORTACAO_NFE"), GenerationFixture::With(values, more),
                            QStringLiteral("COD_ADICAO_IMPORTACAO_NFE"));
        };
        // Declarations alternate between items 3 and 1, and additions come out of number order,
        // such as addition 2 of third1 before its addition 1. Any order in the document therefore
        // comes from how the generator reads these rows, and the golden comparison pins that
        // order.
        const int third1 = declaration(third, QStringLiteral("1630000001"),
                                       {{QStringLiteral("VALOR_AFRMM"), QVariant::fromValue(amount("12.5"))}});
        // Only this declaration sets another import type together with a buyer's CNPJ and state,
        // so the golden document shows those elements for one declaration alone.
        const int first1 = declaration(first, QStringLiteral("1610000001"),
                                       {{QStringLiteral("COD_TIPO_IMPORTACAO"), 2},
                                        {QStringLiteral("CNPJ_ADQUIRENTE"), QStringLiteral("44555666000177")},
                                        {QStringLiteral("UF_ADQUIRENTE"), QStringLiteral("RJ")}});
        const int third2 = declaration(third, QStringLiteral("1630000002"));
        addition(third2, QStringLiteral("1"));
        // One addition has a non-zero discount and another, at third2, an explicit zero, so the
        // golden document records how each of the two is written.
        addition(first1, QStringLiteral("1"), {{QStringLiteral("DESCONTO"), QVariant::fromValue(amount("1.5"))}});
        const int first2 = declaration(first, QStringLiteral("1610000002"),
                                       {{QStringLiteral("VALOR_AFRMM"), QVariant::fromValue(amount("3"))}});
        addition(third1, QStringLiteral("2"));
        addition(first2, QStringLiteral("1"));
        // The drawback number is set on one addition only.
        addition(third1, QStringLiteral("1"), {{QStringLiteral("NUMERO_DRAWBACK"), QStringLiteral("20150001")}});
        addition(first1, QStringLiteral("2"));
        addition(third2, QStringLiteral("2"), {{QStringLiteral("DESCONTO"), QVariant::fromValue(amount("0"))}});
        addition(first2, QStringLiteral("2"));

        // Generation must succeed and the file must pass the schema check before the byte
        // comparison, so a schema failure shows up as such and not as a difference.
        const ResultadoGeracao r = fixture_.Generate(order);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const QByteArray xml = ReadAll(r.CaminhoArquivo);
        const QString errors = fixture_.SchemaErrors(xml);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        // QVNFE_WRITE_GOLDEN=1 writes the document as the new golden file instead of comparing.
        if (qEnvironmentVariableIsSet("QVNFE_WRITE_GOLDEN")) {
            // The test is skipped right after writing, so it never compares a freshly written
            // golden file against itself.
            QFile golden(QString::fromUtf8(kGoldenFile));
            QVERIFY(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(golden.write(xml), xml.size());
            QSKIP("golden file written");
        }
        const QByteArray expected = ReadAll(QString::fromUtf8(kGoldenFile));
        // A missing or empty golden file fails here, naming its path, instead of showing up as a
        // mismatch.
        QVERIFY2(!expected.isEmpty(), kGoldenFile);
        // On a mismatch the actual document goes to the temporary folder under a fixed name,
        // overwritten on each run. The failure names both paths so they can be diffed. A failed
        // write there is ignored, and the test fails anyway.
        if (xml != expected) {
            const QString actual = QDir::temp().filePath(QStringLiteral("imports_of_several_items.actual.xml"));
            QFile out(actual);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(xml);
            QFAIL(qPrintable(QStringLiteral("The generated document differs from %1; it was written to %2.")
                                 .arg(QString::fromUtf8(kGoldenFile), actual)));
        }
    }

    // The layout numbers items up to 990: the 991st refuses the order before it takes a number or a
    // key; without it the same order is generated.
    void moreItemsThanTheLayoutNumbersAreRefused() {
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(fixture_.InsertIssuer(120)));
        // Keeps the key of the 991st item so that item alone can be deleted later.
        int last = 0;
        for (int n = 1; n <= 991; ++n) {
            last = fixture_.InsertItem(
                order, GenerationFixture::With(GenerationFixture::PlainItem(), {{QStringLiteral("NUM_ITEM"), n}}));
        }
        // Listing the month folder's "1. Assinar" files before generating lets the test check that
        // the refusal leaves no new file there.
        const QString folder = fixture_.MonthFolder() + QStringLiteral("/1. Assinar");
        const QStringList filesBefore = QDir(folder).entryList(QDir::Files);

        const ResultadoGeracao refused = fixture_.Generate(order);
        QVERIFY2(refused.error.contains(QStringLiteral("A nota tem 991 itens; uma NF-e aceita no máximo 990.")),
                 qPrintable(refused.error));
        // The refusal reaches Questions exactly once, as its only text.
        QCOMPARE(fixture_.Questions().texts(), QStringList{refused.error});
        QCOMPARE(refused.NumNFAtual, QString());
        QVERIFY(!refused.Numeracao);
        // The next number stays at 1, and the order gets neither a number nor a key.
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QStringLiteral("1"));
        // Trimming accepts a NUM_NF padded with blanks as still empty.
        QVERIFY(
            fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("NUM_NF"))
                .toString()
                .trimmed()
                .isEmpty());
        QVERIFY(
            fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("CHAVE_NFE"))
                .isNull());
        QCOMPARE(QDir(folder).entryList(QDir::Files), filesBefore);

        // The expected question is cleared so that cleanup does not count it as a problem.
        fixture_.Questions().clear();
        QString error;
        // Deleting only the 991st item by its key leaves exactly 990, the largest count the layout
        // accepts.
        QVERIFY_RUNS(executeSql(fixture_.Dm(),
                                QStringLiteral("delete from PEDIDOS_ITENS where COD_PEDIDOS_ITENS = :COD"),
                                {{QStringLiteral("COD"), last}}));
        const ResultadoGeracao accepted = fixture_.Generate(order);
        QVERIFY2(accepted.error.isEmpty(), qPrintable(accepted.error));
        const QByteArray xml = ReadAll(accepted.CaminhoArquivo);
        // With 990 items, nItem 990 is the last det written and 991 is absent.
        QVERIFY(xml.contains("<det nItem=\"990\">"));
        QVERIFY(!xml.contains("<det nItem=\"991\">"));
    }

    // A row stops the generation on a value the document cannot take, naming the place, the column
    // as its table spells it and the element; a NULL reads as nothing, a code as its digits.
    void rowNamesWhatIsMissingOrWrong() {
        // A default Duplicata leaves its fields unset. "Duplicata 1" opens every message, followed
        // by the column name and then the element in parentheses.
        Duplicata duplicata;
        const LinhaGeracao linha(duplicata, DuplicataColumns(), QStringLiteral("Duplicata 1"));
        QString error;
        // Data and Numero refuse an empty field with ErroGeracao, whose text lands in error.
        QVERIFY_REFUSED(ErroGeracao, error, linha.Data(&Duplicata::DATA_VENC, "dVenc"));
        QCOMPARE(error, QStringLiteral("Duplicata 1: o campo DATA_VENC (dVenc) está vazio."));
        QVERIFY_REFUSED(ErroGeracao, error, linha.Numero(&Duplicata::VALOR, "vDup"));
        QCOMPARE(error, QStringLiteral("Duplicata 1: o campo VALOR (vDup) está vazio."));
        // On the same empty VALOR, NumeroAnulavel gives an empty string and NumeroOuZero gives
        // "0.00" with two decimals. Texto gives empty for both NUM_ITEM and NUM_DUPLICATA.
        QCOMPARE(linha.NumeroAnulavel(&Duplicata::VALOR, "vDup"), QString());
        QCOMPARE(linha.NumeroOuZero(&Duplicata::VALOR, "vDup"), QStringLiteral("0.00"));
        QCOMPARE(linha.Texto(&Duplicata::NUM_ITEM), QString());
        QCOMPARE(linha.Texto(&Duplicata::NUM_DUPLICATA), QString());

        // For -0.125, NumeroOpcional refuses the negative value, and the message repeats it as
        // -0.125, not rounded to two decimals.
        duplicata.VALOR = -amount("0.125");
        duplicata.NUM_ITEM = 7;
        QVERIFY_REFUSED(ErroGeracao, error, linha.NumeroOpcional(&Duplicata::VALOR, "vDup"));
        QCOMPARE(error, QStringLiteral("Duplicata 1: o campo VALOR (vDup) tem valor negativo (-0.125); a NF-e não "
                                       "aceita valores negativos."));
        // Once set to 7, NUM_ITEM reads through Texto as its digits, "7".
        QCOMPARE(linha.Texto(&Duplicata::NUM_ITEM), QStringLiteral("7"));
    }

private:
    GenerationFixture fixture_;
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(TestGenerationItems)
#include "test_generation_items.moc"
