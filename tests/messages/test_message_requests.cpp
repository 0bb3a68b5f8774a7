// The requests sent to the authority: built through their binding units the way the issuing routines
// fill them, saved, and checked against the authority's schemas.
#include "messages/nfe_messages.h"
#include "tests/support/schema_validation.h"

#include "tests/support/test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using testsupport::ReadAll;

// The issuer identifier, reused inside kKey, the inutNFe Id and both events' CNPJ; the expected
// event XML in callOrderDecidesElementOrder spells it out literally, so a change here must be
// repeated there.
const QString kCnpj = QStringLiteral("12345678000190");
// cUF, AAMM, CNPJ, model, series, number, emission type, random code, check digit.
const QString kKey = QStringLiteral("35") + QStringLiteral("1503") + kCnpj + QStringLiteral("55") +
                     QStringLiteral("001") + QStringLiteral("000000123") + QStringLiteral("1") +
                     QStringLiteral("00000123") + QStringLiteral("4");
// Used as dhEvento in both events; it is passed as text, with its UTC offset, exactly as written.
const QString kWhen = QStringLiteral("2015-03-10T14:25:00-03:00");
// Set as xCondUso of the correction letter; its non-ASCII characters make the saved file depend on
// the UTF-8 encoding that each builder sets.
const QString kCondUso = QStringLiteral(
    "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de 1970 e pode ser "
    "utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro não esteja "
    "relacionado com: I - as variáveis que determinam o valor do imposto tais como: base de cálculo, alíquota, "
    "diferença de preço, quantidade, valor da operação ou da prestação; II - a correção de dados cadastrais que "
    "implique mudança do remetente ou do destinatário; III - a data de emissão ou de saída.");

using Builder = std::function<std::shared_ptr<IXMLNode>()>;

// Each builder fills its request as the issuing routines do: encoding first, then the setters in schema
// order, every group fetched anew from its parent before each of its setters.
std::shared_ptr<IXMLNode> BuildConsStatServ() {
    // Right after the New function the document holds only the empty root, as
    // newRequestHoldsOnlyTheEmptyRoot checks.
    auto root = consStatServ_v310::NewConsStatServ();
    // The encoding is set before anything else so that the saved declaration reads
    // encoding="UTF-8"; without it the declaration is the bare one compared in
    // newRequestHoldsOnlyTheEmptyRoot, and requestsValidateAgainstTheirSchemas fails its prefix
    // check.
    root->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    root->Set_versao(QStringLiteral("3.10"));
    // Elements appear in the order of their first setter call (see callOrderDecidesElementOrder),
    // so tpAmb, cUF, xServ must be called in this sequence for the schema to accept the result.
    root->Set_tpAmb(QStringLiteral("2"));
    root->Set_cUF(QStringLiteral("35"));
    root->Set_xServ(QStringLiteral("STATUS"));
    return root;
}

std::shared_ptr<IXMLNode> BuildConsReciNFe() {
    auto root = consReciNFe_v310::NewConsReciNFe();
    root->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    root->Set_versao(QStringLiteral("3.10"));
    root->Set_tpAmb(QStringLiteral("2"));
    // The receipt number is only text to the binding; the schema, not the setter, judges its form.
    root->Set_nRec(QStringLiteral("351000012345678"));
    return root;
}

std::shared_ptr<IXMLNode> BuildInutNFe() {
    auto root = inutNFe_v310::NewInutNFe();
    root->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    root->Set_versao(QStringLiteral("3.10"));
    // The Id is "ID3515", then the 14-character kCnpj, then a 23-character tail: 43 characters in
    // all.
    const QString id = QStringLiteral("ID3515") + kCnpj + QStringLiteral("55001000000010000000020");
    // Get_infInut is called again for each setter, as the issuing routines do, and returns the
    // same group, so all values land in one infInut.
    root->Get_infInut()->Set_Id(id);
    root->Get_infInut()->Set_tpAmb(QStringLiteral("2"));
    root->Get_infInut()->Set_xServ(QStringLiteral("INUTILIZAR"));
    root->Get_infInut()->Set_cUF(QStringLiteral("35"));
    root->Get_infInut()->Set_ano(QStringLiteral("15"));
    root->Get_infInut()->Set_CNPJ(kCnpj);
    root->Get_infInut()->Set_mod(QStringLiteral("55"));
    root->Get_infInut()->Set_serie(QStringLiteral("1"));
    root->Get_infInut()->Set_nNFIni(QStringLiteral("10"));
    root->Get_infInut()->Set_nNFFin(QStringLiteral("20"));
    // Non-ASCII justification text, written through the UTF-8 declaration like kCondUso.
    root->Get_infInut()->Set_xJust(QStringLiteral("Numeração não utilizada: falha na emissão"));
    return root;
}

// The event data that both event requests share; `Root` is the unit's root interface.
template <class Root>
void FillInfEvento(const std::shared_ptr<Root> &root, const QString &type) {
    root->Set_versao(QStringLiteral("1.00"));
    // Id is "ID" + the 6-character event type + the 44-character kKey + "01", so 54 characters;
    // e.g. "ID110110…01" for the correction letter. Because the same `type` also goes to
    // Set_tpEvento, Id and tpEvento always agree.
    root->Get_infEvento()->Set_Id(QStringLiteral("ID") + type + kKey + QStringLiteral("01"));
    root->Get_infEvento()->Set_cOrgao(QStringLiteral("35"));
    root->Get_infEvento()->Set_tpAmb(QStringLiteral("2"));
    root->Get_infEvento()->Set_CNPJ(kCnpj);
    root->Get_infEvento()->Set_chNFe(kKey);
    root->Get_infEvento()->Set_dhEvento(kWhen);
    root->Get_infEvento()->Set_tpEvento(type);
    root->Get_infEvento()->Set_nSeqEvento(QStringLiteral("1"));
    root->Get_infEvento()->Set_verEvento(QStringLiteral("1.00"));
}

// FillInfEvento runs before detEvento is first touched, so detEvento is placed after verEvento
// inside infEvento.
std::shared_ptr<IXMLNode> BuildEventoCCe() {
    auto root = CCe_v100::NewEventoCCe();
    root->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    FillInfEvento(root, QStringLiteral("110110"));
    // detEvento is fetched anew through infEvento for each setter; its members are set in the
    // schema's order because the first call decides element order.
    root->Get_infEvento()->Get_detEvento()->Set_versao(QStringLiteral("1.00"));
    root->Get_infEvento()->Get_detEvento()->Set_descEvento(QStringLiteral("Carta de Correção"));
    root->Get_infEvento()->Get_detEvento()->Set_xCorrecao(QStringLiteral("Endereço de entrega: Rua São João, 100"));
    root->Get_infEvento()->Get_detEvento()->Set_xCondUso(kCondUso);
    return root;
}

// Same shape as the correction letter; only the event type and the detEvento members differ, which
// is what makes each event fail the other's schema below.
std::shared_ptr<IXMLNode> BuildEventoCancNFe() {
    auto root = eventoCancNFe_v100::NewEventoCancNFe();
    root->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    FillInfEvento(root, QStringLiteral("110111"));
    root->Get_infEvento()->Get_detEvento()->Set_versao(QStringLiteral("1.00"));
    root->Get_infEvento()->Get_detEvento()->Set_descEvento(QStringLiteral("Cancelamento"));
    root->Get_infEvento()->Get_detEvento()->Set_nProt(QStringLiteral("135150000000123"));
    root->Get_infEvento()->Get_detEvento()->Set_xJust(QStringLiteral("Cancelamento por erro na digitação do pedido"));
    return root;
}

template <class Root>
std::shared_ptr<IXMLNode> SignatureOf(const std::shared_ptr<IXMLNode> &root) {
    // Builders return a plain IXMLNode, so the root is cast to the unit's root interface to reach
    // Get_Signature; signatureIsTheXmlDsigElementAfterTheData checks that this call adds the
    // element after the data group.
    return InterfaceCast<Root>(root)->Get_Signature();
}

// One entry per request kind. create and build each return a new document on every call. signature
// is left empty for the two requests without one, and calling an empty std::function throws, which
// is why the signature test lists only the three signed kinds.
struct RequestKind {
    Builder create;  // the unit's New function alone
    Builder build;   // the request filled
    std::function<std::shared_ptr<IXMLNode>(const std::shared_ptr<IXMLNode> &)> signature;  // or none
};

const QMap<QString, RequestKind> &Kinds() {
    // Built once, on first use. The keys are the `kind` strings of the _data tables; on this const
    // map an unknown key yields a default RequestKind whose empty functions throw when called.
    static const QMap<QString, RequestKind> kinds{
        {QStringLiteral("consStatServ"), {[] { return consStatServ_v310::NewConsStatServ(); }, BuildConsStatServ, {}}},
        {QStringLiteral("consReciNFe"), {[] { return consReciNFe_v310::NewConsReciNFe(); }, BuildConsReciNFe, {}}},
        {QStringLiteral("inutNFe"),
         {[] { return inutNFe_v310::NewInutNFe(); }, BuildInutNFe, SignatureOf<inutNFe_v310::IXMLTInutNFe>}},
        {QStringLiteral("CCe"),
         {[] { return CCe_v100::NewEventoCCe(); }, BuildEventoCCe, SignatureOf<CCe_v100::IXMLTEvento>}},
        {QStringLiteral("cancelamento"),
         {[] { return eventoCancNFe_v100::NewEventoCancNFe(); }, BuildEventoCancNFe,
          SignatureOf<eventoCancNFe_v100::IXMLTEvento_Canc>}}};
    return kinds;
}

// The event schemas declare only the batch: an event is validated inside envEvento, as it is sent.
QByteArray InEventBatch(const QByteArray &evento) {
    // idLote is fixed at 1 and versao at 1.00. The caller passes the saved body without its XML
    // declaration, since a declaration inside envEvento would not be well-formed XML; the evento
    // keeps its own xmlns, which is the same namespace.
    return R"(<envEvento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00"><idLote>1</idLote>)" + evento +
           "</envEvento>";
}

}  // namespace

class TestMessageRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newRequestHoldsOnlyTheEmptyRoot_data();
    void newRequestHoldsOnlyTheEmptyRoot();
    void requestsValidateAgainstTheirSchemas_data();
    void requestsValidateAgainstTheirSchemas();
    void signatureIsTheXmlDsigElementAfterTheData_data();
    void signatureIsTheXmlDsigElementAfterTheData();
    void callOrderDecidesElementOrder();

private:
    // Holds the schema copies and the saved requests; QTemporaryDir removes it when the test
    // object is destroyed.
    QTemporaryDir dir_;
    // Directories returned by CopySchemasWithOptionalSignature; an empty string means the copy
    // failed.
    QString nfeSchemas_, cceSchemas_, cancSchemas_;
};

void TestMessageRequests::initTestCase() {
    QVERIFY(dir_.isValid());
    // The requests validated below are saved unsigned (the body is checked for no "Signature"), so
    // they have to pass these copies without that element.
    nfeSchemas_ = testsupport::CopySchemasWithOptionalSignature(QStringLiteral("PL_008i2"), dir_.path());
    cceSchemas_ = testsupport::CopySchemasWithOptionalSignature(QStringLiteral("Evento_CCe_PL_v1.01"), dir_.path());
    cancSchemas_ = testsupport::CopySchemasWithOptionalSignature(QStringLiteral("Evento_Canc_PL_v1.01"), dir_.path());
    // Stop here if any copy failed, since every validation row builds its schema path from these
    // strings.
    QVERIFY(!nfeSchemas_.isEmpty() && !cceSchemas_.isEmpty() && !cancSchemas_.isEmpty());
}

void TestMessageRequests::newRequestHoldsOnlyTheEmptyRoot_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("root");
    QTest::newRow("status") << "consStatServ" << QByteArray("consStatServ");
    QTest::newRow("receipt query") << "consReciNFe" << QByteArray("consReciNFe");
    QTest::newRow("inutilizacao") << "inutNFe" << QByteArray("inutNFe");
    // Both event kinds share the root element name evento; only the binding unit differs.
    QTest::newRow("correction letter") << "CCe" << QByteArray("evento");
    QTest::newRow("cancellation") << "cancelamento" << QByteArray("evento");
}

void TestMessageRequests::newRequestHoldsOnlyTheEmptyRoot() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, root);
    // create is the New function alone: no encoding has been set, so the declaration compared
    // below has no encoding attribute.
    auto node = Kinds()[kind].create();
    QVERIFY(node);
    // The root is self-closing with only the namespace declaration; versao is absent until it is
    // set or read.
    QCOMPARE(node->OwnerDocument()->SaveToXML(),
             "<?xml version=\"1.0\"?>\n<" + root + " xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>");
}

// QtTest calls initTestCase before any _data function, so the schema paths are filled by the time
// these rows are built.
void TestMessageRequests::requestsValidateAgainstTheirSchemas_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("otherSchema");  // a schema the request must not satisfy, or empty
    QTest::newRow("status") << "consStatServ" << nfeSchemas_ + "/consStatServ_v3.10.xsd" << QString();
    QTest::newRow("receipt query") << "consReciNFe" << nfeSchemas_ + "/consReciNFe_v3.10.xsd" << QString();
    QTest::newRow("inutilizacao") << "inutNFe" << nfeSchemas_ + "/inutNFe_v3.10.xsd" << QString();
    // Each event is also checked against the other event's batch schema, where it must fail; a
    // validation that accepted any evento would be caught here.
    QTest::newRow("correction letter") << "CCe" << cceSchemas_ + "/envCCe_v1.00.xsd"
                                       << cancSchemas_ + "/envEventoCancNFe_v1.00.xsd";
    QTest::newRow("cancellation") << "cancelamento" << cancSchemas_ + "/envEventoCancNFe_v1.00.xsd"
                                  << cceSchemas_ + "/envCCe_v1.00.xsd";
}

void TestMessageRequests::requestsValidateAgainstTheirSchemas() {
    QFETCH(QString, kind);
    QFETCH(QString, schema);
    QFETCH(QString, otherSchema);
    // One file per kind inside dir_, e.g. "CCe.xml".
    const QString path = dir_.filePath(kind + QStringLiteral(".xml"));
    Kinds()[kind].build()->OwnerDocument()->SaveToFile(path);

    const QByteArray saved = ReadAll(path);
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The saved file must start with the declaration, including the encoding from the builder and
    // then a single newline.
    QVERIFY2(saved.startsWith(declaration), saved.constData());
    const QByteArray body = saved.mid(declaration.size());
    // The rest must be a single line, with no indentation or line breaks, and must carry no
    // signature element.
    QVERIFY2(!body.contains('\n') && !body.contains("Signature"), body.constData());

    const bool isEvent = body.startsWith("<evento");
    // Events are validated inside the envEvento wrapper; other requests are validated as saved,
    // declaration included.
    const QByteArray sent = isEvent ? InEventBatch(body) : saved;
    const QString errors = testsupport::ValidateAgainstSchema(sent, schema);
    // On failure, both the validator's errors and the exact bytes sent are printed.
    QVERIFY2(errors.isEmpty(), qPrintable(errors + QLatin1Char('\n') + QString::fromUtf8(sent)));
    if (!otherSchema.isEmpty()) QVERIFY(!testsupport::ValidateAgainstSchema(sent, otherSchema).isEmpty());
}

void TestMessageRequests::signatureIsTheXmlDsigElementAfterTheData_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("inutilizacao") << "inutNFe";
    QTest::newRow("correction letter") << "CCe";
    QTest::newRow("cancellation") << "cancelamento";
}

void TestMessageRequests::signatureIsTheXmlDsigElementAfterTheData() {
    QFETCH(QString, kind);
    const RequestKind &request = Kinds()[kind];
    auto root = request.build();
    // For a built request, Get_Signature finds no Signature element, so it creates one.
    auto signature = request.signature(root);
    QVERIFY(InterfaceCast<IXMLSignatureType>(signature));
    QCOMPARE(signature->LocalName(), QStringLiteral("Signature"));
    // The signature lives in the XML-DSig namespace, not in the nfe namespace of its parent.
    QCOMPARE(signature->NamespaceURI(), QString::fromLatin1(XMLDSIG_NAMESPACE));
    // The built root held only its data group (infInut or infEvento); the signature is the second
    // child.
    QCOMPARE(root->ChildNodeCount(), 2);  // the data group, then the signature
    QCOMPARE(root->ChildNode(1).get(), signature.get());

    // Fetched again: the same element, nothing appended.
    auto again = request.signature(root);
    // A second Get_Signature returns the existing element, and the child count stays 2.
    QCOMPARE(again.get(), signature.get());
    QCOMPARE(root->ChildNodeCount(), 2);
}

void TestMessageRequests::callOrderDecidesElementOrder() {
    // Elements stand in the order of the first call that touched them; a second call replaces the text.
    auto query = consReciNFe_v310::NewConsReciNFe();
    // The first Set_nRec fixes nRec before tpAmb, although tpAmb is set after it; the third call
    // only replaces the text "1".
    query->Set_nRec(QStringLiteral("1"));
    query->Set_tpAmb(QStringLiteral("2"));
    query->Set_nRec(QStringLiteral("351000012345678"));
    // The expected XML shows versao="" after this read, so reading an unset attribute adds it,
    // empty.
    QCOMPARE(query->Get_versao(), QString());
    const QByteArray expectedQuery =
        R"(<consReciNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao=""><nRec>351000012345678</nRec><tpAmb>2</tpAmb></consReciNFe>)";
    // XML() serializes the node alone, without any declaration.
    QCOMPARE(query->XML(), expectedQuery);

    // Both authors may be set; reading an unset text leaves it, empty, at the end of its group.
    auto cce = CCe_v100::NewEventoCCe();
    auto inf = cce->Get_infEvento();
    inf->Set_tpAmb(QStringLiteral("2"));
    inf->Set_CNPJ(kCnpj);
    // The binding keeps both CNPJ and CPF; it does not enforce the schema's choice between them.
    inf->Set_CPF(QStringLiteral("12345678909"));
    auto det = inf->Get_detEvento();
    // xCorrecao comes first in detEvento because it was touched first; the later call replaces
    // "primeira" with "segunda".
    det->Set_xCorrecao(QStringLiteral("primeira"));
    det->Set_descEvento(QStringLiteral("Carta de Correção"));
    det->Set_xCorrecao(QStringLiteral("segunda"));
    // These reads append an empty xCondUso at the end of detEvento and an empty cOrgao after
    // detEvento in infEvento.
    QCOMPARE(det->Get_xCondUso(), QString());
    QCOMPARE(inf->Get_cOrgao(), QString());
    // The comparison is on UTF-8 bytes: the escapes are the encoded accented letters of the
    // descEvento text, and the CNPJ is kCnpj written out.
    const QByteArray expectedEvent =
        "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infEvento><tpAmb>2</tpAmb><CNPJ>12345678000190</CNPJ>"
        "<CPF>12345678909</CPF><detEvento><xCorrecao>segunda</xCorrecao><descEvento>Carta de Corre\xC3\xA7\xC3\xA3o"
        "</descEvento><xCondUso></xCondUso></detEvento><cOrgao></cOrgao></infEvento></evento>";
    QCOMPARE(cce->XML(), expectedEvent);
}

// Runs the tests under a QCoreApplication; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestMessageRequests)
#include "test_message_requests.moc"
