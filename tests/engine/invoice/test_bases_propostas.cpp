// The bases and values the item editor proposes: each row an item as the clerk fills it and every
// proposal worked out by hand (the arithmetic in the row's comment), rounded to the cent half away
// from zero.
#include "engine/invoice/bases_propostas.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

#include <utility>

// Registers the input struct with Qt's meta-type system. QTest::addColumn and QFETCH keep each
// row's cells as QVariant, so EntradaBases and BasesPropostas must be declared here before
// proposals_data can put them in a row or proposals can read them back.
Q_DECLARE_METATYPE(EntradaBases)
Q_DECLARE_METATYPE(BasesPropostas)

namespace {

// Turns a decimal literal written in the test into a Decimal, for both the inputs and the expected
// values of every row. Each literal is ASCII with a dot as the separator ("1000.00", "33.33",
// "0.1234"), so fromLatin1 is enough. Decimal::parse returns an empty optional when the text is
// not a number it accepts.
Decimal D(const char *text) {
    const std::optional<Decimal> value = Decimal::parse(QString::fromLatin1(text));
    // A literal that does not parse is reported through QVNFE_FAIL_TEST, with the text quoted, so
    // the bad row can be found by its literal.
    if (!value) QVNFE_FAIL_TEST(QStringLiteral("bad amount in the test: %1").arg(QLatin1String(text)));
    // Gives back a default-constructed Decimal instead of dereferencing an empty optional, so D
    // always returns a value. After a failed parse that value goes on into the row, and the field
    // comparison in proposals will then also differ.
    return value.value_or(Decimal());
}

// Names each std::optional<Decimal> member of BasesPropostas and pairs it with a pointer to that
// member. proposals walks these 23 pairs in this order to compare the proposed and expected
// structs one field at a time. The order decides which mismatch is reported first. A member added
// to BasesPropostas but not to this list is caught only by the whole-struct check at the end of
// proposals, and that check does not name the field.
const QList<std::pair<const char *, std::optional<Decimal> BasesPropostas::*>> &Campos() {
    // A function-local static is built once, on the first call. Every later row reuses the same
    // list instead of building the 23 pairs again.
    static const QList<std::pair<const char *, std::optional<Decimal> BasesPropostas::*>> campos = {
        {"baseICMS", &BasesPropostas::baseICMS},
        {"valorICMS", &BasesPropostas::valorICMS},
        {"valorICMSOperacao", &BasesPropostas::valorICMSOperacao},
        {"valorICMSDiferido", &BasesPropostas::valorICMSDiferido},
        {"baseST", &BasesPropostas::baseST},
        {"valorST", &BasesPropostas::valorST},
        {"baseFCP", &BasesPropostas::baseFCP},
        {"valorFCP", &BasesPropostas::valorFCP},
        {"baseFCPST", &BasesPropostas::baseFCPST},
        {"valorFCPST", &BasesPropostas::valorFCPST},
        {"baseIPI", &BasesPropostas::baseIPI},
        {"valorIPI", &BasesPropostas::valorIPI},
        {"basePIS", &BasesPropostas::basePIS},
        {"quantidadePIS", &BasesPropostas::quantidadePIS},
        {"valorPIS", &BasesPropostas::valorPIS},
        {"baseCOFINS", &BasesPropostas::baseCOFINS},
        {"quantidadeCOFINS", &BasesPropostas::quantidadeCOFINS},
        {"valorCOFINS", &BasesPropostas::valorCOFINS},
        {"baseUFDestino", &BasesPropostas::baseUFDestino},
        {"valorUFDestino", &BasesPropostas::valorUFDestino},
        {"valorFCPUFDestino", &BasesPropostas::valorFCPUFDestino},
        {"valorUFRemetente", &BasesPropostas::valorUFRemetente},
        {"valorCreditoSN", &BasesPropostas::valorCreditoSN},
    };
    // Returns a const reference to the static, so the range-for in proposals walks the list
    // without copying it.
    return campos;
}

// Gives the text that proposals compares and prints for one field. A value comes out through
// toString(4), and an empty optional comes out as "(nada)". So a field the engine left empty never
// matches one the row expects as zero. The "201" row's valorCreditoSN = D("0") and the DIFAL rows'
// valorUFRemetente = D("0") depend on this, because there the engine must propose an explicit
// zero.
QString Texto(const std::optional<Decimal> &valor) { return valor ? valor->toString(4) : QStringLiteral("(nada)"); }

}  // namespace

// Checks ProporBases, the function that turns one item as typed into the bases, quantities and
// values the editor proposes. Each slot pair is data-driven: QtTest runs the _data slot once to
// build the named rows, then runs the matching slot once per row with that row's cells.
class TestBasesPropostas : public QObject {
    Q_OBJECT

private slots:
    // Builds the table of hand-worked cases. Each row pairs an EntradaBases with the
    // BasesPropostas expected for it, and the row's comment carries the arithmetic.
    void proposals_data();
    // Runs ProporBases on one row and compares the result field by field, then as a whole.
    void proposals();
    // Lists the ICMS situations, the empty one included, that must propose nothing from the
    // ICMS-side rates.
    void situationsWithoutOwnTaxProposeNothing_data();
    // Checks that each listed situation gives an empty proposal even with every ICMS-side rate
    // filled in.
    void situationsWithoutOwnTaxProposeNothing();
};

// Each EntradaBases fills only the fields its case needs. The designated initializers must follow
// the struct's declaration order or the row will not compile, so a field added to a row goes in
// that order. On the expected side, every field a row leaves out means the engine must leave that
// field empty, not zero. To add a case, work its numbers by hand in a comment above the row, like
// the others, and list every field that should be proposed, including explicit zeros.
void TestBasesPropostas::proposals_data() {
    // The column name "entrada" is the one QFETCH uses in proposals. A rename must change both
    // places, or QFETCH fails at run time.
    QTest::addColumn<EntradaBases>("entrada");
    // Holds the whole expected BasesPropostas. Fields the row does not set stay as empty
    // optionals.
    QTest::addColumn<BasesPropostas>("esperado");

    // ICMS: the value of the operation, discount out, freight, insurance and other expenses in.
    // 1000.00 − 50.00 + 30.00 + 10.00 + 10.00 = 1000.00; × 18 % = 180.00
    QTest::newRow("00 discount freight insurance other")
        << EntradaBases{.situacaoICMS = "00",
                        .quantidade = D("10"),
                        .valorProduto = D("1000.00"),
                        .desconto = D("50.00"),
                        .frete = D("30.00"),
                        .seguro = D("10.00"),
                        .outras = D("10.00"),
                        .aliquotaICMS = D("18")}
        << BasesPropostas{.baseICMS = D("1000.00"), .valorICMS = D("180.00")};
    // IPI 200.00 × 10 % = 20.00, in the base of a final consumer: 220.00 × 18 % = 39.60;
    // FCP 220.00 × 2 % = 4.40 (ICMS00 holds no FCP base)
    QTest::newRow("00 final consumer IPI in base, FCP") << EntradaBases{.situacaoICMS = "00",
                                                                        .quantidade = D("1"),
                                                                        .valorProduto = D("200.00"),
                                                                        .consumidorFinal = true,
                                                                        .aliquotaICMS = D("18"),
                                                                        .aliquotaFCP = D("2"),
                                                                        .situacaoIPI = "50",
                                                                        .aliquotaIPI = D("10")}
                                                        << BasesPropostas{.baseICMS = D("220.00"),
                                                                          .valorICMS = D("39.60"),
                                                                          .valorFCP = D("4.40"),
                                                                          .baseIPI = D("200.00"),
                                                                          .valorIPI = D("20.00")};
    // Between contributors the IPI stays out: 200.00 × 18 % = 36.00
    QTest::newRow("00 contributor IPI out of base")
        << EntradaBases{.situacaoICMS = "00",
                        .quantidade = D("1"),
                        .valorProduto = D("200.00"),
                        .aliquotaICMS = D("18"),
                        .situacaoIPI = "50",
                        .aliquotaIPI = D("10")}
        << BasesPropostas{
               .baseICMS = D("200.00"), .valorICMS = D("36.00"), .baseIPI = D("200.00"), .valorIPI = D("20.00")};
    // A discount beyond the value leaves nothing to tax, never a negative base:
    // 10.00 − 15.00 -> 0.00; ICMS, PIS 0.00
    QTest::newRow("00 discount beyond the value")
        << EntradaBases{.situacaoICMS = "00",
                        .quantidade = D("1"),
                        .valorProduto = D("10.00"),
                        .desconto = D("15.00"),
                        .aliquotaICMS = D("18"),
                        .situacaoPIS = "01",
                        .aliquotaPIS = D("1.65")}
        << BasesPropostas{.baseICMS = D("0"), .valorICMS = D("0"), .basePIS = D("0"), .valorPIS = D("0")};
    // 12.50 × 1 % = 0.125 -> 0.13 (half away from zero)
    QTest::newRow("00 rounds half up") << EntradaBases{.situacaoICMS = "00",
                                                       .quantidade = D("1"),
                                                       .valorProduto = D("12.50"),
                                                       .aliquotaICMS = D("1")}
                                       << BasesPropostas{.baseICMS = D("12.50"), .valorICMS = D("0.13")};
    // 150.00 − 10.00 + 5.55 = 145.55; × (100 − 33.33) % = 97.038185 -> 97.04;
    // × 12 % = 11.6448 -> 11.64; FCP 97.04 × 1 % = 0.9704 -> 0.97
    QTest::newRow("20 reduction and FCP")
        << EntradaBases{.situacaoICMS = "20",
                        .quantidade = D("3"),
                        .valorProduto = D("150.00"),
                        .desconto = D("10.00"),
                        .frete = D("5.55"),
                        .reducaoICMS = D("33.33"),
                        .aliquotaICMS = D("12"),
                        .aliquotaFCP = D("1")}
        << BasesPropostas{
               .baseICMS = D("97.04"), .valorICMS = D("11.64"), .baseFCP = D("97.04"), .valorFCP = D("0.97")};
    // 333.33 × 12 % = 39.9996 -> 40.00 of the operation; deferred 40.00 × 33.33 % = 13.332 -> 13.33;
    // charged 40.00 − 13.33 = 26.67
    QTest::newRow("51 deferral") << EntradaBases{.situacaoICMS = "51",
                                                 .quantidade = D("1"),
                                                 .valorProduto = D("333.33"),
                                                 .aliquotaICMS = D("12"),
                                                 .diferimento = D("33.33")}
                                 << BasesPropostas{.baseICMS = D("333.33"),
                                                   .valorICMS = D("26.67"),
                                                   .valorICMSOperacao = D("40.00"),
                                                   .valorICMSDiferido = D("13.33")};
    // 400.00 × (100 − 25) % = 300.00; × 18 % = 54.00; deferred 54.00 × 100 % = 54.00; charged 0.00
    QTest::newRow("51 reduced, wholly deferred") << EntradaBases{.situacaoICMS = "51",
                                                                 .quantidade = D("1"),
                                                                 .valorProduto = D("400.00"),
                                                                 .reducaoICMS = D("25"),
                                                                 .aliquotaICMS = D("18"),
                                                                 .diferimento = D("100")}
                                                 << BasesPropostas{.baseICMS = D("300.00"),
                                                                   .valorICMS = D("0.00"),
                                                                   .valorICMSOperacao = D("54.00"),
                                                                   .valorICMSDiferido = D("54.00")};
    // Own 100.00 × 12 % = 12.00, FCP 100.00 × 1 % = 1.00; IPI 100.00 × 10 % = 10.00;
    // ST (100.00 + 10.00) × 140 % = 154.00; × 18 % = 27.72 − 12.00 = 15.72;
    // FCP ST 154.00 × 2 % = 3.08 − 1.00 = 2.08
    QTest::newRow("10 margin with IPI, FCP and FCP ST") << EntradaBases{.situacaoICMS = "10",
                                                                        .quantidade = D("4"),
                                                                        .valorProduto = D("100.00"),
                                                                        .aliquotaICMS = D("12"),
                                                                        .modalidadeST = 4,
                                                                        .margemST = D("40"),
                                                                        .aliquotaST = D("18"),
                                                                        .aliquotaFCP = D("1"),
                                                                        .aliquotaFCPST = D("2"),
                                                                        .situacaoIPI = "00",
                                                                        .aliquotaIPI = D("10")}
                                                        << BasesPropostas{.baseICMS = D("100.00"),
                                                                          .valorICMS = D("12.00"),
                                                                          .baseST = D("154.00"),
                                                                          .valorST = D("15.72"),
                                                                          .baseFCP = D("100.00"),
                                                                          .valorFCP = D("1.00"),
                                                                          .baseFCPST = D("154.00"),
                                                                          .valorFCPST = D("2.08"),
                                                                          .baseIPI = D("100.00"),
                                                                          .valorIPI = D("10.00")};
    // 250.00 − 12.50 + 7.30 = 244.80; × 17 % = 41.616 -> 41.62;
    // ST 244.80 × 135.5 % × (100 − 10) % = 298.5336 -> 298.53; × 17 % = 50.7501 -> 50.75 − 41.62 = 9.13
    QTest::newRow("10 margin, ST reduction, discount, freight")
        << EntradaBases{.situacaoICMS = "10",
                        .quantidade = D("5"),
                        .valorProduto = D("250.00"),
                        .desconto = D("12.50"),
                        .frete = D("7.30"),
                        .aliquotaICMS = D("17"),
                        .modalidadeST = 4,
                        .margemST = D("35.5"),
                        .reducaoST = D("10"),
                        .aliquotaST = D("17")}
        << BasesPropostas{
               .baseICMS = D("244.80"), .valorICMS = D("41.62"), .baseST = D("298.53"), .valorST = D("9.13")};
    // Own 120.00 × 18 % = 21.60; ST 12 × 15.75 = 189.00; × 18 % = 34.02 − 21.60 = 12.42
    QTest::newRow("10 list price") << EntradaBases{.situacaoICMS = "10",
                                                   .quantidade = D("12"),
                                                   .valorProduto = D("120.00"),
                                                   .aliquotaICMS = D("18"),
                                                   .modalidadeST = 0,
                                                   .aliquotaST = D("18"),
                                                   .pautaST = D("15.75")}
                                   << BasesPropostas{.baseICMS = D("120.00"),
                                                     .valorICMS = D("21.60"),
                                                     .baseST = D("189.00"),
                                                     .valorST = D("12.42")};
    // Own 27.00 × 12 % = 3.24; ST 3 × 10.00 = 30.00; × 18 % = 5.40 − 3.24 = 2.16
    QTest::newRow("10 positive list") << EntradaBases{.situacaoICMS = "10",
                                                      .quantidade = D("3"),
                                                      .valorProduto = D("27.00"),
                                                      .aliquotaICMS = D("12"),
                                                      .modalidadeST = 2,
                                                      .aliquotaST = D("18"),
                                                      .pautaST = D("10.00")}
                                      << BasesPropostas{.baseICMS = D("27.00"),
                                                        .valorICMS = D("3.24"),
                                                        .baseST = D("30.00"),
                                                        .valorST = D("2.16")};
    // Own 20.00 × 18 % = 3.60; ST 2.5 × 9.99 = 24.975, × (100 − 20) % = 19.98; × 20 % = 3.996 -> 4.00
    // − 3.60 = 0.40
    QTest::newRow("10 pauta reduced") << EntradaBases{.situacaoICMS = "10",
                                                      .quantidade = D("2.5"),
                                                      .valorProduto = D("20.00"),
                                                      .aliquotaICMS = D("18"),
                                                      .modalidadeST = 5,
                                                      .reducaoST = D("20"),
                                                      .aliquotaST = D("20"),
                                                      .pautaST = D("9.99")}
                                      << BasesPropostas{.baseICMS = D("20.00"),
                                                        .valorICMS = D("3.60"),
                                                        .baseST = D("19.98"),
                                                        .valorST = D("0.40")};
    // 100.00 + 20.00 = 120.00; IPI × 5 % = 6.00; own 120.00 × 18 % = 21.60;
    // ST the operation with the IPI 126.00 × 18 % = 22.68 − 21.60 = 1.08
    QTest::newRow("10 operation value") << EntradaBases{.situacaoICMS = "10",
                                                        .quantidade = D("1"),
                                                        .valorProduto = D("100.00"),
                                                        .frete = D("20.00"),
                                                        .aliquotaICMS = D("18"),
                                                        .modalidadeST = 6,
                                                        .aliquotaST = D("18"),
                                                        .situacaoIPI = "99",
                                                        .aliquotaIPI = D("5")}
                                        << BasesPropostas{.baseICMS = D("120.00"),
                                                          .valorICMS = D("21.60"),
                                                          .baseST = D("126.00"),
                                                          .valorST = D("1.08"),
                                                          .baseIPI = D("120.00"),
                                                          .valorIPI = D("6.00")};
    // Own 100.00 × 18 % = 18.00; ST 1 × 50.00 × 18 % = 9.00 − 18.00 < 0 -> 0.00
    QTest::newRow("10 ST never below zero")
        << EntradaBases{.situacaoICMS = "10",
                        .quantidade = D("1"),
                        .valorProduto = D("100.00"),
                        .aliquotaICMS = D("18"),
                        .modalidadeST = 0,
                        .aliquotaST = D("18"),
                        .pautaST = D("50.00")}
        << BasesPropostas{.baseICMS = D("100.00"), .valorICMS = D("18.00"), .baseST = D("50.00"), .valorST = D("0.00")};
    // Typed bases rule what follows from them: ICMS 90.00 × 12 % = 10.80; FCP 80.00 × 1 % = 0.80;
    // ST 100.00 × 140 % = 140.00 × 18 % = 25.20 − 10.80 = 14.40; FCP ST 150.00 × 2 % = 3.00 − 0.80 = 2.20
    QTest::newRow("10 typed ICMS, FCP and FCP ST bases") << EntradaBases{.situacaoICMS = "10",
                                                                         .quantidade = D("1"),
                                                                         .valorProduto = D("100.00"),
                                                                         .aliquotaICMS = D("12"),
                                                                         .modalidadeST = 4,
                                                                         .margemST = D("40"),
                                                                         .aliquotaST = D("18"),
                                                                         .aliquotaFCP = D("1"),
                                                                         .aliquotaFCPST = D("2"),
                                                                         .baseICMSDigitada = D("90.00"),
                                                                         .baseFCPDigitada = D("80.00"),
                                                                         .baseFCPSTDigitada = D("150.00")}
                                                         << BasesPropostas{.baseICMS = D("90.00"),
                                                                           .valorICMS = D("10.80"),
                                                                           .baseST = D("140.00"),
                                                                           .valorST = D("14.40"),
                                                                           .baseFCP = D("80.00"),
                                                                           .valorFCP = D("0.80"),
                                                                           .baseFCPST = D("150.00"),
                                                                           .valorFCPST = D("2.20")};
    // A typed ST base carries the FCP ST: 200.00 × 18 % = 36.00 − 100.00 × 12 % = 12.00 -> 24.00;
    // FCP ST 200.00 × 2 % = 4.00
    QTest::newRow("10 typed ST base") << EntradaBases{.situacaoICMS = "10",
                                                      .quantidade = D("1"),
                                                      .valorProduto = D("100.00"),
                                                      .aliquotaICMS = D("12"),
                                                      .modalidadeST = 4,
                                                      .margemST = D("40"),
                                                      .aliquotaST = D("18"),
                                                      .aliquotaFCPST = D("2"),
                                                      .baseSTDigitada = D("200.00")}
                                      << BasesPropostas{.baseICMS = D("100.00"),
                                                        .valorICMS = D("12.00"),
                                                        .baseST = D("200.00"),
                                                        .valorST = D("24.00"),
                                                        .baseFCPST = D("200.00"),
                                                        .valorFCPST = D("4.00")};
    // Exempt own operation, nothing to deduct: ST 100.00 × 150 % = 150.00 × 18 % = 27.00
    QTest::newRow("30 margin") << EntradaBases{.situacaoICMS = "30",
                                               .quantidade = D("1"),
                                               .valorProduto = D("100.00"),
                                               .aliquotaICMS = D("12"),
                                               .modalidadeST = 4,
                                               .margemST = D("50"),
                                               .aliquotaST = D("18"),
                                               .aliquotaFCP = D("2")}
                               << BasesPropostas{.baseST = D("150.00"), .valorST = D("27.00")};
    // Own 200.00 × 50 % = 100.00 × 18 % = 18.00; ST 200.00 × 130 % × 50 % = 130.00 × 18 % = 23.40
    // − 18.00 = 5.40
    QTest::newRow("70 both reductions") << EntradaBases{.situacaoICMS = "70",
                                                        .quantidade = D("1"),
                                                        .valorProduto = D("200.00"),
                                                        .reducaoICMS = D("50"),
                                                        .aliquotaICMS = D("18"),
                                                        .modalidadeST = 4,
                                                        .margemST = D("30"),
                                                        .reducaoST = D("50"),
                                                        .aliquotaST = D("18")}
                                        << BasesPropostas{.baseICMS = D("100.00"),
                                                          .valorICMS = D("18.00"),
                                                          .baseST = D("130.00"),
                                                          .valorST = D("5.40")};
    // 100.00 × 10 % = 10.00 of the operation, half deferred 5.00, charged 5.00; no ST mode, no ST
    QTest::newRow("90 deferral without ST") << EntradaBases{.situacaoICMS = "90",
                                                            .quantidade = D("1"),
                                                            .valorProduto = D("100.00"),
                                                            .aliquotaICMS = D("10"),
                                                            .diferimento = D("50")}
                                            << BasesPropostas{.baseICMS = D("100.00"),
                                                              .valorICMS = D("5.00"),
                                                              .valorICMSOperacao = D("10.00"),
                                                              .valorICMSDiferido = D("5.00")};
    // 80.00 − 4.00 + 4.00 = 80.00 × (100 − 10) % = 72.00 × 12 % = 8.64; FCP 72.00 × 2 % = 1.44
    QTest::newRow("90 reduction and FCP")
        << EntradaBases{.situacaoICMS = "90",
                        .quantidade = D("1"),
                        .valorProduto = D("80.00"),
                        .desconto = D("4.00"),
                        .outras = D("4.00"),
                        .reducaoICMS = D("10"),
                        .aliquotaICMS = D("12"),
                        .aliquotaFCP = D("2")}
        << BasesPropostas{.baseICMS = D("72.00"), .valorICMS = D("8.64"), .baseFCP = D("72.00"), .valorFCP = D("1.44")};
    // The Simples credit over the operation: 40.00 − 4.00 + 2.50 freight = 38.50 × 1.25 % = 0.48125;
    // the own ICMS's rate and the reduction are no part of it.
    QTest::newRow("101 credit") << EntradaBases{.situacaoICMS = "101",
                                                .quantidade = D("4"),
                                                .valorProduto = D("40.00"),
                                                .desconto = D("4.00"),
                                                .frete = D("2.50"),
                                                .reducaoICMS = D("10"),
                                                .aliquotaICMS = D("18"),
                                                .aliquotaCreditoSN = D("1.25")}
                                << BasesPropostas{.valorCreditoSN = D("0.48")};
    // Simples: no own ICMS shown, but ST deducts 100.00 × 12 % = 12.00;
    // ST 100.00 × 140 % = 140.00 × 18 % = 25.20 − 12.00 = 13.20; credit 100.00 × 2.5 % = 2.50
    QTest::newRow("201 margin, credit") << EntradaBases{.situacaoICMS = "201",
                                                        .quantidade = D("1"),
                                                        .valorProduto = D("100.00"),
                                                        .aliquotaICMS = D("12"),
                                                        .aliquotaCreditoSN = D("2.5"),
                                                        .modalidadeST = 4,
                                                        .margemST = D("40"),
                                                        .aliquotaST = D("18")}
                                        << BasesPropostas{.baseST = D("140.00"), .valorST = D("13.20"),
                                                          .valorCreditoSN = D("2.50")};
    // ST 50.00 × 17 % = 8.50 − 50.00 × 7 % = 3.50 -> 5.00; FCP ST 50.00 × 2 % = 1.00, no own FCP
    QTest::newRow("202 operation value, FCP ST")
        << EntradaBases{.situacaoICMS = "202",
                        .quantidade = D("1"),
                        .valorProduto = D("50.00"),
                        .aliquotaICMS = D("7"),
                        .modalidadeST = 6,
                        .aliquotaST = D("17"),
                        .aliquotaFCPST = D("2")}
        << BasesPropostas{.baseST = D("50.00"), .valorST = D("5.00"), .baseFCPST = D("50.00"), .valorFCPST = D("1.00")};
    // ST 1.5 × 40.00 = 60.00 × 18 % = 10.80 − 60.00 × 12 % = 7.20 -> 3.60
    QTest::newRow("203 list price") << EntradaBases{.situacaoICMS = "203",
                                                    .quantidade = D("1.5"),
                                                    .valorProduto = D("60.00"),
                                                    .aliquotaICMS = D("12"),
                                                    .modalidadeST = 1,
                                                    .aliquotaST = D("18"),
                                                    .pautaST = D("40.00")}
                                    << BasesPropostas{.baseST = D("60.00"), .valorST = D("3.60")};
    // Own 100.00 × 90 % = 90.00 × 18 % = 16.20 (ICMSSN900 has no own FCP);
    // ST 100.00 × 120 % = 120.00 × 18 % = 21.60 − 16.20 = 5.40; FCP ST 120.00 × 2 % = 2.40
    // Credit 100.00 × 3 % = 3.00, over the operation, not the reduced base.
    QTest::newRow("900 reduction, ST, FCP ST, credit") << EntradaBases{.situacaoICMS = "900",
                                                               .quantidade = D("1"),
                                                               .valorProduto = D("100.00"),
                                                               .reducaoICMS = D("10"),
                                                               .aliquotaICMS = D("18"),
                                                               .aliquotaCreditoSN = D("3"),
                                                               .modalidadeST = 4,
                                                               .margemST = D("20"),
                                                               .aliquotaST = D("18"),
                                                               .aliquotaFCP = D("2"),
                                                               .aliquotaFCPST = D("2")}
                                               << BasesPropostas{.baseICMS = D("90.00"),
                                                                 .valorICMS = D("16.20"),
                                                                 .baseST = D("120.00"),
                                                                 .valorST = D("5.40"),
                                                                 .baseFCPST = D("120.00"),
                                                                 .valorFCPST = D("2.40"),
                                                                 .valorCreditoSN = D("3.00")};

    // IPI: 300.00 − 30.00 + 15.00 + 5.00 + 10.00 = 300.00 × 6.5 % = 19.50
    QTest::newRow("IPI 50 discount freight insurance other")
        << EntradaBases{.quantidade = D("1"),
                        .valorProduto = D("300.00"),
                        .desconto = D("30.00"),
                        .frete = D("15.00"),
                        .seguro = D("5.00"),
                        .outras = D("10.00"),
                        .situacaoIPI = "50",
                        .aliquotaIPI = D("6.5")}
        << BasesPropostas{.baseIPI = D("300.00"), .valorIPI = D("19.50")};
    // 99.99 × 7.5 % = 7.49925 -> 7.50
    QTest::newRow("IPI 00 rounds") << EntradaBases{.quantidade = D("1"),
                                                   .valorProduto = D("99.99"),
                                                   .situacaoIPI = "00",
                                                   .aliquotaIPI = D("7.5")}
                                   << BasesPropostas{.baseIPI = D("99.99"), .valorIPI = D("7.50")};
    // The same amount and rate as the "IPI 00 rounds" row above, where 99.99 × 7.5 % gives 7.50.
    // Situation 52, though, expects an all-empty proposal: a typed IPI rate yields neither a base
    // nor a value there. No ICMS, PIS or COFINS situation is set, so those fields are expected
    // empty as well.
    QTest::newRow("IPI 52 exempt") << EntradaBases{.quantidade = D("1"),
                                                   .valorProduto = D("99.99"),
                                                   .situacaoIPI = "52",
                                                   .aliquotaIPI = D("7.5")}
                                   << BasesPropostas{};

    // PIS/COFINS without the ICMS shown: ICMS (1000.00 − 100.00 + 50.00) × 18 % = 171.00,
    // FCP 950.00 × 2 % = 19.00; base 1000.00 − 100.00 + 50.00 − 171.00 − 19.00 = 760.00 (the billed
    // freight is revenue); PIS × 1.65 % = 12.54; COFINS × 7.6 % = 57.76
    QTest::newRow("PIS 01 COFINS 02 without ICMS") << EntradaBases{.situacaoICMS = "00",
                                                                   .quantidade = D("1"),
                                                                   .valorProduto = D("1000.00"),
                                                                   .desconto = D("100.00"),
                                                                   .frete = D("50.00"),
                                                                   .aliquotaICMS = D("18"),
                                                                   .aliquotaFCP = D("2"),
                                                                   .situacaoPIS = "01",
                                                                   .aliquotaPIS = D("1.65"),
                                                                   .situacaoCOFINS = "02",
                                                                   .aliquotaCOFINS = D("7.6")}
                                                   << BasesPropostas{.baseICMS = D("950.00"),
                                                                     .valorICMS = D("171.00"),
                                                                     .valorFCP = D("19.00"),
                                                                     .basePIS = D("760.00"),
                                                                     .valorPIS = D("12.54"),
                                                                     .baseCOFINS = D("760.00"),
                                                                     .valorCOFINS = D("57.76")};
    // COSIT 130/2018: goods 100.00 and billed freight 100.00; ICMS 200.00 × 18 % = 36.00; base
    // 100.00 + 100.00 − 36.00 = 164.00; PIS × 1.65 % = 2.706 -> 2.71; COFINS × 7.6 % = 12.464 -> 12.46
    QTest::newRow("PIS COFINS freight in, its ICMS out") << EntradaBases{.situacaoICMS = "00",
                                                                         .quantidade = D("1"),
                                                                         .valorProduto = D("100.00"),
                                                                         .frete = D("100.00"),
                                                                         .aliquotaICMS = D("18"),
                                                                         .situacaoPIS = "01",
                                                                         .aliquotaPIS = D("1.65"),
                                                                         .situacaoCOFINS = "01",
                                                                         .aliquotaCOFINS = D("7.6")}
                                                         << BasesPropostas{.baseICMS = D("200.00"),
                                                                           .valorICMS = D("36.00"),
                                                                           .basePIS = D("164.00"),
                                                                           .valorPIS = D("2.71"),
                                                                           .baseCOFINS = D("164.00"),
                                                                           .valorCOFINS = D("12.46")};
    // The convention with the ICMS: 100.00 + 20.00 insurance + 10.00 other = 130.00, ICMS 23.40 stays
    // in; PIS × 1.65 % = 2.145 -> 2.15; COFINS × 7.6 % = 9.88
    QTest::newRow("PIS COFINS convention with ICMS, insurance and expenses in")
        << EntradaBases{.situacaoICMS = "00",
                        .quantidade = D("1"),
                        .valorProduto = D("100.00"),
                        .seguro = D("20.00"),
                        .outras = D("10.00"),
                        .aliquotaICMS = D("18"),
                        .contribuicaoSemICMS = false,
                        .situacaoPIS = "01",
                        .aliquotaPIS = D("1.65"),
                        .situacaoCOFINS = "01",
                        .aliquotaCOFINS = D("7.6")}
        << BasesPropostas{.baseICMS = D("130.00"),
                          .valorICMS = D("23.40"),
                          .basePIS = D("130.00"),
                          .valorPIS = D("2.15"),
                          .baseCOFINS = D("130.00"),
                          .valorCOFINS = D("9.88")};
    // Simples Nacional 201: the own ICMS (100.00 × 18 % = 18.00) is only deducted from the ST and
    // not shown, so none leaves the base: 100.00; PIS × 0.65 % = 0.65; COFINS × 3 % = 3.00
    QTest::newRow("PIS COFINS 201 no ICMS shown") << EntradaBases{.situacaoICMS = "201",
                                                                  .quantidade = D("1"),
                                                                  .valorProduto = D("100.00"),
                                                                  .aliquotaICMS = D("18"),
                                                                  .situacaoPIS = "99",
                                                                  .aliquotaPIS = D("0.65"),
                                                                  .situacaoCOFINS = "99",
                                                                  .aliquotaCOFINS = D("3")}
                                                  << BasesPropostas{.basePIS = D("100.00"),
                                                                    .valorPIS = D("0.65"),
                                                                    .baseCOFINS = D("100.00"),
                                                                    .valorCOFINS = D("3.00"),
                                                                    .valorCreditoSN = D("0")};
    // 12.5 × 0.1234 = 1.5425 -> 1.54; 12.5 × 0.5678 = 7.0975 -> 7.10
    QTest::newRow("PIS COFINS 03 by quantity") << EntradaBases{.quantidade = D("12.5"),
                                                               .valorProduto = D("500.00"),
                                                               .situacaoPIS = "03",
                                                               .aliquotaPIS = D("1.65"),
                                                               .aliquotaPISReais = D("0.1234"),
                                                               .situacaoCOFINS = "03",
                                                               .aliquotaCOFINS = D("7.6"),
                                                               .aliquotaCOFINSReais = D("0.5678")}
                                               << BasesPropostas{.quantidadePIS = D("12.5"),
                                                                 .valorPIS = D("1.54"),
                                                                 .quantidadeCOFINS = D("12.5"),
                                                                 .valorCOFINS = D("7.10")};
    // Situations 06 and 07 expect nothing at all, even with both percentages typed and 500.00 of
    // product. Unlike the by-value and by-quantity rows around it, no base, quantity or value is
    // proposed. The row also sets no ICMS situation, so the ICMS fields are expected empty too.
    QTest::newRow("PIS 06 COFINS 07 nothing") << EntradaBases{.quantidade = D("1"),
                                                              .valorProduto = D("500.00"),
                                                              .situacaoPIS = "06",
                                                              .aliquotaPIS = D("1.65"),
                                                              .situacaoCOFINS = "07",
                                                              .aliquotaCOFINS = D("7.6")}
                                              << BasesPropostas{};
    // Simples, no ICMS shown: 80.00 − 5.00 = 75.00; PIS × 0.65 % = 0.4875 -> 0.49; COFINS × 3 % = 2.25
    QTest::newRow("PIS 99 COFINS 49 by value")
        << EntradaBases{.situacaoICMS = "102",
                        .quantidade = D("1"),
                        .valorProduto = D("80.00"),
                        .desconto = D("5.00"),
                        .aliquotaICMS = D("18"),
                        .situacaoPIS = "99",
                        .aliquotaPIS = D("0.65"),
                        .situacaoCOFINS = "49",
                        .aliquotaCOFINS = D("3")}
        << BasesPropostas{
               .basePIS = D("75.00"), .valorPIS = D("0.49"), .baseCOFINS = D("75.00"), .valorCOFINS = D("2.25")};

    // 99 with an amount per unit goes by quantity: 12.5 × 0.1234 = 1.5425; 49 by rate as above.
    QTest::newRow("PIS 99 by quantity, COFINS 49 by value") << EntradaBases{.quantidade = D("12.5"),
                                                                            .valorProduto = D("100.00"),
                                                                            .situacaoPIS = "99",
                                                                            .aliquotaPIS = D("1.65"),
                                                                            .aliquotaPISReais = D("0.1234"),
                                                                            .situacaoCOFINS = "49",
                                                                            .aliquotaCOFINS = D("3")}
                                                            << BasesPropostas{.quantidadePIS = D("12.5"),
                                                                              .valorPIS = D("1.54"),
                                                                              .baseCOFINS = D("100.00"),
                                                                              .valorCOFINS = D("3.00")};

    // DIFAL: 500.00 + 20.00 = 520.00 × 12 % = 62.40 at the interstate rate;
    // destination 520.00 × (18 − 12) % = 31.20, its FCP 520.00 × 2 % = 10.40, sender 0
    QTest::newRow("DIFAL 00") << EntradaBases{.situacaoICMS = "00",
                                              .quantidade = D("1"),
                                              .valorProduto = D("500.00"),
                                              .frete = D("20.00"),
                                              .consumidorFinal = true,
                                              .aliquotaICMS = D("12"),
                                              .partilhaDestino = true,
                                              .aliquotaInterna = D("18"),
                                              .aliquotaInterestadual = D("12"),
                                              .aliquotaFCPDestino = D("2")}
                              << BasesPropostas{.baseICMS = D("520.00"),
                                                .valorICMS = D("62.40"),
                                                .baseUFDestino = D("520.00"),
                                                .valorUFDestino = D("31.20"),
                                                .valorFCPUFDestino = D("10.40"),
                                                .valorUFRemetente = D("0")};
    // The reduced base: 333.00 × (100 − 20) % = 266.40 × 7 % = 18.648 -> 18.65;
    // destination 266.40 × (17.5 − 7) % = 27.972 -> 27.97, no FCP rate 0.00
    QTest::newRow("DIFAL 20 reduced") << EntradaBases{.situacaoICMS = "20",
                                                      .quantidade = D("1"),
                                                      .valorProduto = D("333.00"),
                                                      .consumidorFinal = true,
                                                      .reducaoICMS = D("20"),
                                                      .aliquotaICMS = D("7"),
                                                      .partilhaDestino = true,
                                                      .aliquotaInterna = D("17.5"),
                                                      .aliquotaInterestadual = D("7")}
                                      << BasesPropostas{.baseICMS = D("266.40"),
                                                        .valorICMS = D("18.65"),
                                                        .baseUFDestino = D("266.40"),
                                                        .valorUFDestino = D("27.97"),
                                                        .valorFCPUFDestino = D("0"),
                                                        .valorUFRemetente = D("0")};
}

// Fetches one row, asks ProporBases for its proposal, then walks Campos comparing each field's
// text from Texto. At the first field that differs it fails and prints the field name with both
// texts, so a wrong rounding shows which value went wrong instead of a bare struct inequality. The
// final QVERIFY then compares the structs with their own equality.
void TestBasesPropostas::proposals() {
    // The names given to QFETCH must match the addColumn names in proposals_data exactly.
    QFETCH(EntradaBases, entrada);
    // Expected fields the row left unset are empty optionals and must stay empty in the proposal.
    QFETCH(BasesPropostas, esperado);
    // One ProporBases call per row. Every check below looks at this single result.
    const BasesPropostas proposto = ProporBases(entrada);
    // The structured binding splits each pair into the printable name and the pointer-to-member.
    // proposto.*campo and esperado.*campo then read the same member from both structs.
    for (const auto &[nome, campo] : Campos()) {
        // Compares the rendered text rather than the Decimals. QFAIL returns from the slot, so
        // only the first differing field in Campos order is reported, and later fields of the same
        // row go unchecked until that one passes.
        if (Texto(proposto.*campo) != Texto(esperado.*campo))
            QFAIL(qPrintable(QStringLiteral("%1: proposed %2, expected %3")
                                 .arg(QLatin1String(nome), Texto(proposto.*campo), Texto(esperado.*campo))));
    }
    // Uses BasesPropostas's own operator==. If this fails after every field in Campos matched, the
    // difference lies in a member absent from Campos, or in one whose values differ though Texto
    // renders them the same.
    QVERIFY(proposto == esperado);  // and no field the list above forgot
}

// Builds one row per situation code. The list holds the empty string and nine codes, each given as
// a C string and turned into the QString column.
void TestBasesPropostas::situationsWithoutOwnTaxProposeNothing_data() {
    QTest::addColumn<QString>("situacao");
    // *cst reads the first character, so only the empty entry gets the readable row name "no
    // situation". Every other row is named by its code, which keeps failures named by situation.
    for (const char *cst : {"", "40", "41", "50", "60", "102", "103", "300", "400", "500"})
        QTest::newRow(*cst ? cst : "no situation") << QString::fromLatin1(cst);
}

// Every rate typed, yet these situations carry no ICMS, ST, FCP or credit of their own.
void TestBasesPropostas::situationsWithoutOwnTaxProposeNothing() {
    // The situation code is the only input that changes between rows. Everything else in the entry
    // below is the same for each.
    QFETCH(QString, situacao);
    // Fills every ICMS-side input the other rows use: reduction, rate, deferral, Simples credit,
    // ST mode 4 with margin, ST rate, list price, FCP and FCP ST. Any of them leaking into a
    // proposal would then show up. No IPI, PIS or COFINS situation is set, so those fields are
    // expected empty for a different reason, and this test says nothing about them.
    const BasesPropostas proposto = ProporBases(EntradaBases{.situacaoICMS = situacao,
                                                             .quantidade = D("2"),
                                                             .valorProduto = D("100.00"),
                                                             .reducaoICMS = D("10"),
                                                             .aliquotaICMS = D("18"),
                                                             .diferimento = D("50"),
                                                             .aliquotaCreditoSN = D("1.25"),
                                                             .modalidadeST = 4,
                                                             .margemST = D("40"),
                                                             .aliquotaST = D("18"),
                                                             .pautaST = D("60.00"),
                                                             .aliquotaFCP = D("2"),
                                                             .aliquotaFCPST = D("2")});
    // A default BasesPropostas has every optional empty, so this demands that no field at all is
    // proposed, not even a zero. An explicit D("0") anywhere in the result fails the row.
    QVERIFY(proposto == BasesPropostas{});
}

// Generates main without creating any Qt application object. Each slot only calls ProporBases and
// compares values, so no event loop or GUI is needed.
QTEST_APPLESS_MAIN(TestBasesPropostas)
#include "test_bases_propostas.moc"
