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

// The plain item of a product with its CEST: an item under ICMS-ST carries it, or the generation
// refuses it before numbering.
Columns ItemWithCEST() { return GenerationFixture::With(GenerationFixture::PlainItem(), {{"CEST", "0100100"}}); }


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

// The members of the group at `path` (under det/), sorted.
QStringList Members(const QMap<QString, QString> &elements, const QString &path) {
    QStringList members;
    const QString prefix = QStringLiteral("det/") + path + QLatin1Char('/');
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(QLatin1Char('/')))
            members << it.key().mid(prefix.size());
    }
    members.sort();
    return members;
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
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
                                              {"ALIQUOTA_ICMS", A("18")},
                                              {"VALOR_ICMS", A("0")},
                                              {"ICMSSN_PCREDSN", A("2.56")},
                                              {"ICMSSN_VCREDICMSSN", A("3.84")}}
                                   << with("ICMS/ICMSSN101")
                                   << Expected{{"ICMS/ICMSSN101/CSOSN", "101"},
                                               {"ICMS/ICMSSN101/pCredSN", "2.56"},
                                               {"ICMS/ICMSSN101/vCredICMSSN", "3.84"}}
                                   << QString();
        QTest::newRow("CSOSN 101 without its credit")
            << Columns{{"S_TRIB", "101"}, {"ALIQUOTA_ICMS", QVariant()}, {"VALOR_ICMS", QVariant()}} << QStringList()
            << Expected{}
                                                      << "Item 1: \"% Crédito SN\" (Dados Produtos, "
                                                         "det/imposto/ICMS/ICMSSN101/pCredSN) não preenchido";
        // An order stored when 101 kept its credit in the own ICMS's rate and value.
        QTest::newRow("CSOSN 101 stored before") << Columns{{"S_TRIB", "101"},
                                                            {"ALIQUOTA_ICMS", A("2.56")},
                                                            {"VALOR_ICMS", A("3.84")}}
                                                 << with("ICMS/ICMSSN101")
                                                 << Expected{{"ICMS/ICMSSN101/pCredSN", "2.56"},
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
        QTest::newRow("ICMS 45 cannot be written")
            << Columns{{"S_TRIB", "45"}} << QStringList() << Expected{}
            << "Item 1 (código 1001): a situação tributária do ICMS (S_TRIB) \"45\"";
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
        QTest::newRow("IPI 53 not taxed")
            << Columns{{"CST_IPI", "53"}} << QStringList{"COFINS/COFINSAliq", "ICMS/ICMS00", "IPI/IPINT", "PIS/PISAliq"}
            << Expected{{"IPI/IPINT/CST", "53"}} << QString();
        QTest::newRow("IPI 06 cannot be written")
            << Columns{{"CST_IPI", "06"}} << QStringList() << Expected{}
            << "Item 1 (código 1001): a situação tributária do IPI (CST_IPI) \"06\"";

        QTest::newRow("PIS 1 and COFINS 1 written with two digits")
            << Columns{{"CST_PIS", "1"}, {"CST_COFINS", "1"}} << with("ICMS/ICMS00")
            << Expected{{"PIS/PISAliq/CST", "01"}, {"COFINS/COFINSAliq/CST", "01"}} << QString();
        QTest::newRow("PIS 49 and COFINS 99 with a blank")
            << Columns{{"CST_PIS", "49"}, {"CST_COFINS", "99 "}}
            << QStringList{"COFINS/COFINSOutr", "ICMS/ICMS00", "IPI/IPITrib", "PIS/PISOutr"}
            << Expected{{"PIS/PISOutr/CST", "49"}, {"PIS/PISOutr/pPIS", "1.65"}, {"COFINS/COFINSOutr/CST", "99"}}
            << QString();
        QTest::newRow("PIS and COFINS 99 with a zero quantity go by value")
            << Columns{{"CST_PIS", "99"}, {"CST_COFINS", "99"}, {"QTD_BC_PIS", A("0")}, {"VALOR_ALIQ_PIS", A("0")},
                       {"QTD_BC_COFINS", A("0")}, {"VALOR_ALIQ_COFINS", A("0")}}
            << QStringList{"COFINS/COFINSOutr", "ICMS/ICMS00", "IPI/IPITrib", "PIS/PISOutr"}
            << Expected{{"PIS/PISOutr/pPIS", "1.65"}, {"COFINS/COFINSOutr/pCOFINS", "7.60"}} << QString();
        QTest::newRow("PIS and COFINS 07 write the not-taxed groups")
            << Columns{{"CST_PIS", "07"}, {"CST_COFINS", "7"}}
            << QStringList{"COFINS/COFINSNT", "ICMS/ICMS00", "IPI/IPITrib", "PIS/PISNT"}
            << Expected{{"PIS/PISNT/CST", "07"}, {"COFINS/COFINSNT/CST", "07"}} << QString();
        QTest::newRow("PIS and COFINS left empty write no group")
            << Columns{{"CST_PIS", QString()}, {"CST_COFINS", QVariant()}} << QStringList{"ICMS/ICMS00", "IPI/IPITrib"}
            << Expected{} << QString();
        QTest::newRow("PIS 48 cannot be written")
            << Columns{{"CST_PIS", "48"}} << QStringList() << Expected{}
            << "Item 1 (código 1001): a situação tributária do PIS (CST_PIS) \"48\"";
    }

    void codesSelectTheirGroups() {
        QFETCH(Columns, changes);
        QFETCH(QStringList, groups);
        QFETCH(Expected, values);
        QFETCH(QString, error);

        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::With(ItemWithCEST(), changes));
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

    // Every group with what its situation holds, in both layouts: 3.10 without the FCP, 4.00 with
    // it where a rate is typed, each document valid against its own package.
    void everyGroupInBothLayouts_data() {
        QTest::addColumn<Columns>("changes");
        QTest::addColumn<QString>("group");        // the group's path under det/
        QTest::addColumn<QStringList>("members310");
        QTest::addColumn<QStringList>("members400");
        QTest::addColumn<Expected>("values400");  // member -> text in 4.00

        const Columns fcp = {{"BASE_FCP", A("140.5")}, {"PERC_FCP", A("2")}, {"VALOR_FCP", A("2.81")}};
        const Columns st = {{"MODBCST", 4},           {"PERC_MVAST", A("40")},  {"VALOR_BCST", A("196.7")},
                            {"ALIQ_ICMSST", A("18")}, {"VALOR_ICMSST", A("18.55")}};
        const Columns fcpST = {{"BASE_FCPST", A("196.7")}, {"PERC_FCPST", A("2")}, {"VALOR_FCPST", A("1.12")}};
        const Columns reduced = {{"PERC_REDBC", A("20")}, {"BASE_ICMS", A("112.4")}, {"VALOR_ICMS", A("13.49")}};
        const Columns relief = {{"VALOR_ICMS_DESON", A("3.37")}, {"MOT_DES_ICMS", "9"}};
        const Columns retained = {{"VALOR_BCST_RET", A("120")},
                                  {"PERC_ST_RET", A("18")},
                                  {"VALOR_ICMS_SUBSTITUTO", A("9")},
                                  {"VALOR_ICMSST_RET", A("12.6")},
                                  {"BASE_FCPST_RET", A("120")},
                                  {"PERC_FCPST_RET", A("2")},
                                  {"VALOR_FCPST_RET", A("2.4")}};
        const auto all = [](std::initializer_list<Columns> parts) {
            Columns c;
            for (const Columns &p : parts) c = GenerationFixture::With(c, p);
            return c;
        };
        const QStringList own = {"orig", "CST", "modBC", "vBC", "pICMS", "vICMS"};
        const QStringList stMembers = {"modBCST", "pMVAST", "vBCST", "pICMSST", "vICMSST"};
        const QStringList fcpMembers = {"vBCFCP", "pFCP", "vFCP"};
        const QStringList fcpSTMembers = {"vBCFCPST", "pFCPST", "vFCPST"};
        const QStringList reliefMembers = {"vICMSDeson", "motDesICMS"};

        QTest::newRow("00 with FCP 2 %") << all({{{"S_TRIB", "00"}}, fcp}) << "imposto/ICMS/ICMS00" << own
                                         << own + QStringList{"pFCP", "vFCP"}
                                         << Expected{{"pFCP", "2.00"}, {"vFCP", "2.81"}};
        QTest::newRow("00 with an FCP rate of zero writes none")
            << all({{{"S_TRIB", "00"}}, fcp, {{"PERC_FCP", A("0.001")}}}) << "imposto/ICMS/ICMS00" << own << own
            << Expected{};
        QTest::newRow("10 with FCP and FCP ST")
            << all({{{"S_TRIB", "10"}}, fcp, st, fcpST}) << "imposto/ICMS/ICMS10" << own + stMembers
            << own + stMembers + fcpMembers + fcpSTMembers
            << Expected{{"vBCFCP", "140.50"}, {"vBCFCPST", "196.70"}, {"vFCPST", "1.12"}, {"vICMSST", "18.55"}};
        QTest::newRow("20 reduced, relieved, with FCP")
            << all({{{"S_TRIB", "20"}}, reduced, relief, fcp}) << "imposto/ICMS/ICMS20"
            << own + QStringList{"pRedBC"} + reliefMembers
            << own + QStringList{"pRedBC", "indDeduzDeson"} + reliefMembers + fcpMembers
            << Expected{{"pRedBC", "20.00"}, {"vBC", "112.40"}, {"vICMSDeson", "3.37"}, {"indDeduzDeson", "1"}};
        QTest::newRow("20 without relief nor FCP")
            << all({{{"S_TRIB", "20"}}, reduced}) << "imposto/ICMS/ICMS20" << own + QStringList{"pRedBC"}
            << own + QStringList{"pRedBC"} << Expected{{"vICMS", "13.49"}};
        QTest::newRow("30 with ST, FCP ST and relief")
            << all({{{"S_TRIB", "30"}}, st, fcpST, {{"VALOR_ICMS_DESON", A("3.37")}, {"MOT_DES_ICMS", "7"}}})
            << "imposto/ICMS/ICMS30" << QStringList{"orig", "CST"} + stMembers + reliefMembers
            << QStringList{"orig", "CST", "indDeduzDeson"} + stMembers + fcpSTMembers + reliefMembers
            << Expected{{"motDesICMS", "7"}, {"vBCST", "196.70"}};
        QTest::newRow("40 relieved") << all({{{"S_TRIB", "40"}}, relief}) << "imposto/ICMS/ICMS40"
                                     << QStringList{"orig", "CST"} + reliefMembers
                                     << QStringList{"orig", "CST", "indDeduzDeson"} + reliefMembers
                                     << Expected{{"CST", "40"}, {"motDesICMS", "9"}, {"indDeduzDeson", "1"}};
        QTest::newRow("40 relieved, the relief kept in the total")
            << all({{{"S_TRIB", "40"}, {"IND_DEDUZ_DESON", "0"}}, relief}) << "imposto/ICMS/ICMS40"
            << QStringList{"orig", "CST"} + reliefMembers
            << QStringList{"orig", "CST", "indDeduzDeson"} + reliefMembers << Expected{{"indDeduzDeson", "0"}};
        QTest::newRow("41 in ICMS40, its ICMS columns left out")
            << Columns{{"S_TRIB", "41"}} << "imposto/ICMS/ICMS40" << QStringList{"orig", "CST"}
            << QStringList{"orig", "CST"} << Expected{{"CST", "41"}};
        QTest::newRow("50 in ICMS40") << Columns{{"S_TRIB", "50"}} << "imposto/ICMS/ICMS40"
                                      << QStringList{"orig", "CST"} << QStringList{"orig", "CST"}
                                      << Expected{{"CST", "50"}};
        QTest::newRow("51 deferred in part, with FCP")
            << all({{{"S_TRIB", "51"},
                     {"VALOR_ICMS_OP", A("16.86")},
                     {"PERC_DIF", A("33.3333")},
                     {"VALOR_ICMS_DIF", A("5.62")},
                     {"VALOR_ICMS", A("11.24")}},
                    fcp})
            << "imposto/ICMS/ICMS51" << own + QStringList{"vICMSOp", "pDif", "vICMSDif"}
            << own + QStringList{"vICMSOp", "pDif", "vICMSDif"} + fcpMembers
            << Expected{{"pDif", "33.33"}, {"vICMS", "11.24"}, {"vICMSDif", "5.62"}};
        QTest::newRow("51 deferred in full, nothing typed but the situation")
            << Columns{{"S_TRIB", "51"}, {"MODBC_ICMS", QVariant()}, {"BASE_ICMS", QVariant()},
                       {"ALIQUOTA_ICMS", A("0")}, {"VALOR_ICMS", QVariant()}}
            << "imposto/ICMS/ICMS51" << QStringList{"orig", "CST"} << QStringList{"orig", "CST"} << Expected{};
        QTest::newRow("60 charged before, with its FCP")
            << all({{{"S_TRIB", "60"}}, retained}) << "imposto/ICMS/ICMS60"
            << QStringList{"orig", "CST", "vBCSTRet", "vICMSSTRet"}
            << QStringList{"orig",       "CST",         "vBCSTRet",    "pST",      "vICMSSubstituto",
                           "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet", "vFCPSTRet"}
            << Expected{{"pST", "18.00"}, {"vICMSSTRet", "12.60"}, {"vFCPSTRet", "2.40"}};
        QTest::newRow("60 with nothing typed") << Columns{{"S_TRIB", "60"}} << "imposto/ICMS/ICMS60"
                                               << QStringList{"orig", "CST"} << QStringList{"orig", "CST"}
                                               << Expected{};
        QTest::newRow("70 reduced with ST, both FCPs and relief")
            << all({{{"S_TRIB", "70"}}, reduced, st, fcp, fcpST, relief}) << "imposto/ICMS/ICMS70"
            << own + QStringList{"pRedBC"} + stMembers + reliefMembers
            << own + QStringList{"pRedBC", "indDeduzDeson"} + stMembers + fcpMembers + fcpSTMembers + reliefMembers
            << Expected{{"pRedBC", "20.00"}, {"pFCPST", "2.00"}};
        QTest::newRow("90 with its own ICMS, ST and deferral")
            << all({{{"S_TRIB", "90"},
                     {"VALOR_ICMS_OP", A("16.86")},
                     {"PERC_DIF", A("50")},
                     {"VALOR_ICMS_DIF", A("8.43")},
                     {"VALOR_ICMS", A("8.43")}},
                    st, fcp})
            << "imposto/ICMS/ICMS90" << own + stMembers
            << own + stMembers + fcpMembers + QStringList{"vICMSOp", "pDif", "vICMSDif"}
            << Expected{{"vICMS", "8.43"}, {"pDif", "50.00"}, {"modBCST", "4"}};
        QTest::newRow("90 with nothing but the situation")
            << Columns{{"S_TRIB", "90"}, {"MODBC_ICMS", QVariant()}, {"BASE_ICMS", QVariant()},
                       {"VALOR_ICMS", QVariant()}}
            << "imposto/ICMS/ICMS90" << QStringList{"orig", "CST"} << QStringList{"orig", "CST"} << Expected{};

        const QStringList sn = {"orig", "CSOSN"};
        QTest::newRow("103 in ICMSSN102") << Columns{{"S_TRIB", "103"}} << "imposto/ICMS/ICMSSN102" << sn << sn
                                          << Expected{{"CSOSN", "103"}};
        QTest::newRow("300 in ICMSSN102") << Columns{{"S_TRIB", "300"}} << "imposto/ICMS/ICMSSN102" << sn << sn
                                          << Expected{{"CSOSN", "300"}};
        QTest::newRow("201 with ST, FCP ST and credit")
            << all({{{"S_TRIB", "201"}, {"ICMSSN_PCREDSN", A("2.5")}, {"ICMSSN_VCREDICMSSN", A("3.51")}}, st, fcpST})
            << "imposto/ICMS/ICMSSN201" << sn + stMembers + QStringList{"pCredSN", "vCredICMSSN"}
            << sn + stMembers + fcpSTMembers + QStringList{"pCredSN", "vCredICMSSN"}
            << Expected{{"vBCST", "196.70"}, {"vCredICMSSN", "3.51"}, {"vFCPST", "1.12"}};
        QTest::newRow("203 in ICMSSN202, its ST where 202 keeps it, with FCP ST")
            << all({{{"S_TRIB", "203"}, {"MODBC_ICMS", "4"}, {"ICMSSN_PMVAST", A("30")}}, fcpST})
            << "imposto/ICMS/ICMSSN202" << sn + stMembers << sn + stMembers + fcpSTMembers
            << Expected{{"CSOSN", "203"}, {"modBCST", "4"}, {"vBCST", "140.50"}, {"vICMSST", "16.86"}};
        QTest::newRow("500 charged before, with its FCP")
            << all({{{"S_TRIB", "500"}}, retained}) << "imposto/ICMS/ICMSSN500"
            << sn + QStringList{"vBCSTRet", "vICMSSTRet"}
            << sn + QStringList{"vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet",
                                "vFCPSTRet"}
            << Expected{{"vBCSTRet", "120.00"}, {"pFCPSTRet", "2.00"}};
        QTest::newRow("900 with ST and FCP ST")
            << all({{{"S_TRIB", "900"},
                     {"ICMSSN_MODBCST", 4},
                     {"ICMSSN_VBCST", A("182.6")},
                     {"ICMSSN_PICMSST", A("18")},
                     {"ICMSSN_VICMSST", A("16")}},
                    fcpST})
            << "imposto/ICMS/ICMSSN900" << sn + QStringList{"modBC", "vBC", "pICMS", "vICMS", "modBCST", "vBCST",
                                                            "pICMSST", "vICMSST"}
            << sn + QStringList{"modBC", "vBC", "pICMS", "vICMS", "modBCST", "vBCST", "pICMSST", "vICMSST"} +
                   fcpSTMembers
            << Expected{{"vBCFCPST", "196.70"}, {"vICMSST", "16.00"}};

        QTest::newRow("PIS and COFINS 02 by rate")
            << Columns{{"CST_PIS", "02"}, {"CST_COFINS", "02"}} << "imposto/PIS/PISAliq"
            << QStringList{"CST", "vBC", "pPIS", "vPIS"} << QStringList{"CST", "vBC", "pPIS", "vPIS"}
            << Expected{{"CST", "02"}};
        const Columns quantity = {{"QTD_BC_PIS", A("100")},
                                  {"VALOR_ALIQ_PIS", A("0.0248")},
                                  {"QTD_BC_COFINS", A("100")},
                                  {"VALOR_ALIQ_COFINS", A("0.114")}};
        QTest::newRow("PIS 03 by quantity")
            << all({{{"CST_PIS", "03"}, {"CST_COFINS", "03"}}, quantity}) << "imposto/PIS/PISQtde"
            << QStringList{"CST", "qBCProd", "vAliqProd", "vPIS"} << QStringList{"CST", "qBCProd", "vAliqProd", "vPIS"}
            << Expected{{"qBCProd", "100.0000"}, {"vAliqProd", "0.0248"}, {"vPIS", "2.48"}};
        QTest::newRow("COFINS 03 by quantity")
            << all({{{"CST_PIS", "03"}, {"CST_COFINS", "03"}}, quantity}) << "imposto/COFINS/COFINSQtde"
            << QStringList{"CST", "qBCProd", "vAliqProd", "vCOFINS"}
            << QStringList{"CST", "qBCProd", "vAliqProd", "vCOFINS"} << Expected{{"vAliqProd", "0.1140"}};
        QTest::newRow("PIS 73 by quantity in PISOutr")
            << all({{{"CST_PIS", "73"}, {"CST_COFINS", "73"}}, quantity}) << "imposto/PIS/PISOutr"
            << QStringList{"CST", "qBCProd", "vAliqProd", "vPIS"} << QStringList{"CST", "qBCProd", "vAliqProd", "vPIS"}
            << Expected{{"CST", "73"}};
        QTest::newRow("COFINS 50 by value in COFINSOutr")
            << Columns{{"CST_PIS", "50"}, {"CST_COFINS", "50"}} << "imposto/COFINS/COFINSOutr"
            << QStringList{"CST", "vBC", "pCOFINS", "vCOFINS"} << QStringList{"CST", "vBC", "pCOFINS", "vCOFINS"}
            << Expected{{"pCOFINS", "7.60"}};

        const Columns partilha = {{"BASE_ICMS_UFDEST", A("140.5")}, {"PERC_ICMS_UFDEST", A("18")},
                                  {"PERC_ICMS_INTER", A("12")},     {"PERC_ICMS_INTER_PART", A("100")},
                                  {"VALOR_ICMS_UFDEST", A("8.43")}, {"VALOR_ICMS_UFREMET", A("0")}};
        const QStringList partilhaMembers = {"vBCUFDest",   "pICMSUFDest", "pICMSInter",
                                             "pICMSInterPart", "vICMSUFDest", "vICMSUFRemet"};
        QTest::newRow("the destination state's share with its FCP")
            << all({partilha,
                    {{"BASE_FCP_UFDEST", A("140.5")}, {"PERC_FCP_UFDEST", A("2")}, {"VALOR_FCP_UFDEST", A("2.81")}}})
            << "imposto/ICMSUFDest" << partilhaMembers + QStringList{"pFCPUFDest", "vFCPUFDest"}
            << partilhaMembers + QStringList{"vBCFCPUFDest", "pFCPUFDest", "vFCPUFDest"}
            << Expected{{"pICMSInter", "12.00"}, {"vFCPUFDest", "2.81"}, {"vICMSUFRemet", "0.00"}};
        QTest::newRow("the destination state's FCP over the share's base")
            << all({partilha, {{"BASE_FCP_UFDEST", QVariant()}, {"PERC_FCP_UFDEST", A("2")}, {"VALOR_FCP_UFDEST", A("2.81")}}})
            << "imposto/ICMSUFDest" << partilhaMembers + QStringList{"pFCPUFDest", "vFCPUFDest"}
            << partilhaMembers + QStringList{"vBCFCPUFDest", "pFCPUFDest", "vFCPUFDest"}
            << Expected{{"vBCFCPUFDest", "140.50"}};
        QTest::newRow("the destination state's share, all of it by default")
            << all({partilha, {{"PERC_ICMS_INTER_PART", QVariant()}}}) << "imposto/ICMSUFDest"
            << partilhaMembers + QStringList{"pFCPUFDest", "vFCPUFDest"} << partilhaMembers
            << Expected{{"pICMSInterPart", "100.00"}};
        QTest::newRow("the destination state's share without FCP")
            << partilha << "imposto/ICMSUFDest" << partilhaMembers + QStringList{"pFCPUFDest", "vFCPUFDest"}
            << partilhaMembers << Expected{{"vICMSUFDest", "8.43"}};
    }

    void everyGroupInBothLayouts() {
        QFETCH(Columns, changes);
        QFETCH(QString, group);
        QFETCH(QStringList, members310);
        QFETCH(QStringList, members400);
        QFETCH(Expected, values400);

        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::With(ItemWithCEST(), changes));
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}});
        for (const QString &versao : {QStringLiteral("3.10"), QStringLiteral("4.00")}) {
            fixture_.UseLayout(versao);
            QString problem;
            const QByteArray xml = fixture_.ValidDocument(fixture_.Generate(order), &problem);
            QVERIFY2(!xml.isEmpty(), qPrintable(versao + QLatin1Char(' ') + problem));
            const QMap<QString, QString> elements = GenerationFixture::Elements(xml);
            const bool v400 = versao == QLatin1String("4.00");
            QCOMPARE(Members(elements, group), Sorted(v400 ? members400 : members310));
            if (!v400) continue;
            for (auto it = values400.cbegin(); it != values400.cend(); ++it) {
                QCOMPARE(it.key() + QLatin1Char(' ') +
                             elements.value(QStringLiteral("det/") + group + QLatin1Char('/') + it.key()),
                         it.key() + QLatin1Char(' ') + it.value());
            }
        }
    }

    // The state's benefit code is written in 4.00 only, after NCM as the layout orders it; left out
    // when empty.
    void benefitCode_data() {
        QTest::addColumn<QVariant>("cbenef");
        QTest::addColumn<QString>("written400");
        QTest::newRow("a code") << QVariant("RJ802004") << "RJ802004";
        QTest::newRow("none") << QVariant() << "<absent>";
        QTest::newRow("blank") << QVariant("  ") << "<absent>";
    }
    void benefitCode() {
        QFETCH(QVariant, cbenef);
        QFETCH(QString, written400);
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::With(ItemWithCEST(), {{"CBENEF", cbenef}}));
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}});
        for (const QString &versao : {QStringLiteral("3.10"), QStringLiteral("4.00")}) {
            fixture_.UseLayout(versao);
            QString problem;
            const QByteArray xml = fixture_.ValidDocument(fixture_.Generate(order), &problem);
            QVERIFY2(!xml.isEmpty(), qPrintable(problem));
            QCOMPARE(GenerationFixture::Elements(xml).value(QStringLiteral("det/prod/cBenef"), QStringLiteral("<absent>")),
                     versao == QLatin1String("4.00") ? written400 : QStringLiteral("<absent>"));
        }
    }

    // A field the layout refuses is named with its caption on the items' page.
    void refusedFieldsNamed_data() {
        QTest::addColumn<QString>("versao");
        QTest::addColumn<Columns>("changes");
        QTest::addColumn<QString>("error");
        QTest::newRow("reduction of a 20 left empty")
            << "3.10" << Columns{{"S_TRIB", "20"}}
            << "Item 1: \"% Red. BC\" (Dados Produtos, det/imposto/ICMS/ICMS20/pRedBC) não preenchido";
        QTest::newRow("relief without its reason")
            << "4.00" << Columns{{"S_TRIB", "40"}, {"VALOR_ICMS_DESON", A("1")}}
            << "Item 1: \"Motivo Deson.\" (Dados Produtos, det/imposto/ICMS/ICMS40/motDesICMS)";
        QTest::newRow("FCP rate without its base")
            << "4.00" << Columns{{"S_TRIB", "10"}, {"MODBCST", 4}, {"VALOR_BCST", A("1")}, {"ALIQ_ICMSST", A("1")},
                                 {"VALOR_ICMSST", A("1")}, {"PERC_FCP", A("2")}, {"VALOR_FCP", A("1")}}
            << "Item 1: \"BC FCP\" (Dados Produtos, det/imposto/ICMS/ICMS10/vBCFCP) não preenchido";
        QTest::newRow("FCP ST rate without its value")
            << "4.00" << Columns{{"S_TRIB", "30"}, {"MODBCST", 4}, {"VALOR_BCST", A("1")}, {"ALIQ_ICMSST", A("1")},
                                 {"VALOR_ICMSST", A("1")}, {"PERC_FCPST", A("2")}, {"BASE_FCPST", A("1")}}
            << "Item 1: \"Valor FCP ST\" (Dados Produtos, det/imposto/ICMS/ICMS30/vFCPST) não preenchido";
        QTest::newRow("retained base left empty")
            << "4.00" << Columns{{"S_TRIB", "60"}, {"VALOR_ICMSST_RET", A("1")}, {"PERC_ST_RET", A("18")}}
            << "Item 1: \"BC ST Retido\" (Dados Produtos, det/imposto/ICMS/ICMS60/vBCSTRet) não preenchido";
        QTest::newRow("quantity of a PIS by quantity left empty")
            << "4.00" << Columns{{"CST_PIS", "03"}, {"VALOR_ALIQ_PIS", A("0.1")}}
            << "Item 1: \"Qtd. BC PIS\" (Dados Produtos, det/imposto/PIS/PISQtde/qBCProd) não preenchido";
        QTest::newRow("interstate rate not one of the three")
            << "4.00" << Columns{{"BASE_ICMS_UFDEST", A("1")}, {"PERC_ICMS_UFDEST", A("18")},
                                 {"PERC_ICMS_INTER", A("10")}, {"PERC_ICMS_INTER_PART", A("100")},
                                 {"VALOR_ICMS_UFDEST", A("1")}, {"VALOR_ICMS_UFREMET", A("0")}}
            << "Item 1: \"% ICMS Interest.\" (Dados Produtos, det/imposto/ICMSUFDest/pICMSInter): o leiaute não "
               "aceita \"10.00\"";
        QTest::newRow("benefit code of the wrong size")
            << "4.00" << Columns{{"CBENEF", "RJ8020"}}
            << "Item 1: \"cBenef\" (Dados Produtos, det/prod/cBenef): o leiaute não aceita \"RJ8020\"";
    }
    void refusedFieldsNamed() {
        QFETCH(QString, versao);
        QFETCH(Columns, changes);
        QFETCH(QString, error);
        const int order = fixture_.InsertOrder(testsupport::SampleOrder(issuer_));
        fixture_.InsertItem(order, GenerationFixture::With(ItemWithCEST(), changes));
        fixture_.Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                        {{QStringLiteral("MEIO_PAGAMENTO"), QStringLiteral("01")}});
        fixture_.UseLayout(versao);
        const QString mismatch = fixture_.FailureMismatch(fixture_.Generate(order), error);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

private:
    GenerationFixture fixture_;
    int issuer_ = 0;
};

QTEST_GUILESS_MAIN(TestGenerationTaxes)
#include "test_generation_taxes.moc"
