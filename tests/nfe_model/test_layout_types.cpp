// The layouts' value types as the program reads them from the authority's schemas: the copies built
// into the program are the published ones, every element of the document has its path in its
// layout, and each type accepts what the schema accepts (ranges and signs of the decimals, the lists
// of the codes, the patterns and lengths of the texts) and nothing else; the items are at most 990.
#include "nfe_model/layout_types.h"
#include "tests/support/schema_validation.h"

#include <QFile>
#include <QtTest>

namespace {

QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

Q_DECLARE_METATYPE(Leiaute)

class TestLayoutTypes : public QObject {
    Q_OBJECT

private slots:
    void builtInSchemaIsThePublishedOne_data() {
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("file");
        QTest::newRow("layout 3.10") << "PL_008i2" << "leiauteNFe_v3.10.xsd";
        QTest::newRow("basic types 3.10") << "PL_008i2" << "tiposBasico_v3.10.xsd";
        QTest::newRow("layout 4.00") << "PL_010_V1.30" << "leiauteNFe_v4.00.xsd";
        QTest::newRow("basic types 4.00") << "PL_010_V1.30" << "tiposBasico_v4.00.xsd";
        QTest::newRow("basic types of the DF-e") << "PL_010_V1.30" << "DFeTiposBasicos_v1.00.xsd";
    }
    void builtInSchemaIsThePublishedOne() {
        QFETCH(QString, package);
        QFETCH(QString, file);
        const QByteArray published =
            Read(testsupport::SchemasDir() + QLatin1Char('/') + package + QLatin1Char('/') + file);
        QVERIFY(!published.isEmpty());
        QCOMPARE(Read(QStringLiteral(":/qvnfe/leiaute/") + file), published);
    }

    void values_data() {
        QTest::addColumn<Leiaute>("layout");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        const QString prod = QStringLiteral("NFe/infNFe/det/prod/");
        const QString ide = QStringLiteral("NFe/infNFe/ide/");
        // clang-format off
        QTest::newRow("vProd, 13 digits and 2 decimals") << Leiaute::V310 << prod + "vProd" << "9999999999999.99" << true;
        QTest::newRow("vProd past 64 bits") << Leiaute::V310 << prod + "vProd" << "922337203685477.5807" << false;
        QTest::newRow("vProd of 14 digits") << Leiaute::V310 << prod + "vProd" << "10000000000000.00" << false;
        QTest::newRow("vProd negative") << Leiaute::V310 << prod + "vProd" << "-1.00" << false;
        QTest::newRow("vProd with a comma") << Leiaute::V310 << prod + "vProd" << "150,00" << false;
        QTest::newRow("vProd with a blank") << Leiaute::V310 << prod + "vProd" << " 150.00" << false;
        QTest::newRow("qCom of 4 decimals") << Leiaute::V310 << prod + "qCom" << "2.1234" << true;
        QTest::newRow("qCom negative") << Leiaute::V310 << prod + "qCom" << "-2.0000" << false;
        QTest::newRow("vUnCom of 10 decimals") << Leiaute::V310 << prod + "vUnCom" << "1.0123456789" << true;
        QTest::newRow("CFOP 5102") << Leiaute::V310 << prod + "CFOP" << "5102" << true;
        QTest::newRow("CFOP 4102") << Leiaute::V310 << prod + "CFOP" << "4102" << false;
        QTest::newRow("CFOP of 3 digits") << Leiaute::V310 << prod + "CFOP" << "510" << false;
        QTest::newRow("cUF 29") << Leiaute::V310 << ide + "cUF" << "29" << true;
        QTest::newRow("cUF -1") << Leiaute::V310 << ide + "cUF" << "-1" << false;
        QTest::newRow("cUF 30") << Leiaute::V310 << ide + "cUF" << "30" << false;
        QTest::newRow("tpNF 1") << Leiaute::V310 << ide + "tpNF" << "1" << true;
        QTest::newRow("tpNF 99") << Leiaute::V310 << ide + "tpNF" << "99" << false;
        QTest::newRow("idDest 3") << Leiaute::V310 << ide + "idDest" << "3" << true;
        QTest::newRow("idDest 7") << Leiaute::V310 << ide + "idDest" << "7" << false;
        QTest::newRow("dhEmi with offset") << Leiaute::V310 << ide + "dhEmi" << "2015-12-10T09:30:00-02:00" << true;
        QTest::newRow("dhEmi without offset") << Leiaute::V310 << ide + "dhEmi" << "2015-12-10T09:30:00" << false;
        QTest::newRow("natOp of 60") << Leiaute::V310 << ide + "natOp" << QString(60, u'V') << true;
        QTest::newRow("natOp of 61") << Leiaute::V310 << ide + "natOp" << QString(61, u'V') << false;
        QTest::newRow("xNome with a line break") << Leiaute::V310 << "NFe/infNFe/emit/xNome" << "Padaria\nAlfa" << false;
        QTest::newRow("xNome with a trailing blank") << Leiaute::V310 << "NFe/infNFe/emit/xNome" << "Padaria " << false;
        QTest::newRow("xNome accented") << Leiaute::V310 << "NFe/infNFe/emit/xNome" << "Indústria São João" << true;
        QTest::newRow("orig 8") << Leiaute::V310 << "NFe/infNFe/det/imposto/ICMS/ICMS00/orig" << "8" << true;
        QTest::newRow("orig 9") << Leiaute::V310 << "NFe/infNFe/det/imposto/ICMS/ICMS00/orig" << "9" << false;
        QTest::newRow("pICMS 100") << Leiaute::V310 << "NFe/infNFe/det/imposto/ICMS/ICMS00/pICMS" << "100.0000" << true;
        QTest::newRow("pICMS 1000") << Leiaute::V310 << "NFe/infNFe/det/imposto/ICMS/ICMS00/pICMS" << "1000.00" << false;
        QTest::newRow("UF of the recipient") << Leiaute::V310 << "NFe/infNFe/dest/enderDest/UF" << "BA" << true;
        QTest::newRow("UF unknown") << Leiaute::V310 << "NFe/infNFe/dest/enderDest/UF" << "XX" << false;
        QTest::newRow("the item's number") << Leiaute::V310 << "NFe/infNFe/det/@nItem" << "990" << true;
        QTest::newRow("a group is no value") << Leiaute::V310 << "NFe/infNFe/det/prod" << "1" << false;
        QTest::newRow("an element the layout lacks") << Leiaute::V310 << "NFe/infNFe/det/prod/vTroco" << "1" << false;
        const QString pag = QStringLiteral("NFe/infNFe/pag/detPag/");
        QTest::newRow("4.00: the means of payment") << Leiaute::V400 << pag + "tPag" << "99" << true;
        QTest::newRow("4.00: a means of one digit") << Leiaute::V400 << pag + "tPag" << "1" << false;
        QTest::newRow("4.00: a form of payment 2") << Leiaute::V400 << pag + "indPag" << "2" << false;
        QTest::newRow("4.00: no indPag in ide") << Leiaute::V400 << ide + "indPag" << "0" << false;
        QTest::newRow("3.10: no pag/detPag") << Leiaute::V310 << pag + "tPag" << "01" << false;
        QTest::newRow("4.00: a product without barcode") << Leiaute::V400 << prod + "cEAN" << "SEM GTIN" << true;
        QTest::newRow("3.10: no SEM GTIN") << Leiaute::V310 << prod + "cEAN" << "SEM GTIN" << false;
        QTest::newRow("4.00: an alphanumeric CNPJ") << Leiaute::V400 << "NFe/infNFe/emit/CNPJ" << "12ABC34501DE35" << true;
        QTest::newRow("3.10: CNPJ of digits only") << Leiaute::V310 << "NFe/infNFe/emit/CNPJ" << "12ABC34501DE35" << false;
        QTest::newRow("4.00: the FCP total") << Leiaute::V400 << "NFe/infNFe/total/ICMSTot/vFCP" << "0.00" << true;
        QTest::newRow("4.00: indIntermed 2") << Leiaute::V400 << ide + "indIntermed" << "2" << false;
        QTest::newRow("4.00: a batch's manufacture date") << Leiaute::V400 << prod + "rastro/dFab" << "2015-12-10" << true;
        // clang-format on
    }
    void values() {
        QFETCH(Leiaute, layout);
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        const QString refusal = LayoutTypes::nfe(layout).refusal(path, value);
        QVERIFY2(refusal.isEmpty() == accepted, qPrintable(refusal));
    }

    // What the user reads: the layout's words for the element and its type, and a short list.
    void refusalsQuoteTheLayout() {
        const LayoutTypes &types = LayoutTypes::nfe(Leiaute::V310);
        QCOMPARE(types.refusal(QStringLiteral("NFe/infNFe/ide/tpNF"), QStringLiteral("99")),
                 QStringLiteral("Tipo do Documento Fiscal (0 - entrada; 1 - saída); valores do leiaute: 0, 1"));
        const QString decimal = types.refusal(QStringLiteral("NFe/infNFe/det/prod/vProd"), QStringLiteral("-1"));
        QVERIFY2(decimal.contains(QStringLiteral("TDec_1302: Tipo Decimal com 15 dígitos, sendo 13 de corpo e 2 "
                                                 "decimais")),
                 qPrintable(decimal));
    }

    void occurrences() {
        const LayoutTypes &types = LayoutTypes::nfe(Leiaute::V310);
        QCOMPARE(types.maxOccurs(QStringLiteral("NFe/infNFe/det")), 990);
        QCOMPARE(types.maxOccurs(QStringLiteral("NFe/infNFe/transp/vol")), 5000);
        QCOMPARE(types.maxOccurs(QStringLiteral("NFe/infNFe/ide")), 1);
        QCOMPARE(types.maxOccurs(QStringLiteral("NFe/infNFe/nada")), 0);
        // The whole document is declared, in its order: the first and the last elements.
        QCOMPARE(types.paths().value(1), QStringLiteral("NFe/infNFe"));
        QVERIFY(types.paths().contains(QStringLiteral("NFe/infNFe/cana/deduc/vDed")));
        QVERIFY(types.paths().size() > 600);

        // 4.00 is read from its three files: the reform's groups declared in DFeTiposBasicos too.
        const LayoutTypes &v400 = LayoutTypes::nfe(Leiaute::V400);
        QCOMPARE(v400.maxOccurs(QStringLiteral("NFe/infNFe/det")), 990);
        QCOMPARE(v400.maxOccurs(QStringLiteral("NFe/infNFe/pag")), 1);
        QCOMPARE(v400.maxOccurs(QStringLiteral("NFe/infNFe/pag/detPag")), 100);
        QCOMPARE(v400.maxOccurs(QStringLiteral("NFe/infNFe/det/prod/rastro")), 500);
        QVERIFY(v400.element(QStringLiteral("NFe/infNFe/det/imposto/IBSCBS/gIBSCBS/vBC")));
        QVERIFY(v400.element(QStringLiteral("NFe/infNFe/infRespTec/CNPJ")));
        QVERIFY(!v400.element(QStringLiteral("NFe/infNFe/ide/indPag")));
        QCOMPARE(v400.paths().value(1), QStringLiteral("NFe/infNFe"));
        QVERIFY(v400.paths().size() > types.paths().size());
    }
};

QTEST_GUILESS_MAIN(TestLayoutTypes)
#include "test_layout_types.moc"
