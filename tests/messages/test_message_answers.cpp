// The authority's answers: loaded from files in the form the authority writes them (byte-order mark,
// prefixed root, signed items, several items) and read through their binding units.
#include "messages/nfe_messages.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using testsupport::ReadAll;

using testsupport::ErrorOf;

using Node = std::shared_ptr<IXMLNode>;
using Values = QMap<QString, QString>;

// Three bytes placed ahead of the XML declaration or root element in rows named for a byte-order
// mark, so the loaders get files that begin with them. Concatenating with the other QByteArray
// constants joins bytes without any text conversion.
const QByteArray kBom = "\xEF\xBB\xBF";
// Three distinct 44-character access keys used as chNFe values, so the items of one receipt can be
// told apart by key in expected paths such as "1.chNFe".
const QByteArray kKey1 = "35150312345678000190550010000001231000001234";
const QByteArray kKey2 = "35150312345678000190550010000001241000001240";
const QByteArray kKey3 = "35150312345678000190550010000001251000001255";

// A signature as the authority appends it: valid by the schema, not by its digest.
const QByteArray kSignature =
    R"(<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo>)"
    R"(<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>)"
    R"(<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/><Reference URI="#ID135150000000123">)"
    R"(<Transforms><Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>)"
    R"(<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>)"
    R"(<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><DigestValue>cTF3MmUzcjR0NXk2dTdpOG85cDA=)"
    R"(</DigestValue></Reference></SignedInfo><SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data>)"
    R"(<X509Certificate>Y2VydGlmaWNhZG8=</X509Certificate></X509Data></KeyInfo></Signature>)";

// The same document with its NF-e elements under the prefix "nfe" (documents without a signature only).
QByteArray Prefixed(QByteArray xml) {
    // Matches "<" or "</" followed by a letter, so "<?xml" declarations are left untouched. The
    // pattern is static, so it is built once for all rows.
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z])"));
    // Inserts "nfe:" between the captured slash and the letter: "<cStat>" becomes "<nfe:cStat>"
    // and "</cStat>" becomes "</nfe:cStat>". Every element is rewritten the same way, a Signature
    // included, which is why signed documents are not passed here.
    QString text = QString::fromUtf8(xml).replace(tag, QStringLiteral("<\\1nfe:\\2"));
    // Turns each default namespace declaration into one that binds the prefix, so the renamed
    // elements stay in the same namespace. The text is then encoded back to UTF-8 bytes.
    return text.replace(QStringLiteral("xmlns=\""), QStringLiteral("xmlns:nfe=\"")).toUtf8();
}

// One invoice protocol; without a protocol number it is a rejection, which carries no Id either.
QByteArray ProtNFe(const QByteArray &key, const QByteArray &cStat, const QByteArray &xMotivo, const QByteArray &nProt,
                   const QByteArray &signature = {}) {
    // The Id attribute and the protocol elements come only with a protocol number. ProtNFe(kKey2,
    // "539", ..., {}) yields an infProt with no Id, nProt or digVal, which the rows check as
    // "1.Id=" and "1.nProt=".
    const QByteArray id = nProt.isEmpty() ? QByteArray() : " Id=\"ID" + nProt + "\"";
    // digVal is a fixed value placed between nProt and cStat, the order in which the fixtures must
    // pass the schema check in answersLoadAndRead.
    const QByteArray protocol =
        nProt.isEmpty() ? QByteArray() : "<nProt>" + nProt + "</nProt><digVal>cTF3MmUzcjR0NXk2dTdpOG85cDA=</digVal>";
    // When a signature is given, it follows infProt inside protNFe. That is the element the
    // "batch" and "receipt" entries of Kinds() pass to signatureOf.
    return "<protNFe versao=\"3.10\"><infProt" + id + "><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><chNFe>" +
           key + "</chNFe><dhRecbto>2015-03-10T14:25:03-03:00</dhRecbto>" + protocol + "<cStat>" + cStat +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt>" + signature + "</protNFe>";
}

// One event's answer; a registered event has a protocol number and an Id.
QByteArray RetEvento(const QByteArray &cStat, const QByteArray &xMotivo, const QByteArray &nSeq,
                     const QByteArray &nProt, const QByteArray &signature = {}) {
    // As in ProtNFe, an empty nProt drops both the Id attribute and the nProt element, which gives
    // the shape of a rejected event.
    const QByteArray id = nProt.isEmpty() ? QByteArray() : " Id=\"ID" + nProt + "\"";
    const QByteArray protocol = nProt.isEmpty() ? QByteArray() : "<nProt>" + nProt + "</nProt>";
    // Every event answer carries kKey1, event type 110110 and the recipient CNPJ. Only cStat,
    // xMotivo, nSeqEvento, nProt and the signature vary between rows.
    return "<retEvento versao=\"1.00\"><infEvento" + id +
           "><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" + cStat +
           "</cStat><xMotivo>" + xMotivo + "</xMotivo><chNFe>" + kKey1 +
           "</chNFe><tpEvento>110110</tpEvento><xEvento>Carta de Correção registrada</xEvento><nSeqEvento>" + nSeq +
           "</nSeqEvento><CNPJDest>98765432000198</CNPJDest><emailDest>compras@cliente.com.br</emailDest>"
           "<dhRegEvento>2015-03-10T14:25:00-03:00</dhRegEvento>" +
           protocol + "</infEvento>" + signature + "</retEvento>";
}

// Fills the same nine fields for any infProt type that offers these getters, so the separate
// retEnviNFe and retConsReciNFe infProt interfaces share one reader. Each key is prefixed by at,
// for example "protNFe." or "0.".
template <class InfProt>
void ReadInfProt(Values &v, const QString &at, const std::shared_ptr<InfProt> &inf) {
    // The braced pairs form a map that is merged into v. A key already present is overwritten,
    // which cannot happen here because every prefix is distinct.
    v.insert({{at + "Id", inf->Get_Id()},
              {at + "tpAmb", inf->Get_tpAmb()},
              {at + "verAplic", inf->Get_verAplic()},
              {at + "chNFe", inf->Get_chNFe()},
              {at + "dhRecbto", inf->Get_dhRecbto()},
              {at + "nProt", inf->Get_nProt()},
              {at + "digVal", inf->Get_digVal()},
              {at + "cStat", inf->Get_cStat()},
              {at + "xMotivo", inf->Get_xMotivo()}});
}

// Readers: every value of the answer through its getters, named by its path ("0." for the first item).
Values ReadStatus(const Node &node) {
    // Every getter is called whether or not its element is in the file. The rows expect an absent
    // element, such as dhRetorno in the operating status, to read as an empty string.
    auto r = InterfaceCast<retConsStatServ_v310::IXMLTRetConsStatServ>(node);
    return {{"versao", r->Get_versao()},     {"tpAmb", r->Get_tpAmb()},     {"verAplic", r->Get_verAplic()},
            {"cStat", r->Get_cStat()},       {"xMotivo", r->Get_xMotivo()}, {"cUF", r->Get_cUF()},
            {"dhRecbto", r->Get_dhRecbto()}, {"tMed", r->Get_tMed()},       {"dhRetorno", r->Get_dhRetorno()},
            {"xObs", r->Get_xObs()}};
}

// Reads the batch answer's root fields, then both the receipt block and the protocol block.
Values ReadBatch(const Node &node) {
    auto r = InterfaceCast<retEnviNFe_v310::IXMLTRetEnviNFe>(node);
    Values v{{"versao", r->Get_versao()},    {"tpAmb", r->Get_tpAmb()},     {"verAplic", r->Get_verAplic()},
             {"cStat", r->Get_cStat()},      {"xMotivo", r->Get_xMotivo()}, {"cUF", r->Get_cUF()},
             {"dhRecbto", r->Get_dhRecbto()}};
    // infRec and protNFe are alternatives in the rows: a received batch has infRec and no protNFe,
    // a processed one the reverse. Both are read every time, and the rows expect the absent one to
    // read empty ("nRec=" for a processed batch, "protNFe.nProt=" for a received one).
    v.insert({{"nRec", r->Get_infRec()->Get_nRec()}, {"tMed", r->Get_infRec()->Get_tMed()}});
    // versao is an attribute of protNFe itself, not of infProt, so it is read here rather than in
    // ReadInfProt.
    v.insert(QStringLiteral("protNFe.versao"), r->Get_protNFe()->Get_versao());
    ReadInfProt(v, QStringLiteral("protNFe."), r->Get_protNFe()->Get_infProt());
    return v;
}

Values ReadReceipt(const Node &node) {
    auto r = InterfaceCast<retConsReciNFe_v310::IXMLTRetConsReciNFe>(node);
    Values v{{"versao", r->Get_versao()}, {"tpAmb", r->Get_tpAmb()},       {"verAplic", r->Get_verAplic()},
             {"nRec", r->Get_nRec()},     {"cStat", r->Get_cStat()},       {"xMotivo", r->Get_xMotivo()},
             {"cUF", r->Get_cUF()},       {"dhRecbto", r->Get_dhRecbto()}, {"cMsg", r->Get_cMsg()},
             {"xMsg", r->Get_xMsg()}};
    // "count" records the number of protNFe items, so a row can tell zero items apart from items
    // whose values are empty.
    auto list = r->Get_protNFe();
    v.insert(QStringLiteral("count"), QString::number(list->Count()));
    for (int i = 0; i < list->Count(); ++i) {
        // Item i gets the prefix "i.", so the third protocol's key reads as "2.chNFe".
        const QString at = QString::number(i) + QLatin1Char('.');
        v.insert(at + "versao", list->Get_Item(i)->Get_versao());
        ReadInfProt(v, at, list->Get_Item(i)->Get_infProt());
    }
    return v;
}

Values ReadInut(const Node &node) {
    auto r = InterfaceCast<retInutNFe_v310::IXMLTRetInutNFe>(node);
    // Apart from versao, every value comes from infInut. A rejected range has no Id, nProt or
    // range numbers there, and the rows expect those to read empty.
    auto inf = r->Get_infInut();
    return {{"versao", r->Get_versao()},   {"Id", inf->Get_Id()},
            {"tpAmb", inf->Get_tpAmb()},   {"verAplic", inf->Get_verAplic()},
            {"cStat", inf->Get_cStat()},   {"xMotivo", inf->Get_xMotivo()},
            {"cUF", inf->Get_cUF()},       {"ano", inf->Get_ano()},
            {"CNPJ", inf->Get_CNPJ()},     {"mod", inf->Get_mod()},
            {"serie", inf->Get_serie()},   {"nNFIni", inf->Get_nNFIni()},
            {"nNFFin", inf->Get_nNFFin()}, {"dhRecbto", inf->Get_dhRecbto()},
            {"nProt", inf->Get_nProt()}};
}

Values ReadEvents(const Node &node) {
    auto r = InterfaceCast<retEnvEvento_v100::IXMLTRetEnvEvento>(node);
    // idLote and cOrgao are read at the root. A lot rejected as a whole has no retEvento items and
    // gives "count=0".
    Values v{{"versao", r->Get_versao()},     {"idLote", r->Get_idLote()}, {"tpAmb", r->Get_tpAmb()},
             {"verAplic", r->Get_verAplic()}, {"cOrgao", r->Get_cOrgao()}, {"cStat", r->Get_cStat()},
             {"xMotivo", r->Get_xMotivo()}};
    auto list = r->Get_retEvento();
    v.insert(QStringLiteral("count"), QString::number(list->Count()));
    for (int i = 0; i < list->Count(); ++i) {
        const QString at = QString::number(i) + QLatin1Char('.');
        // Each item is read through its own infEvento. CPFDest is read even though the fixtures
        // write only CNPJDest, and it is expected to be empty.
        auto inf = list->Get_Item(i)->Get_infEvento();
        v.insert({{at + "versao", list->Get_Item(i)->Get_versao()},
                  {at + "Id", inf->Get_Id()},
                  {at + "tpAmb", inf->Get_tpAmb()},
                  {at + "verAplic", inf->Get_verAplic()},
                  {at + "cOrgao", inf->Get_cOrgao()},
                  {at + "cStat", inf->Get_cStat()},
                  {at + "xMotivo", inf->Get_xMotivo()},
                  {at + "chNFe", inf->Get_chNFe()},
                  {at + "tpEvento", inf->Get_tpEvento()},
                  {at + "xEvento", inf->Get_xEvento()},
                  {at + "nSeqEvento", inf->Get_nSeqEvento()},
                  {at + "CNPJDest", inf->Get_CNPJDest()},
                  {at + "CPFDest", inf->Get_CPFDest()},
                  {at + "emailDest", inf->Get_emailDest()},
                  {at + "dhRegEvento", inf->Get_dhRegEvento()},
                  {at + "nProt", inf->Get_nProt()}});
    }
    return v;
}

// Ties a row's kind name to everything the tests need for that answer: a file loader, a reader
// into Values, the schema that checks the fixture, and two hooks used only by
// signatureIsTheXmlDsigElement.
struct AnswerKind {
    std::function<Node(const QString &)> load;
    std::function<Values(const Node &)> read;
    QString schema;                                   // relative to the schema folder
    std::function<Node(const Node &)> signedElement;  // the element that may carry the signature, or none
    std::function<Node(const Node &)> signatureOf;    // its Get_Signature
};

template <class I>
Node SignatureOf(const Node &node) {
    return InterfaceCast<I>(node)->Get_Signature();
}

// Built on first use and shared by every test. The "status" entry leaves both signature hooks
// empty, and no signature row uses it. Lookups with [] give a default AnswerKind with empty
// functions for a name that is not listed.
const QMap<QString, AnswerKind> &Kinds() {
    static const QMap<QString, AnswerKind> kinds{
        {QStringLiteral("status"),
         {[](const QString &f) { return retConsStatServ_v310::LoadRetConsStatServ(f); },
          ReadStatus,
          QStringLiteral("PL_008i2/retConsStatServ_v3.10.xsd"),
          {},
          {}}},
        {QStringLiteral("batch"),
         {[](const QString &f) { return retEnviNFe_v310::LoadRetEnviNFe(f); }, ReadBatch,
          QStringLiteral("PL_008i2/retEnviNFe_v3.10.xsd"),
          [](const Node &root) { return InterfaceCast<retEnviNFe_v310::IXMLTRetEnviNFe>(root)->Get_protNFe(); },
          SignatureOf<retEnviNFe_v310::IXMLTProtNFe>}},
        {QStringLiteral("receipt"),
         {[](const QString &f) { return retConsReciNFe_v310::LoadRetConsReciNFe(f); }, ReadReceipt,
          QStringLiteral("PL_008i2/retConsReciNFe_v3.10.xsd"),
          [](const Node &root) {
              // Only the first protNFe item is checked for a signature, so the signature rows put
              // their single protocol first.
              return InterfaceCast<retConsReciNFe_v310::IXMLTRetConsReciNFe>(root)->Get_protNFe()->Get_Item(0);
          },
          SignatureOf<retConsReciNFe_v310::IXMLTProtNFe>}},
        {QStringLiteral("inutilizacao"),
         {[](const QString &f) { return retInutNFe_v310::LoadRetInutNFe(f); }, ReadInut,
          QStringLiteral("PL_008i2/retInutNFe_v3.10.xsd"), [](const Node &root) { return root; },
          SignatureOf<retInutNFe_v310::IXMLTRetInutNFe>}},
        {QStringLiteral("events"),
         {[](const QString &f) { return retEnvEvento_v100::LoadRetEnvEvento(f); }, ReadEvents,
          QStringLiteral("Evento_CCe_PL_v1.01/retEnvCCe_v1.00.xsd"),
          [](const Node &root) {
              // Likewise only the first retEvento item is checked, so an events answer with no
              // items would have nothing to look at here.
              return InterfaceCast<retEnvEvento_v100::IXMLTRetEnvEvento>(root)->Get_retEvento()->Get_Item(0);
          },
          SignatureOf<retEnvEvento_v100::IXMLTRetEvento>}}};
    return kinds;
}

// --- fixtures --------------------------------------------------------------------------------------

const QByteArray kStatusInOperation =
    kBom + R"(<?xml version="1.0" encoding="utf-8"?><retConsStatServ versao="3.10" )"
           R"(xmlns="http://www.portalfiscal.inf.br/nfe"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic>)"
           R"(<cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF>)"
           R"(<dhRecbto>2015-03-10T14:25:00-03:00</dhRecbto><tMed>1</tMed></retConsStatServ>)";

// Indented, ended by a newline and without an XML declaration. It carries the optional dhRetorno
// and xObs that the operating status lacks.
const QByteArray kStatusStopped =
    "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\">\n"
    "  <tpAmb>1</tpAmb>\n  <verAplic>SP_NFE_PL_008i2</verAplic>\n  <cStat>108</cStat>\n"
    "  <xMotivo>Serviço Paralisado Momentaneamente (curto prazo)</xMotivo>\n  <cUF>35</cUF>\n"
    "  <dhRecbto>2015-03-10T14:25:00-03:00</dhRecbto>\n  <tMed>5</tMed>\n"
    "  <dhRetorno>2015-03-10T15:00:00-03:00</dhRetorno>\n  <xObs>Manutenção programada</xObs>\n"
    "</retConsStatServ>\n";

// The heads stop before cStat and xMotivo, which each row supplies; the *Where pieces then add cUF
// and dhRecbto. Joining them in that order keeps the fixtures valid by their schemas.
const QByteArray kBatchHead =
    R"(<?xml version="1.0" encoding="UTF-8"?><retEnviNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="3.10">)"
    R"(<tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic>)";
const QByteArray kBatchWhere = "<cUF>35</cUF><dhRecbto>2015-03-10T14:25:00-03:00</dhRecbto>";

// nRec is fixed in the head, so every receipt row reads "nRec=351000012345678".
const QByteArray kReceiptHead =
    R"(<?xml version="1.0" encoding="UTF-8"?><retConsReciNFe xmlns="http://www.portalfiscal.inf.br/nfe" )"
    R"(versao="3.10"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><nRec>351000012345678</nRec>)";
const QByteArray kReceiptWhere = "<cUF>35</cUF><dhRecbto>2015-03-10T14:25:05-03:00</dhRecbto>";

// Has no declaration. Rows that need one add it before the head, as the voided-range row with a
// byte-order mark does.
const QByteArray kInutHead = R"(<retInutNFe xmlns="http://www.portalfiscal.inf.br/nfe" versao="3.10">)";
// A granted voiding with Id and nProt. The signed rows append kSignature after it, inside
// retInutNFe.
const QByteArray kInutVoided =
    R"(<infInut Id="ID135150000000321"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><cStat>102</cStat>)"
    R"(<xMotivo>Inutilização de número homologado</xMotivo><cUF>35</cUF><ano>15</ano><CNPJ>12345678000190</CNPJ>)"
    R"(<mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin>)"
    R"(<dhRecbto>2015-03-10T14:25:00-03:00</dhRecbto><nProt>135150000000321</nProt></infInut>)";

// idLote is 42 in every events fixture, which the rejected-lot row checks.
const QByteArray kEventsHead =
    R"(<?xml version="1.0" encoding="UTF-8"?><retEnvEvento xmlns="http://www.portalfiscal.inf.br/nfe" )"
    R"(versao="1.00"><idLote>42</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao>)";

}  // namespace

// Each data-driven slot is paired with its _data slot, which QtTest runs first to build the rows.
// All fixture files are written into one temporary folder owned by the test object.
class TestMessageAnswers : public QObject {
    Q_OBJECT

private slots:
    void answersLoadAndRead_data();
    void answersLoadAndRead();
    void loadFailures_data();
    void loadFailures();
    void signatureIsTheXmlDsigElement_data();
    void signatureIsTheXmlDsigElement();
    void answerLists();
    void sameNamedInterfacesOfUnitsStayApart();

private:
    QString Write(const QByteArray &content);
    // Holds every fixture file. By default QTemporaryDir removes the folder and its contents when
    // the test object is destroyed.
    QTemporaryDir dir_;
    // Never reset, so each Write during the run gets a fresh name.
    int files_ = 0;
};

// The pre-increment names the first file answer1.xml and the next answer2.xml, so no row
// overwrites another's file. The path is returned for the loaders.
QString TestMessageAnswers::Write(const QByteArray &content) {
    const QString path = dir_.filePath(QStringLiteral("answer%1.xml").arg(++files_));
    testsupport::WriteAll(path, content);
    return path;
}

// Each row names a kind in Kinds(), the exact bytes of the file and a list of "path=value" checks.
// Keys that are not listed are not checked.
void TestMessageAnswers::answersLoadAndRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("expected");  // path=value; an absent element reads empty

    QTest::newRow("status in operation, byte-order mark")
        << "status" << kStatusInOperation << QStringList{"versao=3.10",
                                                         "cStat=107",
                                                         "xMotivo=Serviço em Operação",
                                                         "dhRecbto=2015-03-10T14:25:00-03:00",
                                                         "tMed=1",
                                                         "dhRetorno=",
                                                         "xObs="};
    QTest::newRow("status stopped, indented, no declaration")
        << "status" << kStatusStopped
        << QStringList{"tpAmb=1",
                       "cStat=108",
                       "xMotivo=Serviço Paralisado Momentaneamente (curto prazo)",
                       "tMed=5",
                       "dhRetorno=2015-03-10T15:00:00-03:00",
                       "xObs=Manutenção programada"};
    // The prefixed form must read the same values as the plain fixture it is built from.
    QTest::newRow("status, prefixed root")
        << "status" << Prefixed(kStatusInOperation) << QStringList{"cStat=107", "xMotivo=Serviço em Operação"};

    // Receipt-only batch: infRec is present and protNFe is absent, so the protNFe paths read
    // empty.
    QTest::newRow("batch received: receipt, no protocol")
        << "batch"
        << kBatchHead + "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo>" + kBatchWhere +
               "<infRec><nRec>351000012345678</nRec><tMed>1</tMed></infRec></retEnviNFe>"
        << QStringList{"cStat=103", "nRec=351000012345678", "tMed=1", "protNFe.nProt=", "protNFe.cStat="};
    QTest::newRow("batch answered with a signed protocol, byte-order mark")
        << "batch"
        << kBom + kBatchHead + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kBatchWhere +
               ProtNFe(kKey1, "100", "Autorizado o uso da NF-e", "135150000000123", kSignature) + "</retEnviNFe>"
        << QStringList{"cStat=104",
                       "nRec=",
                       "protNFe.versao=3.10",
                       "protNFe.Id=ID135150000000123",
                       "protNFe.chNFe=" + kKey1,
                       "protNFe.dhRecbto=2015-03-10T14:25:03-03:00",
                       "protNFe.nProt=135150000000123",
                       "protNFe.digVal=cTF3MmUzcjR0NXk2dTdpOG85cDA=",
                       "protNFe.cStat=100",
                       "protNFe.xMotivo=Autorizado o uso da NF-e"};
    // A rejected batch carries neither infRec nor protNFe, so "nRec=" and "protNFe.xMotivo=" both
    // read empty.
    QTest::newRow("batch rejected, prefixed")
        << "batch"
        << Prefixed(kBatchHead + "<cStat>225</cStat><xMotivo>Rejeição: Falha no Schema XML do lote de NFe</xMotivo>" +
                    kBatchWhere + "</retEnviNFe>")
        << QStringList{"cStat=225", "xMotivo=Rejeição: Falha no Schema XML do lote de NFe",
                       "nRec=", "protNFe.xMotivo="};

    // No protNFe items, so "count=0", while cMsg and xMsg carry the authority's message.
    QTest::newRow("receipt in processing: no protocol, message of the authority")
        << "receipt"
        << kReceiptHead + "<cStat>105</cStat><xMotivo>Lote em processamento</xMotivo>" + kReceiptWhere +
               "<cMsg>200</cMsg><xMsg>Atenção: consulte o recibo em alguns segundos</xMsg></retConsReciNFe>"
        << QStringList{"cStat=105", "cMsg=200", "xMsg=Atenção: consulte o recibo em alguns segundos", "count=0"};
    QTest::newRow("receipt with one protocol")
        << "receipt"
        << kReceiptHead + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kReceiptWhere +
               ProtNFe(kKey1, "100", "Autorizado o uso da NF-e", "135150000000123") + "</retConsReciNFe>"
        << QStringList{"nRec=351000012345678",
                       "dhRecbto=2015-03-10T14:25:05-03:00",
                       "cMsg=",
                       "count=1",
                       "0.chNFe=" + kKey1,
                       "0.nProt=135150000000123",
                       "0.cStat=100",
                       "0.dhRecbto=2015-03-10T14:25:03-03:00"};
    // The middle protocol is a rejection built with an empty nProt, so its Id and nProt read empty
    // while its neighbours keep theirs. Only the last protocol carries the signature.
    QTest::newRow("receipt with three protocols, the last signed, byte-order mark")
        << "receipt"
        << kBom + kReceiptHead + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kReceiptWhere +
               ProtNFe(kKey1, "100", "Autorizado o uso da NF-e", "135150000000123") +
               ProtNFe(kKey2, "539", "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso", {}) +
               ProtNFe(kKey3, "100", "Autorizado o uso da NF-e", "135150000000125", kSignature) + "</retConsReciNFe>"
        << QStringList{"count=3",
                       "0.chNFe=" + kKey1,
                       "1.chNFe=" + kKey2,
                       "1.Id=",
                       "1.nProt=",
                       "1.cStat=539",
                       "1.xMotivo=Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso",
                       "2.chNFe=" + kKey3,
                       "2.nProt=135150000000125",
                       "2.Id=ID135150000000125"};
    QTest::newRow("receipt with two protocols, prefixed")
        << "receipt"
        << Prefixed(kReceiptHead + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kReceiptWhere +
                    ProtNFe(kKey1, "100", "Autorizado o uso da NF-e", "135150000000123") +
                    ProtNFe(kKey2, "100", "Autorizado o uso da NF-e", "135150000000124") + "</retConsReciNFe>")
        << QStringList{"count=2", "0.nProt=135150000000123", "1.nProt=135150000000124", "1.versao=3.10"};

    // Combines a byte-order mark with a lowercase utf-8 declaration ahead of the root.
    QTest::newRow("range voided, byte-order mark and utf-8 declaration")
        << "inutilizacao"
        << kBom + "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kInutHead + kInutVoided + "</retInutNFe>"
        << QStringList{"versao=3.10",
                       "Id=ID135150000000321",
                       "cStat=102",
                       "xMotivo=Inutilização de número homologado",
                       "CNPJ=12345678000190",
                       "serie=1",
                       "nNFIni=10",
                       "nNFFin=20",
                       "dhRecbto=2015-03-10T14:25:00-03:00",
                       "nProt=135150000000321"};
    QTest::newRow("range voided, signed by the authority")
        << "inutilizacao" << kInutHead + kInutVoided + kSignature + "</retInutNFe>"
        << QStringList{"cStat=102", "nProt=135150000000321"};
    // A rejected range has no Id attribute and no nProt or range numbers, and all of them are
    // expected to read empty.
    QTest::newRow("range rejected: no Id, no protocol")
        << "inutilizacao"
        << kInutHead +
               "<infInut><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><cStat>241</cStat>"
               "<xMotivo>Rejeição: Um número da faixa já foi utilizado</xMotivo><cUF>35</cUF>"
               "<dhRecbto>2015-03-10T14:25:00-03:00</dhRecbto></infInut></retInutNFe>"
        << QStringList{"Id=", "cStat=241", "xMotivo=Rejeição: Um número da faixa já foi utilizado",
                       "nProt=", "nNFIni="};

    // A lot rejected as a whole carries no retEvento at all.
    QTest::newRow("events rejected as a batch: no event answer")
        << "events"
        << kEventsHead + "<cStat>491</cStat><xMotivo>Rejeição: O tpEvento informado inválido</xMotivo></retEnvEvento>"
        << QStringList{"idLote=42", "cStat=491", "xMotivo=Rejeição: O tpEvento informado inválido", "count=0"};
    QTest::newRow("one event registered, signed, byte-order mark")
        << "events"
        << kBom + kEventsHead + "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>" +
               RetEvento("135", "Evento registrado e vinculado a NF-e", "1", "135150000000123", kSignature) +
               "</retEnvEvento>"
        << QStringList{"versao=1.00",
                       "tpAmb=2",
                       "cStat=128",
                       "count=1",
                       "0.versao=1.00",
                       "0.Id=ID135150000000123",
                       "0.cStat=135",
                       "0.xMotivo=Evento registrado e vinculado a NF-e",
                       "0.chNFe=" + kKey1,
                       "0.xEvento=Carta de Correção registrada",
                       "0.nSeqEvento=1",
                       "0.CNPJDest=98765432000198",
                       "0.CPFDest=",
                       "0.dhRegEvento=2015-03-10T14:25:00-03:00",
                       "0.nProt=135150000000123"};
    // The second event's empty nProt removes its Id and nProt, which the rows expect as "1.nProt="
    // and "1.Id=".
    QTest::newRow("two events, the second rejected, prefixed")
        << "events"
        << Prefixed(kEventsHead + "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>" +
                    RetEvento("135", "Evento registrado e vinculado a NF-e", "2", "135150000000124") +
                    RetEvento("573", "Rejeição: Duplicidade de Evento", "1", {}) + "</retEnvEvento>")
        << QStringList{"count=2",
                       "0.nSeqEvento=2",
                       "0.nProt=135150000000124",
                       "1.cStat=573",
                       "1.xMotivo=Rejeição: Duplicidade de Evento",
                       "1.nProt=",
                       "1.Id="};
}

// Checks the fixture, writes it, loads and reads it, compares the listed values, then confirms the
// file is unchanged.
void TestMessageAnswers::answersLoadAndRead() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, expected);
    const AnswerKind &k = Kinds()[kind];
    // The fixture is checked against the schema first, so a failure here points at the row's bytes
    // rather than at the reader. The failure message is prefixed with "fixture: ".
    const QString schemaErrors =
        testsupport::ValidateAgainstSchema(answer, testsupport::SchemasDir() + QLatin1Char('/') + k.schema);
    QVERIFY2(schemaErrors.isEmpty(), qPrintable(QStringLiteral("fixture: ") + schemaErrors));

    const QString path = Write(answer);
    // The row's kind picks both the loader and the matching reader, so the node cast inside read
    // fits what load produced.
    const Values values = k.read(k.load(path));
    for (const QString &entry : expected) {
        // Splits at the first '=', so values that themselves contain '=' stay whole.
        // "protNFe.digVal=cTF3MmUzcjR0NXk2dTdpOG85cDA=" gives key "protNFe.digVal" and the value
        // with its trailing '='.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // "<not read>" is the fallback for a key the reader never inserted, so a mistyped path
        // fails instead of matching an expected empty value.
        QCOMPARE(values.value(entry.left(eq), QStringLiteral("<not read>")), entry.mid(eq + 1));
    }
    QCOMPARE(ReadAll(path), answer);  // reading writes nothing back
}

// Rows hold another message's root, a root without a namespace or in a foreign one, a non-XML
// line, zero bytes, or a path with no file.
void TestMessageAnswers::loadFailures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");  // null: no file
    QTest::addColumn<QString>("expected");    // the error, or "~" and a part of it

    // The NF-e namespace attribute reused by the short wrong-root rows.
    const QByteArray nfe = R"(xmlns="http://www.portalfiscal.inf.br/nfe")";
    // Each loader accepts only its own root in the NF-e namespace. Any other message type gives
    // exactly "Interface not supported".
    QTest::newRow("status: the request") << "status"
                                         << "<consStatServ " + nfe + "/>"
                                         << "Interface not supported";
    QTest::newRow("batch: the receipt answer") << "batch"
                                               << "<retConsReciNFe " + nfe + "/>"
                                               << "Interface not supported";
    QTest::newRow("receipt: the batch answer") << "receipt" << kBatchHead + "<cStat>103</cStat></retEnviNFe>"
                                               << "Interface not supported";
    QTest::newRow("inutilizacao: the request") << "inutilizacao"
                                               << "<inutNFe " + nfe + "/>"
                                               << "Interface not supported";
    QTest::newRow("events: an event") << "events"
                                      << "<evento " + nfe + "/>"
                                      << "Interface not supported";
    // The right local name without a namespace, or in another namespace, is rejected with the same
    // message.
    QTest::newRow("batch without namespace")
        << "batch" << QByteArray("<retEnviNFe versao=\"3.10\"><cStat>103</cStat></retEnviNFe>")
        << "Interface not supported";
    QTest::newRow("events in another namespace")
        << "events" << QByteArray(R"(<retEnvEvento xmlns="urn:outro" versao="1.00"/>)") << "Interface not supported";
    // A plain text line is not XML. The expected part holds the line number and the start of the
    // offending text, because the rest of the message is not fixed by these rows.
    QTest::newRow("error line of the transport")
        << "receipt" << QByteArray("-3 Erro ao conectar: tempo esgotado\r\n") << "~\nLine: 1\n-3 Erro ao conectar";
    // QByteArray("") is empty but not null, so it is written as a zero-byte file. Only the last
    // row's QByteArray() is null, and that makes loadFailures use a path that is never written.
    QTest::newRow("empty file") << "inutilizacao" << QByteArray("") << "~\nLine: ";
    QTest::newRow("missing file") << "status" << QByteArray() << "~\nLine: 0\n";
}

// Loads the row's file through its kind and compares the error text either exactly or as a
// contained part.
void TestMessageAnswers::loadFailures() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    // For null content no file is written. "missing.xml" cannot collide with the answerN.xml names
    // that Write produces.
    const QString path = content.isNull() ? dir_.filePath(QStringLiteral("missing.xml")) : Write(content);
    // ErrorOf runs the load and gives the text of the XmlError it raises, which the rows compare.
    const QString error = ErrorOf<XmlError>([&] { Kinds()[kind].load(path); });
    // A leading "~" marks a partial match: "~\nLine: 0\n" passes if the error contains "\nLine:
    // 0\n" anywhere.
    if (expected.startsWith(QLatin1Char('~')))
        QVERIFY2(error.contains(expected.mid(1)), qPrintable(error));
    else
        QCOMPARE(error, expected);
}

// Each signed kind appears once signed and once unsigned, each with one value of the signed data
// to read afterwards.
void TestMessageAnswers::signatureIsTheXmlDsigElement_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("signedByAuthority");
    QTest::addColumn<QString>("status");  // path=value of the signed data, read beside the signature
    const QByteArray batch = kBatchHead + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kBatchWhere;
    const QByteArray receipt = kReceiptHead + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kReceiptWhere;
    const QByteArray events = kEventsHead + "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>";
    // The signed and unsigned protocols differ only by the kSignature tail, so protNFe's child
    // count differs by exactly one element between them.
    const QByteArray prot = ProtNFe(kKey1, "100", "Autorizado o uso da NF-e", "135150000000123", kSignature);
    const QByteArray unsignedProt = ProtNFe(kKey1, "100", "Autorizado o uso da NF-e", "135150000000123");
    const QByteArray event =
        RetEvento("135", "Evento registrado e vinculado a NF-e", "1", "135150000000123", kSignature);
    const QByteArray unsignedEvent = RetEvento("135", "Evento registrado e vinculado a NF-e", "1", "135150000000123");

    QTest::newRow("batch protocol, signed") << "batch" << batch + prot + "</retEnviNFe>" << true << "protNFe.cStat=100";
    QTest::newRow("batch protocol, unsigned")
        << "batch" << batch + unsignedProt + "</retEnviNFe>" << false << "protNFe.cStat=100";
    QTest::newRow("receipt protocol, signed")
        << "receipt" << receipt + prot + "</retConsReciNFe>" << true << "0.cStat=100";
    // The prefixed unsigned receipt shows that the lookup works when NF-e elements carry a prefix.
    // There is no signed prefixed row, because Prefixed rewrites every tag.
    QTest::newRow("receipt protocol, unsigned, prefixed")
        << "receipt" << Prefixed(receipt + unsignedProt + "</retConsReciNFe>") << false << "0.cStat=100";
    QTest::newRow("inutilizacao, signed")
        << "inutilizacao" << kInutHead + kInutVoided + kSignature + "</retInutNFe>" << true << "cStat=102";
    QTest::newRow("inutilizacao, unsigned")
        << "inutilizacao" << kInutHead + kInutVoided + "</retInutNFe>" << false << "cStat=102";
    QTest::newRow("event, signed") << "events" << events + event + "</retEnvEvento>" << true << "0.cStat=135";
    QTest::newRow("event, unsigned") << "events" << events + unsignedEvent + "</retEnvEvento>" << false
                                     << "0.cStat=135";
}

// Looks up the signature element twice and checks its type, name, namespace and child counts, then
// reads the signed data.
void TestMessageAnswers::signatureIsTheXmlDsigElement() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, answer);
    QFETCH(bool, signedByAuthority);
    QFETCH(QString, status);
    const AnswerKind &k = Kinds()[kind];
    auto root = k.load(Write(answer));
    // For receipt and events this is item 0; for inutilizacao it is the root itself.
    auto parent = k.signedElement(root);
    // Counted before signatureOf runs, because an unsigned answer gains a child during the lookup.
    const int before = parent->ChildNodeCount();

    auto signature = k.signatureOf(parent);
    // The returned node must adapt to the XML-DSig signature interface, be named Signature and lie
    // in XMLDSIG_NAMESPACE.
    QVERIFY(InterfaceCast<IXMLSignatureType>(signature));
    QCOMPARE(signature->LocalName(), QStringLiteral("Signature"));
    QCOMPARE(signature->NamespaceURI(), QString::fromLatin1(XMLDSIG_NAMESPACE));
    // The authority's signature is found where it stands; an unsigned answer gains one empty element.
    QCOMPARE(signature->ChildNodeCount(), signedByAuthority ? 3 : 0);
    // The parent grows by one element only in the unsigned case; an existing signature is reused
    // as it stands.
    QCOMPARE(parent->ChildNodeCount(), signedByAuthority ? before : before + 1);
    // A second lookup returns the same object and leaves the count as it was, so the empty element
    // is added once, not on every call.
    QCOMPARE(k.signatureOf(parent).get(), signature.get());
    QCOMPARE(parent->ChildNodeCount(), signedByAuthority ? before : before + 1);
    // The data beside it reads as usual.
    const qsizetype eq = status.indexOf(QLatin1Char('='));
    // Reading after the lookup still yields the data value, so an added empty Signature leaves the
    // other getters unaffected.
    QCOMPARE(k.read(root).value(status.left(eq)), status.mid(eq + 1));
}

// Checks that item lists keep their identity, bounds, append and insert behaviour on loaded
// answers.
void TestMessageAnswers::answerLists() {
    const QByteArray receipt = kReceiptHead + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kReceiptWhere +
                               ProtNFe(kKey1, "100", "Autorizado o uso da NF-e", "135150000000123") +
                               "<cMsg>1</cMsg><xMsg>Aviso</xMsg></retConsReciNFe>";
    // The receipt has cMsg and xMsg after its protocol, so appended items and the other elements
    // are interleaved among the root's children.
    auto answer = retConsReciNFe_v310::LoadRetConsReciNFe(Write(receipt));
    auto protocols = answer->Get_protNFe();
    QCOMPARE(answer->Get_protNFe().get(), protocols.get());  // one list object for the root's life
    QCOMPARE(protocols->Count(), 1);
    // An index equal to Count is out of range, and the message reports the index that was asked
    // for.
    QCOMPARE(ErrorOf<XmlError>([&] { protocols->Get_Item(1); }), QStringLiteral("List index out of bounds (1)"));
    // Items are the protNFe children only, wherever the other elements stand.
    auto added = protocols->Add();
    // Add returns the new item, which becomes index 1 and can be written through its infProt.
    added->Get_infProt()->Set_nProt(QStringLiteral("135150000000999"));
    QCOMPARE(protocols->Count(), 2);
    QCOMPARE(protocols->Get_Item(1)->Get_infProt()->Get_nProt(), QStringLiteral("135150000000999"));
    // The loaded item keeps index 0 and its value after the append.
    QCOMPARE(protocols->Get_Item(0)->Get_infProt()->Get_nProt(), QStringLiteral("135150000000123"));

    // An events answer rejected as a whole, whose retEvento list starts empty.
    auto rejected = retEnvEvento_v100::LoadRetEnvEvento(
        Write(kEventsHead + "<cStat>491</cStat><xMotivo>Rejeição</xMotivo></retEnvEvento>"));
    auto events = rejected->Get_retEvento();
    QCOMPARE(events->Count(), 0);
    // On an empty list even index 0 is out of range.
    QCOMPARE(ErrorOf<XmlError>([&] { events->Get_Item(0); }), QStringLiteral("List index out of bounds (0)"));
    QCOMPARE(rejected->Get_xMotivo(), QStringLiteral("Rejeição"));
    events->Insert(0)->Set_versao(QStringLiteral("1.00"));  // position 0 among all children: before idLote
    QCOMPARE(events->Count(), 1);
    // Confirms that the inserted element really became the first child of the root, ahead of
    // idLote.
    QCOMPARE(rejected->ChildNode(0)->LocalName(), QStringLiteral("retEvento"));
    QCOMPARE(events->Get_Item(0)->Get_versao(), QStringLiteral("1.00"));
}

// Interfaces that share a name in different message units must not cast into one another; each
// wrong cast fails with "Interface not supported".
void TestMessageAnswers::sameNamedInterfacesOfUnitsStayApart() {
    const QString notSupported = QStringLiteral("Interface not supported");

    // A CCe event built in memory. Its infEvento and detEvento must be accepted only by the CCe
    // interfaces.
    auto cce = CCe_v100::NewEventoCCe();
    Node cceInf = cce->Get_infEvento();
    Node cceDet = cce->Get_infEvento()->Get_detEvento();
    QVERIFY(InterfaceCast<CCe_v100::IXMLInfEvento>(cceInf));
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<eventoCancNFe_v100::IXMLInfEvento>(cceInf); }), notSupported);
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<retEnvEvento_v100::IXMLInfEvento>(cceInf); }), notSupported);
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<eventoCancNFe_v100::IXMLDetEvento>(cceDet); }), notSupported);
    // Node(cce) converts to the shared base pointer that InterfaceCast takes before the wrong root
    // interface is tried.
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<eventoCancNFe_v100::IXMLTEvento_Canc>(Node(cce)); }), notSupported);

    auto canc = eventoCancNFe_v100::NewEventoCancNFe();
    Node cancDet = canc->Get_infEvento()->Get_detEvento();
    QVERIFY(InterfaceCast<eventoCancNFe_v100::IXMLDetEvento>(cancDet));
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<CCe_v100::IXMLDetEvento>(cancDet); }), notSupported);
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<CCe_v100::IXMLTEvento>(Node(canc)); }), notSupported);

    // The request's infInut must not pass as the answer's infInut of the same name.
    Node inutInf = inutNFe_v310::NewInutNFe()->Get_infInut();
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<retInutNFe_v310::IXMLInfInut>(inutInf); }), notSupported);

    auto batch = retEnviNFe_v310::LoadRetEnviNFe(
        Write(kBatchHead + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kBatchWhere +
              ProtNFe(kKey1, "100", "Autorizado o uso da NF-e", "135150000000123") + "</retEnviNFe>"));
    // The batch answer's protNFe and infProt must not pass as the receipt answer's types of the
    // same names.
    Node batchProt = batch->Get_protNFe();
    Node batchInf = batch->Get_protNFe()->Get_infProt();
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<retConsReciNFe_v310::IXMLTProtNFe>(batchProt); }), notSupported);
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<retConsReciNFe_v310::IXMLInfProt>(batchInf); }), notSupported);

    auto events = retEnvEvento_v100::LoadRetEnvEvento(
        Write(kEventsHead + "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>" +
              RetEvento("135", "Evento registrado e vinculado a NF-e", "1", "135150000000123") + "</retEnvEvento>"));
    // An answer's infEvento must not pass as the CCe event's infEvento.
    Node eventInf = events->Get_retEvento()->Get_Item(0)->Get_infEvento();
    QCOMPARE(ErrorOf<XmlError>([&] { InterfaceCast<CCe_v100::IXMLInfEvento>(eventInf); }), notSupported);
}

// Expands to a main that runs the slots with a QCoreApplication and no GUI. The .moc include
// supplies the meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestMessageAnswers)
#include "test_message_answers.moc"
