// The canonical bytes of the nodes a signature covers are libxml2's (which xmlsec1 signs and
// verifies with), whether the subtree is written directly or goes through libxml2.
#include "signing/canonical_xml.h"

#include <QtTest>

#include <libxml/parser.h>

#include <memory>

namespace {

// Gives XmlDoc an owner that frees the parsed document with xmlFreeDoc, so it is released even
// when a QVERIFY returns early from the test.
struct DocDeleter {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, DocDeleter>;

// Depth-first search in document order: a node is tested, then its descendants, then its following
// siblings, and the first element whose local name equals `name` wins. Prefix and namespace are
// not compared, so "s" finds <a:s> in the prefixed-namespace row. Returns nullptr when nothing
// matches.
xmlNodePtr FindElement(xmlNodePtr node, const QByteArray &name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char *>(node->name)) return node;
        if (xmlNodePtr found = FindElement(node->children, name)) return found;
    }
    return nullptr;
}

// Runs one canonicaliser and appends each chunk its sink receives, in order. The sink always
// returns true, so it never makes a canonicaliser stop. The canonicaliser's own result goes to
// *ok, and whatever it wrote before refusing is still returned and compared.
QByteArray Collect(bool (*canonicalise)(xmlDocPtr, const CoveredNodes &, const CanonicalSink &), xmlDocPtr doc,
                   const CoveredNodes &covered, bool *ok) {
    QByteArray bytes;
    *ok = canonicalise(doc, covered, [&](const char *data, int length) {
        bytes.append(data, length);
        return true;
    });
    return bytes;
}

// Only the opening tag: each row appends its content, kSignature and the closing </NFe> itself.
const QByteArray kNfeRoot = R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe">)";
const QByteArray kSignature =
    R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo><Reference URI="#NFe1"/></SignedInfo></Signature>)";

}  // namespace

class TestCanonicalXml : public QObject {
    Q_OBJECT

private slots:
    void sameAsLibxml2_data();
    void sameAsLibxml2();
};

// Each row holds the document, the local name of the element whose subtree is covered, the local
// name of an element to leave out, and whether comments are covered.
void TestCanonicalXml::sameAsLibxml2_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("subtree");
    QTest::addColumn<QByteArray>("leftOut");  // empty: nothing
    QTest::addColumn<bool>("comments");

    // The attribute value mixes entity escapes, character references for tab, line feed and
    // carriage return, and raw quotes. b is empty and Id comes after versao. The Signature is a
    // sibling of infNFe and is the node left out.
    QTest::newRow("NF-e: escapes, attribute order, CDATA, comment, empty element")
        << kNfeRoot +
               R"(<infNFe versao="3.10" Id="NFe1"><ide a="x&amp;&lt;&gt;&quot;&#9;&#10;&#13;'" b="">)"
               R"(A &amp; B &lt; C &gt; D "e" 'f' &#13; ação<!-- fora --><vazio/><![CDATA[<x> & y]]></ide>)"
               "\n<det nItem=\"1\">\t<prod>1</prod></det></infNFe>" +
               kSignature + "</NFe>"
        << QByteArray("infNFe") << QByteArray("Signature") << false;
    QTest::newRow("prefixed namespaces declared above")
        << QByteArray(R"(<r xmlns:z="urn:z" xmlns="urn:d" xmlns:a="urn:a"><a:s Id="1"><a:t>1</a:t><u/></a:s></r>)")
        << QByteArray("s") << QByteArray() << false;
    QTest::newRow("no namespace") << QByteArray(R"(<r><s Id="1"><t c="2" b="1">x</t></s><v/></r>)") << QByteArray("s")
                                  << QByteArray() << false;
    QTest::newRow("default namespace redeclared above")
        << QByteArray(R"(<r xmlns="urn:a"><q xmlns="urn:b"><s><t/></s></q></r>)") << QByteArray("s") << QByteArray()
        << false;
    QTest::newRow("namespace declared inside")
        << QByteArray(R"(<r xmlns="urn:a"><s><t xmlns:w="urn:w" w:v="1"/><w:x xmlns:w="urn:w"/></s></r>)")
        << QByteArray("s") << QByteArray() << false;
    QTest::newRow("no namespace inside a default one")
        << QByteArray(R"(<r xmlns="urn:a"><s><t xmlns=""><u/></t></s></r>)") << QByteArray("s") << QByteArray()
        << false;
    QTest::newRow("xml: attributes above")
        << QByteArray(R"(<r xml:lang="pt" xml:space="preserve"><s><t/></s></r>)") << QByteArray("s") << QByteArray()
        << false;
    QTest::newRow("attribute in a namespace")
        << QByteArray(R"(<r xmlns:x="urn:x"><s x:a="1" b="2"/></r>)") << QByteArray("s") << QByteArray() << false;
    QTest::newRow("processing instruction") << QByteArray(R"(<r><s><?pi data?><t/></s></r>)") << QByteArray("s")
                                            << QByteArray() << false;
    // An entity declared in the DTD and used in both text and an attribute: both canonicalisers
    // must refuse it, so ok and libxml2Ok are both false here.
    QTest::newRow("entity reference")
        << QByteArray(R"(<!DOCTYPE r [<!ENTITY e "valor">]><r><s>a &e; b<t c="&e;"/></s></r>)") << QByteArray("s")
        << QByteArray() << false;
    QTest::newRow("relative namespace in scope")
        << QByteArray(R"(<r xmlns:p="rel/p"><s><t/></s></r>)") << QByteArray("s") << QByteArray() << false;
    QTest::newRow("relative namespace elsewhere in the document")
        << QByteArray(R"(<r><q xmlns="rel"/><s><t/></s></r>)") << QByteArray("s") << QByteArray() << false;
    // Here the Signature is a child of the covered infEvento, so leaving it out changes the bytes
    // of the subtree itself.
    QTest::newRow("signature inside the signed element")
        << QByteArray(R"(<infEvento xmlns="urn:nfe" Id="ID1"><a>1</a><!-- c -->)") + kSignature + "</infEvento>"
        << QByteArray("infEvento") << QByteArray("Signature") << false;
    // The covered subtree is SignedInfo itself, with comments kept. Its default namespace comes
    // from Signature, not from the NFe element above.
    QTest::newRow("SignedInfo") << kNfeRoot + "<infNFe Id=\"NFe1\"/>" + kSignature + "</NFe>"
                                << QByteArray("SignedInfo") << QByteArray() << true;
    // Longer than the direct writer's buffer, an escape across its end.
    QTest::newRow("text and attribute longer than a buffer")
        << QByteArray("<r><s a=\"") + QByteArray(70000, 'v') + "&amp;\">" + QByteArray(65535, 't') + "&amp;&lt;" +
               QByteArray(140000, 'u') + "</s></r>"
        << QByteArray("s") << QByteArray() << false;
    QTest::newRow("SignedInfo with a comment")
        << QByteArray(R"(<Signature xmlns="urn:dsig"><SignedInfo><!-- c --><a/></SignedInfo></Signature>)")
        << QByteArray("SignedInfo") << QByteArray() << true;
}

// Both canonicalisers get the same parsed document and the same CoveredNodes, so any difference in
// result or bytes comes from the writers alone.
void TestCanonicalXml::sameAsLibxml2() {
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, subtree);
    QFETCH(QByteArray, leftOut);
    QFETCH(bool, comments);
    // XML_PARSE_NONET keeps the parser off the network, and the encoding argument makes it read
    // the bytes as UTF-8.
    const XmlDoc doc(xmlReadMemory(document.constData(), int(document.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    QVERIFY(doc);
    CoveredNodes covered;
    covered.subtree = FindElement(doc->children, subtree);
    // An empty leftOut column means nothing is left out. A non-empty one that names no element
    // fails the check below, instead of quietly covering the whole subtree.
    covered.leftOut = leftOut.isEmpty() ? nullptr : FindElement(doc->children, leftOut);
    covered.comments = comments;
    QVERIFY(covered.subtree && (leftOut.isEmpty() || covered.leftOut));

    bool ok = false, libxml2Ok = false;
    const QByteArray bytes = Collect(Canonicalise, doc.get(), covered, &ok);
    const QByteArray expected = Collect(CanonicaliseWithLibxml2, doc.get(), covered, &libxml2Ok);
    // libxml2 refuses entity references and documents with a relative namespace, and so does the
    // direct writer.
    QCOMPARE(ok, libxml2Ok);
    // Compared even when both refused, so a writer that emits bytes before giving up must emit the
    // same ones libxml2 does.
    QCOMPARE(bytes, expected);
}

QTEST_APPLESS_MAIN(TestCanonicalXml)
#include "test_canonical_xml.moc"
