// The binding base: lookup and creation of members, lists, text rules, namespaces, casts,
// load and save, and the lifetime of handles.
#include "nfe_v310.h"
#include "schema_validation.h"
#include "test_helpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Small classes made for these tests, bound to elements of a test namespace.
// clang-format off
#define QVNFE_MEMBERS_TestRoot(A, T, E, L, S, N) \
    A(versao) \
    A(Id) T(nome) E(grupo, TestGroup) L(item, TestItem) S(codigo, TestCodeList) \
    N(Signature, TestSig, XMLDSIG_NAMESPACE)
#define QVNFE_MEMBERS_TestGroup(A, T, E, L, S, N) T(valor) T(outro)
#define QVNFE_MEMBERS_TestItem(A, T, E, L, S, N) A(n) T(texto)
#define QVNFE_MEMBERS_TestSig(A, T, E, L, S, N) T(DigestValue)
QVNFE_NODE(TestRoot)
QVNFE_NODE(TestGroup)
QVNFE_NODE(TestItem)
QVNFE_LIST(TestItem)
QVNFE_TEXT_LIST(TestCodeList)
QVNFE_NODE(TestSig)
QVNFE_NODE_IMPL(TestRoot)
QVNFE_NODE_IMPL(TestGroup)
QVNFE_NODE_IMPL(TestItem)
QVNFE_LIST_IMPL(TestItem)
QVNFE_TEXT_LIST_IMPL(TestCodeList)
QVNFE_NODE_IMPL(TestSig)
// clang-format on

namespace {

using testsupport::ErrorOf;

constexpr char TEST_NS[] = "urn:qvnfe:test";

std::shared_ptr<IXMLTestRoot> BindTest(const std::shared_ptr<IXMLDocument> &doc) {
    return GetDocBinding<IXMLTestRoot>(doc, "raiz", &NewTXMLTestRoot, TEST_NS);
}
std::shared_ptr<IXMLTestRoot> NewTest() { return BindTest(NewXMLDocument()); }
std::shared_ptr<IXMLTestRoot> LoadTest(const QByteArray &xml) { return BindTest(LoadXMLData(xml)); }

QByteArray Body(const std::shared_ptr<IXMLNode> &node) { return node->XML(); }

}  // namespace

class TestXmlBinding : public QObject {
    Q_OBJECT

private slots:
    void accessorsCreateMembersInOrderOfFirstTouch_data();
    void accessorsCreateMembersInOrderOfFirstTouch();
    void gettersReturnTheSameObjectAndCreateNothingTwice();
    void textRules_data();
    void textRules();
    void listOperations();
    void insertPositions_data();
    void insertPositions();
    void textItemLists();
    void memberInAnotherNamespace();
    void lookupMatchesNamespaceIgnoringCaseAndPrefix();
    void casts();
    void newNFeDeclarationAndNamespace();
    void loadNFeFailures_data();
    void loadNFeFailures();
    void signatureIsBoundInItsOwnNamespace();
    void saveWritesDeclarationUtf8AndNoIndentation();
    void loadDropsBlankTextAndReadsBom();
    void failedSaveRaisesAndKeepsTheOldFile();
    void handlesKeepTheDocumentAlive();
    void schemaHelpers();
};

void TestXmlBinding::accessorsCreateMembersInOrderOfFirstTouch_data() {
    QTest::addColumn<QString>("touch");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("read absent text element")
        << "nome" << QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><nome></nome></raiz>)");
    QTest::newRow("read absent attribute") << "versao" << QByteArray(R"(<raiz xmlns="urn:qvnfe:test" versao=""/>)");
    QTest::newRow("group before text keeps that order")
        << "grupo,nome" << QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><grupo/><nome></nome></raiz>)");
    QTest::newRow("text before group") << "nome,grupo"
                                       << QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><nome></nome><grupo/></raiz>)");
    QTest::newRow("list getter touches nothing") << "item" << QByteArray(R"(<raiz xmlns="urn:qvnfe:test"/>)");
}

void TestXmlBinding::accessorsCreateMembersInOrderOfFirstTouch() {
    QFETCH(QString, touch);
    QFETCH(QByteArray, expected);
    auto root = NewTest();
    for (const QString &member : touch.split(QLatin1Char(','))) {
        if (member == QLatin1String("nome")) QCOMPARE(root->Get_nome(), QString());
        if (member == QLatin1String("versao")) QCOMPARE(root->Get_versao(), QString());
        if (member == QLatin1String("grupo")) QVERIFY(!root->Get_grupo()->HasChildNodes());
        if (member == QLatin1String("item")) QCOMPARE(root->Get_item()->Count(), 0);
    }
    QCOMPARE(Body(root), expected);
}

void TestXmlBinding::gettersReturnTheSameObjectAndCreateNothingTwice() {
    auto root = NewTest();
    auto first = root->Get_grupo();
    first->Set_valor(QStringLiteral("1"));
    QCOMPARE(root->Get_grupo().get(), first.get());
    QCOMPARE(root->Get_item().get(), root->Get_item().get());
    root->Set_versao(QStringLiteral("3.10"));
    root->Set_versao(QStringLiteral("3.11"));
    QCOMPARE(Body(root),
             QByteArray(R"(<raiz xmlns="urn:qvnfe:test" versao="3.11"><grupo><valor>1</valor></grupo></raiz>)"));
    // A loaded group with two elements of the same tag: the first one is bound.
    auto loaded = LoadTest(
        R"(<raiz xmlns="urn:qvnfe:test"><grupo><valor>a</valor></grupo><grupo><valor>b</valor></grupo></raiz>)");
    QCOMPARE(loaded->Get_grupo()->Get_valor(), QStringLiteral("a"));
}

void TestXmlBinding::textRules_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("expectedText");  // or the error
    QTest::newRow("plain text") << QByteArray("<nome>abc</nome>") << "abc";
    QTest::newRow("character data counts as text") << QByteArray("<nome><![CDATA[a<b]]></nome>") << "a<b";
    QTest::newRow("entities decoded") << QByteArray("<nome>a &amp; b &lt; c</nome>") << "a & b < c";
    QTest::newRow("empty element gets an empty text") << QByteArray("<nome/>") << "";
    QTest::newRow("blank value kept") << QByteArray("<nome>  </nome>") << "  ";
    QTest::newRow("child element refused")
        << QByteArray("<nome><x/></nome>") << R"(Element "nome" does not contain a single text node)";
    QTest::newRow("text and element refused")
        << QByteArray("<nome>a<x/></nome>") << R"(Element "nome" does not contain a single text node)";
}

void TestXmlBinding::textRules() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, expectedText);
    auto root = LoadTest(R"(<raiz xmlns="urn:qvnfe:test">)" + xml + "</raiz>");
    QString got;
    try {
        got = root->Get_nome();
    } catch (const XmlError &e) {
        got = e.message();
        const QByteArray before = Body(root);
        QCOMPARE(ErrorOf<XmlError>([&] { root->Set_nome(QStringLiteral("x")); }), expectedText);
        QCOMPARE(Body(root), before);  // a refused write changes nothing
    }
    QCOMPARE(got, expectedText);
}

void TestXmlBinding::listOperations() {
    auto root = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome></raiz>)");
    auto items = root->Get_item();
    auto a = items->Add();
    a->Set_texto(QStringLiteral("a"));
    root->Get_grupo();
    auto b = items->Add();
    b->Set_texto(QStringLiteral("b"));
    QCOMPARE(items->Count(), 2);
    QCOMPARE(items->Get_Item(0)->Get_texto(), QStringLiteral("a"));
    QCOMPARE(items->Get_Item(1).get(), b.get());
    QCOMPARE(ErrorOf<XmlError>([&] { items->Get_Item(2); }), QStringLiteral("List index out of bounds (2)"));
    QCOMPARE(ErrorOf<XmlError>([&] { items->Get_Item(-1); }), QStringLiteral("List index out of bounds (-1)"));
    QCOMPARE(
        Body(root),
        QByteArray(
            R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome><item><texto>a</texto></item><grupo/><item><texto>b</texto></item></raiz>)"));

    QCOMPARE(items->Remove(b), 1);
    QCOMPARE(items->Remove(b), -1);
    QCOMPARE(b->Get_texto(), QStringLiteral("b"));  // a removed item stays usable while held
    items->Delete(0);
    QCOMPARE(ErrorOf<XmlError>([&] { items->Delete(0); }), QStringLiteral("List index out of bounds (0)"));
    items->Add();
    items->Add();
    items->Clear();
    QCOMPARE(items->Count(), 0);
    QCOMPARE(Body(root), QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome><grupo/></raiz>)"));
    QCOMPARE(a->Get_texto(), QStringLiteral("a"));
}

void TestXmlBinding::insertPositions_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("itemIndex");
    const QByteArray head = R"(<raiz xmlns="urn:qvnfe:test">)";
    QTest::newRow("0: before every other child") << 0 << head + "<item/><nome>n</nome><item>x</item></raiz>" << 0;
    QTest::newRow("counted among all children") << 1 << head + "<nome>n</nome><item/><item>x</item></raiz>" << 0;
    QTest::newRow("child count appends") << 2 << head + "<nome>n</nome><item>x</item><item/></raiz>" << 1;
    QTest::newRow("-1 appends") << -1 << head + "<nome>n</nome><item>x</item><item/></raiz>" << 1;
    QTest::newRow("past the end refused") << 3 << head + "<nome>n</nome><item>x</item></raiz>" << -1;
    QTest::newRow("negative refused") << -2 << head + "<nome>n</nome><item>x</item></raiz>" << -1;
}

void TestXmlBinding::insertPositions() {
    QFETCH(int, index);
    QFETCH(QByteArray, expected);
    QFETCH(int, itemIndex);
    auto root = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome><item>x</item></raiz>)");
    auto items = root->Get_item();
    if (itemIndex < 0) {
        QCOMPARE(ErrorOf<XmlError>([&] { items->Insert(index); }),
                 QStringLiteral("List index out of bounds (%1)").arg(index));
    } else {
        auto inserted = items->Insert(index);
        QCOMPARE(items->Get_Item(itemIndex).get(), inserted.get());
    }
    QCOMPARE(Body(root), expected);
}

void TestXmlBinding::textItemLists() {
    auto root = NewTest();
    auto codes = root->Get_codigo();
    codes->Add(QStringLiteral("A&B"));
    codes->Insert(0, QStringLiteral("first"));
    QCOMPARE(codes->Count(), 2);
    QCOMPARE(codes->Get_Item(0), QStringLiteral("first"));
    QCOMPARE(codes->Get_Item(1), QStringLiteral("A&B"));
    QCOMPARE(Body(root),
             QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><codigo>first</codigo><codigo>A&amp;B</codigo></raiz>)"));
    auto loaded = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><codigo/></raiz>)");
    QCOMPARE(loaded->Get_codigo()->Get_Item(0), QString());
}

void TestXmlBinding::memberInAnotherNamespace() {
    // Created on a document that lacks it: its own default namespace declaration.
    auto root = NewTest();
    root->Get_Signature()->Set_DigestValue(QStringLiteral("d"));
    const QByteArray created =
        R"(<raiz xmlns="urn:qvnfe:test"><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><DigestValue>d</DigestValue></Signature></raiz>)";
    QCOMPARE(Body(root), created);
    // Present in its namespace: found, nothing appended.
    const QByteArray signedXml =
        R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><DigestValue>abc=</DigestValue></Signature></raiz>)";
    auto loaded = LoadTest(signedXml);
    QCOMPARE(loaded->Get_Signature()->Get_DigestValue(), QStringLiteral("abc="));
    QCOMPARE(Body(loaded), signedXml);
    // Present only in the parent's namespace: not the member, a new one is made.
    auto wrong = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><Signature/></raiz>)");
    wrong->Get_Signature();
    QCOMPARE(wrong->ChildNodeCount(), 2);
}

void TestXmlBinding::lookupMatchesNamespaceIgnoringCaseAndPrefix() {
    auto prefixed = LoadTest(R"(<t:raiz xmlns:t="urn:qvnfe:test"><t:nome>p</t:nome></t:raiz>)");
    QCOMPARE(prefixed->Get_nome(), QStringLiteral("p"));
    prefixed->Get_grupo()->Set_valor(QStringLiteral("v"));  // created with the parent's prefix
    prefixed->Get_item()->Add();                            // prefix of the nearest declaration
    QCOMPARE(
        Body(prefixed),
        QByteArray(
            R"(<t:raiz xmlns:t="urn:qvnfe:test"><t:nome>p</t:nome><t:grupo><t:valor>v</t:valor></t:grupo><t:item/></t:raiz>)"));

    auto upper = LoadTest(R"(<raiz xmlns="URN:QVNFE:TEST"><nome>u</nome></raiz>)");
    QCOMPARE(upper->Get_nome(), QStringLiteral("u"));
    // Letter case of names counts.
    auto other = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><Nome>u</Nome></raiz>)");
    QCOMPARE(other->Get_nome(), QString());
    QCOMPARE(other->ChildNodeCount(), 2);
    // Another namespace is another element.
    auto foreign = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><nome xmlns="urn:other">f</nome></raiz>)");
    QCOMPARE(foreign->Get_nome(), QString());
    // Attributes match by name whatever their namespace.
    auto attr = LoadTest(R"(<raiz xmlns="urn:qvnfe:test" xmlns:o="urn:other" o:Id="x"/>)");
    QCOMPARE(attr->Get_Id(), QStringLiteral("x"));
}

void TestXmlBinding::casts() {
    auto root = NewTest();
    std::shared_ptr<IXMLNode> node = root->Get_grupo();
    QVERIFY(InterfaceCast<IXMLTestGroup>(node));
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<IXMLTestItem>(node); }), QStringLiteral("Interface not supported"));
    QVERIFY(!InterfaceCast<IXMLTestItem>(std::shared_ptr<IXMLNode>()));
    QCOMPARE(ErrorOf<XmlError>([&] { BindTest(LoadXMLData(R"(<outra xmlns="urn:qvnfe:test"/>)")); }),
             QStringLiteral("Interface not supported"));
}

void TestXmlBinding::newNFeDeclarationAndNamespace() {
    auto nfe = NewNFe();
    auto doc = nfe->OwnerDocument();
    QCOMPARE(doc->SaveToXML(),
             QByteArray("<?xml version=\"1.0\"?>\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"));
    doc->SetEncoding(QStringLiteral("UTF-8"));
    auto inf = nfe->Get_infNFe();
    QCOMPARE(nfe->Get_infNFe().get(), inf.get());
    QCOMPARE(inf->Get_versao(), QString());
    inf->Set_Id(QStringLiteral("NFe35"));
    nfe->Get_infNFeSupl()->Set_qrCode(QStringLiteral("https://q?p=1&a=2"));
    QCOMPARE(
        doc->SaveToXML(),
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
            "<infNFe versao=\"\" Id=\"NFe35\"/><infNFeSupl><qrCode>https://q?p=1&amp;a=2</qrCode></infNFeSupl></NFe>"));
}

void TestXmlBinding::loadNFeFailures_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedStart");
    QTest::newRow("nfeProc") << QByteArray(R"(<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe"><NFe/></nfeProc>)")
                             << "Interface not supported";
    QTest::newRow("NFe without namespace") << QByteArray("<NFe/>") << "Interface not supported";
    QTest::newRow("NFe in another namespace") << QByteArray(R"(<NFe xmlns="urn:x"/>)") << "Interface not supported";
    QTest::newRow("not well-formed") << QByteArray("<NFe>\n<infNFe></NFe>") << "";
}

void TestXmlBinding::loadNFeFailures() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedStart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nota.xml"));
    testsupport::WriteAll(path, content);
    const QString error = ErrorOf<XmlError>([&] { LoadNFe(path); });
    if (!expectedStart.isEmpty()) {
        QCOMPARE(error, expectedStart);
    } else {  // the parser's reason, the line and the start of the offending source line
        QVERIFY2(error.contains(QStringLiteral("\nLine: 2\n<infNFe></NFe>")), qPrintable(error));
    }
    QVERIFY(ErrorOf<XmlError>([&] {
                LoadNFe(dir.filePath(QStringLiteral("missing.xml")));
            }).contains(QStringLiteral("Line: 0")));
    QVERIFY(ErrorOf<XmlError>([&] { LoadNFe(QString()); }).contains(QStringLiteral("Line: 0")));
}

void TestXmlBinding::signatureIsBoundInItsOwnNamespace() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("assinada.xml"));
    testsupport::WriteAll(
        path,
        R"(<?xml version="1.0" encoding="UTF-8"?><NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe versao="3.10" Id="NFe1"/><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo/></Signature></NFe>)");
    auto nfe = LoadNFe(path);
    auto signature = nfe->Get_Signature();
    QCOMPARE(signature->NamespaceURI(), QString::fromLatin1(XMLDSIG_NAMESPACE));
    QCOMPARE(signature->ChildNodeCount(), 1);
    QCOMPARE(nfe->ChildNodeCount(), 2);

    auto unsignedNfe = NewNFe();
    unsignedNfe->Get_infNFe();
    unsignedNfe->Get_Signature();
    const QByteArray expected =
        R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe/><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"/></NFe>)";
    QCOMPARE(Body(unsignedNfe), expected);
}

void TestXmlBinding::saveWritesDeclarationUtf8AndNoIndentation() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nota.xml"));
    auto nfe = NewNFe();
    nfe->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    auto inf = nfe->Get_infNFe();
    inf->Set_versao(QStringLiteral("3.10"));
    nfe->Get_infNFeSupl()->Set_qrCode(QStringLiteral("Açúcar & Cia <Ltda> São João ß"));
    nfe->OwnerDocument()->SaveToFile(path);

    const QByteArray saved = testsupport::ReadAll(path);
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NFe"));
    QVERIFY(saved.contains(QString::fromUtf8("Açúcar &amp; Cia &lt;Ltda&gt; São João ß").toUtf8()));
    const QByteArray body = saved.mid(saved.indexOf('\n') + 1);
    QVERIFY(!body.contains('\n') && !body.contains("> <"));
    QCOMPARE(LoadNFe(path)->Get_infNFeSupl()->Get_qrCode(), QStringLiteral("Açúcar & Cia <Ltda> São João ß"));
}

void TestXmlBinding::loadDropsBlankTextAndReadsBom() {
    auto root = LoadTest(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raiz xmlns=\"urn:qvnfe:test\">\n  "
        "<nome>Jos\xC3\xA9</nome>\n  <grupo>\n    <valor>1</valor>\n  </grupo>\n</raiz>\n");
    QCOMPARE(root->ChildNodeCount(), 2);
    QCOMPARE(root->Get_nome(), QStringLiteral("José"));
    QCOMPARE(root->Get_grupo()->Get_valor(), QStringLiteral("1"));
    QCOMPARE(root->OwnerDocument()->Encoding(), QStringLiteral("UTF-8"));
    // Without a declaration none is written back.
    QCOMPARE(LoadXMLData("<a/>")->SaveToXML(), QByteArray("<a/>"));
}

void TestXmlBinding::failedSaveRaisesAndKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("arquivo"));
    testsupport::WriteAll(blocker, QByteArray());
    auto nfe = NewNFe();
    // A folder that cannot exist (below a regular file), which fails for root as well.
    QVERIFY(ErrorOf<XmlError>([&] {
                nfe->OwnerDocument()->SaveToFile(blocker + QStringLiteral("/nota.xml"));
            }).startsWith(QStringLiteral("Cannot save")));

    const QString good = dir.filePath(QStringLiteral("boa.xml"));
    nfe->Get_infNFe()->Set_versao(QStringLiteral("3.10"));
    nfe->OwnerDocument()->SaveToFile(good);
    const QByteArray before = testsupport::ReadAll(good);
    QVERIFY(!before.isEmpty());
    {  // a disk that fills up half-way through the write
        const testsupport::FileSizeLimit full(before.size() / 2);
        nfe->Get_infNFeSupl()->Set_qrCode(QString(400, QLatin1Char('x')));
        QVERIFY(ErrorOf<XmlError>([&] {
                    nfe->OwnerDocument()->SaveToFile(good);
                }).startsWith(QStringLiteral("Cannot save")));
    }
    nfe->OwnerDocument()->SetEncoding(QStringLiteral("NO-SUCH-ENCODING"));
    QVERIFY(ErrorOf<XmlError>([&] { nfe->OwnerDocument()->SaveToFile(good); }) != QStringLiteral("<no error>"));
    QCOMPARE(testsupport::ReadAll(good), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left
}

void TestXmlBinding::handlesKeepTheDocumentAlive() {
    std::shared_ptr<IXMLInfNFeSupl> inner;
    std::shared_ptr<IXMLTestItem> removed;
    {
        auto nfe = NewNFe();
        inner = nfe->Get_infNFeSupl();
        auto root = NewTest();
        removed = root->Get_item()->Add();
        root->Get_item()->Delete(0);
    }
    inner->Set_qrCode(QStringLiteral("still here"));
    QCOMPARE(inner->Get_qrCode(), QStringLiteral("still here"));
    QVERIFY(inner->OwnerDocument()->SaveToXML().contains("still here"));
    removed->Set_texto(QStringLiteral("x"));
    QCOMPARE(removed->Get_texto(), QStringLiteral("x"));
}

void TestXmlBinding::schemaHelpers() {
    QTemporaryDir dir;
    const QString copy = testsupport::CopySchemasWithOptionalSignature(QStringLiteral("PL_008i2"), dir.path());
    const QByteArray text = testsupport::ReadAll(copy + QStringLiteral("/leiauteNFe_v3.10.xsd"));
    const QByteArray optional = "ref=\"ds:Signature\" minOccurs=\"0\"";
    QCOMPARE(text.count(optional), 2);
    QVERIFY(!text.contains("minOccurs=\"0\" minOccurs=\"0\""));

    const QByteArray status =
        R"(<consStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="3.10"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>)";
    QCOMPARE(testsupport::ValidateAgainstSchema(status, copy + QStringLiteral("/consStatServ_v3.10.xsd")), QString());
    QVERIFY(!testsupport::ValidateAgainstSchema(QByteArray(status).replace("STATUS", "X"),
                                                copy + QStringLiteral("/consStatServ_v3.10.xsd"))
                 .isEmpty());
}

QTEST_GUILESS_MAIN(TestXmlBinding)
#include "test_xml_binding.moc"
