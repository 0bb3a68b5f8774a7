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
    void deferralPercentagesRefused_data();
    void deferralPercentagesRefused();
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
    // 510001, deferred whole (pDif 100 % typed): each tax before the deferral is deferred, nothing
    // left. Base 453.20: IBS UF 0,1 % = 0.4532 → vDif 0.45, vIBSUF 0.00; CBS 0,9 % = 4.0788 → vDif
    // 4.08, vCBS 0.00; IBS Mun 0.
    EntradaBases inteira = reduzida;
    inteira.diferimentoIBSUF = inteira.diferimentoIBSMun = inteira.diferimentoCBS = D("100");
    QTest::newRow("510001 deferred 100%") << "510001" << true << 2026 << inteira
                                          << BasesPropostas{.baseICMS = D("515.00"),
                                                            .valorICMS = D("61.80"),
                                                            .baseIBSCBS = D("453.20"),
                                                            .aliquotaIBSUF = D("0.1"),
                                                            .diferidoIBSUF = D("0.45"),
                                                            .valorIBSUF = D("0.00"),
                                                            .aliquotaIBSMun = D("0"),
                                                            .diferidoIBSMun = D("0.00"),
                                                            .valorIBSMun = D("0.00"),
                                                            .valorIBS = D("0.00"),
                                                            .aliquotaCBS = D("0.9"),
                                                            .diferidoCBS = D("4.08"),
                                                            .valorCBS = D("0.00")}
                                          << QString();
    // 515001, the rates reduced by 60 % and 40 % deferred: the tax at the effective rate, then the
    // deferral of it. IBS UF 453.20 × 0,04 % = 0.18128 → 0.18, vDif 0.072512 → 0.07, vIBSUF 0.11;
    // CBS 453.20 × 0,36 % = 1.63152 → 1.63, vDif 0.652608 → 0.65, vCBS 0.98; vIBS 0.11.
    EntradaBases parte = reduzida;
    parte.diferimentoIBSUF = parte.diferimentoIBSMun = parte.diferimentoCBS = D("40");
    QTest::newRow("515001 reduced 60%, deferred 40%") << "515001" << true << 2026 << parte
                                                      << BasesPropostas{.baseICMS = D("515.00"),
                                                                        .valorICMS = D("61.80"),
                                                                        .baseIBSCBS = D("453.20"),
                                                                        .aliquotaIBSUF = D("0.1"),
                                                                        .reducaoIBSUF = D("60"),
                                                                        .efetivaIBSUF = D("0.04"),
                                                                        .diferidoIBSUF = D("0.07"),
                                                                        .valorIBSUF = D("0.11"),
                                                                        .aliquotaIBSMun = D("0"),
                                                                        .reducaoIBSMun = D("60"),
                                                                        .efetivaIBSMun = D("0"),
                                                                        .diferidoIBSMun = D("0.00"),
                                                                        .valorIBSMun = D("0.00"),
                                                                        .valorIBS = D("0.11"),
                                                                        .aliquotaCBS = D("0.9"),
                                                                        .reducaoCBS = D("60"),
                                                                        .efetivaCBS = D("0.36"),
                                                                        .diferidoCBS = D("0.65"),
                                                                        .valorCBS = D("0.98")}
                                                      << QString();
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
        {"diferidoIBSUF", &BasesPropostas::diferidoIBSUF}, {"diferidoIBSMun", &BasesPropostas::diferidoIBSMun},
        {"diferidoCBS", &BasesPropostas::diferidoCBS},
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

// A situation that defers takes each tax's pDif from the clerk: none typed (zero) or more than 100 %
// is refused for that tax's field; a situation that does not defer asks for none.
void TestIBSCBSItem::deferralPercentagesRefused_data() {
    QTest::addColumn<QString>("cClassTrib");
    QTest::addColumn<QStringList>("percentuais");  // IBS UF, IBS Mun., CBS
    QTest::addColumn<QStringList>("recusados");    // "tax: reason"
    const QString falta = QStringLiteral("a situação %1 difere o imposto: informe o percentual do diferimento (pDif).");
    const QString acima = QStringLiteral("o percentual do diferimento (pDif) não pode passar de 100%.");
    QTest::newRow("510001 all typed") << "510001" << QStringList{"100", "100", "100"} << QStringList{};
    QTest::newRow("510001 none typed") << "510001" << QStringList{"0", "0", "0"}
                                       << QStringList{"IBSUF: " + falta.arg("510"), "IBSMun: " + falta.arg("510"),
                                                      "CBS: " + falta.arg("510")};
    QTest::newRow("515001 the CBS's missing") << "515001" << QStringList{"40", "40", "0"}
                                              << QStringList{"CBS: " + falta.arg("515")};
    QTest::newRow("515001 over 100 %") << "515001" << QStringList{"100.0001", "40", "40"}
                                       << QStringList{"IBSUF: " + acima};
    QTest::newRow("000001 does not defer") << "000001" << QStringList{"0", "0", "0"} << QStringList{};
}

void TestIBSCBSItem::deferralPercentagesRefused() {
    QFETCH(QString, cClassTrib);
    QFETCH(QStringList, percentuais);
    QFETCH(QStringList, recusados);
    const TributacaoIBSCBS t = TributacaoDoItemIBSCBS(TabelaDistribuida(), cClassTrib, true, 2026, Aliquotas2026());
    QVERIFY(t.falta.isEmpty());
    const DiferimentoIBSCBS d{D(qPrintable(percentuais[0])), D(qPrintable(percentuais[1])),
                              D(qPrintable(percentuais[2]))};
    QStringList recusas;
    for (const RecusaDiferimento &r : RecusasDoDiferimentoIBSCBS(t, d)) {
        const char *nome = r.tributo == TributoDiferido::IBSUF    ? "IBSUF"
                           : r.tributo == TributoDiferido::IBSMun ? "IBSMun"
                                                                : "CBS";
        recusas << QLatin1String(nome) + QStringLiteral(": ") + r.motivo;
    }
    QCOMPARE(recusas, recusados);
}

QTEST_APPLESS_MAIN(TestIBSCBSItem)
#include "test_ibscbs_item.moc"
