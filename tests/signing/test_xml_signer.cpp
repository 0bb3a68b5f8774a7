// The signer and its sign-file entry: documents signed with certificates made at test time, checked
// by xmlsec1's verifier against the test authority, by the authority's schemas and by the shape of
// the signature; and the results when a document cannot be signed.
#include "signing/xml_signer.h"
#include "tests/support/private_keyring.h"
#include "tests/support/schema_validation.h"
#include "tests/support/scripted_certificate_chooser.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <libxml/parser.h>
#include <libxml/tree.h>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

const QByteArray kDSig = "http://www.w3.org/2000/09/xmldsig#";
const QString kNfeId = QStringLiteral("NFe35150112345678000195550010000000011000000011");
const QString kCCeId = QStringLiteral("ID1101103515031234567800019055001000000123100000123401");
const QString kCancId = QStringLiteral("ID1101113515031234567800019055001000000123100000123401");
const QString kInutId = QStringLiteral("ID35151234567800019055001000000010000000020");

// A complete NF-e document with no whitespace between elements. Its infCpl holds non-ASCII text
// that has to survive signing byte for byte.
const QByteArray kNFe =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    "\n"
    R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe versao="3.10" Id="NFe35150112345678000195550010000000011000000011">)"
    R"(<ide><cUF>35</cUF><cNF>00000001</cNF><natOp>VENDA DE MERCADORIA</natOp><indPag>0</indPag><mod>55</mod>)"
    R"(<serie>1</serie><nNF>1</nNF><dhEmi>2015-01-05T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>)"
    R"(<cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>1</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>)"
    R"(<indFinal>0</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>1.0</verProc></ide>)"
    R"(<emit><CNPJ>12345678000195</CNPJ><xNome>EMPRESA TESTE</xNome><enderEmit><xLgr>RUA A</xLgr><nro>1</nro>)"
    R"(<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>)"
    R"(</enderEmit><IE>111111111111</IE><CRT>3</CRT></emit>)"
    R"(<det nItem="1"><prod><cProd>1</cProd><cEAN></cEAN><xProd>PRODUTO</xProd><NCM>84713012</NCM><CFOP>5102</CFOP>)"
    R"(<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>100.00</vUnCom><vProd>100.00</vProd><cEANTrib></cEANTrib>)"
    R"(<uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>100.00</vUnTrib><indTot>1</indTot></prod>)"
    R"(<imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.00</pICMS>)"
    R"(<vICMS>18.00</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>1.65</pPIS>)"
    R"(<vPIS>1.65</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>100.00</vBC><pCOFINS>7.60</pCOFINS>)"
    R"(<vCOFINS>7.60</vCOFINS></COFINSAliq></COFINS></imposto></det>)"
    R"(<total><ICMSTot><vBC>100.00</vBC><vICMS>18.00</vICMS><vICMSDeson>0.00</vICMSDeson><vBCST>0.00</vBCST>)"
    R"(<vST>0.00</vST><vProd>100.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>)"
    R"(<vIPI>0.00</vIPI><vPIS>1.65</vPIS><vCOFINS>7.60</vCOFINS><vOutro>0.00</vOutro><vNF>100.00</vNF></ICMSTot>)"
    R"(</total><transp><modFrete>9</modFrete></transp><infAdic><infCpl>Ação, preço e coração</infCpl></infAdic>)"
    R"(</infNFe></NFe>)";

const QByteArray kCondUso =
    "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de 1970 e pode ser "
    "utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro não esteja "
    "relacionado com: I - as variáveis que determinam o valor do imposto tais como: base de cálculo, alíquota, "
    "diferença de preço, quantidade, valor da operação ou da prestação; II - a correção de dados cadastrais que "
    "implique mudança do remetente ou do destinatário; III - a data de emissão ou de saída.";

// Opening tag and common fields of an infEvento with the given Id and tpEvento. The caller appends
// detEvento and closes both infEvento and evento.
QByteArray InfEvento(const QString &id, const char *type) {
    return R"(<infEvento Id=")" + id.toLatin1() +
           R"("><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000190</CNPJ>)"
           R"(<chNFe>35150312345678000190550010000001231000001234</chNFe><dhEvento>2015-03-10T14:25:00-03:00</dhEvento>)"
           "<tpEvento>" +
           type + "</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>";
}

// The correction-letter and cancellation events differ only in their Id, their tpEvento value and
// their detEvento.
const QByteArray kCCe = R"(<?xml version="1.0" encoding="UTF-8"?>)"
                        "\n"
                        R"(<evento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00">)" +
                        InfEvento(kCCeId, "110110") +
                        R"(<detEvento versao="1.00"><descEvento>Carta de Correção</descEvento>)"
                        R"(<xCorrecao>Endereço de entrega: Rua São João, 100</xCorrecao><xCondUso>)" +
                        kCondUso + "</xCondUso></detEvento></infEvento></evento>";

const QByteArray kCanc =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    "\n"
    R"(<evento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00">)" +
    InfEvento(kCancId, "110111") +
    R"(<detEvento versao="1.00"><descEvento>Cancelamento</descEvento><nProt>135150000000123</nProt>)"
    R"(<xJust>Cancelamento por erro na digitação do pedido</xJust></detEvento></infEvento></evento>)";

const QByteArray kInut =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    "\n"
    R"(<inutNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="3.10"><infInut Id="ID35151234567800019055001000000010000000020">)"
    R"(<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>15</ano><CNPJ>12345678000190</CNPJ><mod>55</mod>)"
    R"(<serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin><xJust>Numeração não utilizada: falha na emissão</xJust>)"
    R"(</infInut></inutNFe>)";

// Returns a null QString when the attribute is absent. The value from xmlGetProp is copied and
// then freed.
QString Attr(xmlNodePtr node, const char *name) {
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    const QString text = value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString();
    xmlFree(value);
    return text;
}

// xmlNodeGetContent joins the text of the node and all of its descendants.
QString text(xmlNodePtr node) {
    xmlChar *value = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

// One line per element of the subtree: depth, name (with prefix), namespace declarations, the
// Algorithm and URI attributes; "=…" for elements that hold text.
void Outline(xmlNodePtr node, int depth, QStringList &lines) {
    // Outline(signature, 0, …) also walks the signature's following siblings; only non-element
    // nodes come after it, and they are skipped here.
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        QString line = QString(depth * 2, QLatin1Char(' '));
        // A prefix is printed only when the element's namespace has one, so elements in a default
        // namespace show their bare name.
        if (node->ns && node->ns->prefix)
            line += QString::fromUtf8(reinterpret_cast<const char *>(node->ns->prefix)) + ':';
        line += QString::fromUtf8(reinterpret_cast<const char *>(node->name));
        // Prints each declaration's URI as " xmlns=", with or without a prefix. A child that
        // redeclared the xmldsig namespace would therefore get an extra suffix and break the
        // expected outline.
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
            line += QStringLiteral(" xmlns=") + QString::fromUtf8(reinterpret_cast<const char *>(ns->href));
        for (const char *attribute : {"Algorithm", "URI"})
            if (xmlHasProp(node, reinterpret_cast<const xmlChar *>(attribute)))
                line += QStringLiteral(" %1=%2").arg(QLatin1String(attribute), Attr(node, attribute));
        // Only leaf elements with non-empty text get "=…", so base64 values are checked for
        // presence, not content.
        bool hasElement = false;
        for (xmlNodePtr c = node->children; c; c = c->next) hasElement |= c->type == XML_ELEMENT_NODE;
        if (!hasElement && !text(node).isEmpty()) line += QStringLiteral("=…");
        lines << line;
        Outline(node->children, depth + 1, lines);
    }
}

// The exact signature shape: inclusive C14N, RSA-SHA1, the enveloped-signature and C14N
// transforms, a SHA-1 digest, and one X509Certificate. Only the Signature element declares a
// namespace.
QStringList ExpectedOutline(const QString &id) {
    return {
        "Signature xmlns=http://www.w3.org/2000/09/xmldsig#",
        "  SignedInfo",
        "    CanonicalizationMethod Algorithm=http://www.w3.org/TR/2001/REC-xml-c14n-20010315",
        "    SignatureMethod Algorithm=http://www.w3.org/2000/09/xmldsig#rsa-sha1",
        "    Reference URI=#" + id,
        "      Transforms",
        "        Transform Algorithm=http://www.w3.org/2000/09/xmldsig#enveloped-signature",
        "        Transform Algorithm=http://www.w3.org/TR/2001/REC-xml-c14n-20010315",
        "      DigestMethod Algorithm=http://www.w3.org/2000/09/xmldsig#sha1",
        "      DigestValue=…",
        "  SignatureValue=…",
        "  KeyInfo",
        "    X509Data",
        "      X509Certificate=…",
    };
}

// True on any whitespace-only text node at any depth. The input documents have none, so a hit
// means the signer added indentation or line breaks.
bool HasBlankText(xmlNodePtr node) {
    for (; node; node = node->next) {
        if (node->type == XML_TEXT_NODE && xmlIsBlankNode(node)) return true;
        if (node->type == XML_ELEMENT_NODE && HasBlankText(node->children)) return true;
    }
    return false;
}

// The last element child, ignoring trailing text, comments and processing instructions. Returns
// nullptr when there is none.
xmlNodePtr LastElement(xmlNodePtr parent) {
    xmlNodePtr last = nullptr;
    for (xmlNodePtr c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) last = c;
    return last;
}

// First element in document order with this local name, namespace ignored, searching the siblings
// after `node` as well.
xmlNodePtr Find(xmlNodePtr node, const char *name) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(name)))
            return node;
        if (xmlNodePtr found = Find(node->children, name)) return found;
    }
    return nullptr;
}

// Counts matching elements among `node`, its siblings and all their descendants.
int CountElements(xmlNodePtr node, const char *name) {
    int count = 0;
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(name))) ++count;
        count += CountElements(node->children, name);
    }
    return count;
}

struct XmlDocDeleter {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// No encoding override, so the document's own declaration decides. XML_PARSE_NONET keeps libxml2
// off the network. Whitespace-only text is kept, which HasBlankText relies on.
XmlDoc parse(const QByteArray &bytes) {
    return XmlDoc(xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET));
}

using testsupport::FileSizeLimit;

// AssinarArquivoXML, with the box of its failure shown as the window shows it.
int signShown(const QString &path, CertificateChooser &chooser) {
    std::optional<Notice> notice;
    const int result = AssinarArquivoXML(path, chooser, nullptr, &notice);
    // The tests then expect the text of a shown notice among questions_.texts().
    if (notice) showNotices({*notice});
    return result;
}

}  // namespace

// init() gives every test a new temporary application folder with an empty Certificados folder.
// Passwords and certificate choices are scripted, and cleanup() fails a test that leaves a
// scripted answer unused.
class TestXmlSigner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signedDocumentsVerify_data();
    void signedDocumentsVerify();
    void signedElementIsFound_data();
    void signedElementIsFound();
    void valuesAreXmlsecs_data();
    void valuesAreXmlsecs();
    void signingAgainKeepsOneSignature();
    void missingFileIsMinusThree();
    void cancelledChoiceLeavesTheFileAsItWas();
    void documentsThatCannotBeSigned_data();
    void documentsThatCannotBeSigned();
    void certificateWithoutKeyDoesNotSign();
    void failedWriteKeepsTheOriginal();

private:
    // A certificate file of the test's own in the application folder's "Certificados".
    void putCertificate(const testsupport::TestCertificate &certificate, const testsupport::Pkcs12Options &options);
    // Always writes home_/documento.xml, replacing any earlier content.
    QString writeDocument(const QByteArray &bytes);
    // xmlsec1's verdict on a signed file: empty when the signature verifies.
    QString verify(const QString &path, const QString &idElement);

    QTemporaryDir scratch_;
    // The authority's certificate as PEM, which xmlsec1 is given as its trusted root.
    QString caPem_;
    std::unique_ptr<testsupport::TestCertificateAuthority> ca_;
    testsupport::TestCertificate company_;
    // Replaced through emplace() in each init(), so every test starts from a fresh folder.
    std::optional<testsupport::TemporaryAppFolder> appFolder_;
    QString home_;
    ScriptedQuestions questions_;
    std::unique_ptr<ScopedUserQuestions> scope_;
    ScriptedCertificateChooser chooser_;
};

void TestXmlSigner::initTestCase() {
    QVERIFY(scratch_.isValid());
    testsupport::UsePrivateKeyringOrNone(scratch_.path());
    ca_ = std::make_unique<testsupport::TestCertificateAuthority>();
    caPem_ = scratch_.filePath(QStringLiteral("ca.pem"));
    QVERIFY(ca_->certificate().writeCertificatePem(caPem_));
    company_ =
        ca_->issue(testsupport::CompanySpec(QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("12345678000195")));
}

void TestXmlSigner::init() {
    appFolder_.emplace();
    home_ = appFolder_->path();
    QVERIFY(QDir().mkpath(home_ + QStringLiteral("/Certificados")));
    questions_.clear();
    scope_ = std::make_unique<ScopedUserQuestions>(questions_);
    chooser_ = ScriptedCertificateChooser();
}

void TestXmlSigner::cleanup() {
    QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join('\n')));
    QVERIFY2(chooser_.problems().isEmpty(), qPrintable(chooser_.problems().join('\n')));
    QCOMPARE(questions_.unusedAnswers(), 0);
    QCOMPARE(chooser_.unusedAnswers(), 0);
    scope_.reset();
}

void TestXmlSigner::putCertificate(const testsupport::TestCertificate &certificate,
                                   const testsupport::Pkcs12Options &options) {
    // The keyring keeps passwords by file name: a name of this test's own.
    const QString path =
        home_ + QStringLiteral("/Certificados/") + QFileInfo(home_).fileName() + QStringLiteral(".pfx");
    const QString error = testsupport::WritePkcs12(path, certificate, QStringLiteral("s3nh@"), options);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The single password answer for this file. A test that calls putCertificate must cause
    // exactly one password question, or cleanup() fails.
    questions_.answerPassword(QStringLiteral("s3nh@"));
}

QString TestXmlSigner::writeDocument(const QByteArray &bytes) {
    const QString path = home_ + QStringLiteral("/documento.xml");
    WriteAll(path, bytes);
    return path;
}

// --id-attr:Id with the element name makes xmlsec1 treat that element's Id attribute as an ID, so
// the Reference URI "#…" resolves. A run that does not finish within 60 seconds gives a fixed
// text.
QString TestXmlSigner::verify(const QString &path, const QString &idElement) {
    QProcess xmlsec;
    xmlsec.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), caPem_,
                                             QStringLiteral("--id-attr:Id"), idElement, path});
    if (!xmlsec.waitForFinished(60000)) return QStringLiteral("xmlsec1 did not finish");
    // Anything but a normal exit with code 0 returns xmlsec1's own output as the verdict.
    if (xmlsec.exitStatus() == QProcess::NormalExit && xmlsec.exitCode() == 0) return {};
    return QString::fromLocal8Bit(xmlsec.readAllStandardError() + xmlsec.readAllStandardOutput());
}

// Each row is a document type, with the element and Id it must sign, its schema, an optional batch
// envelope, and one text inside the signed element together with a one-character change to it.
void TestXmlSigner::signedDocumentsVerify_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("schema");       // relative to the schemas folder
    QTest::addColumn<QByteArray>("envelope");  // the batch that carries an event; empty: none
    QTest::addColumn<QByteArray>("tamper");    // a text inside the signed element and its change
    QTest::addColumn<QByteArray>("tampered");

    QTest::newRow("NF-e") << kNFe << "infNFe" << kNfeId << "PL_008i2/nfe_v3.10.xsd" << QByteArray()
                          << QByteArray("<vNF>100.00</vNF>") << QByteArray("<vNF>100.01</vNF>");
    // Events are validated inside an envEvento batch, hence the non-empty envelope column.
    QTest::newRow("correction letter") << kCCe << "infEvento" << kCCeId << "Evento_CCe_PL_v1.01/envCCe_v1.00.xsd"
                                       << QByteArray("envEvento") << QByteArray("Rua São João, 100")
                                       << QByteArray("Rua São João, 900");
    QTest::newRow("cancellation") << kCanc << "infEvento" << kCancId
                                  << "Evento_Canc_PL_v1.01/envEventoCancNFe_v1.00.xsd" << QByteArray("envEvento")
                                  << QByteArray("<nProt>135150000000123</nProt>")
                                  << QByteArray("<nProt>135150000000124</nProt>");
    QTest::newRow("inutilização") << kInut << "infInut" << kInutId << "PL_008i2/inutNFe_v3.10.xsd" << QByteArray()
                                  << QByteArray("<nNFFin>20</nNFFin>") << QByteArray("<nNFFin>21</nNFFin>");
}

void TestXmlSigner::signedDocumentsVerify() {
    QFETCH(QByteArray, document);
    QFETCH(QString, element);
    QFETCH(QString, id);
    QFETCH(QString, schema);
    QFETCH(QByteArray, envelope);
    QFETCH(QByteArray, tamper);
    QFETCH(QByteArray, tampered);

    // A file as Windows exports it: RC2-40, carrying the authority's certificate too.
    testsupport::Pkcs12Options options;
    options.legacy = true;
    options.chain = {ca_->certificate()};
    putCertificate(company_, options);
    // Chooses the first listed certificate, the only one in the folder.
    chooser_.answer(0);
    const QString path = writeDocument(document);
    // 1 is the result of a signed document.
    QCOMPARE(AssinarArquivoXML(path, chooser_), 1);
    QCOMPARE(questions_.texts().size(), 1);  // the password, asked once

    const QString verdict = verify(path, element);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));

    const QByteArray signedBytes = ReadAll(path);
    // Declaration, then the document in one line: no line break inside base64 values, none added.
    const qsizetype firstBreak = signedBytes.indexOf('\n');
    QVERIFY(signedBytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    QVERIFY(!signedBytes.mid(firstBreak + 1).contains('\n'));
    QVERIFY(!signedBytes.contains('\r'));
    // The unchanged tamper text must still be there. For the correction letter this means "São
    // João" stays as UTF-8 bytes rather than character references, which the replace below also
    // needs.
    QVERIFY(signedBytes.contains(tamper));

    const XmlDoc doc = parse(signedBytes);
    QVERIFY(doc);
    QVERIFY(!HasBlankText(doc->children));
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // The signature must be the last element of the document element. For events that element is
    // evento, so the signature is the sibling of infEvento.
    xmlNodePtr signature = LastElement(root);
    QVERIFY(signature);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(signature->name)), QByteArray("Signature"));
    // CountElements counts the whole document, so a second, nested signature would fail here too.
    QCOMPARE(CountElements(root, "Signature"), 1);
    QStringList outline;
    Outline(signature, 0, outline);
    QCOMPARE(outline, ExpectedOutline(id));
    // Only the signer's own certificate, not its chain.
    const QByteArray embedded = QByteArray::fromBase64(text(Find(signature, "X509Certificate")).toLatin1());
    QCOMPARE(QCryptographicHash::hash(embedded, QCryptographicHash::Sha256), company_.sha256());
    // The signed element is the one named, and the signature is its sibling.
    QCOMPARE(Attr(Find(root, element.toLatin1().constData()), "Id"), id);

    // The authority's schemas, with the signature required.
    const QByteArray checked = envelope.isEmpty() ? signedBytes
                                                  : R"(<envEvento xmlns="http://www.portalfiscal.inf.br/nfe" )"
                                                    R"(versao="1.00"><idLote>1</idLote>)" +
                                                        signedBytes.mid(firstBreak + 1) + "</envEvento>";
    const QString errors =
        testsupport::ValidateAgainstSchema(checked, testsupport::SchemasDir() + QLatin1Char('/') + schema);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    // One changed byte in the signed element breaks the signature.
    WriteAll(path, QByteArray(signedBytes).replace(tamper, tampered));
    QVERIFY(!verify(path, element).isEmpty());
}

// Documents where the element to sign has to be found by the signer's search, not by a fixed path.
void TestXmlSigner::signedElementIsFound_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("id");

    // The name is matched regardless of letter case, and xmlsec1 is told the element's own
    // spelling.
    QTest::newRow("name in other letter case")
        << QByteArray(R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><INFNFE Id="NFe1"><a>1</a></INFNFE></NFe>)")
        << "INFNFE"
        << "NFe1";
    // infNFe comes first in the search order, wherever it stands.
    QTest::newRow("infNFe before infEvento")
        << QByteArray(
               R"(<lote><evento><infEvento Id="ID2"><b/></infEvento></evento><NFe><infNFe Id="NFe3"><a/></infNFe></NFe></lote>)")
        << "infNFe"
        << "NFe3";
    // The Id of the signed element, not an earlier attribute named like it.
    QTest::newRow("earlier id elsewhere")
        << QByteArray(R"(<evento id="raiz"><cab ID="cabecalho"/><infEvento Id="ID4"><b>ç</b></infEvento></evento>)")
        << "infEvento"
        << "ID4";
    // A comment precedes the document element, and the signature must still go into inutNFe, not
    // next to the comment.
    QTest::newRow("comment before the document element")
        << QByteArray(R"(<!-- gerado --><inutNFe><infInut Id="ID5"><c/></infInut></inutNFe>)") << "infInut"
        << "ID5";
}

void TestXmlSigner::signedElementIsFound() {
    QFETCH(QByteArray, document);
    QFETCH(QString, element);
    QFETCH(QString, id);
    // A modern file without a chain, unlike signedDocumentsVerify.
    putCertificate(company_, {});
    chooser_.answer(0);
    const QString path = writeDocument(document);
    QCOMPARE(AssinarArquivoXML(path, chooser_), 1);
    const QString verdict = verify(path, element);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
    const XmlDoc doc = parse(ReadAll(path));
    // The Reference must point at the Id of the element the row names.
    QCOMPARE(Attr(Find(doc->children, "Reference"), "URI"), QLatin1Char('#') + id);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(LastElement(xmlDocGetRootElement(doc.get()))->name)),
             QByteArray("Signature"));
}

// The digest, the signature value and the certificate are the ones `xmlsec1 --sign` writes into the
// same template, also where the nodes a reference covers are not plain: comments (left out of the
// digest) inside and outside the signed element, namespaces and xml: attributes of its ancestors
// (carried into it), character and CDATA content, and a signed element that holds the signature
// (left out by the enveloped-signature transform).
void TestXmlSigner::valuesAreXmlsecs_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("element");

    QTest::newRow("NF-e") << kNFe << "infNFe";
    QTest::newRow("comments, namespaces, xml: attributes, CDATA")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      "\n<!-- antes -->"
                      R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe" xmlns:x="urn:x" xml:lang="pt" x:b="2" a="1">)"
                      R"(<!-- fora --><infNFe versao="3.10" Id="NFe1" x:c="3"><ide><!-- dentro --><a z="1" b="&#13;&amp;&lt;&quot;&#9;">)"
                      R"(texto &amp; &lt; &gt; &#13; ç</a><x:y xmlns:w="urn:w" w:v="4"/><![CDATA[<cdata & mais>]]></ide>)"
                      R"(<?pi dados?><vazio/></infNFe><depois/></NFe>)")
        << "infNFe";
    QTest::newRow("signed element holds the signature")
        << QByteArray(R"(<infEvento xmlns="http://www.portalfiscal.inf.br/nfe" Id="ID1"><a>1</a><!-- c --></infEvento>)")
        << "infEvento";
}

// Empties the three values in our output, has xmlsec1 sign that template with the same key and
// certificate, and compares the values. RSA PKCS#1 v1.5 signing is deterministic, so equal bytes
// mean equal canonicalisation and digests.
void TestXmlSigner::valuesAreXmlsecs() {
    QFETCH(QByteArray, document);
    QFETCH(QString, element);
    putCertificate(company_, {});
    chooser_.answer(0);
    const QString path = writeDocument(document);
    QCOMPARE(AssinarArquivoXML(path, chooser_), 1);
    const QByteArray signedBytes = ReadAll(path);

    // The signed document with its values emptied is xmlsec1's template.
    QByteArray emptied = signedBytes;
    for (const char *name : {"DigestValue", "SignatureValue", "X509Data"}) {
        // InvertedGreedinessOption makes ".*" lazy, so each match ends at the first closing tag.
        // Without DotMatchesEverything, "." stops at line breaks, which the signed document does
        // not contain. X509Data loses its whole content, and xmlsec1 refills it from the
        // certificate.
        const QRegularExpression value(QStringLiteral("<%1>.*</%1>").arg(QLatin1String(name)),
                                       QRegularExpression::InvertedGreedinessOption);
        emptied = QString::fromUtf8(emptied).replace(value, QStringLiteral("<%1/>").arg(QLatin1String(name))).toUtf8();
    }
    const QString templatePath = scratch_.filePath(QStringLiteral("template.xml"));
    const QString keyPem = scratch_.filePath(QStringLiteral("key.pem"));
    const QString certificatePem = scratch_.filePath(QStringLiteral("certificate.pem"));
    const QString output = scratch_.filePath(QStringLiteral("xmlsec1.xml"));
    WriteAll(templatePath, emptied);
    QVERIFY(company_.writePrivateKeyPem(keyPem) && company_.writeCertificatePem(certificatePem));
    QProcess xmlsec;
    xmlsec.start(QStringLiteral("xmlsec1"),
                 {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), keyPem + QLatin1Char(',') + certificatePem,
                  QStringLiteral("--id-attr:Id"), element, QStringLiteral("--output"), output, templatePath});
    QVERIFY(xmlsec.waitForFinished(60000));
    QVERIFY2(xmlsec.exitCode() == 0, xmlsec.readAllStandardError().constData());

    const XmlDoc ours = parse(signedBytes);
    const XmlDoc theirs = parse(ReadAll(output));
    QVERIFY(ours && theirs);
    for (const char *name : {"DigestValue", "SignatureValue", "X509Certificate"})
        QCOMPARE(text(Find(ours->children, name)), text(Find(theirs->children, name)).remove(QLatin1Char('\n')));
    const QString verdict = verify(path, element);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
}

void TestXmlSigner::signingAgainKeepsOneSignature() {
    putCertificate(company_, {});
    // One choice per signing, but only one password answer from putCertificate, so the second
    // signing must not ask for the password again.
    chooser_.answer(0);
    chooser_.answer(0);
    const QString path = writeDocument(kInut);
    QCOMPARE(AssinarArquivoXML(path, chooser_), 1);
    QCOMPARE(AssinarArquivoXML(path, chooser_), 1);
    // The temporary document from parse() lives until the end of this full expression, so the root
    // pointer stays valid during the count.
    QCOMPARE(CountElements(xmlDocGetRootElement(parse(ReadAll(path)).get()), "Signature"), 1);
    const QString verdict = verify(path, QStringLiteral("infInut"));
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
}

void TestXmlSigner::missingFileIsMinusThree() {
    // A missing file, an empty path and a folder all give -3. The user is not shown the chooser or
    // asked anything.
    QCOMPARE(AssinarArquivoXML(home_ + QStringLiteral("/nao-existe.xml"), chooser_), -3);
    QCOMPARE(AssinarArquivoXML(QString(), chooser_), -3);
    QCOMPARE(AssinarArquivoXML(home_, chooser_), -3);  // a folder
    QVERIFY(chooser_.shown().empty());
    QVERIFY(questions_.asked().isEmpty());
}

void TestXmlSigner::cancelledChoiceLeavesTheFileAsItWas() {
    putCertificate(company_, {});
    chooser_.answerCancel(0, true);
    const QString path = writeDocument(kNFe);
    // -1 is the result when the user cancels. The file keeps its exact bytes.
    QCOMPARE(signShown(path, chooser_), -1);
    QCOMPARE(ReadAll(path), kNFe);
    QCOMPARE(chooser_.shown().size(), std::size_t(1));
    // The chooser was shown once, listing the one certificate.
    QCOMPARE(chooser_.shown()[0].size(), std::size_t(1));
    // The cancelled choice is not saved as the default certificate.
    QVERIFY(!QFile::exists(defaultCertificateFile()));
    QCOMPARE(questions_.asked().size(), 1);  // the password; no message
}

void TestXmlSigner::documentsThatCannotBeSigned_data() {
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message");  // start of what the user is shown; empty: nothing

    // Unparsable input and an empty file show a message starting with "Error: ".
    QTest::newRow("not XML") << QByteArray("<NFe><infNFe Id=\"NFe1\">") << "Error: ";
    QTest::newRow("empty file") << QByteArray() << "Error: ";
    // A document with nothing to sign, or no usable Id on the element to sign, gives -1 without
    // any message.
    QTest::newRow("no element to sign") << QByteArray(R"(<consStatServ versao="3.10"><tpAmb>2</tpAmb></consStatServ>)")
                                        << "";
    QTest::newRow("no Id") << QByteArray(R"(<NFe><infNFe versao="3.10"><ide/></infNFe></NFe>)") << "";
    QTest::newRow("empty Id") << QByteArray(R"(<NFe><infNFe Id=""><ide/></infNFe></NFe>)") << "";
    // An Id on the NFe element does not make infNFe signable.
    QTest::newRow("Id only on another element")
        << QByteArray(R"(<NFe Id="NFe1"><infNFe versao="3.10"><ide/></infNFe></NFe>)") << "";
}

// No certificate is put in the folder and no password is scripted: every row must fail before any
// certificate is listed.
void TestXmlSigner::documentsThatCannotBeSigned() {
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    const QString path = writeDocument(document);
    QCOMPARE(signShown(path, chooser_), -1);
    QCOMPARE(ReadAll(path), document);
    // Nothing to sign: the user is not asked for a certificate.
    QVERIFY(chooser_.shown().empty());
    if (message.isEmpty()) {
        QVERIFY(questions_.asked().isEmpty());
    } else {
        QCOMPARE(questions_.asked().size(), 1);
        QVERIFY2(questions_.texts().first().startsWith(message), qPrintable(questions_.texts().first()));
    }
}

void TestXmlSigner::certificateWithoutKeyDoesNotSign() {
    testsupport::Pkcs12Options options;
    options.withKey = false;
    putCertificate(company_, options);
    // The choice of the keyless certificate is scripted; the password question comes first and
    // uses putCertificate's answer.
    chooser_.answer(0, true);
    const QString path = writeDocument(kNFe);
    QCOMPARE(signShown(path, chooser_), -1);
    QCOMPARE(ReadAll(path), kNFe);
    QVERIFY(questions_.texts().last().contains(QStringLiteral("não possui chave privada")));
    // A certificate that cannot sign is not remembered.
    QVERIFY(!QFile::exists(defaultCertificateFile()));
}

void TestXmlSigner::failedWriteKeepsTheOriginal() {
    putCertificate(company_, {});
    chooser_.answer(0);
    const QString path = writeDocument(kNFe);
    {
        // Room for the certificate cache, none for the signed document.
        FileSizeLimit limit(static_cast<rlim_t>(kNFe.size() + 100));
        QCOMPARE(signShown(path, chooser_), -1);
    }
    QCOMPARE(ReadAll(path), kNFe);
    QVERIFY(questions_.texts().last().startsWith(QStringLiteral("Error: ")));
    // No other visible file is left in the folder, so a failed write leaves behind nothing beside
    // the untouched original.
    QCOMPARE(QDir(home_).entryList(QDir::Files), QStringList({QStringLiteral("documento.xml")}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestXmlSigner)
#include "test_xml_signer.moc"
