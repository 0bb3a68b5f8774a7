// Invoice numbering: the issuer's production counter (by the order's COD_EMITENTE) and the
// configuration's homologação counter, a number that stays with its order, and the failures that
// leave every counter and order as they were.
#include "engine/conversion_error.h"
#include "engine/database/sql_statement.h"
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
    void init() {
        fixture_.Reset();
        fixture_.ForgetNumbers();
    }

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

    // A number voided at the authority (an inutilização registered with 102) for the order's issuer,
    // model, series and environment is never given, in production or homologação; a range of
    // another series, environment or issuer, or one the authority did not register, is no hindrance.
    void voidedNumbersAreNeverGiven_data() {
        QTest::addColumn<int>("environmentSetting");  // 0 production, 1 homologação
        QTest::addColumn<QStringList>("ranges");      // CNPJ, model, series, TP_AMB, first, last, cStat
        QTest::addColumn<int>("expected");
        const QString cnpj = QStringLiteral("11222333000181");
        const auto range = [&](const QString &tpAmb, int first, int last) {
            return QStringLiteral("%1|55|1|%2|%3|%4|102").arg(cnpj, tpAmb).arg(first).arg(last);
        };
        QTest::newRow("production, the next three") << 0 << QStringList{range("1", 40, 42)} << 43;
        QTest::newRow("homologação, the next three") << 1 << QStringList{range("2", 40, 42)} << 43;
        QTest::newRow("two ranges end to end") << 0 << QStringList{range("1", 43, 44), range("1", 40, 42)} << 45;
        QTest::newRow("stored with punctuation and zeros")
            << 0 << QStringList{QStringLiteral("11.222.333/0001-81|55|001|1|40|40|102")} << 41;
        QTest::newRow("a range further on") << 0 << QStringList{range("1", 45, 50)} << 40;
        QTest::newRow("another environment") << 0 << QStringList{range("2", 40, 42)} << 40;
        QTest::newRow("another series") << 1 << QStringList{cnpj + QStringLiteral("|55|2|2|40|42|102")} << 40;
        QTest::newRow("another model") << 1 << QStringList{cnpj + QStringLiteral("|65|1|2|40|42|102")} << 40;
        QTest::newRow("another issuer") << 0 << QStringList{QStringLiteral("99888777000161|55|1|1|40|42|102")} << 40;
        QTest::newRow("not registered") << 0 << QStringList{cnpj + QStringLiteral("|55|1|1|40|42|241")} << 40;
    }
    void voidedNumbersAreNeverGiven() {
        QFETCH(int, environmentSetting);
        QFETCH(QStringList, ranges);
        QFETCH(int, expected);
        QVERIFY_RUNS(executeSql(fixture_.Dm(), QStringLiteral("delete from INUTILIZACAO_NF")));
        for (const QString &r : ranges) {
            const QStringList f = r.split(QLatin1Char('|'));
            fixture_.Insert(QStringLiteral("INUTILIZACAO_NF"),
                            {{QStringLiteral("CNPJ"), f[0]},
                             {QStringLiteral("MOD_DOC"), f[1]},
                             {QStringLiteral("SERIE_NF"), f[2]},
                             {QStringLiteral("TP_AMB"), f[3]},
                             {QStringLiteral("NUM_INI"), f[4]},
                             {QStringLiteral("NUM_FIN"), f[5]},
                             {QStringLiteral("STATUS"), f[6]}},
                            QStringLiteral("COD_INUTILIZACAO"));
        }
        fixture_.SetConfig(QStringLiteral("Prox_NF_Hom"), QStringLiteral("40"));
        const int issuer = fixture_.InsertIssuer(40);
        const int order = NewOrder(issuer, environmentSetting);

        QCOMPARE(ProximoNumeroNF(fixture_.Dm(), order).NumNFAtual, QString::number(expected));
        QCOMPARE(NumNF(order), QString::number(expected));
        const bool production = environmentSetting == 0;
        QCOMPARE(Counter(issuer), production ? expected + 1 : 40);
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QString::number(production ? 40 : expected + 1));
    }

    // A counter put back from an older copy (the configuration file, the issuer's row) never hands
    // out a number that another order of the same issuer, model, series and environment holds.
    void counterPutBackNeverRepeatsANumber_data() {
        QTest::addColumn<int>("environmentSetting");
        QTest::addColumn<QString>("heldSeries");
        QTest::addColumn<int>("heldEnvironment");
        QTest::addColumn<int>("expected");
        QTest::newRow("homologação, 22 and 23 held") << 1 << "1" << 1 << 24;
        QTest::newRow("production, 22 and 23 held") << 0 << "1" << 0 << 24;
        QTest::newRow("held in another series") << 1 << "2" << 1 << 22;
        QTest::newRow("held in the other environment") << 1 << "1" << 0 << 22;
    }
    void counterPutBackNeverRepeatsANumber() {
        QFETCH(int, environmentSetting);
        QFETCH(QString, heldSeries);
        QFETCH(int, heldEnvironment);
        QFETCH(int, expected);
        fixture_.SetConfig(QStringLiteral("Prox_NF_Hom"), QStringLiteral("22"));
        const int issuer = fixture_.InsertIssuer(22);
        for (const char *number : {"22", "23"}) {
            fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), NewOrder(issuer, heldEnvironment),
                            {{QStringLiteral("NUM_NF"), QString::fromLatin1(number)},
                             {QStringLiteral("SERIE_NF"), heldSeries}});
        }
        const int order = NewOrder(issuer, environmentSetting);

        QCOMPARE(ProximoNumeroNF(fixture_.Dm(), order).NumNFAtual, QString::number(expected));
        QCOMPARE(NumNF(order), QString::number(expected));
        const bool production = environmentSetting == 0;
        QCOMPARE(Counter(issuer), production ? expected + 1 : 22);
        QCOMPARE(fixture_.Config(QStringLiteral("Prox_NF_Hom")), QString::number(production ? 22 : expected + 1));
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
