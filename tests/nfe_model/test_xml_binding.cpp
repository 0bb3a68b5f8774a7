// The binding base: lookup and creation of members, lists, text rules, namespaces, casts,
// load and save, and the lifetime of handles.
#include "nfe_model/nfe_v310.h"
#include "tests/support/libxml2_writer.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"

#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <libxml/parser.h>

#include <functional>

// Small classes made for these tests, bound to elements of a test namespace.
// clang-format off
#define QVNFE_MEMBERS_TestRoot(A, T, E, L, S, N) \
    A(versao) \
    A(Id) T(nome) E(grupo, TestGroup) L(item, TestItem) S(codigo, TestCodeList) \
    N(Signature, TestSig, XMLDSIG_NAMESPACE)
// The tests use these members as follows: versao and Id become attributes of raiz, nome is a text
// element, grupo a TestGroup child, item a list of TestItem, codigo a list of text elements, and
// Signature an element bound in the XML-DSig namespace.
#define QVNFE_MEMBERS_TestGroup(A, T, E, L, S, N) T(valor) T(outro)
#define QVNFE_MEMBERS_TestItem(A, T, E, L, S, N) A(n) T(texto)
#define QVNFE_MEMBERS_TestSig(A, T, E, L, S, N) T(DigestValue)
// Each bound class gets a declaration macro and an implementation macro. TestItem also gets a list
// class and TestCodeList a text-list class, which match the item and codigo members of TestRoot.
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

// Lookups compare this namespace without regard to letter case, as the upper-case URI case shows.
constexpr char TEST_NS[] = "urn:qvnfe:test";

std::shared_ptr<IXMLTestRoot> BindTest(const std::shared_ptr<IXMLDocument> &doc) {
    // On an empty document the binding creates a raiz root in TEST_NS. A loaded document whose
    // root has another name is refused with "Interface not supported".
    return GetDocBinding<IXMLTestRoot>(doc, "raiz", &NewTXMLTestRoot, TEST_NS);
}
std::shared_ptr<IXMLTestRoot> NewTest() { return BindTest(NewXMLDocument()); }
std::shared_ptr<IXMLTestRoot> LoadTest(const QByteArray &xml) { return BindTest(LoadXMLData(xml)); }

// The node's XML with no declaration, so expected strings start at the element itself.
QByteArray Body(const std::shared_ptr<IXMLNode> &node) { return node->XML(); }

// The document-type reproducer: one 10 kB entity referenced 40,000 times in an attribute.
QByteArray EntityExpansionBomb() {
    // 40,000 references of three bytes each make 120,000 bytes. With the 10,000-character entity
    // this gives a document of about 130 kB, whose attribute would expand to 400,000,000
    // characters.
    QByteArray references;
    for (int i = 0; i < 40000; ++i) references += "&a;";
    return "<!DOCTYPE NFe [<!ENTITY a \"" + QByteArray(10000, 'A') +
           "\">]>\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"3.10\" Id=\"" + references +
           "\"/></NFe>";
}

// Namespace, attribute `a` and text of the document element, or the load error.
QString RootValues(const QByteArray &xml) {
    // The three fields are joined by "|". The third field is empty unless the root holds a single
    // text node, so the expected strings end in "||" for roots without text.
    try {
        auto root = LoadXMLData(xml)->DocumentElement();
        const QString text = root->IsTextElement() ? root->Text() : QString();
        return root->NamespaceURI() + QLatin1Char('|') + root->GetAttribute(QStringLiteral("a")) + QLatin1Char('|') +
               text;
    } catch (const XmlError &e) {
        // A load failure returns the error message instead of values, so a failed round trip shows
        // up as a mismatch.
        return e.message();
    }
}

// A document parsed by libxml2 alone, as the node layer's own loader would refuse it.
std::shared_ptr<TXMLDocument> ParsedWithoutChecks(const QByteArray &xml) {
    // Only XML_PARSE_NONET is passed, so the DOCTYPE and entity reference nodes reach the node
    // layer unchanged.
    return TXMLDocument::Make(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET),
                              false);
}

}  // namespace

// Test slots for the binding layer; the _data slots feed rows to the slot of the same name.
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
    void loadRefusesDocumentTypeDeclarations_data();
    void loadRefusesDocumentTypeDeclarations();
    void nodeObjectsOnlyForTreeNodes_data();
    void nodeObjectsOnlyForTreeNodes();
    void textNodesOfALoadedDocument_data();
    void textNodesOfALoadedDocument();
    void saveReadsBackTheSameValues_data();
    void saveReadsBackTheSameValues();
    void saveWritesWhatLibxml2Writes_data();
    void saveWritesWhatLibxml2Writes();
    void saveRefusesWhatXmlCannotCarry_data();
    void saveRefusesWhatXmlCannotCarry();
    void listsFollowEveryChangeOfTheirParent();
    void handlesKeepTheDocumentAlive();
    void schemaHelpers();
};

void TestXmlBinding::accessorsCreateMembersInOrderOfFirstTouch_data() {
    // A comma-separated list of members, read in that order on a new root.
    QTest::addColumn<QString>("touch");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("read absent text element")
        << "nome" << QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><nome></nome></raiz>)");
    // Reading an absent attribute creates it with an empty value.
    QTest::newRow("read absent attribute") << "versao" << QByteArray(R"(<raiz xmlns="urn:qvnfe:test" versao=""/>)");
    QTest::newRow("group before text keeps that order")
        << "grupo,nome" << QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><grupo/><nome></nome></raiz>)");
    QTest::newRow("text before group") << "nome,grupo"
                                       << QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><nome></nome><grupo/></raiz>)");
    // Getting the list object creates no element; only Add or Insert would.
    QTest::newRow("list getter touches nothing") << "item" << QByteArray(R"(<raiz xmlns="urn:qvnfe:test"/>)");
}

void TestXmlBinding::accessorsCreateMembersInOrderOfFirstTouch() {
    QFETCH(QString, touch);
    QFETCH(QByteArray, expected);
    auto root = NewTest();
    // Members are touched in the order listed, and each getter must return an empty value.
    for (const QString &member : touch.split(QLatin1Char(','))) {
        if (member == QLatin1String("nome")) QCOMPARE(root->Get_nome(), QString());
        if (member == QLatin1String("versao")) QCOMPARE(root->Get_versao(), QString());
        if (member == QLatin1String("grupo")) QVERIFY(!root->Get_grupo()->HasChildNodes());
        if (member == QLatin1String("item")) QCOMPARE(root->Get_item()->Count(), 0);
    }
    // The resulting XML shows that elements are created in the order they are first touched,
    // whatever order the class declares them in.
    QCOMPARE(Body(root), expected);
}

void TestXmlBinding::gettersReturnTheSameObjectAndCreateNothingTwice() {
    auto root = NewTest();
    auto first = root->Get_grupo();
    first->Set_valor(QStringLiteral("1"));
    // Repeated getters return the same object, so a value set through the first handle is seen
    // through the second.
    QCOMPARE(root->Get_grupo().get(), first.get());
    QCOMPARE(root->Get_item().get(), root->Get_item().get());
    root->Set_versao(QStringLiteral("3.10"));
    // A second set replaces the attribute value; the output holds versao once, with 3.11.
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
    // Either the text that Get_nome should return or the error message that Get_nome and Set_nome
    // should both raise.
    QTest::addColumn<QString>("expectedText");  // or the error
    QTest::newRow("plain text") << QByteArray("<nome>abc</nome>") << "abc";
    QTest::newRow("character data counts as text") << QByteArray("<nome><![CDATA[a<b]]></nome>") << "a<b";
    QTest::newRow("entities decoded") << QByteArray("<nome>a &amp; b &lt; c</nome>") << "a & b < c";
    // An empty element reads as an empty string instead of raising an error.
    QTest::newRow("empty element gets an empty text") << QByteArray("<nome/>") << "";
    QTest::newRow("blank value kept") << QByteArray("<nome>  </nome>") << "  ";
    // Any element child, with or without text beside it, makes the element not a text element, and
    // both reading and writing are refused.
    QTest::newRow("child element refused")
        << QByteArray("<nome><x/></nome>") << R"(Element "nome" does not contain a single text node)";
    QTest::newRow("text and element refused")
        << QByteArray("<nome>a<x/></nome>") << R"(Element "nome" does not contain a single text node)";
}

void TestXmlBinding::textRules() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, expectedText);
    // Each row's fragment is placed inside raiz, so nome is found as a child of the root.
    auto root = LoadTest(R"(<raiz xmlns="urn:qvnfe:test">)" + xml + "</raiz>");
    QString got;
    try {
        // Throws for the refused rows; the setter is then tried in the catch block.
        got = root->Get_nome();
        // The text that was read, or made, takes a new value.
        root->Set_nome(QStringLiteral("novo"));
        QCOMPARE(root->Get_nome(), QStringLiteral("novo"));
    } catch (const XmlError &e) {
        got = e.message();
        const QByteArray before = Body(root);
        // The setter raises the same message as the getter for an element that is not a single
        // text node.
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
    // Creating grupo between the two Adds shows that Add appends at the end of the parent, not
    // directly after the last item.
    root->Get_grupo();
    auto b = items->Add();
    b->Set_texto(QStringLiteral("b"));
    QCOMPARE(items->Count(), 2);
    QCOMPARE(items->Get_Item(0)->Get_texto(), QStringLiteral("a"));
    QCOMPARE(items->Get_Item(1).get(), b.get());
    QCOMPARE(ErrorOf<XmlError>([&] { items->Get_Item(2); }), QStringLiteral("List index out of bounds (2)"));
    // Negative indices are refused like indices past the end, with the index in the message.
    QCOMPARE(ErrorOf<XmlError>([&] { items->Get_Item(-1); }), QStringLiteral("List index out of bounds (-1)"));
    QCOMPARE(
        Body(root),
        QByteArray(
            R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome><item><texto>a</texto></item><grupo/><item><texto>b</texto></item></raiz>)"));

    // Remove returns the position the item had among the items, here 1, and -1 once the item is no
    // longer in the list.
    QCOMPARE(items->Remove(b), 1);
    QCOMPARE(items->Remove(b), -1);
    QCOMPARE(b->Get_texto(), QStringLiteral("b"));  // a removed item stays usable while held
    items->Delete(0);
    // After Delete(0) the list is empty, so a second Delete(0) is out of range.
    QCOMPARE(ErrorOf<XmlError>([&] { items->Delete(0); }), QStringLiteral("List index out of bounds (0)"));
    items->Add();
    items->Add();
    // Clear removes only the item elements; nome and grupo stay, as the body below shows.
    items->Clear();
    QCOMPARE(items->Count(), 0);
    QCOMPARE(Body(root), QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome><grupo/></raiz>)"));
    // A handle held before Delete still reads its value after its element has left the tree.
    QCOMPARE(a->Get_texto(), QStringLiteral("a"));
}

void TestXmlBinding::insertPositions_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("expected");
    // The position the inserted item should have in the list, or -1 when Insert must fail.
    QTest::addColumn<int>("itemIndex");
    const QByteArray head = R"(<raiz xmlns="urn:qvnfe:test">)";
    // The index counts all children of the parent, not just items. Before the insert, raiz holds
    // nome at 0 and item at 1.
    QTest::newRow("0: before every other child") << 0 << head + "<item/><nome>n</nome><item>x</item></raiz>" << 0;
    // Child index 1 places the new item after nome but before the existing item, so it becomes
    // item 0.
    QTest::newRow("counted among all children") << 1 << head + "<nome>n</nome><item/><item>x</item></raiz>" << 0;
    // An index equal to the child count, 2, appends, and the new item becomes the second item.
    QTest::newRow("child count appends") << 2 << head + "<nome>n</nome><item>x</item><item/></raiz>" << 1;
    QTest::newRow("-1 appends") << -1 << head + "<nome>n</nome><item>x</item><item/></raiz>" << 1;
    // Only -1 appends; 3 is past the child count and -2 is negative, so both leave the document
    // unchanged.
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
    // Add appends a text item and Insert(0) places one before it; "&" is escaped only in the
    // serialized output.
    codes->Add(QStringLiteral("A&B"));
    codes->Insert(0, QStringLiteral("first"));
    QCOMPARE(codes->Count(), 2);
    QCOMPARE(codes->Get_Item(0), QStringLiteral("first"));
    QCOMPARE(codes->Get_Item(1), QStringLiteral("A&B"));
    QCOMPARE(Body(root),
             QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><codigo>first</codigo><codigo>A&amp;B</codigo></raiz>)"));
    auto loaded = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><codigo/></raiz>)");
    // An empty codigo element reads as an empty string, not as an error.
    QCOMPARE(loaded->Get_codigo()->Get_Item(0), QString());
}

void TestXmlBinding::memberInAnotherNamespace() {
    // Created on a document that lacks it: its own default namespace declaration.
    auto root = NewTest();
    // Creating Signature on a document without one gives it its own default namespace declaration;
    // DigestValue inherits that namespace and declares nothing.
    root->Get_Signature()->Set_DigestValue(QStringLiteral("d"));
    const QByteArray created =
        R"(<raiz xmlns="urn:qvnfe:test"><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><DigestValue>d</DigestValue></Signature></raiz>)";
    QCOMPARE(Body(root), created);
    // Present in its namespace: found, nothing appended.
    const QByteArray signedXml =
        R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><DigestValue>abc=</DigestValue></Signature></raiz>)";
    auto loaded = LoadTest(signedXml);
    QCOMPARE(loaded->Get_Signature()->Get_DigestValue(), QStringLiteral("abc="));
    // Reading a member that is present in its namespace leaves the document byte for byte as it
    // was loaded.
    QCOMPARE(Body(loaded), signedXml);
    // Present only in the parent's namespace: not the member, a new one is made.
    auto wrong = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><Signature/></raiz>)");
    wrong->Get_Signature();
    // The existing Signature is in the test namespace, so a second Signature is appended and raiz
    // ends with two children.
    QCOMPARE(wrong->ChildNodeCount(), 2);
}

void TestXmlBinding::lookupMatchesNamespaceIgnoringCaseAndPrefix() {
    // A prefixed root and child still match, because lookup goes by namespace URI and not by
    // prefix.
    auto prefixed = LoadTest(R"(<t:raiz xmlns:t="urn:qvnfe:test"><t:nome>p</t:nome></t:raiz>)");
    QCOMPARE(prefixed->Get_nome(), QStringLiteral("p"));
    prefixed->Get_grupo()->Set_valor(QStringLiteral("v"));  // created with the parent's prefix
    prefixed->Get_item()->Add();                            // prefix of the nearest declaration
    QCOMPARE(
        Body(prefixed),
        QByteArray(
            R"(<t:raiz xmlns:t="urn:qvnfe:test"><t:nome>p</t:nome><t:grupo><t:valor>v</t:valor></t:grupo><t:item/></t:raiz>)"));

    // The namespace URI differs only in letter case and still matches.
    auto upper = LoadTest(R"(<raiz xmlns="URN:QVNFE:TEST"><nome>u</nome></raiz>)");
    QCOMPARE(upper->Get_nome(), QStringLiteral("u"));
    // Letter case of names counts.
    auto other = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><Nome>u</Nome></raiz>)");
    QCOMPARE(other->Get_nome(), QString());
    // Nome does not match nome, so reading appends a new empty nome next to it: two children.
    QCOMPARE(other->ChildNodeCount(), 2);
    // Another namespace is another element.
    auto foreign = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><nome xmlns="urn:other">f</nome></raiz>)");
    // nome in urn:other is not the member; the read returns empty text instead of that element's
    // "f".
    QCOMPARE(foreign->Get_nome(), QString());
    // Attributes match by name whatever their namespace.
    auto attr = LoadTest(R"(<raiz xmlns="urn:qvnfe:test" xmlns:o="urn:other" o:Id="x"/>)");
    QCOMPARE(attr->Get_Id(), QStringLiteral("x"));
}

void TestXmlBinding::casts() {
    auto root = NewTest();
    std::shared_ptr<IXMLNode> node = root->Get_grupo();
    // A node created as a TestGroup casts to its own interface.
    QVERIFY(InterfaceCast<IXMLTestGroup>(node));
    // Casting to an unrelated class raises an error instead of returning null.
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<IXMLTestItem>(node); }), QStringLiteral("Interface not supported"));
    // A null node casts to null without raising an error.
    QVERIFY(!InterfaceCast<IXMLTestItem>(std::shared_ptr<IXMLNode>()));
    // A root named outra cannot be bound as raiz, even in the right namespace.
    QCOMPARE(ErrorOf<XmlError>([&] { BindTest(LoadXMLData(R"(<outra xmlns="urn:qvnfe:test"/>)")); }),
             QStringLiteral("Interface not supported"));
}

void TestXmlBinding::newNFeDeclarationAndNamespace() {
    auto nfe = NewNFe();
    auto doc = nfe->OwnerDocument();
    // A new NF-e document has a declaration with no encoding and an empty root carrying the NF-e
    // default namespace.
    QCOMPARE(doc->SaveToXML(),
             QByteArray("<?xml version=\"1.0\"?>\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"));
    // After SetEncoding, the declaration written on save includes encoding="UTF-8".
    doc->SetEncoding(QStringLiteral("UTF-8"));
    auto inf = nfe->Get_infNFe();
    QCOMPARE(nfe->Get_infNFe().get(), inf.get());
    // Reading versao on the new infNFe creates it empty, which is why versao="" is written ahead
    // of Id.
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
    // Each row's content goes to a file so that LoadNFe is tested through its file path.
    testsupport::WriteAll(path, content);
    const QString error = ErrorOf<XmlError>([&] { LoadNFe(path); });
    if (!expectedStart.isEmpty()) {
        QCOMPARE(error, expectedStart);
    } else {  // the parser's reason, the line and the start of the offending source line
        // The message gives the parser's reason, then "Line: 2", then the start of the source line
        // that failed.
        QVERIFY2(error.contains(QStringLiteral("\nLine: 2\n<infNFe></NFe>")), qPrintable(error));
    }
    // A missing file and an empty path both fail with "Line: 0", since no line of content was ever
    // read.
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
    // The loaded Signature keeps its single SignedInfo child and is not replaced.
    QCOMPARE(signature->ChildNodeCount(), 1);
    // Two children, infNFe and Signature, so no second Signature was appended.
    QCOMPARE(nfe->ChildNodeCount(), 2);

    auto unsignedNfe = NewNFe();
    unsignedNfe->Get_infNFe();
    // infNFe is touched before Signature, so it is written first; the new Signature carries its
    // own namespace declaration.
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
    // The text mixes non-ASCII letters with the XML markup characters &, < and >.
    nfe->Get_infNFeSupl()->Set_qrCode(QStringLiteral("Açúcar & Cia <Ltda> São João ß"));
    nfe->OwnerDocument()->SaveToFile(path);

    const QByteArray saved = testsupport::ReadAll(path);
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NFe"));
    // The non-ASCII letters are written as plain UTF-8 bytes; only the markup characters are
    // escaped.
    QVERIFY(saved.contains(QString::fromUtf8("Açúcar &amp; Cia &lt;Ltda&gt; São João ß").toUtf8()));
    const QByteArray body = saved.mid(saved.indexOf('\n') + 1);
    // Everything after the declaration's newline holds no newline and no space between tags, so
    // the save adds no indentation.
    QVERIFY(!body.contains('\n') && !body.contains("> <"));
    QCOMPARE(LoadNFe(path)->Get_infNFeSupl()->Get_qrCode(), QStringLiteral("Açúcar & Cia <Ltda> São João ß"));

    // Saved in the memory of longer bytes: the same bytes, nothing of those, and a copy of them
    // that another holder keeps stays as it was.
    QByteArray memory(2 * saved.size(), 'x');
    // The buffer handed in is twice the saved size and filled with 'x'. The returned bytes still
    // equal the saved document, with none of that filler.
    QCOMPARE(nfe->OwnerDocument()->SaveToFile(path, std::move(memory)), saved);
    const QByteArray kept(2 * saved.size(), 'y');
    QCOMPARE(nfe->OwnerDocument()->SaveToFile(path, kept), saved);
    QCOMPARE(kept, QByteArray(2 * saved.size(), 'y'));
    QCOMPARE(testsupport::ReadAll(path), saved);
}

void TestXmlBinding::loadDropsBlankTextAndReadsBom() {
    auto root = LoadTest(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raiz xmlns=\"urn:qvnfe:test\">\n  "
        "<nome>Jos\xC3\xA9</nome>\n  <grupo>\n    <valor>1</valor>\n  </grupo>\n</raiz>\n");
    // Two children: the whitespace-only text between elements was dropped on load.
    QCOMPARE(root->ChildNodeCount(), 2);
    // The UTF-8 bytes after the byte order mark decode to an accented letter.
    QCOMPARE(root->Get_nome(), QStringLiteral("José"));
    QCOMPARE(root->Get_grupo()->Get_valor(), QStringLiteral("1"));
    // The encoding is taken from the declaration of the loaded document.
    QCOMPARE(root->OwnerDocument()->Encoding(), QStringLiteral("UTF-8"));
    // Without a declaration none is written back.
    QCOMPARE(LoadXMLData("<a/>")->SaveToXML(), QByteArray("<a/>"));
}

void TestXmlBinding::failedSaveRaisesAndKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("arquivo"));
    // An empty regular file named arquivo, used below as if it were a folder.
    testsupport::WriteAll(blocker, QByteArray());
    auto nfe = NewNFe();
    // A folder that cannot exist (below a regular file), which fails for root as well.
    QVERIFY(ErrorOf<XmlError>([&] {
                // The target path lies below a regular file, so the save fails with "Cannot save".
                nfe->OwnerDocument()->SaveToFile(blocker + QStringLiteral("/nota.xml"));
            }).startsWith(QStringLiteral("Cannot save")));

    const QString good = dir.filePath(QStringLiteral("boa.xml"));
    nfe->Get_infNFe()->Set_versao(QStringLiteral("3.10"));
    nfe->OwnerDocument()->SaveToFile(good);
    const QByteArray before = testsupport::ReadAll(good);
    QVERIFY(!before.isEmpty());
    {  // a disk that fills up half-way through the write
        // The limit is half the size of the good file. The 400-character qrCode set next makes the
        // new document larger than before, so the write cannot complete.
        const testsupport::FileSizeLimit full(before.size() / 2);
        nfe->Get_infNFeSupl()->Set_qrCode(QString(400, QLatin1Char('x')));
        QVERIFY(ErrorOf<XmlError>([&] {
                    nfe->OwnerDocument()->SaveToFile(good);
                }).startsWith(QStringLiteral("Cannot save")));
    }
    // An encoding name that cannot be used. Any error message passes, as long as the save raises
    // something.
    nfe->OwnerDocument()->SetEncoding(QStringLiteral("NO-SUCH-ENCODING"));
    QVERIFY(ErrorOf<XmlError>([&] { nfe->OwnerDocument()->SaveToFile(good); }) != QStringLiteral("<no error>"));
    // After all three failed saves, boa.xml still holds the bytes of the last good save.
    QCOMPARE(testsupport::ReadAll(good), before);
    // Exactly arquivo and boa.xml remain; the failed saves left no other file behind, hidden ones
    // included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left
}

void TestXmlBinding::loadRefusesDocumentTypeDeclarations_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    // The load error: reason, line, and the start of that line.
    auto refused = [](int line, const QByteArray &source) {
        return QStringLiteral("A document type declaration (<!DOCTYPE>) is not accepted\nLine: %1\n%2")
            .arg(line)
            .arg(QString::fromUtf8(source).left(40));
    };
    const QByteArray entityInContent = R"(<!DOCTYPE r [<!ENTITY e "abc">]><r>&e;</r>)";
    QTest::newRow("entity expansion in an attribute (130 kB)")
        << EntityExpansionBomb() << refused(1, EntityExpansionBomb());
    QTest::newRow("entity reference in content") << entityInContent << refused(1, entityInContent);
    QTest::newRow("external subset, after the declaration")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE NFe SYSTEM \"nfe.dtd\">\n<NFe/>")
        << refused(2, R"(<!DOCTYPE NFe SYSTEM "nfe.dtd">)");
    // With no DTD, an undeclared entity reference is a parser error of its own, not the DOCTYPE
    // message.
    QTest::newRow("undeclared entity without a DTD")
        << QByteArray("<r>\n&e;</r>") << QStringLiteral("Entity 'e' not defined\nLine: 2\n&e;</r>");
}

void TestXmlBinding::loadRefusesDocumentTypeDeclarations() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    // The same message must come from loading bytes, loading a document file and loading an NF-e
    // file.
    QCOMPARE(ErrorOf<XmlError>([&] { LoadXMLData(content); }), expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nota.xml"));
    testsupport::WriteAll(path, content);
    QCOMPARE(ErrorOf<XmlError>([&] { LoadXMLDocument(path); }), expected);
    QCOMPARE(ErrorOf<XmlError>([&] { LoadNFe(path); }), expected);
}

void TestXmlBinding::nodeObjectsOnlyForTreeNodes_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("expected");  // name of the first child's first child, or the error
    // An entity reference is libxml2 node type 5. Asking for a node object for it raises an error
    // naming the entity.
    QTest::newRow("entity reference") << QByteArray(R"(<!DOCTYPE r [<!ENTITY e "abc">]><r><x>&e;</x></r>)")
                                      << R"(Unsupported node "e" (type 5))";
    // Comment and text nodes report their node names, "comment" and "text"; a processing
    // instruction reports its target, "go".
    QTest::newRow("comment") << QByteArray("<r><x><!--c--></x></r>") << "comment";
    QTest::newRow("processing instruction") << QByteArray("<r><x><?go now?></x></r>") << "go";
    QTest::newRow("text") << QByteArray("<r><x>t</x></r>") << "text";
}

void TestXmlBinding::nodeObjectsOnlyForTreeNodes() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);
    auto doc = ParsedWithoutChecks(xml);
    // x is the first child of r, and its first child is the node under test.
    auto first = doc->DocumentElement()->ChildNode(0);
    QCOMPARE(first->ChildNodeCount(), 1);
    QString got;
    try {
        auto node = first->ChildNode(0);
        // Non-element nodes report no children.
        QCOMPARE(node->ChildNodeCount(), 0);  // only elements have children
        QVERIFY(!node->HasChildNodes());
        got = node->NodeName();
    } catch (const XmlError &e) {
        got = e.message();
    }
    QCOMPARE(got, expected);
}

void TestXmlBinding::textNodesOfALoadedDocument_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("1.00");
    QTest::newRow("empty after a change") << QString();
    QTest::newRow("long") << QStringLiteral("a text longer than two pointers, kept apart");
}

// The loader may keep a short text inside libxml2's node record, where an element keeps its
// attributes: a text node answers for attributes that it has none.
void TestXmlBinding::textNodesOfALoadedDocument() {
    QFETCH(QString, text);
    const auto doc = LoadXMLData("<r><x>ab</x></r>");
    const auto node = doc->DocumentElement()->ChildNode(0)->ChildNode(0);
    // The node is the text node "ab" inside x.
    QCOMPARE(node->Text(), QStringLiteral("ab"));
    QVERIFY(!node->HasAttribute(QStringLiteral("a")));
    QCOMPARE(node->GetAttribute(QStringLiteral("a")), QString());
    // On a text node SetAttribute has no effect: HasAttribute stays false and the saved output has
    // no attribute.
    node->SetAttribute(QStringLiteral("a"), QStringLiteral("v"));
    node->SetText(text);
    QVERIFY(!node->HasAttribute(QStringLiteral("a")));
    QCOMPARE(node->Text(), text);
    // The saved document carries the new text, which is "<r><x></x></r>" for the empty row.
    QCOMPARE(doc->SaveToXML(), QByteArray("<r><x>") + text.toUtf8() + "</x></r>");
}

void TestXmlBinding::saveReadsBackTheSameValues_data() {
    QTest::addColumn<QByteArray>("xml");
    // namespace|attribute a|text of the root, or the load error.
    QTest::addColumn<QString>("expected");  // RootValues of the loaded document
    // &lt; is decoded in the namespace URI, which must then be escaped again on save for the round
    // trip to hold.
    QTest::newRow("namespace with <") << QByteArray(R"(<r xmlns="urn:a&lt;b"/>)") << "urn:a<b||";
    QTest::newRow("namespace with & > and quotes")
        << QByteArray("<r xmlns=\"urn:a&amp;b&gt;&quot;\x27\"/>") << "urn:a&b>\"'||";
    // &amp;#38; decodes to the literal characters "&#38;", which must not be read a second time as
    // a character reference.
    QTest::newRow("namespace with an escaped reference")
        << QByteArray(R"(<r xmlns="urn:a&amp;#38;b"/>)") << "urn:a&#38;b||";
    QTest::newRow("namespace with white space references")
        << QByteArray(R"(<p:r xmlns:p="urn:a&#9;b&#10;c&#13;d"/>)") << "urn:a\tb\nc\rd||";
    QTest::newRow("attribute with every special character")
        << QByteArray("<r a=\"&lt;&amp;&gt;&quot;\x27&#9;&#10;&#13;\"/>") << "|<&>\"'\t\n\r|";
    // A literal CR in text would be turned into LF by end-of-line handling, and a literal ]]>
    // cannot appear in text, so the save must escape both.
    QTest::newRow("text with carriage return and ]]>") << QByteArray("<r>a&#13;b]]&gt;&amp;</r>") << "||a\rb]]>&";
    QTest::newRow("declared UTF-7") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?><r a=\"+AOk-\">+AOk-</r>")
                                    << "|é|é";
    QTest::newRow("declared ISO-8859-1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r a=\"\xe7\">S\xe3o</r>") << "|ç|São";
    // UTF-16 little-endian, with the byte order mark written first.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 with byte order mark and declaration")
        << QByteArray(utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"ß\">€</r>"))) << "|ß|€";
    QTest::newRow("no declaration") << QByteArray("<r a=\"ã\">ç</r>") << "|ã|ç";
}

void TestXmlBinding::saveReadsBackTheSameValues() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);
    // The values of the source itself, before any save.
    QCOMPARE(RootValues(xml), expected);
    const QByteArray saved = LoadXMLData(xml)->SaveToXML();
    QCOMPARE(RootValues(saved), expected);
    // Saving a saved copy must give the same bytes again.
    QCOMPARE(LoadXMLData(saved)->SaveToXML(), saved);
    // Written as UTF-8, and a declaration says so.
    QVERIFY(QString::fromUtf8(saved).toUtf8() == saved);
    // A source with a declaration, or a UTF-16 byte order mark before one, gets a UTF-8
    // declaration. A source without a declaration gets none.
    if (xml.startsWith("<?xml") || xml.startsWith("\xff\xfe"))
        QVERIFY2(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), saved.constData());
    else
        QVERIFY(!saved.startsWith("<?xml"));
}

// Each row is saved by the node layer and by a reference libxml2 writer from testsupport, and the
// two outputs must match.
void TestXmlBinding::saveWritesWhatLibxml2Writes_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("attribute");  // set on the root afterwards, when not empty
    QTest::addColumn<QString>("text");       // set as the text of the root's first child, when not empty
    QTest::newRow("empty root") << QByteArray("<r/>") << ""
                                << "";
    QTest::newRow("non-ASCII, UTF-8 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"ção € 𝄞\"><c>ção € 𝄞</c></r>") << ""
        << "";
    QTest::newRow("non-ASCII attribute, no declaration")
        << QByteArray("<r a=\"ção € 𝄞 ß\" b=\"x\"><c>ção</c></r>") << ""
        << "";
    QTest::newRow("non-ASCII attribute, declaration without encoding")
        << QByteArray("<?xml version=\"1.0\"?><r a=\"ãé\"><c/></r>") << "ü€𝄞\t\""
        << "";
    QTest::newRow("non-ASCII attribute, ISO-8859-1 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe7\xe3\"><c>\xe7</c></r>") << ""
        << "";
    QTest::newRow("namespaces and prefixes")
        << QByteArray(
               "<p:r xmlns:p=\"urn:a\" xmlns=\"urn:d\" xmlns:q=\"urn:&quot;'&amp;&lt;&#9;\" p:a=\"1\" q:b=\"2\">"
               "<c/><p:d>x</p:d><q:e xmlns:q=\"urn:e\"/></p:r>")
        << ""
        << "";
    QTest::newRow("xml prefix") << QByteArray("<r xml:lang=\"pt\" xml:space=\"preserve\"> </r>") << ""
                                << "";
    QTest::newRow("references in text and attributes")
        << QByteArray("<r a=\"&#13;&#10;&#9;&lt;&gt;&amp;&quot;'\">&#13;&lt;&gt;&amp;\"'\t\n</r>") << ""
        << "";
    QTest::newRow("CDATA sections")
        << QByteArray("<r><![CDATA[a]]]]><![CDATA[>b<&]]><![CDATA[]]><c><![CDATA[]]]]><![CDATA[>]]></c></r>") << ""
        << "";
    QTest::newRow("comments and processing instructions")
        << QByteArray("<?pi data?><!--antes--><r><!-- c --><?p?><?q x  y?>t<c/>u</r><!--depois-->") << ""
        << "";
    QTest::newRow("mixed content and depth") << QByteArray("<r>a<b>b<c>c<d/>d</c>e</b>f<g a=\"1\" b=\"\"/></r>") << ""
                                             << "";
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16") << QByteArray(utf16(QStringLiteral(
                                   "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"ß€\"><c>€</c></r>")))
                            << ""
                            << "";
    // The new attribute and the text mix markup characters, tab, LF and CR with non-ASCII
    // characters. The text also ends in ]]>.
    QTest::newRow("values set, no declaration")
        << QByteArray("<r><c/></r>") << QStringLiteral("São &<>\"\t\n\r 𝄞 \u20ac")
        << QStringLiteral("São &<>\"\t\n\r]]>");
    // The signed fixture is run through the same comparison as the small documents.
    QTest::newRow("signed NF-e") << testsupport::ReadAll(QStringLiteral(QVNFE_FIXTURES_DIR "/nfe_assinada.xml")) << ""
                                 << "";
}

void TestXmlBinding::saveWritesWhatLibxml2Writes() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, attribute);
    QFETCH(QString, text);
    const std::shared_ptr<IXMLDocument> document = LoadXMLData(xml);
    // The attribute is named novo and set on the root only when the row gives a value.
    if (!attribute.isEmpty()) document->DocumentElement()->SetAttribute(QStringLiteral("novo"), attribute);
    if (!text.isEmpty()) document->DocumentElement()->ChildNode(0)->SetText(text);
    // Both testsupport helpers must give the same bytes for the document.
    QCOMPARE(testsupport::WrittenBody(*document), testsupport::Libxml2Written(*document));
    const QByteArray node = document->DocumentElement()->XML();
    // A single node's XML must be a substring of the full reference output.
    QVERIFY(testsupport::Libxml2Written(*document).contains(node));
}

void TestXmlBinding::saveRefusesWhatXmlCannotCarry_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("attribute");
    QTest::addColumn<QString>("expected");
    // U+0001 is outside the characters that XML 1.0 allows, so the save refuses it and names the
    // element.
    QTest::newRow("control character in text")
        << QStringLiteral("a\x01z") << false << R"(Character U+0001 in "nome" cannot be written in XML)";
    QTest::newRow("control character in an attribute")
        << QStringLiteral("a\x1bz") << true << R"(Character U+001B in "raiz" cannot be written in XML)";
    // U+FFFE is also excluded from XML characters.
    QTest::newRow("noncharacter U+FFFE") << QString(QChar(0xFFFE)) << false
                                         << R"(Character U+FFFE in "nome" cannot be written in XML)";
    // Tab, LF and CR are allowed characters, so the save succeeds; the empty expected value marks
    // the row as one without an error.
    QTest::newRow("tab, line feed and carriage return are written")
        << QStringLiteral("a\tb\nc\rd") << true << QString();
}

void TestXmlBinding::saveRefusesWhatXmlCannotCarry() {
    QFETCH(QString, value);
    QFETCH(bool, attribute);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nota.xml"));
    auto root = NewTest();
    root->Set_Id(QStringLiteral("1"));
    // A first save with a valid Id puts known bytes in the file, which the failure branch checks
    // for.
    root->OwnerDocument()->SaveToFile(path);
    const QByteArray before = testsupport::ReadAll(path);
    if (attribute)
        root->Set_Id(value);
    else
        root->Set_nome(value);
    // ErrorOf gives "<no error>" when nothing is thrown, as the success branch checks.
    const QString error = ErrorOf<XmlError>([&] { root->OwnerDocument()->SaveToFile(path); });
    if (expected.isEmpty()) {
        QCOMPARE(error, QStringLiteral("<no error>"));
        // Tab, LF and CR in the attribute read back unchanged after the save.
        QCOMPARE(LoadTest(testsupport::ReadAll(path))->Get_Id(), value);
    } else {
        QCOMPARE(error, expected);
        // Serializing the node without saving raises the same error.
        QCOMPARE(ErrorOf<XmlError>([&] { Body(root); }), expected);
        // The refused save leaves the earlier file untouched.
        QCOMPARE(testsupport::ReadAll(path), before);
        // A namespace name escaped for the refused save is given back as it was.
        auto escaped = LoadXMLData("<r xmlns=\"urn:a&lt;b\"><c/></r>");
        auto child = escaped->DocumentElement()->ChildNode(0);
        child->SetText(value);
        QCOMPARE(ErrorOf<XmlError>([&] { escaped->SaveToXML(); }),
                 QString(expected).replace("\"nome\"", "\"c\"").replace("\"raiz\"", "\"c\""));
        // The namespace URI still reads back decoded after the failed save.
        QCOMPARE(escaped->DocumentElement()->NamespaceURI(), QStringLiteral("urn:a<b"));
    }
}

void TestXmlBinding::listsFollowEveryChangeOfTheirParent() {
    auto root = LoadTest(R"(<raiz xmlns="urn:qvnfe:test"><item n="1"/><nome>n</nome><item n="2"/></raiz>)");
    auto items = root->Get_item();
    // A list's own node operations show the parent's children, of their registered classes.
    QCOMPARE(items->ChildNode(0)->NodeName(), QStringLiteral("item"));
    QCOMPARE(items->Count(), 2);
    QCOMPARE(items->Get_Item(1)->Get_n(), QStringLiteral("2"));

    // Insert(0) counts all the parent's children, so the new item goes before item n=1.
    auto inserted = items->Insert(0);
    QCOMPARE(items->Count(), 3);
    QCOMPARE(items->Get_Item(0).get(), inserted.get());
    auto added = items->Add();
    QCOMPARE(items->Get_Item(3).get(), added.get());
    root->Get_grupo();  // another child: positions among the children move, items stay
    QCOMPARE(items->Count(), 4);
    // raiz now has six children: inserted, item n=1, nome, item n=2, added and grupo. Index 6
    // equals the child count, so the item is appended.
    QCOMPARE(items->Insert(6)->LocalName(), QStringLiteral("item"));
    QCOMPARE(items->Count(), 5);
    // inserted was item 0, so Remove reports 0, and item n=1 moves to the front.
    QCOMPARE(items->Remove(inserted), 0);
    QCOMPARE(items->Get_Item(0)->Get_n(), QStringLiteral("1"));
    // Deleting item 1, n=2, leaves n=1, added and the appended item, so added is now item 1.
    items->Delete(1);
    QCOMPARE(items->Count(), 3);
    QCOMPARE(items->Get_Item(1).get(), added.get());
    // Taken out by the document, as the signer does with an earlier signature.
    auto concrete = std::dynamic_pointer_cast<TXMLDocument>(root->OwnerDocument());
    // The node is detached through the document, not through the list, and the list count still
    // drops from 3 to 2.
    concrete->KeepDetached(std::dynamic_pointer_cast<TXMLNode>(added)->DomNode());
    QCOMPARE(items->Count(), 2);
    QCOMPARE(ErrorOf<XmlError>([&] { items->Get_Item(2); }), QStringLiteral("List index out of bounds (2)"));
    items->Clear();
    QCOMPARE(items->Count(), 0);
    items->Add()->Set_n(QStringLiteral("9"));
    QCOMPARE(items->Count(), 1);
    // The detached item is gone; nome, grupo and the new item n=9 remain.
    QCOMPARE(Body(root), QByteArray(R"(<raiz xmlns="urn:qvnfe:test"><nome>n</nome><grupo/><item n="9"/></raiz>)"));
}

void TestXmlBinding::handlesKeepTheDocumentAlive() {
    std::shared_ptr<IXMLInfNFeSupl> inner;
    std::shared_ptr<IXMLTestItem> removed;
    {
        auto nfe = NewNFe();
        inner = nfe->Get_infNFeSupl();
        auto root = NewTest();
        removed = root->Get_item()->Add();
        // When this scope ends, only inner and removed still refer to the two documents.
        root->Get_item()->Delete(0);
    }
    inner->Set_qrCode(QStringLiteral("still here"));
    QCOMPARE(inner->Get_qrCode(), QStringLiteral("still here"));
    // inner's OwnerDocument still works after the local NF-e handle is gone, and its save contains
    // the new value.
    QVERIFY(inner->OwnerDocument()->SaveToXML().contains("still here"));
    // An item deleted from its list stays writable while the handle is held.
    removed->Set_texto(QStringLiteral("x"));
    QCOMPARE(removed->Get_texto(), QStringLiteral("x"));
}

void TestXmlBinding::schemaHelpers() {
    QTemporaryDir dir;
    // The copy of the schemas changes the Signature references to minOccurs="0".
    const QString copy = testsupport::CopySchemasWithOptionalSignature(QStringLiteral("PL_008i2"), dir.path());
    const QByteArray text = testsupport::ReadAll(copy + QStringLiteral("/leiauteNFe_v3.10.xsd"));
    const QByteArray optional = "ref=\"ds:Signature\" minOccurs=\"0\"";
    // Each of the two Signature references carries the attribute exactly once.
    QCOMPARE(text.count(optional), 2);
    QVERIFY(!text.contains("minOccurs=\"0\" minOccurs=\"0\""));

    const QByteArray status =
        R"(<consStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="3.10"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>)";
    // A valid status request gives an empty error string.
    QCOMPARE(testsupport::ValidateAgainstSchema(status, copy + QStringLiteral("/consStatServ_v3.10.xsd")), QString());
    // Changing the xServ value to X makes the same request fail validation.
    QVERIFY(!testsupport::ValidateAgainstSchema(QByteArray(status).replace("STATUS", "X"),
                                                copy + QStringLiteral("/consStatServ_v3.10.xsd"))
                 .isEmpty());
}

// Creates a QCoreApplication without a GUI and runs the slots of TestXmlBinding.
QTEST_GUILESS_MAIN(TestXmlBinding)
#include "test_xml_binding.moc"
