// Invoice numbering: the issuer's production counter (by the order's COD_EMITENTE) and the
// configuration's homologação counter, a number that stays with its order, and the failures that
// leave every counter and order as they were.
#include "engine/conversion_error.h"
#include "engine/generation/erro_geracao.h"
#include "engine/generation/proximo_numero_nf.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

using testsupport::ErrorOf;
using testsupport::GenerationFixture;

class TestProximoNumeroNF : public QObject {
    Q_OBJECT

    QString NumNF(int order) {
        return fixture_.Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order, QStringLiteral("NUM_NF"))
            .toString();
    }
    int Counter(int issuer) {
        return fixture_
            .Value(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"), issuer,
                   QStringLiteral("NUM_PROX_NF"))
            .toInt();
    }
    // An order of homologação (`environmentSetting` 1) or production (0).
    int NewOrder(int issuer, int environmentSetting = 1) {
        return fixture_.InsertOrder(testsupport::SampleOrder(issuer), environmentSetting);
    }

private slots:
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    void init() { fixture_.Reset(); }

    void productionTakesTheIssuersNextNumber() {
        fixture_.SetConfig(QStringLiteral("AmbieteDestino"), QStringLiteral("0"));
        // Two issuers with one CNPJ: the order's own issuer gives the number.
        const int other = fixture_.InsertIssuer(500);
        const int issuer = fixture_.InsertIssuer(120);
        const int first = NewOrder(issuer, 0);
        const int second = NewOrder(issuer, 0);

        const NumeracaoNF n = ProximoNumeroNF(fixture_.Dm(), first);
        QCOMPARE(n.NumNFAtual, QStringLiteral("120"));
        QCOMPARE(n.NumeroEmitente, QStringLiteral("120"));
        QCOMPARE(n.NumNFHomologacao, QStringLiteral("1"));
        QCOMPARE(NumNF(first), QStringLiteral("120"));
        QCOMPARE(Counter(issuer), 121);
        QCOMPARE(ProximoNumeroNF(fixture_.Dm(), second).NumNFAtual, QStringLiteral("121"));
        QCOMPARE(Counter(issuer), 122);
        QCOMPARE(Counter(other), 500);
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QStringLiteral("1"));
    }

    // Another workstation that took a number meanwhile is seen; nobody gets the same number twice.
    void twoWorkstationsNeverShareANumber() {
        fixture_.SetConfig(QStringLiteral("AmbieteDestino"), QStringLiteral("0"));
        const int issuer = fixture_.InsertIssuer(40);
        const int first = NewOrder(issuer, 0);
        const int second = NewOrder(issuer, 0);
        TDM1 &other = fixture_.OtherWorkstation();
        QVERIFY_RUNS(other.IBTransaction1.commitRetaining());  // its view of the database is now older

        QCOMPARE(ProximoNumeroNF(fixture_.Dm(), first).NumNFAtual, QStringLiteral("40"));
        QCOMPARE(ProximoNumeroNF(other, second).NumNFAtual, QStringLiteral("41"));
        QCOMPARE(NumNF(second), QStringLiteral("41"));
        QCOMPARE(Counter(issuer), 42);
    }

    void homologacaoTakesTheTestCounter() {
        fixture_.SetConfig(QStringLiteral("Prox_NF_Hom"), QStringLiteral("7"));
        const int issuer = fixture_.InsertIssuer(120);
        const int order = NewOrder(issuer);

        const NumeracaoNF n = ProximoNumeroNF(fixture_.Dm(), order);
        QCOMPARE(n.NumNFAtual, QStringLiteral("7"));
        QCOMPARE(n.NumNFHomologacao, QStringLiteral("7"));
        QCOMPARE(n.NumeroEmitente, QStringLiteral("120"));  // what the header's number field shows
        QCOMPARE(NumNF(order), QStringLiteral("7"));
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QStringLiteral("8"));
        QCOMPARE(Counter(issuer), 120);
    }

    void freshConfigurationStartsAtOne() {
        const int issuer = fixture_.InsertIssuer(120);
        QCOMPARE(ProximoNumeroNF(fixture_.Dm(), NewOrder(issuer)).NumNFAtual, QStringLiteral("1"));
        QCOMPARE(ProximoNumeroNF(fixture_.Dm(), NewOrder(issuer)).NumNFAtual, QStringLiteral("2"));
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QStringLiteral("3"));
    }

    // Generation asks for a number only when the order has none.
    void aNumberStaysWithItsOrder() {
        fixture_.SetConfig(QStringLiteral("AmbieteDestino"), QStringLiteral("0"));
        const int issuer = fixture_.InsertIssuer(120);
        const int order = NewOrder(issuer, 0);
        fixture_.InsertItem(order, GenerationFixture::PlainItem());

        const ResultadoGeracao first = fixture_.Generate(order);
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
        QVERIFY(first.Numeracao.has_value());
        QCOMPARE(first.NumNFAtual, QStringLiteral("120"));
        QCOMPARE(first.Arquivo, QStringLiteral("NFe_120_10122015.xml"));

        const ResultadoGeracao again = fixture_.Generate(order);
        QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
        QVERIFY(!again.Numeracao.has_value());
        QCOMPARE(again.NumNFAtual, QStringLiteral("120"));
        QCOMPARE(Counter(issuer), 121);
    }

    void failuresChangeNothing() {
        const int issuer = fixture_.InsertIssuer(120);

        // Production, the order's issuer gone.
        fixture_.SetConfig(QStringLiteral("AmbieteDestino"), QStringLiteral("0"));
        const int orphan = NewOrder(issuer + 1000, 0);
        fixture_.InsertItem(orphan, GenerationFixture::PlainItem());
        const ResultadoGeracao r = fixture_.Generate(orphan);
        QVERIFY2(
            r.error.contains(QStringLiteral("O emitente da nota (código %1) não foi encontrado").arg(issuer + 1000)),
            qPrintable(r.error));
        QCOMPARE(r.Arquivo, QString());
        QCOMPARE(NumNF(orphan), QString());
        QVERIFY(
            fixture_
                .Value(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), orphan, QStringLiteral("CHAVE_NFE"))
                .isNull());

        // Homologação, a test counter that is not a number.
        fixture_.SetConfig(QStringLiteral("AmbieteDestino"), QStringLiteral("1"));
        fixture_.SetConfig(QStringLiteral("Prox_NF_Hom"), QStringLiteral("sete"));
        const int order = NewOrder(issuer);
        QVERIFY(ErrorOf<ConversionError>([&] {
                    ProximoNumeroNF(fixture_.Dm(), order);
                }).contains(QStringLiteral("Prox_NF_Hom")));
        QCOMPARE(NumNF(order), QString());
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QStringLiteral("sete"));

        // An order whose environment is neither production nor homologação gets no number at all.
        fixture_.SetConfig(QStringLiteral("Prox_NF_Hom"), QStringLiteral("7"));
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("TP_AMB"), 5}});
        fixture_.InsertItem(order, GenerationFixture::PlainItem());
        const ResultadoGeracao none = fixture_.Generate(order);
        QVERIFY2(none.error.contains(QStringLiteral("Nota: o ambiente da nota (TP_AMB) \"5\" não é 1 (produção) nem 2 "
                                                    "(homologação).")),
                 qPrintable(none.error));
        QVERIFY(ErrorOf<ErroGeracao>([&] {
                    ProximoNumeroNF(fixture_.Dm(), order);
                }).contains(QStringLiteral("(TP_AMB) \"5\"")));
        QCOMPARE(NumNF(order), QString());
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QStringLiteral("7"));

        QVERIFY(ErrorOf<ErroGeracao>([&] {
                    ProximoNumeroNF(fixture_.Dm(), 987654);
                }).contains(QStringLiteral("Pedido 987654 não encontrado")));
        QCOMPARE(Counter(issuer), 120);
    }

private:
    GenerationFixture fixture_;
};

QTEST_GUILESS_MAIN(TestProximoNumeroNF)
#include "test_proximo_numero_nf.moc"
