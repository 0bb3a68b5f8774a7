// The layout's value types as the program reads them from the authority's schema: the copy built
// into the program is the published one, every element of the document has its path, and each
// type accepts what the schema accepts (ranges and signs of the decimals, the lists of the codes,
// the patterns and lengths of the texts) and nothing else; the items are at most 990.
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

class TestLayoutTypes : public QObject {
    Q_OBJECT

private slots:
    void builtInSchemaIsThePublishedOne_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("layout") << "leiauteNFe_v3.10.xsd";
        QTest::newRow("basic types") << "tiposBasico_v3.10.xsd";
    }
    void builtInSchemaIsThePublishedOne() {
        QFETCH(QString, file);
        const QByteArray published = Read(testsupport::SchemasDir() + QStringLiteral("/PL_008i2/") + file);
        QVERIFY(!published.isEmpty());
        QCOMPARE(Read(QStringLiteral(":/qvnfe/leiaute/") + file), published);
    }

    void values_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        const QString prod = QStringLiteral("NFe/infNFe/det/prod/");
        const QString ide = QStringLiteral("NFe/infNFe/ide/");
        // clang-format off
        QTest::newRow("vProd, 13 digits and 2 decimals") << prod + "vProd" << "9999999999999.99" << true;
        QTest::newRow("vProd past 64 bits") << prod + "vProd" << "922337203685477.5807" << false;
        QTest::newRow("vProd of 14 digits") << prod + "vProd" << "10000000000000.00" << false;
        QTest::newRow("vProd negative") << prod + "vProd" << "-1.00" << false;
        QTest::newRow("vProd with a comma") << prod + "vProd" << "150,00" << false;
        QTest::newRow("vProd with a blank") << prod + "vProd" << " 150.00" << false;
        QTest::newRow("qCom of 4 decimals") << prod + "qCom" << "2.1234" << true;
        QTest::newRow("qCom negative") << prod + "qCom" << "-2.0000" << false;
        QTest::newRow("vUnCom of 10 decimals") << prod + "vUnCom" << "1.0123456789" << true;
        QTest::newRow("CFOP 5102") << prod + "CFOP" << "5102" << true;
        QTest::newRow("CFOP 4102") << prod + "CFOP" << "4102" << false;
        QTest::newRow("CFOP of 3 digits") << prod + "CFOP" << "510" << false;
        QTest::newRow("cUF 29") << ide + "cUF" << "29" << true;
        QTest::newRow("cUF -1") << ide + "cUF" << "-1" << false;
        QTest::newRow("cUF 30") << ide + "cUF" << "30" << false;
        QTest::newRow("tpNF 1") << ide + "tpNF" << "1" << true;
        QTest::newRow("tpNF 99") << ide + "tpNF" << "99" << false;
        QTest::newRow("idDest 3") << ide + "idDest" << "3" << true;
        QTest::newRow("idDest 7") << ide + "idDest" << "7" << false;
        QTest::newRow("dhEmi with offset") << ide + "dhEmi" << "2015-12-10T09:30:00-02:00" << true;
        QTest::newRow("dhEmi without offset") << ide + "dhEmi" << "2015-12-10T09:30:00" << false;
        QTest::newRow("natOp of 60") << ide + "natOp" << QString(60, u'V') << true;
        QTest::newRow("natOp of 61") << ide + "natOp" << QString(61, u'V') << false;
        QTest::newRow("xNome with a line break") << "NFe/infNFe/emit/xNome" << "Padaria\nAlfa" << false;
        QTest::newRow("xNome with a trailing blank") << "NFe/infNFe/emit/xNome" << "Padaria " << false;
        QTest::newRow("xNome accented") << "NFe/infNFe/emit/xNome" << "Indústria São João" << true;
        QTest::newRow("orig 8") << "NFe/infNFe/det/imposto/ICMS/ICMS00/orig" << "8" << true;
        QTest::newRow("orig 9") << "NFe/infNFe/det/imposto/ICMS/ICMS00/orig" << "9" << false;
        QTest::newRow("pICMS 100") << "NFe/infNFe/det/imposto/ICMS/ICMS00/pICMS" << "100.0000" << true;
        QTest::newRow("pICMS 1000") << "NFe/infNFe/det/imposto/ICMS/ICMS00/pICMS" << "1000.00" << false;
        QTest::newRow("UF of the recipient") << "NFe/infNFe/dest/enderDest/UF" << "BA" << true;
        QTest::newRow("UF unknown") << "NFe/infNFe/dest/enderDest/UF" << "XX" << false;
        QTest::newRow("the item's number") << "NFe/infNFe/det/@nItem" << "990" << true;
        QTest::newRow("a group is no value") << "NFe/infNFe/det/prod" << "1" << false;
        QTest::newRow("an element the layout lacks") << "NFe/infNFe/det/prod/vTroco" << "1" << false;
        // clang-format on
    }
    void values() {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        const QString refusal = LayoutTypes::nfe().refusal(path, value);
        QVERIFY2(refusal.isEmpty() == accepted, qPrintable(refusal));
    }

    // What the user reads: the layout's words for the element and its type, and a short list.
    void refusalsQuoteTheLayout() {
        const LayoutTypes &types = LayoutTypes::nfe();
        QCOMPARE(types.refusal(QStringLiteral("NFe/infNFe/ide/tpNF"), QStringLiteral("99")),
                 QStringLiteral("Tipo do Documento Fiscal (0 - entrada; 1 - saída); valores do leiaute: 0, 1"));
        const QString decimal = types.refusal(QStringLiteral("NFe/infNFe/det/prod/vProd"), QStringLiteral("-1"));
        QVERIFY2(decimal.contains(QStringLiteral("TDec_1302: Tipo Decimal com 15 dígitos, sendo 13 de corpo e 2 "
                                                 "decimais")),
                 qPrintable(decimal));
    }

    void occurrences() {
        const LayoutTypes &types = LayoutTypes::nfe();
        QCOMPARE(types.maxOccurs(QStringLiteral("NFe/infNFe/det")), 990);
        QCOMPARE(types.maxOccurs(QStringLiteral("NFe/infNFe/transp/vol")), 5000);
        QCOMPARE(types.maxOccurs(QStringLiteral("NFe/infNFe/ide")), 1);
        QCOMPARE(types.maxOccurs(QStringLiteral("NFe/infNFe/nada")), 0);
        // The whole document is declared, in its order: the first and the last elements.
        QCOMPARE(types.paths().value(1), QStringLiteral("NFe/infNFe"));
        QVERIFY(types.paths().contains(QStringLiteral("NFe/infNFe/cana/deduc/vDed")));
        QVERIFY(types.paths().size() > 600);
    }
};

QTEST_GUILESS_MAIN(TestLayoutTypes)
#include "test_layout_types.moc"
