// The signature classes on signed and unsigned invoices, the two collection classes Transforms and
// Transform, and the round trip of a document through load and save.
#include "nfe_model/nfe_v310.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <libxml/c14n.h>
#include <libxml/parser.h>

#include <functional>

namespace {

using testsupport::ReadAll;

using testsupport::ErrorOf;

// Fixture files are reached by appending "/" and a file name to this compile-time directory.
const QString FIXTURES = QStringLiteral(QVNFE_FIXTURES_DIR);
// Expected in the signed fixture both as the second Transform and as the CanonicalizationMethod,
// and written in the same two places on the unsigned invoice.
const QString C14N = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
// Expected as the first Transform of the Reference, ahead of the canonicalization one, so the
// order of Transforms is checked as well as their values.
const QString ENVELOPED = QStringLiteral("http://www.w3.org/2000/09/xmldsig#enveloped-signature");

// Inclusive C14N 1.0 without comments; `dropBlanks` parses away the white space between elements.
QByteArray Canonical(const QByteArray &xml, bool dropBlanks) {
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network. XML_PARSE_NOBLANKS
    // removes whitespace-only text between elements, which lets an indented fixture be compared
    // with an unindented saved copy.
    xmlDocPtr doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | (dropBlanks ? XML_PARSE_NOBLANKS : 0));
    // A document that does not parse gives an empty array, so callers must check that the result
    // is non-empty before comparing two results.
    if (!doc) return {};
    xmlChar *out = nullptr;
    // A null node set canonicalizes the whole document, and 0 for with_comments leaves comments
    // out. The return value is the byte count, or negative on failure, in which case an empty
    // array is returned.
    const int size = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
    QByteArray canonical = size >= 0 ? QByteArray(reinterpret_cast<const char *>(out), size) : QByteArray();
    xmlFree(out);
    xmlFreeDoc(doc);
    return canonical;
}

// Wraps a Signature fragment after an empty infNFe inside an NF-e root, binds the root and returns
// whatever Get_Signature finds or creates. The same binding path as a real invoice is used, with
// no fixture file.
std::shared_ptr<IXMLSignatureType> SignatureIn(const QByteArray &signature) {
    // A fragment that declares no namespace of its own inherits the NF-e default namespace from
    // the root; the wrong-namespace edge case relies on this.
    const QByteArray xml = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/>" + signature + "</NFe>";
    auto nfe = GetDocBinding<IXMLTNFe>(LoadXMLData(xml), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
    return nfe->Get_Signature();
}

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies the rows that its
// namesake reads with QFETCH.
class TestSignature : public QObject {
    Q_OBJECT

private slots:
    void signedInvoiceGivesTheSignatureItHolds();
    void unsignedInvoiceGetsOneSignatureOfItsOwnNamespace();
    void signatureEdgeCases();
    void transformListsAndXPathTexts();
    void loadThenSaveKeepsTheCanonicalForm_data();
    void loadThenSaveKeepsTheCanonicalForm();
};

void TestSignature::signedInvoiceGivesTheSignatureItHolds() {
    auto nfe = LoadNFe(FIXTURES + QStringLiteral("/nfe_assinada.xml"));
    // The child count is taken before Get_Signature, so the comparison below shows that finding an
    // existing Signature appends nothing.
    const int children = nfe->ChildNodeCount();
    auto signature = nfe->Get_Signature();
    QCOMPARE(nfe->ChildNodeCount(), children);
    QCOMPARE(signature->NamespaceURI(), QString::fromLatin1(XMLDSIG_NAMESPACE));

    auto reference = signature->Get_SignedInfo()->Get_Reference();
    // The Reference points at the signed element by "#" followed by the infNFe Id, so the two
    // values must agree.
    QCOMPARE(reference->Get_URI(), QStringLiteral("#") + nfe->Get_infNFe()->Get_Id());
    QCOMPARE(reference->Get_DigestValue(), QStringLiteral("KSP2+jZhRYbqCbRCS0OJFcwbm2c="));
    // Transforms keep document order: index 0 is the enveloped transform and index 1 the
    // canonicalization.
    QCOMPARE(reference->Get_Transforms()->Count(), 2);
    QCOMPARE(reference->Get_Transforms()->Get_Transform(0)->Get_Algorithm(), ENVELOPED);
    QCOMPARE(reference->Get_Transforms()->Get_Transform(1)->Get_Algorithm(), C14N);
    QCOMPARE(signature->Get_SignedInfo()->Get_CanonicalizationMethod()->Get_Algorithm(), C14N);
    QVERIFY(signature->Get_SignatureValue()->Text().startsWith(QStringLiteral("JCwYNcei")));
    const QString certificate = signature->Get_KeyInfo()->Get_X509Data()->Get_X509Certificate();
    // Only the length and a prefix are checked, which is enough to show that the full certificate
    // text was read from the fixture.
    QCOMPARE(certificate.size(), 256);
    QVERIFY(certificate.startsWith(QStringLiteral("PZ572aTL")));
}

void TestSignature::unsignedInvoiceGetsOneSignatureOfItsOwnNamespace() {
    // On the unsigned invoice a Signature is created last in NFe, declaring the XML-DSig namespace itself;
    // written member by member through the classes it makes a document valid against the published schema.
    auto nfe = LoadNFe(FIXTURES + QStringLiteral("/nfe_ate_transp.xml"));
    auto signature = nfe->Get_Signature();
    // A second call returns the same object, so the Signature is created once and not appended
    // again.
    QCOMPARE(nfe->Get_Signature().get(), signature.get());
    // Two children, infNFe then the new Signature, which is why ChildNode(1) is checked to be the
    // Signature.
    QCOMPARE(nfe->ChildNodeCount(), 2);
    QCOMPARE(nfe->ChildNode(1)->LocalName(), QStringLiteral("Signature"));
    QCOMPARE(signature->NamespaceURI(), QString::fromLatin1(XMLDSIG_NAMESPACE));

    auto signedInfo = signature->Get_SignedInfo();
    signedInfo->Get_CanonicalizationMethod()->Set_Algorithm(C14N);
    signedInfo->Get_SignatureMethod()->Set_Algorithm(QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1"));
    auto reference = signedInfo->Get_Reference();
    reference->Set_URI(QStringLiteral("#") + nfe->Get_infNFe()->Get_Id());
    // Each Add appends a new Transform, so the order of these two calls sets the order written to
    // the document.
    reference->Get_Transforms()->Add()->Set_Algorithm(ENVELOPED);
    reference->Get_Transforms()->Add()->Set_Algorithm(C14N);
    reference->Get_DigestMethod()->Set_Algorithm(QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1"));
    reference->Set_DigestValue(QStringLiteral("KSP2+jZhRYbqCbRCS0OJFcwbm2c="));
    // SignatureValue is a text element that also carries an Id attribute, so its value is written
    // with SetText rather than through a member setter.
    signature->Get_SignatureValue()->SetText(QStringLiteral("c2lnbmF0dXJl"));
    signature->Get_KeyInfo()->Get_X509Data()->Set_X509Certificate(QStringLiteral("Y2VydGlmaWNhdGU="));

    const QByteArray xml = nfe->OwnerDocument()->SaveToXML();
    // The Signature must come directly after the closing infNFe and carry its own default
    // namespace declaration.
    const QByteArray opening = "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>";
    QVERIFY(xml.contains(opening));
    // Exactly two declarations, on NFe and on Signature: the descendants of Signature inherit its
    // namespace and declare none themselves.
    QCOMPARE(xml.count("xmlns="), 2);
    QVERIFY(xml.endsWith("</Signature></NFe>"));
    // An empty string from the validator means the saved document conforms to the schema; any text
    // is the list of errors, which is printed on failure.
    const QString errors =
        testsupport::ValidateAgainstSchema(xml, testsupport::SchemasDir() + QStringLiteral("/PL_008i2/nfe_v3.10.xsd"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

void TestSignature::signatureEdgeCases() {
    // Two References: the first one is bound.
    auto two = SignatureIn(
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<Reference URI=\"#primeira\"><DigestValue>AA==</DigestValue></Reference>"
        "<Reference URI=\"#segunda\"><DigestValue>BB==</DigestValue></Reference></SignedInfo></Signature>");
    // With two References, the getter binds the first one, so its URI and digest are read.
    QCOMPARE(two->Get_SignedInfo()->Get_Reference()->Get_URI(), QStringLiteral("#primeira"));
    QCOMPARE(two->Get_SignedInfo()->Get_Reference()->Get_DigestValue(), QStringLiteral("AA=="));
    // The second Reference still counts as a child of SignedInfo, so binding the first one leaves
    // the second in the tree.
    QCOMPARE(two->Get_SignedInfo()->ChildNodeCount(), 2);

    // The signature value is the element's text; its Id is an attribute beside it.
    auto value = SignatureIn(
                     "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                     "<SignatureValue>c2lnbmF0dXJl</SignatureValue></Signature>")
                     ->Get_SignatureValue();
    // Setting the Id adds an attribute and leaves the element's single text node as it was.
    value->Set_Id(QStringLiteral("valor"));
    QCOMPARE(value->Text(), QStringLiteral("c2lnbmF0dXJl"));
    // XML() serializes only this element, with the attribute placed in the start tag before the
    // text.
    QCOMPARE(value->XML(), QByteArray("<SignatureValue Id=\"valor\">c2lnbmF0dXJl</SignatureValue>"));

    // A Signature of the NF-e namespace is not the signature: a new one is made in its own namespace.
    auto wrongNamespace = SignatureIn("<Signature><SignedInfo/></Signature>");
    // The Signature left in the NF-e namespace is not reused; the object returned is a new,
    // childless element in the XML-DSig namespace.
    QCOMPARE(wrongNamespace->NamespaceURI(), QString::fromLatin1(XMLDSIG_NAMESPACE));
    QVERIFY(!wrongNamespace->HasChildNodes());
}

void TestSignature::transformListsAndXPathTexts() {
    auto signature = SignatureIn(
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference><Transforms>"
        "<Transform Algorithm=\"a1\"/><Transform Algorithm=\"a2\"><XPath>x1</XPath></Transform>"
        "</Transforms></Reference></SignedInfo></Signature>");
    auto transforms = signature->Get_SignedInfo()->Get_Reference()->Get_Transforms();
    QCOMPARE(transforms->Count(), 2);
    QCOMPARE(transforms->Get_Transform(1)->Get_Algorithm(), QStringLiteral("a2"));
    // With Count 2, index 2 is out of range and raises XmlError with the offending index in the
    // message.
    QCOMPARE(ErrorOf<XmlError>([&] { transforms->Get_Transform(2); }), QStringLiteral("List index out of bounds (2)"));

    auto empty = transforms->Get_Transform(0);
    // On a Transform, Count counts its XPath children; the a1 Transform has none.
    QCOMPARE(empty->Count(), 0);
    QCOMPARE(empty->Get_Algorithm(), QStringLiteral("a1"));

    auto second = transforms->Get_Transform(1);
    // Add returns the new XPath node, whose Text holds the raw string; markup characters are
    // escaped only when serialized, as the XML() check below shows.
    auto added = second->Add(QStringLiteral("x2 & <y>"));
    QCOMPARE(second->Count(), 2);
    QCOMPARE(added->Text(), QStringLiteral("x2 & <y>"));
    QCOMPARE(second->Get_XPath(1), QStringLiteral("x2 & <y>"));
    // Inserting at 0 shifts the earlier XPaths up by one: x1 moves to index 1 and the added text
    // to index 2, so 3 becomes out of range.
    second->Insert(0, QStringLiteral("x0"));
    QCOMPARE(second->Get_XPath(0), QStringLiteral("x0"));
    QCOMPARE(second->Get_XPath(2), QStringLiteral("x2 & <y>"));
    QCOMPARE(ErrorOf<XmlError>([&] { second->Get_XPath(3); }), QStringLiteral("List index out of bounds (3)"));
    second->Set_Algorithm(QStringLiteral("a3"));
    // Set_Algorithm replaces the attribute value in place. The & < > characters of the stored text
    // come out as &amp; &lt; &gt;.
    QCOMPARE(second->XML(), QByteArray("<Transform Algorithm=\"a3\"><XPath>x0</XPath><XPath>x1</XPath>"
                                       "<XPath>x2 &amp; &lt;y&gt;</XPath></Transform>"));

    // Insert(0) on Transforms places the new Transform first; Delete(0) removes it again, leaving
    // a1 first once more.
    auto inserted = transforms->Insert(0);
    inserted->Set_Algorithm(QStringLiteral("a0"));
    QCOMPARE(transforms->Count(), 3);
    QCOMPARE(transforms->Get_Transform(0)->Get_Algorithm(), QStringLiteral("a0"));
    transforms->Delete(0);
    QCOMPARE(transforms->Get_Transform(0)->Get_Algorithm(), QStringLiteral("a1"));
}

void TestSignature::loadThenSaveKeepsTheCanonicalForm_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("isSigned");
    QTest::newRow("signed invoice") << QStringLiteral("nfe_assinada.xml") << true;
    // The unsigned fixture has no Signature, and the flag keeps the test from touching one there.
    QTest::newRow("unsigned invoice") << QStringLiteral("nfe_ate_transp.xml") << false;
}

void TestSignature::loadThenSaveKeepsTheCanonicalForm() {
    QFETCH(QString, fixture);
    QFETCH(bool, isSigned);
    const QByteArray original = ReadAll(FIXTURES + QLatin1Char('/') + fixture);
    // If the fixture were not indented, the blank-dropping canonical comparison below would prove
    // nothing about whitespace.
    QVERIFY(original.contains("\n  "));  // indented, so that white space is really dropped

    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("primeira.xml"));
    const QString second = dir.filePath(QStringLiteral("segunda.xml"));
    auto nfe = LoadNFe(FIXTURES + QLatin1Char('/') + fixture);
    nfe->Get_infNFe()->Get_ide();  // reading a present member changes nothing
    // Only on the signed invoice: on the unsigned one Get_Signature appends a new Signature, which
    // would change the saved output.
    if (isSigned) nfe->Get_Signature()->Get_KeyInfo()->Get_X509Data()->Get_X509Certificate();
    nfe->OwnerDocument()->SaveToFile(first);
    // Saving twice must give identical bytes, so a save leaves the document state unchanged.
    nfe->OwnerDocument()->SaveToFile(second);

    const QByteArray saved = ReadAll(first);
    QCOMPARE(ReadAll(second), saved);
    // The declaration is followed by one newline and then the root element, with no other text
    // between them.
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NFe"));
    // The original is canonicalized with blanks dropped and the saved copy without dropping.
    // Equality shows that the save wrote no whitespace between elements and changed no content.
    const QByteArray expected = Canonical(original, true);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(Canonical(saved, false), expected);

    // Saved again after loading the saved copy: the same bytes.
    auto again = LoadNFe(first);
    // A save of the reloaded copy must reproduce the first save byte for byte.
    QCOMPARE(again->OwnerDocument()->SaveToXML(), saved);
    // The unsigned fixture is validated only in the other test, after a Signature has been filled
    // in.
    if (isSigned) {
        const QString errors = testsupport::ValidateAgainstSchema(
            saved, testsupport::SchemasDir() + QStringLiteral("/PL_008i2/nfe_v3.10.xsd"));
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }
}

// Creates a QCoreApplication without a GUI and runs the slots of TestSignature.
QTEST_GUILESS_MAIN(TestSignature)
#include "test_signature.moc"
