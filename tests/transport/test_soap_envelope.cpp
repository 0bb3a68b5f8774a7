// The SOAP envelope and the reading of the authority's answers: the envelope as the authority expects
// it, byte for byte, also around a message saved with its own declaration; the result element cut
// out of answers as the authorities send them (plain, prefixed, escaped, repeated, accented, with
// "&amp;"), standing on its own as XML, and only from where the result stands (not the header, not a
// fault); escaped texts stay texts.
#include "transport/soap_envelope.h"

#include <QtTest>

#include <libxml/parser.h>

#include <sys/resource.h>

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

// The process's peak resident memory so far.
long PeakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

    // A message file as the signer saves it: the envelope stays one well-formed document.
    void envelopeDropsTheMessagesDeclaration_data() {
        QTest::addColumn<QString>("message");
        const QString inut = QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"/>");
        QTest::newRow("declaration and line break")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + inut;
        QTest::newRow("byte-order mark and declaration")
            << QChar(0xFEFF) + QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + inut;
        QTest::newRow("byte-order mark only") << QChar(0xFEFF) + inut;
        QTest::newRow("single-quoted declaration") << QStringLiteral("<?xml version='1.0'?>") + inut;
    }
    void envelopeDropsTheMessagesDeclaration() {
        QFETCH(QString, message);
        const QString envelope =
            MontarEnvelopeSoap(QString::fromLatin1(kWsdlStatus), message, 29, QStringLiteral("3.10"));
        QVERIFY(envelope.contains(QStringLiteral("\"><inutNFe xmlns=")));
        QCOMPARE(envelope.count(QStringLiteral("<?xml")), 1);
        QVERIFY(!envelope.contains(QChar(0xFEFF)));
        QVERIFY(WellFormed(envelope.toUtf8()));
        const QString envelope400 = MontarEnvelopeSoap400(QString::fromLatin1(kWsdlStatus), message);
        QVERIFY(envelope400.contains(QStringLiteral("\"><inutNFe xmlns=")));
        QCOMPARE(envelope400.count(QStringLiteral("<?xml")), 1);
        QVERIFY(WellFormed(envelope400.toUtf8()));
    }

    // Layout 4.00: no header, nfeDadosMsg in the service's own namespace.
    void envelope400IsTheAuthoritysGoldenText() {
        const QString message = QStringLiteral(
            "<consSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
            "<xServ>CONSULTAR</xServ><chNFe>29240311222333000181550010000001231123456780</chNFe></consSitNFe>");
        const QString golden = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
            "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">"
            "<consSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
            "<xServ>CONSULTAR</xServ><chNFe>29240311222333000181550010000001231123456780</chNFe></consSitNFe>"
            "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
        QCOMPARE(MontarEnvelopeSoap400(QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4"),
                                       message),
                 golden);
    }

    // The 4.00 answers come in nfeResultMsg: the batch services keep it around the answer, the
    // others take the answer out of it.
    void answerOfLayout400() {
        const QByteArray wsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
        const QByteArray content =
            "><tpAmb>2</tpAmb><cStat>104</cStat><protNFe versao=\"4.00\"><infProt><cStat>100</cStat></infProt>"
            "</protNFe></retEnviNFe>";
        const QByteArray ret = "<retEnviNFe xmlns=\"" + kNfe + "\" versao=\"4.00\"" + content;
        const QByteArray answer = Answer("<nfeResultMsg xmlns=\"" + wsdl + "\">" + ret + "</nfeResultMsg>");
        QCOMPARE(ExtrairElemento(answer, QStringLiteral("nfeResultMsg"), QString::fromLatin1(wsdl)),
                 "<nfeResultMsg xmlns=\"" + wsdl + "\" xmlns:soap=\"" + kSoap + "\">" + ret + "</nfeResultMsg>");
        QCOMPARE(ExtrairElemento(answer, QStringLiteral("retEnviNFe"), QString::fromLatin1(kNfe)),
                 "<retEnviNFe xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap + "\" versao=\"4.00\"" + content);
    }

    // HTML entities become character references, which the parser reads in any encoding; XML's own,
    // character references and unknown names are left to the parser, CDATA and comments untouched.
    void htmlEntitiesBecomeReferences_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("accented letters") << QByteArray("Rejei&ccedil;&atilde;o: &Aacute;rea &uuml; &Ocirc;")
                                          << QByteArray("Rejei&#231;&#227;o: &#193;rea &#252; &#212;");
        QTest::newRow("outside the accented letters")
            << QByteArray("a&nbsp;b &ordm; &euro; &mdash;") << QByteArray("a&#160;b &#186; &#8364; &#8212;");
        QTest::newRow("XML's own, once") << QByteArray("&amp;lt; &lt; &amp; &quot; &#39; &apos; &#xE7;")
                                         << QByteArray("&amp;lt; &lt; &amp; &quot; &#39; &apos; &#xE7;");
        QTest::newRow("escaped entity stays escaped") << QByteArray("&amp;ccedil;") << QByteArray("&amp;ccedil;");
        QTest::newRow("unknown name, bare ampersand") << QByteArray("&foo; & &ccedil") << QByteArray("&foo; & &ccedil");
        QTest::newRow("CDATA and comment") << QByteArray("<![CDATA[&ccedil;]]><!-- &nbsp; -->&ccedil;")
                                           << QByteArray("<![CDATA[&ccedil;]]><!-- &nbsp; -->&#231;");
    }
    void htmlEntitiesBecomeReferences() {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, expected);
        QCOMPARE(TratarEntidades(answer), expected);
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
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><soap:Envelope xmlns:soap=\"" + kSoap +
                          "\"><soap:Body><retConsStatServ xmlns=\"" + kNfe +
                          "\"><xMotivo>Servi\xe7o em Opera\xe7\xe3o</xMotivo></retConsStatServ></soap:Body>"
                          "</soap:Envelope>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\"><xMotivo>Serviço em Operação</xMotivo></retConsStatServ>";

        QTest::newRow("HTML entities in an ISO-8859-1 answer")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><soap:Envelope xmlns:soap=\"" + kSoap +
                          "\"><soap:Body><retConsStatServ xmlns=\"" + kNfe +
                          "\"><xMotivo>Transa&ccedil;&atilde;o em Opera\xe7\xe3o</xMotivo></retConsStatServ>"
                          "</soap:Body></soap:Envelope>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\"><xMotivo>Transação em Operação</xMotivo></retConsStatServ>";

        QTest::newRow("HTML entity outside the accented letters")
            << Answer("<retConsStatServ xmlns=\"" + kNfe +
                      "\"><xMotivo>Lote&nbsp;processado &ordm;1</xMotivo>"
                      "</retConsStatServ>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\"><xMotivo>Lote\xc2\xa0processado \xc2\xba"
                   "1</xMotivo></retConsStatServ>";

        // A text that looks like markup is a text: read once, written back escaped.
        QTest::newRow("markup escaped once inside a text")
            << Answer("<nfeAutorizacaoLoteResult xmlns=\"" + kWsdlAutorizacao + "\"><retEnviNFe xmlns=\"" + kNfe +
                      "\"><cStat>204</cStat><xMotivo>&lt;b&gt;Duplicidade&lt;/b&gt;</xMotivo></retEnviNFe>"
                      "</nfeAutorizacaoLoteResult>")
            << "nfeAutorizacaoLoteResult" << kWsdlAutorizacao
            << "<nfeAutorizacaoLoteResult xmlns=\"" + kWsdlAutorizacao + "\" xmlns:soap=\"" + kSoap +
                   "\"><retEnviNFe xmlns=\"" + kNfe +
                   "\"><cStat>204</cStat><xMotivo>&lt;b&gt;Duplicidade&lt;/b&gt;</xMotivo></retEnviNFe>"
                   "</nfeAutorizacaoLoteResult>";

        QTest::newRow("markup escaped twice inside escaped content")
            << Answer("<nfeAutorizacaoLoteResult xmlns=\"" + kWsdlAutorizacao + "\">&lt;retEnviNFe xmlns=\"" + kNfe +
                      "\"&gt;&lt;xMotivo&gt;&amp;lt;b&amp;gt;Duplicidade&amp;lt;/b&amp;gt;&lt;/xMotivo&gt;"
                      "&lt;/retEnviNFe&gt;</nfeAutorizacaoLoteResult>")
            << "nfeAutorizacaoLoteResult" << kWsdlAutorizacao
            << "<nfeAutorizacaoLoteResult xmlns=\"" + kWsdlAutorizacao + "\" xmlns:soap=\"" + kSoap +
                   "\"><retEnviNFe xmlns=\"" + kNfe +
                   "\"><xMotivo>&lt;b&gt;Duplicidade&lt;/b&gt;</xMotivo></retEnviNFe></nfeAutorizacaoLoteResult>";

        // Only the body answers: a result in the header does not win over the body's.
        QTest::newRow("result in the header")
            << QByteArray("<soap:Envelope xmlns:soap=\"" + kSoap + "\"><soap:Header><retConsStatServ xmlns=\"" + kNfe +
                          "\"><cStat>100</cStat></retConsStatServ></soap:Header><soap:Body><retConsStatServ "
                          "xmlns=\"" +
                          kNfe + "\"><cStat>103</cStat></retConsStatServ></soap:Body></soap:Envelope>")
            << "retConsStatServ" << kNfe
            << "<retConsStatServ xmlns=\"" + kNfe + "\" xmlns:soap=\"" + kSoap +
                   "\"><cStat>103</cStat></retConsStatServ>";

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
        QTest::newRow("result inside the fault's detail") << Answer(
            "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Detail>"
            "<retConsStatServ xmlns=\"" +
            kNfe +
            "\"><cStat>107</cStat></retConsStatServ></soap:Detail>"
            "</soap:Fault>");
        QTest::newRow("result only in the header")
            << QByteArray("<soap:Envelope xmlns:soap=\"" + kSoap + "\"><soap:Header><retConsStatServ xmlns=\"" + kNfe +
                          "\"><cStat>100</cStat></retConsStatServ></soap:Header><soap:Body/></soap:Envelope>");
        QTest::newRow("deeper than the operation's result")
            << Answer("<nfeResultMsg xmlns=\"" + kWsdlStatus + "\"><outro><retConsStatServ xmlns=\"" + kNfe +
                      "\"><cStat>107</cStat></retConsStatServ></outro></nfeResultMsg>");
        QTest::newRow("no SOAP envelope")
            << QByteArray("<retConsStatServ xmlns=\"" + kNfe + "\"><cStat>107</cStat></retConsStatServ>");
        QTest::newRow("cut after the result")
            << Answer("<retConsStatServ xmlns=\"" + kNfe + "\"><cStat>107</cStat></retConsStatServ>").chopped(20);
    }
    void noResultElement() {
        QFETCH(QByteArray, answer);
        QCOMPARE(ExtrairElemento(answer, QStringLiteral("retConsStatServ"), QString::fromLatin1(kNfe)), QByteArray());
    }

    // Millions of small escaped texts: read once, as a stream. The memory the reading takes stays
    // within a small multiple of the answer (the answer itself is about 60 MB).
    void manySmallEscapedTextsAreReadOnce() {
        const QByteArray piece = "<xObs>&lt;b/&gt;</xObs>";
        const qsizetype count = 60 * 1024 * 1024 / piece.size();
        QByteArray answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"" + kSoap +
                            "\"><soap:Body><retConsReciNFe xmlns=\"" + kNfe + "\"><cStat>104</cStat>";
        answer.reserve(answer.size() + piece.size() * count + 100);
        for (qsizetype i = 0; i < count; ++i) answer += piece;
        answer += "</retConsReciNFe></soap:Body></soap:Envelope>";

        const long before = PeakMemoryKb();
        const QByteArray element = ExtrairElemento(answer, QStringLiteral("retConsReciNFe"), QString::fromLatin1(kNfe));
        [[maybe_unused]] const long grown = PeakMemoryKb() - before;
        const qsizetype start = answer.indexOf("<retConsReciNFe");
        const QByteArray inherited = " xmlns:soap=\"" + kSoap + "\"";
        QCOMPARE(element.size(), answer.indexOf("</soap:Body>") - start + inherited.size());
        QVERIFY(element.endsWith("<xObs>&lt;b/&gt;</xObs></retConsReciNFe>"));
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY2(grown * 1024 < 4 * answer.size(), qPrintable(QStringLiteral("%1 kB more").arg(grown)));
#endif
    }

    void byteOrderMarkGoesInFront() {
        QByteArray text = "<?xml version=\"1.0\"?><a/>\r\n";
        QVERIFY(IncluirBOM(text));
        QCOMPARE(text, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSoapEnvelope)
#include "test_soap_envelope.moc"
