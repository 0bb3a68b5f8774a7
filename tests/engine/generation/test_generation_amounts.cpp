// Amounts in the generated NF-e: exact decimals rounded half away from zero to the places of their
// element and never cut, optional amounts present whenever what is written is not zero, and a
// negative amount or quantity refused with a message instead of losing its sign.
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

using testsupport::amount;
using testsupport::Columns;
using testsupport::GenerationFixture;

namespace {

QVariant A(const char *text) { return QVariant::fromValue(amount(text)); }

const QString kAbsent = QStringLiteral("<absent>");

}  // namespace

class TestGenerationAmounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        issuer_ = fixture_.InsertIssuer(1);
    }
    void init() { fixture_.Reset(); }

    void amountsAsWritten_data() {
        QTest::addColumn<Columns>("order");  // changes to the order row
        QTest::addColumn<Columns>("item");   // changes to the one item
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");   // kAbsent when the element must not be there
        QTest::addColumn<QString>("error");  // part of the message; empty when none

        // Optional amounts up to 0.50 were dropped once, breaking the invoice's sum.
        QTest::newRow("item other expenses 0.50")
            << Columns{} << Columns{{"VALOR_OUTROS", A("0.5")}} << "det/prod/vOutro"
            << "0.50" << QString();
        QTest::newRow("item other expenses 0")
            << Columns{} << Columns{{"VALOR_OUTROS", A("0")}} << "det/prod/vOutro" << kAbsent << QString();
        QTest::newRow("item discount null")
            << Columns{} << Columns{{"VALOR_DESCONTO", QVariant()}} << "det/prod/vDesc" << kAbsent << QString();
        QTest::newRow("order other expenses 0.50")
            << Columns{{"VALOR_TOTAL_OUTROS", A("0.5")}} << Columns{} << "total/ICMSTot/vOutro"
            << "0.50" << QString();
        QTest::newRow("invoice discount 0.50")
            << Columns{{"VALOR_DESCONTO_FATURA", A("0.5")}} << Columns{} << "cobr/fat/vDesc"
            << "0.50" << QString();
        QTest::newRow("no invoice number, no values, no instalments") << Columns{{"NUMERO_FATURA", QString()},
                                                                                 {"VALOR_ORIGINAL_FATURA", A("0")},
                                                                                 {"VALOR_DESCONTO_FATURA", QVariant()},
                                                                                 {"VALOR_LIQUIDO_FATURA", A("0")}}
                                                                      << Columns{} << "cobr" << kAbsent << QString();
        // Present when what is written is not zero: 0.004 writes nothing, 0.005 writes 0.01.
        const auto icms10 = [](const char *margem) {
            return Columns{{"S_TRIB", "10"},       {"MODBCST", 4},          {"PERC_MVAST", A(margem)},
                           {"VALOR_BCST", A("1")}, {"ALIQ_ICMSST", A("1")}, {"VALOR_ICMSST", A("1")}};
        };
        QTest::newRow("ST margin 0.004") << Columns{} << icms10("0.004") << "det/imposto/ICMS/ICMS10/pMVAST" << kAbsent
                                         << QString();
        QTest::newRow("ST margin 0.005") << Columns{} << icms10("0.005") << "det/imposto/ICMS/ICMS10/pMVAST"
                                         << "0.01" << QString();

        // Half away from zero at the element's places.
        QTest::newRow("quantity 0.125") << Columns{} << Columns{{"QUANTIDADE", A("0.125")}} << "det/prod/qCom"
                                        << "0.1250" << QString();
        QTest::newRow("unit price 10.125") << Columns{} << Columns{{"PRC_VENDA", A("10.125")}} << "det/prod/vUnCom"
                                           << "10.13" << QString();
        // A unit price kept with its decimals is written with them (qCom × vUnCom must give vProd).
        QTest::newRow("unit price 5.1231600 kept")
            << Columns{}
            << Columns{{"PRC_VENDA", A("5.1232")},
                       {"PRECO_UNITARIO_COM", QVariant::fromValue(*PrecoUnitario::parse(u"5.1231600"))}}
            << "det/prod/vUnCom" << "5.12316" << QString();
        QTest::newRow("taxable unit price 0.0000001 kept")
            << Columns{}
            << Columns{{"VALOR_UNTRIB", A("0")},
                       {"PRECO_UNITARIO_TRIB", QVariant::fromValue(*PrecoUnitario::parse(u"0.0000001"))}}
            << "det/prod/vUnTrib" << "0.0000001" << QString();
        QTest::newRow("freight 0.125") << Columns{{"VALOR_FRETE", A("0.125")}} << Columns{} << "total/ICMSTot/vFrete"
                                       << "0.13" << QString();
        QTest::newRow("invoice total 10.125")
            << Columns{{"VALOR_TOTALNF", A("10.125")}} << Columns{} << "total/ICMSTot/vNF"
            << "10.13" << QString();
        QTest::newRow("net weight 10.125") << Columns{{"TRANSP_PESO_L", A("10.125")}} << Columns{} << "transp/vol/pesoL"
                                           << "10.125" << QString();
        // Never cut in the middle.
        QTest::newRow("ICMS rate 140.25")
            << Columns{} << Columns{{"ALIQUOTA_ICMS", A("140.25")}} << "det/imposto/ICMS/ICMS00/pICMS"
            << "140.25" << QString();
        QTest::newRow("base of 13 digits")
            << Columns{} << Columns{{"BASE_ICMS", A("1234567890123.45")}} << "det/imposto/ICMS/ICMS00/vBC"
            << "1234567890123.45" << QString();

        QTest::newRow("negative item other expenses")
            << Columns{} << Columns{{"VALOR_OUTROS", A("-1")}} << QString() << QString()
            << "Item 1 (código 1001): o campo VALOR_OUTROS (vOutro) tem valor negativo (-1)";
        QTest::newRow("negative quantity")
            << Columns{} << Columns{{"QUANTIDADE", A("-0.125")}} << QString() << QString()
            << "Item 1 (código 1001): o campo QUANTIDADE (qCom) tem valor negativo (-0.125)";
        QTest::newRow("negative order discount")
            << Columns{{"DESCONTO", A("-3")}} << Columns{} << QString() << QString()
            << "Nota: o campo DESCONTO (vDesc) tem valor negativo (-3)";
        QTest::newRow("quantity missing") << Columns{} << Columns{{"QUANTIDADE", QVariant()}} << QString() << QString()
                                          << "Item 1 (código 1001): o campo QUANTIDADE (qCom) está vazio";
    }

    void amountsAsWritten() {
        QFETCH(Columns, order);
        QFETCH(Columns, item);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, error);

        const ResultadoGeracao r = fixture_.GenerateOneItemOrder(issuer_, order, item);
        if (!error.isEmpty()) {
            const QString mismatch = fixture_.FailureMismatch(r, error);
            QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
            return;
        }
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(GenerationFixture::Elements(xml).value(path, kAbsent), text);
    }

    // The total vFrete is the sum of the items' vFrete: the order's freight shared by the items'
    // values, each share rounded to the cent and the remainder on the last item.
    void freightSharedByTheItems_data() {
        QTest::addColumn<QString>("freight");
        QTest::addColumn<QStringList>("values");  // the items' vProd
        QTest::addColumn<QStringList>("shares");  // the items' vFrete, kAbsent when none
        QTest::addColumn<QString>("total");

        QTest::newRow("10.00 over three items of 1.00")
            << "10" << QStringList{"1", "1", "1"} << QStringList{"3.33", "3.33", "3.34"} << "10.00";
        QTest::newRow("10.00 over one item") << "10" << QStringList{"150"} << QStringList{"10.00"} << "10.00";
        QTest::newRow("by value") << "10" << QStringList{"1", "3"} << QStringList{"2.50", "7.50"} << "10.00";
        QTest::newRow("freight of 0.125 rounded first")
            << "0.125" << QStringList{"1", "1"} << QStringList{"0.07", "0.06"} << "0.13";
        // Shares rounded up leave nothing for the last items rather than a negative share.
        QTest::newRow("a cent over 1.00, 1.00 and 0.00")
            << "0.01" << QStringList{"1", "1", "0"} << QStringList{"0.01", kAbsent, kAbsent} << "0.01";
        QTest::newRow("items without value") << "5" << QStringList{"0", "0"} << QStringList{kAbsent, "5.00"} << "5.00";
        QTest::newRow("no freight") << "0" << QStringList{"1", "2"} << QStringList{kAbsent, kAbsent} << "0.00";
    }
    void freightSharedByTheItems() {
        QFETCH(QString, freight);
        QFETCH(QStringList, values);
        QFETCH(QStringList, shares);
        QFETCH(QString, total);

        const int codPedidos = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), codPedidos,
                        {{QStringLiteral("VALOR_FRETE"), A(freight.toLatin1().constData())}});
        for (int i = 0; i < values.size(); ++i) {
            fixture_.InsertItem(codPedidos, GenerationFixture::With(
                                                GenerationFixture::PlainItem(),
                                                {{QStringLiteral("NUM_ITEM"), i + 1},
                                                 {QStringLiteral("SUBTOTAL"), A(values[i].toLatin1().constData())}}));
        }
        const ResultadoGeracao r = fixture_.Generate(codPedidos);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const QByteArray xml = testsupport::ReadAll(r.CaminhoArquivo);
        const QString errors = fixture_.SchemaErrors(xml);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        const QMap<QString, QString> e = GenerationFixture::Elements(xml);
        for (int i = 0; i < shares.size(); ++i) {
            const QString det = i == 0 ? QStringLiteral("det") : QStringLiteral("det[%1]").arg(i + 1);
            QCOMPARE(e.value(det + QStringLiteral("/prod/vFrete"), kAbsent), shares[i]);
        }
        QCOMPARE(e.value(QStringLiteral("total/ICMSTot/vFrete")), total);
    }

private:
    GenerationFixture fixture_;
    int issuer_ = 0;
};

QTEST_GUILESS_MAIN(TestGenerationAmounts)
#include "test_generation_amounts.moc"
