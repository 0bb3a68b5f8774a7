// What layout 4.00 adds for a sale through a marketplace, for goods under tax substitution and for
// the company that keeps the program: ide/indIntermed with infIntermed, prod/CEST and infRespTec are
// written in a 4.00 document valid against the authority's package, never in 3.10; a value the
// layout refuses stops the generation before the order takes a number, naming the field.
#include "engine/importing/ler_nfe_importacao.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/engine/generation/generation_test.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

using testsupport::Columns;
using testsupport::GenerationFixture;
using Expected = QMap<QString, QString>;  // path -> text; "-" for an element left out

Q_DECLARE_METATYPE(ResponsavelTecnico)

namespace {

const ResponsavelTecnico kRespTec{QStringLiteral("03.558.475/0001-96"), QStringLiteral("Suporte Qv"),
                                  QStringLiteral("suporte@exemplo.com.br"), QStringLiteral("(11) 3333-4444")};

Columns Marketplace(int indPres, const QVariant &indIntermed, const QString &cnpj = QStringLiteral("11444777000161")) {
    return {{QStringLiteral("INDPRESS"), indPres},
            {QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")},
            {QStringLiteral("IND_INTERMED"), indIntermed},
            {QStringLiteral("CNPJ_INTERMED"), cnpj},
            {QStringLiteral("ID_CAD_INT_TRAN"), QStringLiteral("loja-0042")}};
}

}  // namespace

class TestGenerationGroups400 : public testsupport::GenerationTest {
    Q_OBJECT

public:
    TestGenerationGroups400() : GenerationTest(120) {}

private slots:
    void groupsByLayout_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<Columns>("order");
        QTest::addColumn<QString>("cest");
        QTest::addColumn<bool>("respTec");
        QTest::addColumn<Expected>("expected");
        const Expected all{{"ide/indIntermed", "1"},
                           {"infIntermed/CNPJ", "11444777000161"},
                           {"infIntermed/idCadIntTran", "loja-0042"},
                           {"det/prod/CEST", "0100100"},
                           {"infRespTec/CNPJ", "03558475000196"},
                           {"infRespTec/xContato", "Suporte Qv"},
                           {"infRespTec/email", "suporte@exemplo.com.br"},
                           {"infRespTec/fone", "1133334444"}};
        Expected none = all;
        for (QString &v : none) v = QStringLiteral("-");
        QTest::newRow("a marketplace sale in 4.00") << "4.00" << Marketplace(2, 1) << "0100100" << true << all;
        Expected own = none;
        own["ide/indIntermed"] = "0";
        QTest::newRow("the issuer's own site") << "4.00" << Marketplace(9, 0) << "" << false << own;
        QTest::newRow("in person: no intermediary whatever the order kept")
            << "4.00" << Marketplace(1, 1) << "" << false << none;
        QTest::newRow("layout 3.10 carries none of them") << "3.10" << Marketplace(2, 1) << "0100100" << true << none;
    }
    void groupsByLayout() {
        QFETCH(QString, versao);
        QFETCH(Columns, order);
        QFETCH(QString, cest);
        QFETCH(bool, respTec);
        QFETCH(Expected, expected);
        fixture_.UseLayout(versao);
        if (respTec) fixture_.UseRespTec(kRespTec);
        const ResultadoGeracao r = fixture_.GenerateOneItemOrder(issuer_, order, {{QStringLiteral("CEST"), cest}});
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(!xml.isEmpty(), qPrintable(problem));
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(it.key() + QLatin1Char('=') + e.value(it.key(), QStringLiteral("-")),
                     it.key() + QLatin1Char('=') + it.value());
        }
    }

    // The document read back by "Importar XML" gives the order the values it was written from.
    void importedBack() {
        fixture_.UseLayout(QStringLiteral("4.00"));
        fixture_.UseRespTec(kRespTec);
        const ResultadoGeracao r =
            fixture_.GenerateOneItemOrder(issuer_, Marketplace(3, 1), {{QStringLiteral("CEST"), QStringLiteral("2803800")}});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const NFeImportada lida = LerNFeImportacao(r.CaminhoArquivo, fixture_.Dm());
        QVERIFY2(lida.error.isEmpty(), qPrintable(lida.error));
        QCOMPARE(lida.cabecalho.INDPRESS, std::optional<int>(3));
        QCOMPARE(lida.cabecalho.IND_INTERMED, std::optional<int>(1));
        QCOMPARE(lida.cabecalho.CNPJ_INTERMED, QStringLiteral("11444777000161"));
        QCOMPARE(lida.cabecalho.ID_CAD_INT_TRAN, QStringLiteral("loja-0042"));
        QCOMPARE(lida.itens.size(), 1);
        QCOMPARE(lida.itens.first().CEST, QStringLiteral("2803800"));
    }

    // The layout check names the field by its caption and page, before any number or key.
    void refusedNamingTheField_data() {
        QTest::addColumn<Columns>("order");
        QTest::addColumn<QString>("cest");
        QTest::addColumn<ResponsavelTecnico>("respTec");
        QTest::addColumn<QString>("error");
        QTest::newRow("an intermediary without its CNPJ")
            << Marketplace(2, 1, QString()) << "" << ResponsavelTecnico{}
            << "\"CNPJ do Intermediador\" (Dados NFe, infIntermed/CNPJ)";
        QTest::newRow("a CEST of six digits") << Marketplace(1, QVariant()) << "010010" << ResponsavelTecnico{}
                                              << "Item 1: \"CEST\" (Dados Produtos, det/prod/CEST)";
        ResponsavelTecnico semFone = kRespTec;
        semFone.fone = QStringLiteral("3333");
        QTest::newRow("a technical responsible's short telephone")
            << Marketplace(1, QVariant()) << "" << semFone
            << "\"Telefone do Responsável Técnico\" (Configurações, infRespTec/fone)";
        ResponsavelTecnico semContato = kRespTec;
        semContato.xContato.clear();
        QTest::newRow("a technical responsible without a contact")
            << Marketplace(1, QVariant()) << "" << semContato
            << "\"Contato do Responsável Técnico\" (Configurações, infRespTec/xContato)";
    }
    void refusedNamingTheField() {
        QFETCH(Columns, order);
        QFETCH(QString, cest);
        QFETCH(ResponsavelTecnico, respTec);
        QFETCH(QString, error);
        fixture_.UseLayout(QStringLiteral("4.00"));
        fixture_.UseRespTec(respTec);
        const ResultadoGeracao r = fixture_.GenerateOneItemOrder(issuer_, order, {{QStringLiteral("CEST"), cest}});
        const QString mismatch = fixture_.FailureMismatch(r, error);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        fixture_.Questions().clear();
    }
};

QTEST_GUILESS_MAIN(TestGenerationGroups400)
#include "test_generation_groups_400.moc"
