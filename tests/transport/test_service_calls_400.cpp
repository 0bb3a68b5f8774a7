// The calls of layout 4.00 against the simulated authority of today (sefaz_test_server.py): its 4.00
// services at their own addresses from the 4.00 address table, every message it receives checked
// against the authority's 4.00 package. The envelope without header, the action in the content
// type, the answer read out of nfeResultMsg; status, inutilização, the synchronous batch, the
// protocol query before and after an event, the duplicate, and the 239 that a 3.10 message gets.
#include "messages/nfe_messages.h"
#include "signing/certificate_choice.h"
#include "signing/xml_signer.h"
#include "tests/support/private_keyring.h"
#include "tests/support/schema_validation.h"
#include "tests/support/scripted_certificate_chooser.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"
#include "transport/client_certificate.h"
#include "transport/service_calls.h"
#include "transport/transport_settings.h"
#include "transport/web_services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using testsupport::ReadAll;
using testsupport::TestCertificate;
using testsupport::WriteAll;

namespace {

const QByteArray kNfe = "http://www.portalfiscal.inf.br/nfe";
const QString kKey = QStringLiteral("29240311222333000181550010000001231123456780");

using Wrapper = int (*)(const QString &, const QString &, int, int, const QString &, int, bool, bool, FalhaWs *,
                        Leiaute);

// The answer element of a file as the transport writes it (byte-order mark, declaration, element),
// from its opening tag to the closing tag of `until` (the answer itself, or the operation's result
// around it).
QByteArray Cut(const QByteArray &file, const QByteArray &element, const QByteArray &until) {
    const qsizetype start = file.indexOf("<" + element + " ");
    qsizetype end = file.indexOf("</" + until + ">");
    if (start < 0 || end < start) return {};
    if (until == element) end += until.size() + 3;
    return file.mid(start, end - start);
}

QByteArray ConsStatServ(const QByteArray &versao, const QByteArray &xServ = "STATUS") {
    return "<consStatServ versao=\"" + versao + "\" xmlns=\"" + kNfe + "\"><tpAmb>2</tpAmb><cUF>29</cUF><xServ>" +
           xServ + "</xServ></consStatServ>";
}

QByteArray ConsSitNFe(const QString &chave) {
    auto cons = consSitNFe_v400::NewConsSitNFe();
    cons->Set_versao(QStringLiteral("4.00"));
    cons->Set_tpAmb(QStringLiteral("2"));
    cons->Set_xServ(QStringLiteral("CONSULTAR"));
    cons->Set_chNFe(chave);
    const QByteArray saved = cons->OwnerDocument()->SaveToXML();
    return saved.mid(saved.indexOf("<consSitNFe"));
}

const QByteArray kInutilizacao =
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID292411222333000181550010"
    "00000010000000020\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>29</cUF><ano>24</ano>"
    "<CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin>"
    "<xJust>Numeração não utilizada: falha na emissão</xJust></infInut></inutNFe>";

QByteArray Cancelamento(const QString &nProt) {
    return "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID110111" +
           kKey.toLatin1() + "01\"><cOrgao>29</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" +
           kKey.toLatin1() +
           "</chNFe><dhEvento>2024-03-15T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
           "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
           "<nProt>" +
           nProt.toLatin1() +
           "</nProt><xJust>Cancelamento por erro na digitação do pedido</xJust></detEvento></infEvento></evento>";
}

// The authority of the fixtures' day (the invoice is dated 15 March 2024).
SefazTestServer::Authority FixtureDay() {
    SefazTestServer::Authority authority;
    authority.now = QDateTime(QDate(2024, 3, 15), QTime(12, 0), QTimeZone(-3 * 3600));
    return authority;
}

QString Schema(const QString &file) { return testsupport::SchemasDir() + QStringLiteral("/PL_010_V1.30/") + file; }

}  // namespace

class TestServiceCalls400 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(certificatesDir_.isValid());
        testsupport::UsePrivateKeyringOrNone(certificatesDir_.path());
        client_ =
            ca_.issue(testsupport::CompanySpec(QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("11222333000181")));
        alphanumericClient_ =
            ca_.issue(testsupport::CompanySpec(QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("12ABC34501DE35")));
        QVERIFY(ca_.certificate().writeCertificatePem(caFile()));
        QString error;
        QVERIFY2(server_.start(ca_.issue(testsupport::LocalServerSpec()), ca_.certificate(), &error),
                 qPrintable(error));
    }

    void init() {
        home_.emplace();
        QVERIFY(home_->isValid());
        server_.setAuthority(FixtureDay());
        WriteAll(addressTable400File(), server_.addressTable400());
        WriteAll(home_->filePath(QStringLiteral("sefaz_hosts_3.10.csv")), server_.hostTable());
        WriteAll(home_->filePath(QStringLiteral("QvNFeConfig.ini")), "[Transmissao]\n" + extraCaFileKey().toUtf8() +
                                                                         "=" + caFile().toUtf8() + "\n" +
                                                                         connectTimeoutKey().toUtf8() + "=5\n");
        server_.clearRecords();
        questions_.clear();
        UserQuestions::setCurrent(&questions_);
        provider_.emplace(
            [this] { return ClientCertificate::chosen(client_.sharedCertificate(), client_.sharedPrivateKey()); });
    }
    void cleanup() {
        // Whatever the authority was sent, it took as the authority does.
        QVERIFY2(server_.invalidRequests().isEmpty(), qPrintable(server_.invalidRequests().join(QLatin1Char('\n'))));
        provider_.reset();
        QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join(QLatin1Char('\n'))));
        UserQuestions::setCurrent(nullptr);
        home_.reset();
    }

    // The request as the 4.00 services take it: no header, the message in nfeDadosMsg of the
    // service's namespace, the action in the content type and no SOAPAction header.
    void requestOfLayout400() {
        QCOMPARE(call(WsStatusServicoArquivo, ConsStatServ("4.00")), int(kArquivoWsRespostaGravada));
        const QList<SefazTestServer::Request> requests = server_.requests();
        QCOMPARE(requests.size(), 1);
        const SefazTestServer::Request &request = requests.first();
        QCOMPARE(request.path, SefazTestServer::path400(QStringLiteral("NFeStatusServico4")));
        QCOMPARE(request.headers.value(QStringLiteral("content-type")),
                 QByteArray("application/soap+xml; charset=utf-8; "
                            "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\""));
        QVERIFY(!request.headers.contains(QStringLiteral("soapaction")));
        QVERIFY(!request.body.contains("Header"));
        QVERIFY(
            request.body.contains("<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                  "NFeStatusServico4\">" +
                                  ConsStatServ("4.00")));
        QCOMPARE(request.envelope, QStringLiteral("ok"));
    }

    void services_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<bool>("refused");  // the authority records the request as not as it takes it
        QTest::newRow("status") << "status" << ConsStatServ("4.00") << false << "107" << false;
        QTest::newRow("inutilização, signed") << "inutilizacao" << kInutilizacao << true << "102" << false;
        QTest::newRow("protocol of a key never sent") << "consulta" << ConsSitNFe(kKey) << false << "217" << false;
        QTest::newRow("3.10 message to a 4.00 service") << "status" << ConsStatServ("3.10") << false << "239" << false;
        QTest::newRow("message against its schema")
            << "status" << ConsStatServ("4.00", "SITUACAO") << false << "225" << true;
        QTest::newRow("inutilização unsigned") << "inutilizacao" << kInutilizacao << false << "225" << true;
    }
    void services() {
        QFETCH(QString, service);
        QFETCH(QByteArray, message);
        QFETCH(bool, sign);
        QFETCH(QString, cStat);
        QFETCH(bool, refused);
        const QByteArray sent = sign ? signedDocument(message) : message;
        QString read;
        if (service == QLatin1String("status")) {
            QCOMPARE(call(WsStatusServicoArquivo, sent), int(kArquivoWsRespostaGravada));
            const auto ret = retConsStatServ_v310::LoadRetConsStatServ(answerFile());
            QCOMPARE(ret->Get_versao(), QStringLiteral("4.00"));
            read = ret->Get_cStat();
        } else if (service == QLatin1String("inutilizacao")) {
            QCOMPARE(call(WsInutilizacaoArquivo, sent), int(kArquivoWsRespostaGravada));
            read = retInutNFe_v310::LoadRetInutNFe(answerFile())->Get_infInut()->Get_cStat();
        } else {
            QCOMPARE(call(WsConsultaProtocoloArquivo, sent), int(kArquivoWsRespostaGravada));
            const auto ret = retConsSitNFe_v400::LoadRetConsSitNFe(answerFile());
            QCOMPARE(ret->Get_chNFe(), kKey);
            QVERIFY(!ReadAll(answerFile()).contains("<protNFe"));
            read = ret->Get_cStat();
        }
        QCOMPARE(read, cStat);
        QCOMPARE(!server_.invalidRequests().isEmpty(), refused);
        server_.clearRecords();
    }

    // The batch of one invoice answered at once, the protocol query before and after its
    // cancellation, and the same batch again: the duplicate.
    void invoiceThroughItsLife() {
        const QByteArray batch = signedBatch();
        QCOMPARE(call(WsAutorizacaoArquivo, batch), int(kArquivoWsRespostaGravada));
        // The operation's result in its namespace around the answer, as the road reads it.
        QByteArray content = ReadAll(answerFile());
        QVERIFY(
            content.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><nfeResultMsg "
                               "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\""));
        auto ret = retEnviNFe_v310::LoadRetEnviNFeData(Cut(content, "retEnviNFe", "nfeResultMsg"));
        QCOMPARE(ret->Get_cStat(), QStringLiteral("104"));
        const auto protocol = ret->Get_protNFe()->Get_infProt();
        QCOMPARE(protocol->Get_cStat(), QStringLiteral("100"));
        QCOMPARE(protocol->Get_chNFe(), kKey);
        const QString nProt = protocol->Get_nProt();
        QVERIFY(!nProt.isEmpty());

        QCOMPARE(call(WsConsultaProtocoloArquivo, ConsSitNFe(kKey)), int(kArquivoWsRespostaGravada));
        auto situacao = readSituation();
        QCOMPARE(situacao->Get_cStat(), QStringLiteral("100"));
        QCOMPARE(situacao->Get_protNFe()->Get_infProt()->Get_nProt(), nProt);
        QCOMPARE(situacao->Get_procEventoNFe()->Count(), 0);

        const QByteArray evento = signedDocument(Cancelamento(nProt));
        const QByteArray lote =
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>7"
            "</idLote>" +
            evento.mid(evento.indexOf("<evento")) + "</envEvento>";
        QCOMPARE(call(WsRecepcaoEventoArquivo, lote), int(kArquivoWsRespostaGravada));
        const auto eventAnswer = retEnvEvento_v100::LoadRetEnvEvento(answerFile());
        QCOMPARE(eventAnswer->Get_cStat(), QStringLiteral("128"));
        QCOMPARE(eventAnswer->Get_retEvento()->Get_Item(0)->Get_infEvento()->Get_cStat(), QStringLiteral("135"));

        QCOMPARE(call(WsConsultaProtocoloArquivo, ConsSitNFe(kKey)), int(kArquivoWsRespostaGravada));
        situacao = readSituation();
        QCOMPARE(situacao->Get_cStat(), QStringLiteral("101"));
        QCOMPARE(situacao->Get_protNFe()->Get_infProt()->Get_nProt(), nProt);
        QCOMPARE(situacao->Get_procEventoNFe()->Count(), 1);
        const auto registered = situacao->Get_procEventoNFe()->Get_Item(0);
        QCOMPARE(registered->Get_evento()->Get_infEvento()->Get_tpEvento(), QStringLiteral("110111"));
        QCOMPARE(registered->Get_evento()->Get_infEvento()->Get_detEvento()->Get_nProt(), nProt);
        QCOMPARE(registered->Get_retEvento()->Get_infEvento()->Get_cStat(), QStringLiteral("135"));

        QCOMPARE(call(WsAutorizacaoArquivo, batch), int(kArquivoWsRespostaGravada));
        ret = retEnviNFe_v310::LoadRetEnviNFeData(Cut(ReadAll(answerFile()), "retEnviNFe", "nfeResultMsg"));
        QCOMPARE(ret->Get_protNFe()->Get_infProt()->Get_cStat(), QStringLiteral("204"));
    }

    // A batch the authority takes asynchronously: the receipt, then its query in 4.00.
    // The authority recomputes the key's check digit, each character worth its code minus 48, and
    // refuses a wrong one with 253; the digits are the Receita's rule worked by hand, not the program's.
    // The document carries the key's issuer and check digit, signed by a certificate of that issuer.
    void keyCheckDigit_data() {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("cStat");
        QTest::newRow("numeric, right") << kKey << "100";
        QTest::newRow("numeric, wrong") << QStringLiteral("29240311222333000181550010000001231123456781") << "253";
        QTest::newRow("alphanumeric CNPJ, right") << QStringLiteral("29240312ABC34501DE35550010000001231123456781")
                                                  << "100";
        QTest::newRow("alphanumeric CNPJ, wrong") << QStringLiteral("29240312ABC34501DE35550010000001231123456780")
                                                  << "253";
    }
    void keyCheckDigit() {
        QFETCH(QString, chave);
        QFETCH(QString, cStat);
        const QByteArray nfe =
            signedDocument(WithKey(ReadAll(QStringLiteral(QVNFE_TRANSPORT_FIXTURES "/nfe_v400.xml")), chave),
                           chave.mid(6, 14) == kKey.mid(6, 14) ? client_ : alphanumericClient_);
        const QByteArray batch = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
                                 "<indSinc>1</indSinc>" +
                                 nfe.mid(nfe.indexOf("<NFe")) + "</enviNFe>";
        QCOMPARE(call(WsAutorizacaoArquivo, batch), int(kArquivoWsRespostaGravada));
        auto ret = retEnviNFe_v310::LoadRetEnviNFeData(Cut(ReadAll(answerFile()), "retEnviNFe", "nfeResultMsg"));
        QCOMPARE(ret->Get_cStat(), QStringLiteral("104"));
        QCOMPARE(ret->Get_protNFe()->Get_infProt()->Get_chNFe(), chave);
        QCOMPARE(ret->Get_protNFe()->Get_infProt()->Get_cStat(), cStat);
        QVERIFY(server_.invalidRequests().isEmpty());
    }

    void asynchronousBatch() {
        SefazTestServer::Authority authority = FixtureDay();
        authority.batchPlan = {QStringLiteral("async")};
        server_.setAuthority(authority);
        QCOMPARE(call(WsAutorizacaoArquivo, signedBatch()), int(kArquivoWsRespostaGravada));
        const auto received =
            retEnviNFe_v310::LoadRetEnviNFeData(Cut(ReadAll(answerFile()), "retEnviNFe", "nfeResultMsg"));
        QCOMPARE(received->Get_cStat(), QStringLiteral("103"));
        const QString nRec = received->Get_infRec()->Get_nRec();
        QVERIFY(!nRec.isEmpty());

        QCOMPARE(call(WsRetAutorizacaoArquivo,
                      "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                      "<tpAmb>2</tpAmb><nRec>" +
                          nRec.toLatin1() + "</nRec></consReciNFe>"),
                 int(kArquivoWsRespostaGravada));
        const QByteArray content = ReadAll(answerFile());
        QVERIFY(content.contains("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4\""));
        const auto ret = retConsReciNFe_v310::LoadRetConsReciNFeData(Cut(content, "retConsReciNFe", "nfeResultMsg"));
        QCOMPARE(ret->Get_versao(), QStringLiteral("4.00"));
        QCOMPARE(ret->Get_cStat(), QStringLiteral("104"));
        QCOMPARE(ret->Get_protNFe()->Count(), 1);
        QCOMPARE(ret->Get_protNFe()->Get_Item(0)->Get_infProt()->Get_cStat(), QStringLiteral("100"));
    }

    // The authority of today refuses 3.10 at its 3.10 addresses too.
    void layout310IsRefused() {
        SefazTestServer::Authority today = FixtureDay();
        today.refuse310 = true;
        server_.setAuthority(today);
        WriteAll(messageFile(),
                 "<consReciNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2"
                 "</tpAmb><nRec>291000000000001</nRec></consReciNFe>");
        QCOMPARE(WsRetAutorizacaoArquivo(messageFile(), answerFile(), 29, 2, QStringLiteral("3.10"), 0, false, false,
                                         nullptr, Leiaute::V310),
                 int(kArquivoWsRespostaGravada));
        const QByteArray content = ReadAll(answerFile());
        const auto ret =
            retConsReciNFe_v310::LoadRetConsReciNFeData(Cut(content, "retConsReciNFe", "nfeRetAutorizacaoLoteResult"));
        QCOMPARE(ret->Get_cStat(), QStringLiteral("239"));
        QCOMPARE(ret->Get_xMotivo(), QStringLiteral("Rejeição: Cabeçalho - Versão do arquivo XML não suportada"));
    }

private:
    QString caFile() const { return certificatesDir_.filePath(QStringLiteral("ca.pem")); }
    QString messageFile() const { return home_->filePath(QStringLiteral("message.xml")); }
    QString answerFile() const { return home_->filePath(QStringLiteral("answer.xml")); }

    // Calls the wrapper for BA in homologação, layout 4.00.
    int call(Wrapper wrapper, const QByteArray &message) {
        WriteAll(messageFile(), message);
        return wrapper(messageFile(), answerFile(), 29, 2, QStringLiteral("4.00"), 0, false, false, nullptr,
                       Leiaute::V400);
    }

    // A batch of the invoice of the fixture, signed, asking for the synchronous answer.
    QByteArray signedBatch() {
        const QByteArray nfe = signedDocument(ReadAll(QStringLiteral(QVNFE_TRANSPORT_FIXTURES "/nfe_v400.xml")));
        return "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote><indSinc>1"
               "</indSinc>" +
               nfe.mid(nfe.indexOf("<NFe")) + "</enviNFe>";
    }

    // `document` with the key `chave` in infNFe's Id, its issuer's CNPJ and its check digit in the
    // fields the key is made of.
    static QByteArray WithKey(QByteArray document, const QString &chave) {
        return document.replace("NFe" + kKey.toLatin1(), "NFe" + chave.toLatin1())
            .replace("<emit><CNPJ>" + kKey.mid(6, 14).toLatin1(), "<emit><CNPJ>" + chave.mid(6, 14).toLatin1())
            .replace("<cDV>" + kKey.right(1).toLatin1(), "<cDV>" + chave.right(1).toLatin1());
    }

    // The protocol query's answer, checked against its schema.
    std::shared_ptr<retConsSitNFe_v400::IXMLTRetConsSitNFe> readSituation() {
        const QByteArray content = ReadAll(answerFile());
        const QByteArray element = Cut(content, "retConsSitNFe", "retConsSitNFe");
        const QString invalid =
            testsupport::ValidateAgainstSchema(element, Schema(QStringLiteral("retConsSitNFe_v4.00.xsd")));
        if (!invalid.isEmpty()) QTest::qFail(qPrintable(invalid), __FILE__, __LINE__);
        return retConsSitNFe_v400::LoadRetConsSitNFe(answerFile());
    }

    // `document` signed by the company certificate, as the signer saves it.
    QByteArray signedDocument(const QByteArray &document) { return signedDocument(document, client_); }
    QByteArray signedDocument(const QByteArray &document, const TestCertificate &certificate) {
        static int signatures = 0;
        const QString folder = home_->filePath(QStringLiteral("Certificados"));
        QDir().mkpath(folder);
        // The keyring keeps passwords by file name: a name of its own for each signature.
        const QString pfx =
            folder + QStringLiteral("/assinatura%1-%2.pfx").arg(QCoreApplication::applicationPid()).arg(++signatures);
        if (!testsupport::WritePkcs12(pfx, certificate, QStringLiteral("s3nh@")).isEmpty()) return {};
        questions_.answerPassword(QStringLiteral("s3nh@"));
        ScriptedCertificateChooser chooser;
        chooser.answer(0);
        const QString file = home_->filePath(QStringLiteral("assinar.xml"));
        WriteAll(file,
                 document.startsWith("<?xml") ? document : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + document);
        const int result = AssinarArquivoXML(file, chooser);
        QFile::remove(pfx);
        return result == kAssinaturaOk ? ReadAll(file) : QByteArray();
    }

    QTemporaryDir certificatesDir_;
    testsupport::TestCertificateAuthority ca_;
    TestCertificate client_;
    TestCertificate alphanumericClient_;  // signs the documents of the issuer 12ABC34501DE35
    SefazTestServer server_;
    std::optional<testsupport::TemporaryAppFolder> home_;
    ScriptedQuestions questions_;
    std::optional<ScopedClientCertificateProvider> provider_;
};

QTEST_GUILESS_MAIN(TestServiceCalls400)
#include "test_service_calls_400.moc"
