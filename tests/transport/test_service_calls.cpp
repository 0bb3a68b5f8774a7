// The five service calls and their file wrappers against a stand-in for the authority: HTTPS on
// 127.0.0.1 with a test CA, requiring the client certificate. What the server receives (path,
// headers, body, client certificate), what the answer file holds and what the wrappers return, for
// answers, faults, HTTP and TLS failures, a server that never answers, a request without
// certificate, a certificate OpenSSL refuses, messages signed and saved by the signer, and the
// endpoint table's errors.
#include "common/network_wait.h"
#include "messages/nfe_messages.h"
#include "signing/certificate_choice.h"
#include "signing/xml_signer.h"
#include "tests/support/private_keyring.h"
#include "tests/support/scripted_certificate_chooser.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"
#include "transport/client_certificate.h"
#include "transport/http_request.h"
#include "transport/service_calls.h"
#include "transport/soap_envelope.h"
#include "transport/tls_trust.h"
#include "transport/transport_error.h"
#include "transport/transport_settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

using testsupport::ReadAll;
using testsupport::TestCertificate;
using testsupport::WriteAll;

namespace {

const QByteArray kBom = "\xEF\xBB\xBF";
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");
const QByteArray kNfe = "http://www.portalfiscal.inf.br/nfe";
const QByteArray kSoapContentType = "application/soap+xml; charset=utf-8";
const QByteArray kErrorPrefix = "-1 ERRO: Exception disparada durante transmissão. Mensagem: ";

using Wrapper = int (*)(const QString &, const QString &, int, int, const QString &, int, bool, bool, FalhaWs *,
                        Leiaute);
using Call = QByteArray (*)(const QString &, int, int, const QString &, int, bool, bool, Leiaute);

// The answer element as the batch services' callers cut it out of the answer file, from the answer
// element's opening tag to the operation's closing tag.
QByteArray CallersCut(const QByteArray &file, const QByteArray &from, const QByteArray &to) {
    const qsizetype start = file.indexOf(from);
    const qsizetype end = file.indexOf(to);
    return start < 0 || end < start ? QByteArray() : file.mid(start, end - start);
}

// One service as the tests drive it: BA in homologação, normal mode.
struct Service {
    const char *name;
    Wrapper wrapper;
    Call call;
    const char *path;
    QString namespaceName;
    QString operation;
    QByteArray message;
    QByteArray answerBody;  // inside soap:Body
    QString cStat;
    // Reads the answer file as the program's later steps do; gives cStat.
    std::function<QString(const QString &answerFile, const QByteArray &content)> read;
};

QString WriteTemp(const QString &fileName, const QByteArray &content) {
    WriteAll(fileName, content);
    return fileName;
}

const QList<Service> &Services() {
    static const QList<Service> services = {
        {"status", WsStatusServicoArquivo, WsStatusServico, "/webservices/NfeStatusServico/NfeStatusServico.asmx",
         "NfeStatusServico", "nfeStatusServicoNF",
         "<consStatServ versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cUF>29</cUF>"
         "<xServ>STATUS</xServ></consStatServ>",
         "<nfeStatusServicoNFResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico\">"
         "<retConsStatServ versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
         "<verAplic>BA3.10</verAplic><cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo><cUF>29</cUF>"
         "<dhRecbto>2015-03-10T14:25:03-03:00</dhRecbto><tMed>1</tMed></retConsStatServ></nfeStatusServicoNFResult>",
         "107",
         [](const QString &file, const QByteArray &) {
             return retConsStatServ_v310::LoadRetConsStatServ(file)->Get_cStat();
         }},
        {"authorisation", WsAutorizacaoArquivo, WsAutorizacao, "/webservices/NfeAutorizacao/NfeAutorizacao.asmx",
         "NfeAutorizacao", "nfeAutorizacaoLote",
         "<enviNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote>"
         "<indSinc>0</indSinc></enviNFe>",
         "<nfeAutorizacaoLoteResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeAutorizacao\">"
         "<retEnviNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
         "<verAplic>BA3.10</verAplic><cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>29</cUF>"
         "<dhRecbto>2015-03-10T14:25:03-03:00</dhRecbto><infRec><nRec>291000012345678</nRec><tMed>1</tMed></infRec>"
         "</retEnviNFe></nfeAutorizacaoLoteResult>",
         "103",
         [](const QString &file, const QByteArray &content) {
             const QString cut = WriteTemp(file + QStringLiteral(".cut"),
                                           CallersCut(content, "<retEnviNFe", "</nfeAutorizacaoLoteResult>"));
             return retEnviNFe_v310::LoadRetEnviNFe(cut)->Get_cStat();
         }},
        {"receipt", WsRetAutorizacaoArquivo, WsRetAutorizacao, "/webservices/NfeRetAutorizacao/NfeRetAutorizacao.asmx",
         "NfeRetAutorizacao", "nfeRetAutorizacaoLote",
         "<consReciNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
         "<nRec>291000012345678</nRec></consReciNFe>",
         "<nfeRetAutorizacaoLoteResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeRetAutorizacao\">"
         "<retConsReciNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
         "<verAplic>BA3.10</verAplic><nRec>291000012345678</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
         "<cUF>29</cUF><dhRecbto>2015-03-10T14:25:03-03:00</dhRecbto></retConsReciNFe></nfeRetAutorizacaoLoteResult>",
         "104",
         [](const QString &file, const QByteArray &content) {
             const QString cut = WriteTemp(file + QStringLiteral(".cut"),
                                           CallersCut(content, "<retConsReciNFe", "</nfeRetAutorizacaoLoteResult>"));
             return retConsReciNFe_v310::LoadRetConsReciNFe(cut)->Get_cStat();
         }},
        {"inutilização", WsInutilizacaoArquivo, WsInutilizacao, "/webservices/NfeInutilizacao/NfeInutilizacao.asmx",
         "NfeInutilizacao", "nfeInutilizacaoNF",
         "<inutNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut Id=\"ID29151234567800019055"
         "0010000000100000000010\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ></infInut></inutNFe>",
         "<nfeInutilizacaoNFResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeInutilizacao\">"
         "<retInutNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut><tpAmb>2</tpAmb>"
         "<verAplic>BA3.10</verAplic><cStat>102</cStat><xMotivo>Inutilização de número homologado</xMotivo>"
         "<cUF>29</cUF></infInut></retInutNFe></nfeInutilizacaoNFResult>",
         "102",
         [](const QString &file, const QByteArray &) {
             return retInutNFe_v310::LoadRetInutNFe(file)->Get_infInut()->Get_cStat();
         }},
        {"event", WsRecepcaoEventoArquivo, WsRecepcaoEvento, "/webservices/sre/RecepcaoEvento.asmx", "RecepcaoEvento",
         "nfeRecepcaoEvento",
         "<envEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote></envEvento>",
         "<nfeRecepcaoEventoResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/RecepcaoEvento\">"
         "<retEnvEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote>"
         "<tpAmb>2</tpAmb><verAplic>BA3.10</verAplic><cOrgao>29</cOrgao><cStat>128</cStat>"
         "<xMotivo>Lote de Evento Processado</xMotivo></retEnvEvento></nfeRecepcaoEventoResult>",
         "128",
         [](const QString &file, const QByteArray &) {
             return retEnvEvento_v100::LoadRetEnvEvento(file)->Get_cStat();
         }},
    };
    return services;
}

const Service &Status() { return Services().at(0); }

QByteArray SoapAnswer(const QByteArray &body) {
    return kDeclaration +
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>" +
           body + "</soap:Body></soap:Envelope>";
}

// The request as the program sends it for a message file holding `message`: the envelope's lines,
// each ending with CR LF.
QByteArray ExpectedRequest(const Service &service, const QByteArray &message) {
    return MontarEnvelopeSoap(kWsdl + service.namespaceName, QString::fromUtf8(message) + QStringLiteral("\r\n"), 29,
                              QStringLiteral("3.10"))
               .toUtf8() +
           "\r\n";
}

// Documents as the program saves them before signing, declaration first; the signer keeps it.
const QByteArray kInutilizacao =
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><infInut Id=\"ID29151234567800019055"
    "001000000010000000020\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>29</cUF><ano>15</ano>"
    "<CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>20</nNFFin>"
    "<xJust>Numeração não utilizada: falha na emissão</xJust></infInut></inutNFe>";
const QByteArray kEvento =
    "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID1101112915031234567800"
    "0195550010000001231000001234"
    "01\"><cOrgao>29</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ>"
    "<chNFe>29150312345678000195550010000001231000001234</chNFe><dhEvento>2015-03-10T14:25:00-03:00</dhEvento>"
    "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
    "<descEvento>Cancelamento</descEvento><nProt>129150000000123</nProt>"
    "<xJust>Cancelamento por erro na digitação do pedido</xJust></detEvento></infEvento></evento>";

// A certificate with its own key that OpenSSL refuses to present: the RSA key is too short for
// any security level above 0.
ClientCertificate WeakCertificate() {
    std::shared_ptr<EVP_PKEY> key(EVP_RSA_gen(512), EVP_PKEY_free);
    std::shared_ptr<X509> certificate(X509_new(), X509_free);
    if (!key || !certificate) throw TransportError(QStringLiteral("no key"));
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("EMPRESA FRACA:12345678000195"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_sign(certificate.get(), key.get(), EVP_sha256());
    return ClientCertificate::chosen(certificate, key);
}

}  // namespace

class TestServiceCalls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(certificatesDir_.isValid());
        // The signer keeps certificate passwords: in the private test keyring, or in memory.
        testsupport::UsePrivateKeyringOrNone(certificatesDir_.path());
        client_ =
            ca_.issue(testsupport::CompanySpec(QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("12345678000195")));
        // Server certificates: the test CA's for 127.0.0.1, one of an authority nobody trusts, and one
        // of the test CA for another host.
        serverCertificates_.insert(QStringLiteral("server"), ca_.issue(testsupport::LocalServerSpec()));
        serverCertificates_.insert(QStringLiteral("unknown-server"),
                                   testsupport::TestCertificateAuthority(QStringLiteral("AC Desconhecida de Teste"))
                                       .issue(testsupport::LocalServerSpec()));
        testsupport::CertificateSpec wrongHost;
        wrongHost.commonName = QStringLiteral("wrong-host.invalid");
        wrongHost.dnsNames = {wrongHost.commonName};
        wrongHost.serverAuth = true;
        serverCertificates_.insert(QStringLiteral("wrong-host"), ca_.issue(wrongHost));
        QVERIFY(ca_.certificate().writeCertificatePem(caFile()));
        QString error;
        QVERIFY2(server_.start(serverCertificates_.value(QStringLiteral("server")), ca_.certificate(), &error),
                 qPrintable(error));
    }

    void init() {
        home_.emplace();
        QVERIFY(home_->isValid());
        pointHostsAt(server_);
        setTransmissionSettings(caFile(), 0);
        server_.clearAnswers();
        server_.clearRecords();
        questions_.clear();
        UserQuestions::setCurrent(&questions_);
        provider_.emplace(
            [this] { return ClientCertificate::chosen(client_.sharedCertificate(), client_.sharedPrivateKey()); });
    }
    void cleanup() {
        provider_.reset();
        QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join(QLatin1Char('\n'))));
        UserQuestions::setCurrent(nullptr);
        home_.reset();
    }

    void eachServiceIsCalled_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < Services().size(); ++i) QTest::newRow(Services().at(i).name) << i;
    }
    void eachServiceIsCalled() {
        QFETCH(int, index);
        const Service &service = Services().at(index);
        server_.setAnswer(QLatin1String(service.path), {200, kSoapContentType, SoapAnswer(service.answerBody)});

        QCOMPARE(callWrapper(service), int(kArquivoWsRespostaGravada));

        const QList<SefazTestServer::Request> requests = server_.requests();
        QCOMPARE(requests.size(), 1);
        const SefazTestServer::Request &request = requests.first();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, QLatin1String(service.path));
        QCOMPARE(request.headers.value(QStringLiteral("content-type")), kSoapContentType);
        QCOMPARE(request.headers.value(QStringLiteral("soapaction")),
                 ('"' + kWsdl + service.namespaceName + QLatin1Char('/') + service.operation + '"').toUtf8());
        QCOMPARE(request.body, ExpectedRequest(service, service.message));
        QCOMPARE(request.clientSha256, client_.sha256().toHex());
        QCOMPARE(request.envelope, QStringLiteral("ok"));

        // The answer file: byte-order mark, declaration, the result element, a line break; readable
        // by the steps that follow.
        const QByteArray content = ReadAll(answerFile());
        QVERIFY(content.startsWith(kBom + kDeclaration + '<'));
        QVERIFY(content.endsWith(">\r\n"));
        QCOMPARE(service.read(answerFile(), content), service.cStat);
        QVERIFY(questions_.asked().isEmpty());
    }

    void statusAnswerKeepsItsAccents() {
        server_.setAnswer(QLatin1String(Status().path), {200, kSoapContentType, SoapAnswer(Status().answerBody)});
        QCOMPARE(callWrapper(Status()), int(kArquivoWsRespostaGravada));
        QCOMPARE(retConsStatServ_v310::LoadRetConsStatServ(answerFile())->Get_xMotivo(),
                 QStringLiteral("Serviço em Operação"));
        // The call itself returns the declaration and the element.
        const QByteArray answer = WsStatusServico(QString::fromUtf8(Status().message), 29, 2, QStringLiteral("3.10"), 0,
                                                  false, false, Leiaute::V310);
        QVERIFY(answer.startsWith(kDeclaration + "<retConsStatServ "));
        QVERIFY(answer.endsWith("</retConsStatServ>"));
    }

    // The detailed answer: the request as sent, then the answer's bytes as received.
    void detailedAnswer() {
        const QByteArray raw = SoapAnswer(Status().answerBody) + "\n";
        server_.setAnswer(QLatin1String(Status().path), {200, kSoapContentType, raw});
        QCOMPARE(callWrapper(Status(), Status().message, true), int(kArquivoWsRespostaGravada));
        const QByteArray exchange = ExpectedRequest(Status(), Status().message) + raw;
        QCOMPARE(ReadAll(answerFile()), kBom + exchange + "\r\n");
        QCOMPARE(WsStatusServico(QString::fromUtf8(Status().message) + QStringLiteral("\r\n"), 29, 2,
                                 QStringLiteral("3.10"), 0, true, false, Leiaute::V310),
                 exchange);
    }

    // What the answer file holds is what the authority meant: the body's result, not the header's,
    // and texts as texts, in the answer's own encoding.
    void answerIsReadAsSent_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("xMotivo");
        const auto status = [](const QByteArray &cStat, const QByteArray &xMotivo) {
            return "<nfeStatusServicoNFResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico\">"
                   "<retConsStatServ versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
                   "<verAplic>BA3.10</verAplic><cStat>" +
                   cStat + "</cStat><xMotivo>" + xMotivo +
                   "</xMotivo><cUF>29</cUF><dhRecbto>2015-03-10T14:25:03-03:00</dhRecbto></retConsStatServ>"
                   "</nfeStatusServicoNFResult>";
        };
        QTest::newRow("result in the header too")
            << kSoapContentType
            << kDeclaration + "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Header>" +
                   status("100", "Autorizado o uso da NF-e") + "</soap:Header><soap:Body>" +
                   status("103", "Lote recebido com sucesso") + "</soap:Body></soap:Envelope>"
            << "103"
            << "Lote recebido com sucesso";
        QTest::newRow("markup escaped once in a text")
            << kSoapContentType << SoapAnswer(status("204", "&lt;b&gt;Duplicidade&lt;/b&gt; de NF-e")) << "204"
            << "<b>Duplicidade</b> de NF-e";
        QTest::newRow("HTML entity outside the accented letters")
            << kSoapContentType << SoapAnswer(status("107", "Servi&ccedil;o&nbsp;em Opera&ccedil;&atilde;o")) << "107"
            << QString::fromUtf8("Serviço\u00a0em Operação");
        QTest::newRow("ISO-8859-1 with HTML entities")
            << QByteArray("application/soap+xml; charset=iso-8859-1")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" +
                   status("107", "Transa&ccedil;&atilde;o em Opera\xe7\xe3o") + "</soap:Body></soap:Envelope>"
            << "107"
            << "Transação em Operação";
    }
    void answerIsReadAsSent() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, answer);
        QFETCH(QString, cStat);
        QFETCH(QString, xMotivo);
        server_.setAnswer(QLatin1String(Status().path), {200, contentType, answer});
        QCOMPARE(callWrapper(Status()), int(kArquivoWsRespostaGravada));
        const auto read = retConsStatServ_v310::LoadRetConsStatServ(answerFile());
        QCOMPARE(read->Get_cStat(), cStat);
        QCOMPARE(read->Get_xMotivo(), xMotivo);
    }

    // Messages signed and saved by the signer (declaration first) go out as they were saved, inside
    // an envelope that stays well-formed, and are accepted.
    void signedMessagesAsSaved_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("inutilização") << 3 << kInutilizacao;
        QTest::newRow("cancellation event") << 4 << kEvento;
    }
    void signedMessagesAsSaved() {
        QFETCH(int, index);
        QFETCH(QByteArray, document);
        const Service &service = Services().at(index);
        // The keyring keeps certificate passwords by file name: a name of this row's own.
        QVERIFY(QDir(home_->path()).mkpath(QStringLiteral("Certificados")));
        const QString pfx = home_->filePath(QStringLiteral("Certificados/") + QFileInfo(home_->path()).fileName() +
                                            QStringLiteral(".pfx"));
        const QString written = testsupport::WritePkcs12(pfx, client_, QStringLiteral("s3nh@"));
        QVERIFY2(written.isEmpty(), qPrintable(written));
        questions_.answerPassword(QStringLiteral("s3nh@"));
        ScriptedCertificateChooser chooser;
        chooser.answer(0);
        WriteAll(messageFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + document);
        QCOMPARE(AssinarArquivoXML(messageFile(), chooser), int(kAssinaturaOk));
        const QByteArray saved = ReadAll(messageFile());
        QVERIFY(saved.startsWith("<?xml "));
        QVERIFY(saved.contains("<Signature "));

        server_.setAnswer(QLatin1String(service.path), {200, kSoapContentType, SoapAnswer(service.answerBody)});
        QCOMPARE(service.wrapper(messageFile(), answerFile(), 29, 2, QStringLiteral("3.10"), 0, false, false, nullptr,
                                 Leiaute::V310),
                 int(kArquivoWsRespostaGravada));
        const QList<SefazTestServer::Request> requests = server_.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().envelope, QStringLiteral("ok"));
        // The signed document whole, right after nfeDadosMsg's opening tag.
        const QByteArray signedDocument = saved.mid(saved.indexOf("?>") + 2).trimmed();
        QVERIFY(requests.first().body.contains("\">" + signedDocument + "\r\n</nfeDadosMsg>"));
        QCOMPARE(service.read(answerFile(), ReadAll(answerFile())), service.cStat);
    }

    // An answer without the result element is kept whole, but it is not an answer: -2.
    void faultIsKeptButNotSuccess_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTTP 500 with a SOAP fault")
            << 500
            << SoapAnswer(
                   "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
                   "<soap:Text xml:lang=\"pt-BR\">Falha no processamento: retConsStatServ</soap:Text>"
                   "</soap:Reason></soap:Fault>");
        QTest::newRow("HTTP 500 with the result inside the fault's detail")
            << 500
            << SoapAnswer(
                   "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason>"
                   "<soap:Text xml:lang=\"pt-BR\">Falha</soap:Text></soap:Reason><soap:Detail>"
                   "<retConsStatServ versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
                   "<cStat>107</cStat></retConsStatServ></soap:Detail></soap:Fault>");
        QTest::newRow("answer of another service") << 200 << SoapAnswer(Services().at(4).answerBody);
        QTest::newRow("not XML") << 200 << QByteArray("retConsStatServ ok");
    }
    void faultIsKeptButNotSuccess() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        server_.setAnswer(QLatin1String(Status().path), {status, kSoapContentType, body});
        QCOMPARE(callWrapper(Status()), int(kArquivoWsErroGravado));
        QCOMPARE(ReadAll(answerFile()), kBom + ExpectedRequest(Status(), Status().message) + body + "\r\n");
    }

    // Errors of HTTP: the error line, no byte-order mark, -2; nothing followed elsewhere.
    void httpErrors_data() {
        QTest::addColumn<QString>("path");  // empty: the service's own, scripted below
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("reason");
        QTest::newRow("404 with an HTML page") << "unscripted" << 404 << QByteArray() << "HTTP 404";
        QTest::newRow("HTML answer") << QString() << 200 << QByteArray("text/html; charset=iso-8859-1") << "text/html";
        QTest::newRow("plain text answer") << QString() << 200 << QByteArray("text/plain") << "text/plain";
        QTest::newRow("redirect, not followed") << QString() << 302 << QByteArray("text/html") << "HTTP 302";
        QTest::newRow("HTTP 503") << QString() << 503 << kSoapContentType << "HTTP 503";
    }
    void httpErrors() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, reason);
        if (path.isEmpty()) {
            SefazTestServer::Answer answer{status, contentType, "<html><body>retConsStatServ</body></html>"};
            if (status == 302) answer.location = QStringLiteral("/elsewhere");
            server_.setAnswer(QLatin1String(Status().path), answer);
            server_.setAnswer(QStringLiteral("/elsewhere"), {200, kSoapContentType, SoapAnswer(Status().answerBody)});
        }
        QCOMPARE(callWrapper(Status()), int(kArquivoWsErroGravado));
        const QByteArray content = ReadAll(answerFile());
        QVERIFY2(content.startsWith(kErrorPrefix), content.constData());
        QVERIFY2(QString::fromUtf8(content).contains(reason), content.constData());
        QVERIFY(content.endsWith("\r\n"));
        QCOMPARE(content.count('\n'), 1);
        QCOMPARE(server_.requests().size(), 1);
    }

    // The server's certificate and host name are verified; a failure sends nothing.
    void untrustedServer_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<bool>("trustTestCa");
        QTest::addColumn<QByteArray>("reason");  // in OpenSSL's and libcurl's words
        QTest::newRow("unknown CA") << "unknown-server" << true << QByteArray("unable to get local issuer certificate");
        QTest::newRow("wrong host name") << "wrong-host" << true
                                         << QByteArray("no alternative certificate subject name matches");
        // The server sends its CA along; without the setting it is not one we trust.
        QTest::newRow("test CA not trusted")
            << "server" << false << QByteArray("self-signed certificate in certificate chain");
    }
    void untrustedServer() {
        QFETCH(QString, certificate);
        QFETCH(bool, trustTestCa);
        QFETCH(QByteArray, reason);
        SefazTestServer server;
        QString error;
        QVERIFY2(server.start(serverCertificates_.value(certificate), ca_.certificate(), &error), qPrintable(error));
        server.setAnswer(QLatin1String(Status().path), {200, kSoapContentType, SoapAnswer(Status().answerBody)});
        pointHostsAt(server);
        if (!trustTestCa) setTransmissionSettings(QString(), 0);

        QCOMPARE(callWrapper(Status()), int(kArquivoWsErroGravado));
        const QByteArray content = ReadAll(answerFile());
        QVERIFY2(content.startsWith(kErrorPrefix), content.constData());
        QVERIFY2(content.contains(reason), content.constData());
        QVERIFY(server.requests().isEmpty());
        server.stop();
    }

    // With a short total time-out (long enough for a handshake on a loaded machine), a server that
    // takes the request and never answers ends the call.
    void serverThatNeverAnswers() {
        setTransmissionSettings(caFile(), 10);
        server_.setAnswer(QLatin1String(Status().path), SefazTestServer::Answer::Hanging());
        QCOMPARE(callWrapper(Status()), int(kArquivoWsErroGravado));
        const QByteArray content = ReadAll(answerFile());
        QVERIFY2(content.startsWith(kErrorPrefix) && content.contains("timed out"), content.constData());
        QCOMPARE(server_.requests().size(), 1);
    }

    // The exchange runs where the wait in use puts it (here a thread of its own, as the window's
    // wait does) and ends within a second or so of being asked to stop, whatever the time-outs: a
    // request stopped before its connection was made provably never left; one the server holds may
    // have reached it.
    void stoppedExchange_data() {
        QTest::addColumn<bool>("beforeConnecting");
        QTest::newRow("before connecting") << true;
        QTest::newRow("while the server holds it") << false;
    }
    void stoppedExchange() {
        QFETCH(bool, beforeConnecting);
        setTransmissionSettings(caFile(), 60);
        server_.setAnswer(QLatin1String(Status().path), SefazTestServer::Answer::Hanging());
        struct StoppingWait : NetworkWait {
            void run(const NetworkExchange &exchange) override {
                StopRequest stop{beforeConnecting};
                std::thread worker([&] { exchange(stop); });
                QDeadlineTimer deadline(30000);
                while (!stop && !deadline.hasExpired()) {
                    if (!server->held().isEmpty()) {
                        stop = true;
                        stopped.start();
                    }
                    QThread::msleep(20);
                }
                worker.join();
                if (stopped.isValid()) stoppedForMs = stopped.elapsed();
                otherThread = true;
            }
            SefazTestServer *server = nullptr;
            bool beforeConnecting = false;
            bool otherThread = false;
            QElapsedTimer stopped;
            qint64 stoppedForMs = -1;
        } wait;
        wait.server = &server_;
        wait.beforeConnecting = beforeConnecting;
        ScopedNetworkWait installed(wait);
        WriteAll(messageFile(), Status().message);
        FalhaWs falha;
        QCOMPARE(Status().wrapper(messageFile(), answerFile(), 29, 2, QStringLiteral("3.10"), 0, false, false, &falha,
                                  Leiaute::V310),
                 int(kArquivoWsErroGravado));
        QVERIFY(wait.otherThread);
        QVERIFY2(falha.motivo.startsWith(QStringLiteral("A espera pela resposta do servidor foi interrompida")),
                 qPrintable(falha.motivo));
        QCOMPARE(falha.naoEnviada, beforeConnecting);
        QCOMPARE(server_.requests().size(), beforeConnecting ? 0 : 1);
        if (!beforeConnecting) QVERIFY2(wait.stoppedForMs < 3000, qPrintable(QString::number(wait.stoppedForMs)));
    }

    // A failure says what failed, and whether the request provably never reached the server: a
    // closed port, a server that refuses our certificate in the handshake, a server whose
    // certificate we refuse, no certificate at all or one that cannot be used, a further CA file
    // that cannot be read; a server that took the request and closed, or answered with an HTTP
    // error, may have it.
    void failureSaysWhetherSent_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("notWritten");
        QTest::addColumn<QString>("reason");
        QTest::newRow("closed port") << "closed" << true << "Conexão recusada pelo servidor";
        QTest::newRow("our certificate refused") << "refuses-client" << true << "O servidor recusou a conexão segura";
        QTest::newRow("server certificate refused") << "unknown-server" << true << "Falha na conexão segura (TLS)";
        QTest::newRow("no certificate") << "no-certificate" << true << "Nenhum certificado selecionado";
        QTest::newRow("key of another certificate") << "other-key" << true << "chave privada";
        QTest::newRow("certificate refused by OpenSSL") << "weak-certificate" << true << "conexão segura";
        QTest::newRow("unreadable further CA file") << "missing-ca" << true << "missing-ca.pem";
        QTest::newRow("request taken, connection closed") << "drop" << false << "sem responder";
        QTest::newRow("HTTP 503") << "http503" << false << "HTTP 503";
    }
    void failureSaysWhetherSent() {
        QFETCH(QString, server);
        QFETCH(bool, notWritten);
        QFETCH(QString, reason);
        std::optional<SefazTestServer> other;
        QString error;
        if (server == QLatin1String("closed")) {
            QTcpServer listener;
            QVERIFY(listener.listen(QHostAddress::LocalHost));
            const quint16 port = listener.serverPort();
            listener.close();
            WriteAll(home_->filePath(QStringLiteral("sefaz_hosts_3.10.csv")),
                     "autorizador;ambiente;host\nBA;homologacao;127.0.0.1:" + QByteArray::number(port) + "\n");
        } else if (server == QLatin1String("refuses-client") || server == QLatin1String("unknown-server")) {
            // Client certificates of an authority nobody uses, or a server certificate nobody trusts.
            const testsupport::TestCertificateAuthority stranger(QStringLiteral("AC Estranha de Teste"));
            const bool refusesClient = server == QLatin1String("refuses-client");
            other.emplace();
            QVERIFY2(other->start(serverCertificates_.value(refusesClient ? QStringLiteral("server")
                                                                          : QStringLiteral("unknown-server")),
                                  refusesClient ? stranger.certificate() : ca_.certificate(), &error),
                     qPrintable(error));
            pointHostsAt(*other);
        } else if (server == QLatin1String("no-certificate")) {
            provider_.emplace([] { return ClientCertificate::notChosen(); });
        } else if (server == QLatin1String("other-key")) {
            const auto otherKey = serverCertificates_.value(QStringLiteral("server")).sharedPrivateKey();
            provider_.emplace(
                [this, otherKey] { return ClientCertificate::chosen(client_.sharedCertificate(), otherKey); });
        } else if (server == QLatin1String("weak-certificate")) {
            const ClientCertificate weak = WeakCertificate();
            provider_.emplace([weak] { return weak; });
        } else if (server == QLatin1String("missing-ca")) {
            setTransmissionSettings(home_->filePath(QStringLiteral("missing-ca.pem")), 0);
        } else if (server == QLatin1String("drop")) {
            server_.setAnswer(QLatin1String(Status().path), SefazTestServer::Answer::Dropped());
        } else {
            server_.setAnswer(QLatin1String(Status().path), {503, kSoapContentType, SoapAnswer(Status().answerBody)});
        }
        WriteAll(messageFile(), Status().message);
        FalhaWs falha;
        QCOMPARE(Status().wrapper(messageFile(), answerFile(), 29, 2, QStringLiteral("3.10"), 0, false, false, &falha,
                                  Leiaute::V310),
                 int(kArquivoWsErroGravado));
        QVERIFY2(falha.motivo.contains(reason), qPrintable(falha.motivo));
        QCOMPARE(falha.naoEnviada, notWritten);
        const QString content = QString::fromUtf8(ReadAll(answerFile()));
        QVERIFY2(content.startsWith(QString::fromUtf8(kErrorPrefix) + falha.motivo), qPrintable(content));
        QCOMPARE(server_.requests().size(), notWritten ? 0 : 1);
        if (other) QVERIFY(other->requests().isEmpty());
    }

    // Without a certificate nothing reaches the server; the user hears why.
    void noCertificate_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("icon");
        QTest::newRow("window cancelled")
            << true << "ATENÇÃO: Nenhum certificado selecionado. O procedimento foi cancelado."
            << int(UserQuestions::Icon::Information);
        // The program's own provider, with a remembered default that names no certificate.
        QTest::newRow("unusable default certificate") << false << QString() << int(UserQuestions::Icon::Error);
    }
    void noCertificate() {
        QFETCH(bool, cancelled);
        QFETCH(QString, told);
        QFETCH(int, icon);
        if (cancelled) {
            provider_.emplace([] { return ClientCertificate::notChosen(); });
        } else {
            provider_.emplace(ClientCertificateProvider());  // the program's own
            WriteAll(defaultCertificateFile(), "not a fingerprint\n");
            told = chooseCertificate().reason;
            QVERIFY(!told.isEmpty());
        }
        server_.setAnswer(QLatin1String(Status().path), {200, kSoapContentType, SoapAnswer(Status().answerBody)});

        QCOMPARE(callWrapper(Status()), int(kArquivoWsErroGravado));
        QCOMPARE(questions_.texts(), QStringList{told});
        QCOMPARE(int(questions_.asked().first().icon), icon);
        const QString content = QString::fromUtf8(ReadAll(answerFile()));
        QVERIFY2(content.startsWith(QString::fromUtf8(kErrorPrefix)), qPrintable(content));
        QVERIFY(server_.connections().isEmpty());
        QVERIFY(server_.requests().isEmpty());
    }

    // A key that does not belong to the certificate is refused before anything is sent.
    void keyOfAnotherCertificate() {
        const std::shared_ptr<EVP_PKEY> otherKey =
            serverCertificates_.value(QStringLiteral("server")).sharedPrivateKey();
        provider_.emplace(
            [this, otherKey] { return ClientCertificate::chosen(client_.sharedCertificate(), otherKey); });
        server_.setAnswer(QLatin1String(Status().path), {200, kSoapContentType, SoapAnswer(Status().answerBody)});
        QCOMPARE(callWrapper(Status()), int(kArquivoWsErroGravado));
        QVERIFY(ReadAll(answerFile()).contains("chave privada"));
        QVERIFY(server_.connections().isEmpty());  // refused before any connection is opened
        QVERIFY(server_.requests().isEmpty());
    }

    // A certificate OpenSSL refuses while setting up the connection: the user is told that the
    // transmission failed, the error line says why, and nothing is sent.
    void certificateRefusedByOpenSsl() {
        const ClientCertificate weak = WeakCertificate();
        QCOMPARE(int(weak.state), int(ClientCertificate::State::Chosen));
        provider_.emplace([weak] { return weak; });
        server_.setAnswer(QLatin1String(Status().path), {200, kSoapContentType, SoapAnswer(Status().answerBody)});
        QCOMPARE(callWrapper(Status()), int(kArquivoWsErroGravado));
        QCOMPARE(questions_.texts(),
                 QStringList{QStringLiteral("ATENÇÃO: Erro durante a transmissão. O procedimento foi cancelado.")});
        const QByteArray content = ReadAll(answerFile());
        QVERIFY2(content.startsWith(kErrorPrefix) && content.contains("conexão segura"), content.constData());
        QVERIFY(server_.requests().isEmpty());
        // The client opens the connection before its TLS layer refuses the certificate; the server
        // records it in its own thread, and that record must not land in the next case.
        QTRY_COMPARE_WITH_TIMEOUT(server_.connections().size(), 1, 20000);
    }

    void endpointErrors_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("uf");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("line");
        QTest::newRow("state 99") << 0 << 99 << 2 << 0
                                  << "-4 ERRO: Valor do parâmetro iUF desconhecido pela Morvane.dll";
        QTest::newRow("environment 3") << 0 << 29 << 3 << 0
                                       << "-3 ERRO: Valor do parâmetro iTipo desconhecido pela Morvane.dll";
        QTest::newRow("inutilização under SVC-AN")
            << 3 << 29 << 2 << 2
            << QString::fromUtf8(kErrorPrefix) +
                   "O serviço NfeInutilizacao não é oferecido para este estado, ambiente e modo de transmissão.";
        QTest::newRow("host missing from the table")
            << 0 << 35 << 2 << 0
            << QString::fromUtf8(kErrorPrefix) +
                   "A tabela de hosts dos web services (%1) não tem o host de SP em "
                   "homologacao.";
    }
    void endpointErrors() {
        QFETCH(int, index);
        QFETCH(int, uf);
        QFETCH(int, tipo);
        QFETCH(int, modo);
        QFETCH(QString, line);
        if (line.contains(QLatin1String("%1")))
            line = line.arg(home_->filePath(QStringLiteral("sefaz_hosts_3.10.csv")));
        const Service &service = Services().at(index);
        WriteAll(messageFile(), service.message);
        // Counted around the calls: on a loaded machine the server may still be taking in the
        // connection of an earlier case.
        const auto connectionsBefore = server_.connections().size();
        QCOMPARE(service.wrapper(messageFile(), answerFile(), uf, tipo, QStringLiteral("3.10"), modo, false, false,
                                 nullptr, Leiaute::V310),
                 int(kArquivoWsErroGravado));
        QCOMPARE(ReadAll(answerFile()), line.toUtf8() + "\r\n");
        QCOMPARE(service.call(QString::fromUtf8(service.message), uf, tipo, QStringLiteral("3.10"), modo, false, false,
                              Leiaute::V310),
                 line.toUtf8());
        QCOMPARE(server_.connections().size(), connectionsBefore);
    }

    // A missing message removes the previous answer, so no later step reads it.
    void missingMessageFile() {
        WriteAll(answerFile(), "<?xml version=\"1.0\"?><retConsStatServ/>");
        QCOMPARE(WsStatusServicoArquivo(home_->filePath(QStringLiteral("none.xml")), answerFile(), 29, 2,
                                        QStringLiteral("3.10"), 0, false, false, nullptr, Leiaute::V310),
                 int(kArquivoWsSemMensagem));
        QVERIFY(!QFile::exists(answerFile()));
        QVERIFY(server_.connections().isEmpty());
    }

    void answerFileNotWritable() {
        server_.setAnswer(QLatin1String(Status().path), {200, kSoapContentType, SoapAnswer(Status().answerBody)});
        WriteAll(messageFile(), Status().message);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Answer file not written")));
        QCOMPARE(WsStatusServicoArquivo(messageFile(), home_->filePath(QStringLiteral("no/folder/answer.xml")), 29, 2,
                                        QStringLiteral("3.10"), 0, false, false, nullptr, Leiaute::V310),
                 int(kArquivoWsFalha));
    }

    // The message file's byte-order mark decides its encoding; the body goes out as UTF-8.
    void messageFileEncodings_data() {
        QTest::addColumn<QByteArray>("file");
        const QString message = QStringLiteral(
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><xCorrecao>"
            "Correção do endereço</xCorrecao></envEvento>");
        QTest::newRow("UTF-8") << message.toUtf8();
        QTest::newRow("UTF-8 with byte-order mark") << kBom + message.toUtf8();
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-16 with byte-order mark") << QByteArray(utf16.encode(message));
    }
    void messageFileEncodings() {
        QFETCH(QByteArray, file);
        const Service &event = Services().at(4);
        server_.setAnswer(QLatin1String(event.path), {200, kSoapContentType, SoapAnswer(event.answerBody)});
        QCOMPARE(callWrapper(event, file), int(kArquivoWsRespostaGravada));
        QCOMPARE(server_.requests().size(), 1);
        const QByteArray expected =
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\"><xCorrecao>"
            "Correção do endereço</xCorrecao></envEvento>";
        QCOMPARE(server_.requests().first().body, ExpectedRequest(event, expected));
    }

    void messageFileNotUtf8() {
        WriteAll(messageFile(), "<envEvento><xCorrecao>Corre\xe7\xe3o</xCorrecao></envEvento>");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Message file is not valid text")));
        QCOMPARE(WsRecepcaoEventoArquivo(messageFile(), answerFile(), 29, 2, QStringLiteral("1.00"), 0, false, false,
                                         nullptr, Leiaute::V310),
                 int(kArquivoWsFalha));
        QVERIFY(!QFile::exists(answerFile()));
        QVERIFY(server_.connections().isEmpty());
    }

    // A further CA file that cannot be used is an error of the call, not a silent fallback.
    void unreadableExtraCaFile() {
        setTransmissionSettings(home_->filePath(QStringLiteral("missing-ca.pem")), 0);
        server_.setAnswer(QLatin1String(Status().path), {200, kSoapContentType, SoapAnswer(Status().answerBody)});
        QCOMPARE(callWrapper(Status()), int(kArquivoWsErroGravado));
        QVERIFY(ReadAll(answerFile()).contains("missing-ca.pem"));
        QVERIFY(server_.connections().isEmpty());
    }

    // The roots installed with the program are the ones of the project's data folder, all of them.
    void icpBrasilRootsAreBuiltIn() {
        QStringList expected;
        const QDir folder(QStringLiteral(QVNFE_PROJECT_DATA_DIR "/icp-brasil"));
        for (const QString &name : folder.entryList({QStringLiteral("*.pem")}, QDir::Files)) {
            expected.append(
                QString::fromLatin1(testsupport::ReadPemCertificate(folder.filePath(name)).sha256().toHex()));
        }
        QStringList builtIn;
        for (const auto &root : icpBrasilRoots())
            builtIn.append(QString::fromLatin1(testsupport::Sha256(root.get()).toHex()));
        expected.sort();
        builtIn.sort();
        QCOMPARE(builtIn.size(), 10);
        QCOMPARE(builtIn, expected);
    }

private:
    QString caFile() const { return certificatesDir_.filePath(QStringLiteral("ca.pem")); }
    QString messageFile() const { return home_->filePath(QStringLiteral("message.xml")); }
    QString answerFile() const { return home_->filePath(QStringLiteral("answer.xml")); }

    // Writes `message` (the service's own when empty) and calls the wrapper for BA in homologação.
    int callWrapper(const Service &service, const QByteArray &message = {}, bool detailed = false) {
        WriteAll(messageFile(), message.isEmpty() ? service.message : message);
        FalhaWs falha;
        const int result = service.wrapper(messageFile(), answerFile(), 29, 2, QStringLiteral("3.10"), 0, detailed,
                                           false, &falha, Leiaute::V310);
        if (falha.aviso) showNotices({*falha.aviso});  // the transport's own box, as the window shows it
        return result;
    }

    // BA's homologação services, SP's left out.
    void pointHostsAt(const SefazTestServer &server) {
        WriteAll(home_->filePath(QStringLiteral("sefaz_hosts_3.10.csv")), server.hostTable());
    }

    // The test CA as the further CA file, and the total time-out (0: the default).
    void setTransmissionSettings(const QString &caFile, int totalSeconds) {
        QByteArray ini = "[Transmissao]\n" + extraCaFileKey().toUtf8() + "=" + caFile.toUtf8() + "\n" +
                         connectTimeoutKey().toUtf8() + "=5\n";
        if (totalSeconds > 0) ini += totalTimeoutKey().toUtf8() + "=" + QByteArray::number(totalSeconds) + "\n";
        WriteAll(home_->filePath(QStringLiteral("QvNFeConfig.ini")), ini);
    }

    QTemporaryDir certificatesDir_;
    testsupport::TestCertificateAuthority ca_;
    TestCertificate client_;
    QMap<QString, TestCertificate> serverCertificates_;
    SefazTestServer server_;
    std::optional<testsupport::TemporaryAppFolder> home_;
    ScriptedQuestions questions_;
    std::optional<ScopedClientCertificateProvider> provider_;
};

QTEST_GUILESS_MAIN(TestServiceCalls)
#include "test_service_calls.moc"
