// The SOAP envelope and the reading of the authority's answers: the envelope as the authority expects
// it, byte for byte; the result element cut out of answers as the authorities send them (plain,
// prefixed, escaped, repeated, accented, with "&amp;"), standing on its own as XML.
#include "soap_envelope.h"

#include <QtTest>

#include <libxml/parser.h>

namespace {

const QByteArray kNfe = "http://www.portalfiscal.inf.br/nfe";
const QByteArray kWsdlStatus = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2";
const QByteArray kWsdlAutorizacao = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeAutorizacao";
const QByteArray kSoap = "http://www.w3.org/2003/05/soap-envelope";

// An answer as the authorities send it: the SOAP envelope around `body`.
QByteArray Answer(const QByteArray &body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kSoap + "\"><soap:Body>" + body +
           "</soap:Body></soap:Envelope>";
}

bool WellFormed(const QByteArray &xml) {
    xmlDoc *doc = xmlReadMemory(xml.constData(), int(xml.size()), "x.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(doc);
    return doc != nullptr;
}

}  // namespace

class TestSoapEnvelope : public QObject {
    Q_OBJECT

private slots:
    void envelopeIsTheAuthoritysGoldenText() {
        const QString message = QStringLiteral(
            "<consStatServ versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
            "<cUF>29</cUF><xServ>STATUS</xServ></consStatServ>");
        const QString golden = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
            "<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2\">"
            "<cUF>29</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg></soap12:Header>"
            "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2\">"
            "<consStatServ versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
            "<cUF>29</cUF><xServ>STATUS</xServ></consStatServ>"
            "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
        QCOMPARE(MontarEnvelopeSoap(QString::fromLatin1(kWsdlStatus), message, 29, QStringLiteral("3.10")), golden);
    }

    // Nothing of the message is escaped or dropped, and empty parts give empty elements.
    void envelopeKeepsTheMessageAsItIs() {
        const QString message = QStringLiteral("<evento>Correção &amp; ajuste</evento>\r\n");
        const QString envelope = MontarEnvelopeSoap(QString(), message, 0, QString());
        QVERIFY(
            envelope.contains(QStringLiteral("<nfeDadosMsg xmlns=\"\">") + message + QStringLiteral("</nfeDadosMsg>")));
        QVERIFY(envelope.contains(QStringLiteral("<cUF>0</cUF><versaoDados></versaoDados>")));
    }

    void accentEntitiesBecomeLetters() {
        QCOMPARE(TratarEntidades("Rejei&ccedil;&atilde;o: &Aacute;rea &uuml; &Ocirc;"),
                 QByteArray("Rejeição: Área ü Ô"));
        // XML's own entities are left to the XML parser: one layer of escaping is undone once.
        QCOMPARE(TratarEntidades("&amp;lt; &lt; &amp; &quot; &#39;"), QByteArray("&amp;lt; &lt; &amp; &quot; &#39;"));
        QCOMPARE(TratarEntidades("&amp;ccedil;"), QByteArray("&amp;ccedil;"));
    }

    void resultElementIsCut_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("namespaceUri");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("plain, inside the operation's wrapper")
            << Answer("<nfeStatusServicoNF2Result xmlns=\"" + kWsdlStatus +
                      "\"><retConsStatServ versao=\"3.10\" xmlns=\"" + kNfe +
                      "\"><cStat>107</cStat></retConsStatServ></nfeStatusServicoNF2Result>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\" versao=\"3.10\"><cStat>107</cStat></retConsStatServ>";

        // The prefix is declared on the envelope: the element carries the declaration it inherits.
        QTest::newRow("prefixed") << "<env:Envelope xmlns:env=\"" + kSoap + "\" xmlns:ns1=\"" + kNfe +
                                         "\"><env:Body><ns1:retConsStatServ versao=\"3.10\"><ns1:cStat>107</ns1:cStat>"
                                         "</ns1:retConsStatServ></env:Body></env:Envelope>"
                                  << "retConsStatServ" << kNfe
                                  << "<ns1:retConsStatServ xmlns:ns1=\"" + kNfe + "\" xmlns:env=\"" + kSoap +
                                         "\" versao=\"3.10\"><ns1:cStat>107</ns1:cStat></ns1:retConsStatServ>";

        QTest::newRow("escaped content of the operation's result")
            << Answer("<nfeAutorizacaoLoteResult xmlns=\"" + kWsdlAutorizacao + "\">&lt;retEnviNFe xmlns=\"" + kNfe +
                      "\" versao=\"3.10\"&gt;&lt;cStat&gt;103&lt;/cStat&gt;&lt;xMotivo&gt;Lote recebido com "
                      "sucesso&lt;/xMotivo&gt;&lt;/retEnviNFe&gt;</nfeAutorizacaoLoteResult>")
            << "nfeAutorizacaoLoteResult" << kWsdlAutorizacao
            << "<nfeAutorizacaoLoteResult xmlns=\"" + kWsdlAutorizacao + "\" xmlns:soap=\"" + kSoap +
                   "\"><retEnviNFe xmlns=\"" + kNfe +
                   "\" versao=\"3.10\"><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo></retEnviNFe>"
                   "</nfeAutorizacaoLoteResult>";

        QTest::newRow("escaped answer element with its own declaration")
            << Answer("<nfeResultMsg xmlns=\"" + kWsdlStatus +
                      "\">&lt;?xml version=\"1.0\" encoding=\"utf-8\"?&gt;&lt;retConsStatServ xmlns=\"" + kNfe +
                      "\" versao=\"3.10\"&gt;&lt;cStat&gt;107&lt;/cStat&gt;&lt;/retConsStatServ&gt;</nfeResultMsg>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\" versao=\"3.10\"><cStat>107</cStat></retConsStatServ>";

        QTest::newRow("two protNFe: the first")
            << Answer("<retConsReciNFe xmlns=\"" + kNfe +
                      "\"><protNFe versao=\"3.10\"><infProt><nProt>1</nProt></infProt></protNFe>"
                      "<protNFe versao=\"3.10\"><infProt><nProt>2</nProt></infProt></protNFe></retConsReciNFe>")
            << "protNFe" << kNfe
            << "<protNFe xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\" versao=\"3.10\"><infProt><nProt>1</nProt></infProt></protNFe>";

        QTest::newRow("accents as UTF-8 and as HTML entities")
            << Answer("<retConsStatServ xmlns=\"" + kNfe +
                      "\"><xMotivo>Serviço em Operação</xMotivo><xObs>Rejei&ccedil;&atilde;o</xObs>"
                      "</retConsStatServ>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\"><xMotivo>Serviço em Operação</xMotivo><xObs>Rejeição</xObs></retConsStatServ>";

        QTest::newRow("accents declared as ISO-8859-1")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><retConsStatServ xmlns=\"" + kNfe +
                          "\"><xMotivo>Servi\xe7o em Opera\xe7\xe3o</xMotivo></retConsStatServ>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\"><xMotivo>Serviço em Operação</xMotivo></retConsStatServ>";

        // "&amp;" stays "&amp;": decoded once by the parser, written back escaped.
        QTest::newRow("ampersand in a text")
            << Answer("<retConsStatServ xmlns=\"" + kNfe +
                      "\"><xMotivo>Pedra &amp; Cal &amp;lt;Ltda&amp;gt;</xMotivo></retConsStatServ>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\"><xMotivo>Pedra &amp; Cal &amp;lt;Ltda&amp;gt;</xMotivo></retConsStatServ>";

        QTest::newRow("ampersand in escaped content")
            << Answer("<nfeAutorizacaoLoteResult xmlns=\"" + kWsdlAutorizacao + "\">&lt;retEnviNFe xmlns=\"" + kNfe +
                      "\"&gt;&lt;xMotivo&gt;Pedra &amp;amp; Cal&lt;/xMotivo&gt;&lt;/retEnviNFe&gt;"
                      "</nfeAutorizacaoLoteResult>")
            << "nfeAutorizacaoLoteResult" << kWsdlAutorizacao
            << "<nfeAutorizacaoLoteResult xmlns=\"" + kWsdlAutorizacao + "\" xmlns:soap=\"" + kSoap +
                   "\"><retEnviNFe xmlns=\"" + kNfe +
                   "\"><xMotivo>Pedra &amp; Cal</xMotivo></retEnviNFe></nfeAutorizacaoLoteResult>";
    }
    void resultElementIsCut() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, name);
        QFETCH(QByteArray, namespaceUri);
        QFETCH(QByteArray, expected);
        const QByteArray element = ExtrairElemento(answer, name, QString::fromUtf8(namespaceUri));
        QCOMPARE(element, expected);
        QVERIFY(WellFormed(element));
    }

    void noResultElement_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("SOAP fault") << Answer(
            "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value>"
            "</soap:Code><soap:Reason><soap:Text xml:lang=\"pt\">retConsStatServ "
            "indisponivel</soap:Text></soap:Reason></soap:Fault>");
        QTest::newRow("same name, other namespace")
            << Answer("<retConsStatServ xmlns=\"urn:other\"><cStat>107</cStat></retConsStatServ>");
        QTest::newRow("HTML page") << QByteArray("<html><body><p>retConsStatServ<br></body></html>");
        QTest::newRow("truncated") << Answer("<retConsStatServ xmlns=\"" + kNfe + "\"><cStat>107</cSt");
        QTest::newRow("document type") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]><retConsStatServ xmlns=\"" +
                                                     kNfe + "\">&e;</retConsStatServ>");
        QTest::newRow("empty") << QByteArray();
    }
    void noResultElement() {
        QFETCH(QByteArray, answer);
        QCOMPARE(ExtrairElemento(answer, QStringLiteral("retConsStatServ"), QString::fromLatin1(kNfe)), QByteArray());
    }

    void byteOrderMarkGoesInFront() {
        QByteArray text = "<?xml version=\"1.0\"?><a/>\r\n";
        QVERIFY(IncluirBOM(text));
        QCOMPARE(text, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSoapEnvelope)
#include "test_soap_envelope.moc"
