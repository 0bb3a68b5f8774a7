// An item's IBS and CBS as the editor proposes them: the shipped table of classifications and the
// rates the law fixes for 2026, each row an item worked out by hand (the arithmetic in its
// comment); and why the editor refuses an item's classification at "Adicionar".
#include "engine/invoice/bases_propostas.h"
#include "engine/invoice/ibscbs_item.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

Q_DECLARE_METATYPE(EntradaBases)
Q_DECLARE_METATYPE(BasesPropostas)

using testsupport::ReadAll;

namespace {

Decimal D(const char *text) {
    const std::optional<Decimal> value = Decimal::parse(QString::fromLatin1(text));
    if (!value) QVNFE_FAIL_TEST(QStringLiteral("bad amount in the test: %1").arg(QLatin1String(text)));
    return value.value_or(Decimal());
}

const TabelaIBSCBS &TabelaDistribuida() {
    static const TabelaIBSCBS tabela = [] {
        const QString pasta = QStringLiteral(QVNFE_DATA_DIR);
        return LerTabelaIBSCBS(ReadAll(pasta + QStringLiteral("/ibscbs_cst.csv")), QStringLiteral("ibscbs_cst.csv"),
                               ReadAll(pasta + QStringLiteral("/ibscbs_cclasstrib.csv")),
                               QStringLiteral("ibscbs_cclasstrib.csv"));
    }();
    return tabela;
}

// The rates Lei Complementar 214/2025 fixes for 2026: CBS 0,9 %, IBS of the state 0,1 %, of the
// municipality 0 %.
QList<AliquotasIBSCBS> Aliquotas2026() { return {AliquotasIBSCBS{2026, D("0.9"), D("0.1"), D("0")}}; }

QString Texto(const std::optional<Decimal> &valor) { return valor ? valor->toString(4) : QStringLiteral("(nada)"); }

}  // namespace

class TestIBSCBSItem : public QObject {
    Q_OBJECT

private slots:
    void proposals_data();
    void proposals();
    void refusals_data();
    void refusals();
};

void TestIBSCBSItem::proposals_data() {
    QTest::addColumn<QString>("cClassTrib");
    QTest::addColumn<bool>("regimeNormal");
    QTest::addColumn<int>("ano");
    QTest::addColumn<EntradaBases>("entrada");
    QTest::addColumn<BasesPropostas>("esperado");
    QTest::addColumn<QString>("falta");

    // 000001, full taxation. ICMS 18 % of 1000.00 = 180.00; PIS and COFINS over 1000.00 − 180.00 =
    // 820.00: 1,65 % = 13.53, 7,6 % = 62.32. Base: 1000.00 + vII 10.00 − 180.00 − 13.53 − 62.32 =
    // 754.15. CBS 0,9 % = 6.78735 → 6.79; IBS UF 0,1 % = 0.75415 → 0.75; IBS Mun 0 %; vIBS 0.75.
    const EntradaBases cheia{.situacaoICMS = "00",
                             .quantidade = D("10"),
                             .valorProduto = D("1000.00"),
                             .aliquotaICMS = D("18"),
                             .situacaoPIS = "01",
                             .aliquotaPIS = D("1.65"),
                             .situacaoCOFINS = "01",
                             .aliquotaCOFINS = D("7.6"),
                             .importacao = D("10.00")};
    QTest::newRow("000001 full") << "000001" << true << 2026 << cheia
                                 << BasesPropostas{.baseICMS = D("1000.00"),
                                                   .valorICMS = D("180.00"),
                                                   .basePIS = D("820.00"),
                                                   .valorPIS = D("13.53"),
                                                   .baseCOFINS = D("820.00"),
                                                   .valorCOFINS = D("62.32"),
                                                   .baseIBSCBS = D("754.15"),
                                                   .aliquotaIBSUF = D("0.1"),
                                                   .valorIBSUF = D("0.75"),
                                                   .aliquotaIBSMun = D("0"),
                                                   .valorIBSMun = D("0.00"),
                                                   .valorIBS = D("0.75"),
                                                   .aliquotaCBS = D("0.9"),
                                                   .valorCBS = D("6.79")}
                                 << QString();

    // 200034, rates reduced by 60 %. ICMS 12 % of 500.00 − 10.00 + 20.00 + 5.00 = 515.00 → 61.80.
    // Base: 515.00 − 61.80 = 453.20. Effective rates: CBS 0,9 × 0,4 = 0,36 % → 1.63152 → 1.63;
    // IBS UF 0,1 × 0,4 = 0,04 % → 0.18128 → 0.18; IBS Mun 0; vIBS 0.18.
    const EntradaBases reduzida{.situacaoICMS = "00",
                                .quantidade = D("5"),
                                .valorProduto = D("500.00"),
                                .desconto = D("10.00"),
                                .frete = D("20.00"),
                                .outras = D("5.00"),
                                .aliquotaICMS = D("12")};
    QTest::newRow("200034 reduced 60%") << "200034" << true << 2026 << reduzida
                                        << BasesPropostas{.baseICMS = D("515.00"),
                                                          .valorICMS = D("61.80"),
                                                          .baseIBSCBS = D("453.20"),
                                                          .aliquotaIBSUF = D("0.1"),
                                                          .reducaoIBSUF = D("60"),
                                                          .efetivaIBSUF = D("0.04"),
                                                          .valorIBSUF = D("0.18"),
                                                          .aliquotaIBSMun = D("0"),
                                                          .reducaoIBSMun = D("60"),
                                                          .efetivaIBSMun = D("0"),
                                                          .valorIBSMun = D("0.00"),
                                                          .valorIBS = D("0.18"),
                                                          .aliquotaCBS = D("0.9"),
                                                          .reducaoCBS = D("60"),
                                                          .efetivaCBS = D("0.36"),
                                                          .valorCBS = D("1.63")}
                                        << QString();

    // 410999, no incidence: no rates, no values.
    const BasesPropostas soICMS{.baseICMS = D("515.00"), .valorICMS = D("61.80")};
    QTest::newRow("410999 no incidence") << "410999" << true << 2026 << reduzida << soICMS << QString();
    // A year the table has no rates for: told, nothing guessed.
    QTest::newRow("year without rates") << "000001" << true << 2027 << reduzida << soICMS
                                        << FaltamAliquotasIBSCBS(2027);
    // A Simples Nacional issuer is spared in 2026.
    QTest::newRow("Simples Nacional") << "000001" << false << 2026 << reduzida << soICMS << QString();
    // The deferral is not worked out: told, nothing proposed.
    QTest::newRow("510001 deferral") << "510001" << true << 2026 << reduzida << soICMS
                                     << QStringLiteral("o diferimento (gDif) da situação 510 não é calculado pelo "
                                                       "programa; escolha outra classificação.");
}

void TestIBSCBSItem::proposals() {
    QFETCH(QString, cClassTrib);
    QFETCH(bool, regimeNormal);
    QFETCH(int, ano);
    QFETCH(EntradaBases, entrada);
    QFETCH(BasesPropostas, esperado);
    QFETCH(QString, falta);

    const TributacaoIBSCBS t = TributacaoDoItemIBSCBS(TabelaDistribuida(), cClassTrib, regimeNormal, ano, Aliquotas2026());
    QCOMPARE(t.falta, falta);
    entrada.aliquotasIBSCBS = t.aliquotas;
    entrada.reducaoIBSUF = t.reducaoIBS;
    entrada.reducaoIBSMun = t.reducaoIBS;
    entrada.reducaoCBS = t.reducaoCBS;
    const BasesPropostas proposto = ProporBases(entrada);
    const std::pair<const char *, std::optional<Decimal> BasesPropostas::*> campos[] = {
        {"baseICMS", &BasesPropostas::baseICMS},       {"valorICMS", &BasesPropostas::valorICMS},
        {"valorPIS", &BasesPropostas::valorPIS},       {"valorCOFINS", &BasesPropostas::valorCOFINS},
        {"baseIBSCBS", &BasesPropostas::baseIBSCBS},   {"aliquotaIBSUF", &BasesPropostas::aliquotaIBSUF},
        {"reducaoIBSUF", &BasesPropostas::reducaoIBSUF}, {"efetivaIBSUF", &BasesPropostas::efetivaIBSUF},
        {"valorIBSUF", &BasesPropostas::valorIBSUF},   {"aliquotaIBSMun", &BasesPropostas::aliquotaIBSMun},
        {"reducaoIBSMun", &BasesPropostas::reducaoIBSMun}, {"efetivaIBSMun", &BasesPropostas::efetivaIBSMun},
        {"valorIBSMun", &BasesPropostas::valorIBSMun}, {"valorIBS", &BasesPropostas::valorIBS},
        {"aliquotaCBS", &BasesPropostas::aliquotaCBS}, {"reducaoCBS", &BasesPropostas::reducaoCBS},
        {"efetivaCBS", &BasesPropostas::efetivaCBS},   {"valorCBS", &BasesPropostas::valorCBS},
    };
    for (const auto &[nome, campo] : campos) {
        if (proposto.*campo != esperado.*campo)
            QFAIL(qPrintable(QStringLiteral("%1: %2, expected %3")
                                 .arg(QLatin1String(nome), Texto(proposto.*campo), Texto(esperado.*campo))));
    }
}

// The classification's refusal comes before what the year lacks.
void TestIBSCBSItem::refusals_data() {
    QTest::addColumn<QString>("cClassTrib");
    QTest::addColumn<int>("ano");
    QTest::addColumn<QString>("recusa");
    QTest::newRow("taken") << "000001" << 2026 << QString();
    QTest::newRow("not in the table") << "000999" << 2026
                                      << QStringLiteral("a tabela de classificações do IBS e da CBS não tem a "
                                                        "classificação 000999.");
    QTest::newRow("not for the NF-e, in a year without rates")
        << "000002" << 2027 << QStringLiteral("a classificação 000002 não é das que a NF-e pode levar.");
    QTest::newRow("a year without rates") << "000001" << 2027 << FaltamAliquotasIBSCBS(2027);
}

void TestIBSCBSItem::refusals() {
    QFETCH(QString, cClassTrib);
    QFETCH(int, ano);
    QFETCH(QString, recusa);
    const TributacaoIBSCBS t = TributacaoDoItemIBSCBS(TabelaDistribuida(), cClassTrib, true, ano, Aliquotas2026());
    QCOMPARE(RecusaIBSCBSDoItem(TabelaDistribuida(), cClassTrib, t), recusa);
}

QTEST_APPLESS_MAIN(TestIBSCBSItem)
#include "test_ibscbs_item.moc"
