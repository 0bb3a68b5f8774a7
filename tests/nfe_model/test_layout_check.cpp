// A document against its own layout, as the generation checks it before it is signed and the import
// before it reads it: each kind of fault found and located (the element, the item) by the layout
// that infNFe/@versao names, the signature left to the signer, and the patterns of both layouts run
// as the schema validator runs them.
#include "nfe_model/layout_check.h"
#include "nfe_model/nfe_v310.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <libxml/xmlregexp.h>

namespace {

// A signed document of layout 3.10, or an unsigned one of 4.00.
QByteArray Fixture(Leiaute leiaute = Leiaute::V310) {
    QFile f(leiaute == Leiaute::V310 ? QStringLiteral(QVNFE_FIXTURES_DIR "/nfe_assinada.xml")
                                     : QStringLiteral(QVNFE_FIXTURES_DIR "/nfe_400.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture with the first match of `from` replaced by `to` ("\\1" for its first group).
QByteArray Changed(const QString &from, const QString &to, Leiaute leiaute = Leiaute::V310) {
    const QString text = QString::fromUtf8(Fixture(leiaute));
    if (from.isEmpty()) return text.toUtf8();
    const QRegularExpressionMatch m =
        QRegularExpression(from, QRegularExpression::DotMatchesEverythingOption |
                                     QRegularExpression::InvertedGreedinessOption)
            .match(text);
    if (!m.hasMatch()) return {};
    QString replaced = to;
    replaced.replace(QStringLiteral("\\1"), m.captured(1));
    return (text.left(m.capturedStart()) + replaced + text.mid(m.capturedEnd())).toUtf8();
}

std::optional<LayoutFault> Check(const QByteArray &xml, LayoutScope scope) {
    return CheckLayout(*LoadXMLData(xml)->DocumentElement(), scope);
}

}  // namespace

Q_DECLARE_METATYPE(LayoutFault::Kind)
Q_DECLARE_METATYPE(Leiaute)

class TestLayoutCheck : public QObject {
    Q_OBJECT

private slots:
    void faults_data() {
        using Kind = LayoutFault::Kind;
        QTest::addColumn<Leiaute>("layout");  // of the fixture changed, and of the declaration at fault
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("whole");  // found by the whole check (true) or also by occurrences alone
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("item");
        const QString dest = QStringLiteral("NFe/infNFe/dest/");
        // clang-format off
        QTest::newRow("valid, signed") << Leiaute::V310 << "" << "" << true << Kind::Value << "" << 0;
        QTest::newRow("valid, not signed yet") << Leiaute::V310 << "<Signature.*</Signature>" << "" << true << Kind::Value << "" << 0;
        QTest::newRow("telephone of 5 digits") << Leiaute::V310 << "<fone>1932325555" << "<fone>12345" << true << Kind::Value << dest + "enderDest/fone" << 0;
        QTest::newRow("required element missing") << Leiaute::V310 << "<xBairro>CENTRO</xBairro>" << "" << true << Kind::Missing << dest + "enderDest/xBairro" << 0;
        QTest::newRow("none of a choice") << Leiaute::V310 << "<CNPJ>44555666000199</CNPJ>" << "" << true << Kind::Missing << dest + "CNPJ" << 0;
        QTest::newRow("required attribute missing") << Leiaute::V310 << "<det nItem=\"1\">" << "<det>" << true << Kind::Missing << "NFe/infNFe/det/@nItem" << 1;
        QTest::newRow("attribute undeclared") << Leiaute::V310 << "<det nItem=\"1\">" << "<det nItem=\"1\" x=\"1\">" << true << Kind::Undeclared << "NFe/infNFe/det" << 1;
        QTest::newRow("element undeclared") << Leiaute::V310 << "<cProd>" << "<vTroco>1</vTroco><cProd>" << true << Kind::Undeclared << "NFe/infNFe/det/prod" << 1;
        QTest::newRow("out of the layout's order") << Leiaute::V310 << "(<cNF>[^<]*</cNF>)\\s*<natOp>[^<]*</natOp>" << "<natOp>VENDA</natOp>\\1" << true << Kind::OutOfPlace << "NFe/infNFe/ide/cNF" << 0;
        QTest::newRow("two emit") << Leiaute::V310 << "(<emit>.*</emit>)" << "\\1\\1" << false << Kind::Excess << "NFe/infNFe/emit" << 0;
        QTest::newRow("two ICMS00") << Leiaute::V310 << "(<ICMS00>.*</ICMS00>)" << "\\1\\1" << false << Kind::Excess << "NFe/infNFe/det/imposto/ICMS/ICMS00" << 1;
        QTest::newRow("ICMS00 and ICMS40") << Leiaute::V310 << "(<ICMS00>.*</ICMS00>)" << "\\1<ICMS40><orig>0</orig><CST>40</CST></ICMS40>" << false << Kind::Together << "NFe/infNFe/det/imposto/ICMS/ICMS00" << 1;
        QTest::newRow("a fault in the second item") << Leiaute::V310 << "(<det nItem=\"1\">.*</det>)" << "\\1<det nItem=\"2\"><prod><cProd>2</cProd></prod></det>" << true << Kind::Missing << "NFe/infNFe/det/prod/cEAN" << 2;
        QTest::newRow("3.10 asks indPag") << Leiaute::V310 << "<indPag>1</indPag>" << "" << true << Kind::Missing << "NFe/infNFe/ide/indPag" << 0;
        QTest::newRow("3.10 has no pag/detPag") << Leiaute::V310 << "</transp>" << "</transp><pag><detPag><tPag>01</tPag><vPag>1.00</vPag></detPag></pag>" << true << Kind::Undeclared << "NFe/infNFe/pag" << 0;
        QTest::newRow("4.00, valid") << Leiaute::V400 << "" << "" << true << Kind::Value << "" << 0;
        QTest::newRow("4.00 has no ide/indPag") << Leiaute::V400 << "(<natOp>[^<]*</natOp>)" << "\\1<indPag>1</indPag>" << true << Kind::Undeclared << "NFe/infNFe/ide" << 0;
        QTest::newRow("4.00 asks pag") << Leiaute::V400 << "<pag>.*</pag>" << "" << true << Kind::Missing << "NFe/infNFe/pag" << 0;
        QTest::newRow("a means of one digit") << Leiaute::V400 << "<tPag>15</tPag>" << "<tPag>5</tPag>" << true << Kind::Value << "NFe/infNFe/pag/detPag/tPag" << 0;
        QTest::newRow("two pag") << Leiaute::V400 << "(<pag>.*</pag>)" << "\\1\\1" << false << Kind::Excess << "NFe/infNFe/pag" << 0;
        QTest::newRow("a barcode of 5 digits") << Leiaute::V400 << "<cEAN>SEM GTIN</cEAN>" << "<cEAN>12345</cEAN>" << true << Kind::Value << "NFe/infNFe/det/prod/cEAN" << 2;
        QTest::newRow("4.00 has no clEnq") << Leiaute::V400 << "<IPI>" << "<IPI><clEnq>A1</clEnq>" << true << Kind::Undeclared << "NFe/infNFe/det/imposto/IPI" << 1;
        QTest::newRow("a version the program does not know") << Leiaute::V400 << "versao=\"4.00\"" << "versao=\"2.00\"" << true << Kind::Version << "NFe/infNFe/@versao" << 0;
        // clang-format on
    }
    void faults() {
        QFETCH(Leiaute, layout);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, whole);
        QFETCH(LayoutFault::Kind, kind);
        QFETCH(QString, path);
        QFETCH(int, item);
        const QByteArray xml = Changed(from, to, layout);
        QVERIFY2(!xml.isEmpty(), qPrintable(from));
        const std::optional<LayoutFault> fault = Check(xml, LayoutScope::Whole);
        const std::optional<LayoutFault> excess = Check(xml, LayoutScope::Occurrences);
        if (path.isEmpty()) {
            QVERIFY2(!fault, qPrintable(fault ? fault->element->path + QLatin1Char(' ') + fault->rule : QString()));
            QVERIFY(!excess);
            return;
        }
        QVERIFY(fault);
        QCOMPARE(fault->kind, kind);
        QCOMPARE(fault->element->path, path);
        QCOMPARE(fault->element, LayoutTypes::nfe(layout).element(path));
        QCOMPARE(fault->item, item);
        // The import refuses only what occurs too often: a missing group is read as empty.
        QCOMPARE(bool(excess), !whole);
        if (excess) QCOMPARE(excess->element->path, path);
    }

    void faultsSayWhat() {
        const auto telephone = Check(Changed(QStringLiteral("<fone>1932325555"), QStringLiteral("<fone>12345")),
                                     LayoutScope::Whole);
        QVERIFY(telephone);
        QCOMPARE(telephone->value, QStringLiteral("12345"));
        QCOMPARE(telephone->rule, QStringLiteral("6 a 14 dígitos"));
        const auto twice = Check(Changed(QStringLiteral("(<emit>.*</emit>)"), QStringLiteral("\\1\\1")),
                                 LayoutScope::Occurrences);
        QVERIFY(twice);
        QCOMPARE(twice->count, 2);
        QCOMPARE(twice->allowed, 1);
        const auto both = Check(Changed(QStringLiteral("<CNPJ>44555666000199</CNPJ>"),
                                        QStringLiteral("<CNPJ>44555666000199</CNPJ><CPF>12345678909</CPF>")),
                                LayoutScope::Whole);
        QVERIFY(both);
        QCOMPARE(both->kind, LayoutFault::Kind::Together);
        QCOMPARE(both->others.value(0)->path, QStringLiteral("NFe/infNFe/dest/CPF"));
    }

    // The layout a document names, for the readers that treat the two layouts apart.
    void documentsNameTheirLayout() {
        const auto layoutOf = [](const QByteArray &xml) { return LeiauteDoDocumento(*LoadXMLData(xml)->DocumentElement()); };
        QCOMPARE(layoutOf(Fixture(Leiaute::V310)), std::optional<Leiaute>(Leiaute::V310));
        QCOMPARE(layoutOf(Fixture(Leiaute::V400)), std::optional<Leiaute>(Leiaute::V400));
        QCOMPARE(layoutOf(Changed(QStringLiteral("versao=\"4.00\""), QStringLiteral("versao=\"2.00\""), Leiaute::V400)),
                 std::nullopt);
        const QByteArray bare = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>";
        const std::shared_ptr<IXMLDocument> document = LoadXMLData(bare);
        QCOMPARE(LeiauteDoDocumento(*document->DocumentElement()), std::nullopt);
        QCOMPARE(document->SaveToXML(), LoadXMLData(bare)->SaveToXML());  // nothing made by the reading
    }

    // A root in another namespace is not the layout's NFe: refused whole, and the import's reading,
    // which refuses it with its own words, is not told of an occurrence that is no fault.
    void rootOfAnotherNamespace() {
        const QByteArray xml = Changed(QStringLiteral("http://www.portalfiscal.inf.br/nfe"),
                                       QStringLiteral("Http://www.portalfiscal.inf.br/nfe"));
        const auto fault = Check(xml, LayoutScope::Whole);
        QVERIFY(fault);
        QCOMPARE(fault->kind, LayoutFault::Kind::Undeclared);
        QVERIFY(!Check(xml, LayoutScope::Occurrences));
    }

    // The rule in a few words, for the message that names the field.
    void rules_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("rule");
        // clang-format off
        QTest::newRow("telephone") << "NFe/infNFe/dest/enderDest/fone" << "12345" << "6 a 14 dígitos";
        QTest::newRow("CEP") << "NFe/infNFe/dest/enderDest/CEP" << "1234" << "8 dígitos";
        QTest::newRow("NCM") << "NFe/infNFe/det/prod/NCM" << "123" << "2 dígitos ou 8 dígitos";
        QTest::newRow("issuer's IE") << "NFe/infNFe/emit/IE" << "1" << "2 a 14 dígitos ou \"ISENTO\"";
        QTest::newRow("a name too long") << "NFe/infNFe/ide/natOp" << QString(61, u'V') << "de 1 a 60 caracteres";
        QTest::newRow("a name left empty") << "NFe/infNFe/ide/natOp" << "" << "de 1 a 60 caracteres";
        QTest::newRow("a name with a blank at the end") << "NFe/infNFe/emit/xNome" << "Padaria " << "sem espaço no início ou no fim e sem quebras de linha ou tabulações";
        QTest::newRow("a code out of its list") << "NFe/infNFe/ide/tpNF" << "9" << "valores do leiaute: 0, 1";
        QTest::newRow("an amount") << "NFe/infNFe/det/prod/vProd" << "-1" << "Tipo Decimal com 15 dígitos, sendo 13 de corpo e 2 decimais";
        QTest::newRow("accepted") << "NFe/infNFe/dest/enderDest/fone" << "1133334444" << "";
        // clang-format on
    }
    void rules() {
        QFETCH(QString, path);
        QFETCH(QString, value);
        QFETCH(QString, rule);
        const LayoutTypes::Element *e = LayoutTypes::nfe(Leiaute::V310).element(path);
        QVERIFY(e);
        QCOMPARE(LayoutTypes::rule(*e, value), rule);
    }

    // Every pattern of the layout, run on probes, answers as libxml2's own engine of the schema's
    // regular expressions; where that engine is known to answer wrong, as Qt's.
    void patternsAnswerAsTheSchemaValidator_data() {
        QTest::addColumn<Leiaute>("layout");
        QTest::newRow("3.10") << Leiaute::V310;
        QTest::newRow("4.00") << Leiaute::V400;
    }
    void patternsAnswerAsTheSchemaValidator() {
        QFETCH(Leiaute, layout);
        const LayoutTypes &types = LayoutTypes::nfe(layout);
        const QStringList probes = {
            "", "0", "1", "01", "9", "12", "123", "12345", "123456", "12345678", "1234567890123456", "0.00", "0.0",
            "1.5", "10.25", "150.00", "100.0000", "1000.00", "0.0001", "-1", "1,5", " 1", "ISENTO", "isento", "SP",
            "EX", "ABC1234", "AB12345", "A", "Ab", "Padaria", "Padaria ", " Padaria", "Pa\ndaria", "Indústria São João",
            "ÿ", "Ā", "٣", "3.10", "2015-12-10T09:30:00-02:00", "2015-12-10T09:30:00", "2016-02-29", "2015-02-29",
            "12:30:00", "24:00:00", "12/2015", "NFe12345678901234567890123456789012345678901234",
            "12345678901234567890123456789012345678901234", "AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA",
            "https://x?chNFe=1", "SEM GTIN", "12ABC34501DE35", "7891234567895"};
        int patterns = 0;
        for (const QString &path : types.paths()) {
            const LayoutTypes::Element *e = types.element(path);
            if (!e->type) continue;
            for (const LayoutTypes::Facets &step : e->type->steps) {
                for (const QString &text : step.patterns ? step.patterns->texts() : QStringList()) {
                    ++patterns;
                    const LayoutPattern ours(text);
                    xmlRegexpPtr theirs = xmlRegexpCompile(BAD_CAST text.toUtf8().constData());
                    QVERIFY2(theirs, qPrintable(text));
                    // Two counted runs of one class as alternatives (the codes of cBenef, 4.00):
                    // libxml2's engine takes a text of 17 characters for one of 8 or 10.
                    const bool libxml2Wrong = text.contains(QStringLiteral("[!-ÿ]{8}|[!-ÿ]{10}"));
                    const QRegularExpression qt(QRegularExpression::anchoredPattern(text));
                    for (const QString &probe : probes) {
                        const QByteArray utf8 = probe.toUtf8();
                        const bool expected = libxml2Wrong ? qt.match(probe).hasMatch()
                                                           : xmlRegexpExec(theirs, BAD_CAST utf8.constData()) == 1;
                        QVERIFY2(ours.matches(utf8) == expected, qPrintable(text + QStringLiteral(" / ") + probe));
                    }
                    xmlRegFreeRegexp(theirs);
                }
            }
        }
        QVERIFY(patterns > 150);
    }
};

QTEST_GUILESS_MAIN(TestLayoutCheck)
#include "test_layout_check.moc"
