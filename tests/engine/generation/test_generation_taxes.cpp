// One table over the tax situation codes of an item and the groups they select: every document that
// comes out is valid against the authority's schema of either layout, and a code the layout cannot take stops the
// generation with a message that names the item and the column.
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

using testsupport::amount;
using testsupport::Columns;
using testsupport::GenerationFixture;
using Expected = QMap<QString, QString>;

namespace {

QVariant A(const char *text) { return QVariant::fromValue(amount(text)); }

// The groups under one item's imposto, as "ICMS/ICMS00" ...: the children of ICMS, IPI, PIS and
// COFINS, and II itself.
QStringList TaxGroups(const QMap<QString, QString> &elements) {
    QStringList groups;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        if (parts.size() == 4 && parts[0] == QLatin1String("det") && parts[1] == QLatin1String("imposto") &&
            QStringList({"ICMS", "IPI", "PIS", "COFINS"}).contains(parts[2]) && !parts[3].startsWith(u'c') &&
            parts[3] != QLatin1String("clEnq")) {
            groups << parts[2] + QLatin1Char('/') + parts[3];
        }
        if (it.key() == QLatin1String("det/imposto/II")) groups << QStringLiteral("II");
    }
    groups.sort();
    return groups;
}

}  // namespace

class TestGenerationTaxes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        issuer_ = fixture_.InsertIssuer(1);
    }
    void init() { fixture_.Reset(); }

    void codesSelectTheirGroups_data() {
        QTest::addColumn<Columns>("changes");
        QTest::addColumn<QStringList>("groups");  // empty with an error
        QTest::addColumn<Expected>("values");     // path under det/imposto -> text
        QTest::addColumn<QString>("error");       // part of the message; empty when none

        const QStringList plain = {"COFINS/COFINSAliq", "IPI/IPITrib", "PIS/PISAliq"};
        auto with = [&plain](const QString &icms) {
            QStringList groups = plain;
            groups << icms;
            groups.sort();
            return groups;
        };

        QTest::newRow("ICMS 00") << Columns{} << with("ICMS/ICMS00")
                                 << Expected{{"ICMS/ICMS00/CST", "00"},
                                             {"ICMS/ICMS00/modBC", "3"},
                                             {"ICMS/ICMS00/vBC", "140.50"},
                                             {"ICMS/ICMS00/pICMS", "12.00"},
                                             {"ICMS/ICMS00/vICMS", "16.86"}}
                                 << QString();
        QTest::newRow("ICMS 10 with its ST columns")
            << Columns{{"S_TRIB", "10"},           {"MODBCST", 4},           {"PERC_MVAST", A("40")},
                       {"PERC_REDBCST", A("0")},   {"VALOR_BCST", A("210")}, {"ALIQ_ICMSST", A("18")},
                       {"VALOR_ICMSST", A("19.8")}}
            << with("ICMS/ICMS10") << Expected{{"ICMS/ICMS10/CST", "10"},        {"ICMS/ICMS10/modBCST", "4"},
                                               {"ICMS/ICMS10/pMVAST", "40.00"},  {"ICMS/ICMS10/vBCST", "210.00"},
                                               {"ICMS/ICMS10/pICMSST", "18.00"}, {"ICMS/ICMS10/vICMSST", "19.80"}}
            << QString();
        // Written empty, as ICMS10 writes a NULL, and so refused by the layout, naming the field.
        QTest::newRow("ICMS 10 with its ST base and value NULL")
            << Columns{{"S_TRIB", "10"},           {"MODBCST", 4},           {"PERC_MVAST", QVariant()},
                       {"VALOR_BCST", QVariant()}, {"ALIQ_ICMSST", A("18")}, {"VALOR_ICMSST", QVariant()}}
            << QStringList() << Expected{}
            << "Item 1: \"Base ICMSST\" (Dados Produtos, det/imposto/ICMS/ICMS10/vBCST) não preenchido";
        QTest::newRow("CSOSN 101") << Columns{{"S_TRIB", "101"},
                                              {"ALIQUOTA_ICMS", A("2.56")},
                                              {"VALOR_ICMS", A("3.84")}}
                                   << with("ICMS/ICMSSN101")
                                   << Expected{{"ICMS/ICMSSN101/CSOSN", "101"},
                                               {"ICMS/ICMSSN101/pCredSN", "2.56"},
                                               {"ICMS/ICMSSN101/vCredICMSSN", "3.84"}}
                                   << QString();
        QTest::newRow("CSOSN 102") << Columns{{"S_TRIB", "102"}} << with("ICMS/ICMSSN102")
                                   << Expected{{"ICMS/ICMSSN102/orig", "0"}, {"ICMS/ICMSSN102/CSOSN", "102"}}
                                   << QString();
        QTest::newRow("CSOSN 400 in the group of 102") << Columns{{"S_TRIB", "400"}} << with("ICMS/ICMSSN102")
                                                       << Expected{{"ICMS/ICMSSN102/CSOSN", "400"}} << QString();
        QTest::newRow("CSOSN 202, margin left empty")
            << Columns{{"S_TRIB", "202"}, {"ICMSSN_PMVAST", QVariant()}, {"ICMSSN_PREDBCST", A("10")}}
            << with("ICMS/ICMSSN202")
            << Expected{{"ICMS/ICMSSN202/modBCST", "3"},
                        {"ICMS/ICMSSN202/pRedBCST", "10.00"},
                        {"ICMS/ICMSSN202/vBCST", "140.50"},
                        {"ICMS/ICMSSN202/pICMSST", "12.00"},
                        {"ICMS/ICMSSN202/vICMSST", "16.86"}}
            << QString();
        QTest::newRow("CSOSN 900 with ST and credit")
            << Columns{{"S_TRIB", "900"},           {"ICMSSN_PREDBC", A("10")},   {"ICMSSN_MODBCST", 4},
                       {"ICMSSN_PMVAST", A("30")},  {"ICMSSN_VBCST", A("182.6")}, {"ICMSSN_PICMSST", A("18")},
                       {"ICMSSN_VICMSST", A("16")}, {"ICMSSN_PCREDSN", A("2.5")}, {"ICMSSN_VCREDICMSSN", A("3.75")}}
            << with("ICMS/ICMSSN900")
            << Expected{{"ICMS/ICMSSN900/modBC", "3"},         {"ICMS/ICMSSN900/pRedBC", "10.00"},
                        {"ICMS/ICMSSN900/modBCST", "4"},       {"ICMS/ICMSSN900/pMVAST", "30.00"},
                        {"ICMS/ICMSSN900/vBCST", "182.60"},    {"ICMS/ICMSSN900/pCredSN", "2.50"},
                        {"ICMS/ICMSSN900/vCredICMSSN", "3.75"}}
            << QString();
        QTest::newRow("CSOSN 900 without ST")
            << Columns{{"S_TRIB", "900"},
                       {"ICMSSN_MODBCST", -1},
                       {"ICMSSN_PCREDSN", A("2.5")},
                       {"ICMSSN_VCREDICMSSN", A("3.75")}}
            << with("ICMS/ICMSSN900") << Expected{{"ICMS/ICMSSN900/vBC", "140.50"}, {"ICMS/ICMSSN900/pCredSN", "2.50"}}
            << QString();
        QTest::newRow("ICMS 20 cannot be written")
            << Columns{{"S_TRIB", "20"}} << QStringList() << Expected{}
            << "Item 1 (código 1001): a situação tributária do ICMS (S_TRIB) \"20\"";
        QTest::newRow("ICMS situation missing") << Columns{{"S_TRIB", QVariant()}} << QStringList() << Expected{}
                                                << "Item 1 (código 1001): a situação tributária do ICMS (S_TRIB) \"\"";

        QTest::newRow("IPI 50 with a trailing blank")
            << Columns{{"CST_IPI", "50 "}} << with("ICMS/ICMS00")
            << Expected{{"IPI/cEnq", "999"}, {"IPI/IPITrib/CST", "50"}, {"IPI/IPITrib/pIPI", "5.00"}} << QString();
        QTest::newRow("IPI 04 not taxed")
            << Columns{{"CST_IPI", "04"}} << QStringList{"COFINS/COFINSAliq", "ICMS/ICMS00", "IPI/IPINT", "PIS/PISAliq"}
            << Expected{{"IPI/IPINT/CST", "04"}} << QString();
        QTest::newRow("no IPI situation, framing filled")
            << Columns{{"CST_IPI", QString()}, {"CLASSE_ENQ_IPI", "A1"}}
            << QStringList{"COFINS/COFINSAliq", "ICMS/ICMS00", "PIS/PISAliq"} << Expected{} << QString();
        QTest::newRow("IPI 53 cannot be written")
            << Columns{{"CST_IPI", "53"}} << QStringList() << Expected{}
            << "Item 1 (código 1001): a situação tributária do IPI (CST_IPI) \"53\"";

        QTest::newRow("PIS 1 and COFINS 1 written with two digits")
            << Columns{{"CST_PIS", "1"}, {"CST_COFINS", "1"}} << with("ICMS/ICMS00")
            << Expected{{"PIS/PISAliq/CST", "01"}, {"COFINS/COFINSAliq/CST", "01"}} << QString();
        QTest::newRow("PIS 49 and COFINS 99 with a blank")
            << Columns{{"CST_PIS", "49"}, {"CST_COFINS", "99 "}}
            << QStringList{"COFINS/COFINSOutr", "ICMS/ICMS00", "IPI/IPITrib", "PIS/PISOutr"}
            << Expected{{"PIS/PISOutr/CST", "49"}, {"PIS/PISOutr/pPIS", "1.65"}, {"COFINS/COFINSOutr/CST", "99"}}
            << QString();
        QTest::newRow("PIS and COFINS 07 write no group")
            << Columns{{"CST_PIS", "07"}, {"CST_COFINS", "07"}} << QStringList{"ICMS/ICMS00", "IPI/IPITrib"}
            << Expected{} << QString();
    }

    void codesSelectTheirGroups() {
        QFETCH(Columns, changes);
        QFETCH(QStringList, groups);
        QFETCH(Expected, values);
        QFETCH(QString, error);

        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::With(GenerationFixture::PlainItem(), changes));
        const ResultadoGeracao r = fixture_.Generate(order);

        if (!error.isEmpty()) {
            QVERIFY2(r.error.contains(error), qPrintable(r.error));
            QCOMPARE(r.Arquivo, QString());
            return;
        }
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        const QByteArray xml = testsupport::ReadAll(r.CaminhoArquivo);
        const QString errors = fixture_.SchemaErrors(xml);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        const QMap<QString, QString> elements = GenerationFixture::Elements(xml);
        QCOMPARE(TaxGroups(elements), groups);
        QCOMPARE(elements.value(QStringLiteral("det/imposto/vTotTrib")), QStringLiteral("25.30"));
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QCOMPARE(elements.value(QStringLiteral("det/imposto/") + it.key(), QStringLiteral("<absent>")), it.value());
        }

        // The same item in layout 4.00: the same groups, valid against its own package.
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}});
        fixture_.UseLayout(QStringLiteral("4.00"));
        QString problem;
        const QByteArray xml400 = fixture_.ValidDocument(fixture_.Generate(order), &problem);
        QVERIFY2(!xml400.isEmpty(), qPrintable(problem));
        QCOMPARE(TaxGroups(GenerationFixture::Elements(xml400)), groups);
    }

private:
    GenerationFixture fixture_;
    int issuer_ = 0;
};

QTEST_GUILESS_MAIN(TestGenerationTaxes)
#include "test_generation_taxes.moc"
