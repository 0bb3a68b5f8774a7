#include "tests/support/sefaz_test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

QJsonObject ReadJson(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList Recorded(const QString &folder, const QString &pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

}  // namespace

bool SefazTestServer::start(const testsupport::TestCertificate &certificate,
                            const testsupport::TestCertificate &clientCa, QString *error) {
    const auto fail = [error](const QString &reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid() || !QDir().mkpath(dir_->filePath(QStringLiteral("record")))) {
        return fail(QStringLiteral("no temporary folder"));
    }
    const QString certificateFile = dir_->filePath(QStringLiteral("server.pem"));
    const QString keyFile = dir_->filePath(QStringLiteral("server.key"));
    const QString clientCaFile = dir_->filePath(QStringLiteral("client-ca.pem"));
    if (!certificate.writeCertificatePem(certificateFile) || !certificate.writePrivateKeyPem(keyFile) ||
        !clientCa.writeCertificatePem(clientCaFile))
        return fail(QStringLiteral("certificate files not written"));
    writeScript();
    return script_.start(
        QStringLiteral("sefaz_test_server.py"),
        {"--cert", certificateFile, "--key", keyFile, "--client-ca", clientCaFile, "--script",
         dir_->filePath(QStringLiteral("script.json")), "--record", dir_->filePath(QStringLiteral("record")),
         "--schemas", QStringLiteral(QVNFE_SCHEMAS_DIR "/PL_010_V1.30")},
        {}, error);
}

QString SefazTestServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

QByteArray SefazTestServer::hostTable(const QString &uf) const {
    return "autorizador;ambiente;host\n" + uf.toUtf8() + ";homologacao;" + host().toUtf8() + "\n";
}

QString SefazTestServer::statusPath() { return QStringLiteral("/webservices/NfeStatusServico/NfeStatusServico.asmx"); }

QByteArray SefazTestServer::statusMessage() {
    return "<consStatServ versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
           "<cUF>29</cUF><xServ>STATUS</xServ></consStatServ>";
}

SefazTestServer::Answer SefazTestServer::statusAnswer() {
    return {200, "application/soap+xml; charset=utf-8",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeStatusServicoNFResult "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico\"><retConsStatServ versao=\"3.10\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cStat>107</cStat>"
            "<xMotivo>Serviço em Operação</xMotivo></retConsStatServ></nfeStatusServicoNFResult></soap:Body>"
            "</soap:Envelope>"};
}

QString SefazTestServer::inutilizacaoPath() {
    return QStringLiteral("/webservices/NfeInutilizacao/NfeInutilizacao.asmx");
}

SefazTestServer::Answer SefazTestServer::inutilizacaoAnswer(const QString &cStat, const QString &xMotivo,
                                                            const InutRange &range, const QString &nProt,
                                                            const QString &dhRecbto) {
    const auto element = [](const char *name, const QString &value) {
        return value.isEmpty() ? QByteArray()
                               : "<" + QByteArray(name) + ">" + value.toHtmlEscaped().toUtf8() + "</" + name + ">";
    };
    QByteArray inf = "<infInut>" + element("tpAmb", range.tpAmb) + "<verAplic>BA-TESTE</verAplic>" +
                     element("cStat", cStat) + element("xMotivo", xMotivo) + element("cUF", range.cUF) +
                     element("ano", range.ano) + element("CNPJ", range.CNPJ) + element("mod", range.mod) +
                     element("serie", range.serie) + element("nNFIni", range.nNFIni) + element("nNFFin", range.nNFFin) +
                     element("dhRecbto", dhRecbto) + element("nProt", nProt) + "</infInut>";
    return {200, "application/soap+xml; charset=utf-8",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeInutilizacaoNF2Result "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeInutilizacao2\"><retInutNFe versao=\"3.10\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                inf + "</retInutNFe></nfeInutilizacaoNF2Result></soap:Body></soap:Envelope>"};
}

SefazTestServer::Answer SefazTestServer::statusAnswer(const QString &cStat, const QString &xMotivo) {
    return {200, "application/soap+xml; charset=utf-8",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeStatusServicoNFResult "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico\"><retConsStatServ versao=\"3.10\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>BA-TESTE</verAplic><cStat>" +
                cStat.toUtf8() + "</cStat><xMotivo>" + xMotivo.toHtmlEscaped().toUtf8() +
                "</xMotivo><cUF>29</cUF><dhRecbto>2015-12-10T09:31:02-02:00</dhRecbto></retConsStatServ>"
                "</nfeStatusServicoNFResult></soap:Body></soap:Envelope>"};
}

QString SefazTestServer::recepcaoEventoPath() { return QStringLiteral("/webservices/sre/RecepcaoEvento.asmx"); }

SefazTestServer::Answer SefazTestServer::recepcaoEventoAnswer(const QString &cStat, const QString &xMotivo,
                                                              const QList<EventResult> &events, const QString &idLote) {
    const auto element = [](const char *name, const QString &value) {
        return value.isEmpty() ? QByteArray()
                               : "<" + QByteArray(name) + ">" + value.toHtmlEscaped().toUtf8() + "</" + name + ">";
    };
    QByteArray results;
    for (const EventResult &event : events) {
        results += "<retEvento versao=\"1.00\"><infEvento>" + element("tpAmb", QStringLiteral("2")) +
                   "<verAplic>BA-TESTE</verAplic><cOrgao>29</cOrgao>" + element("cStat", event.cStat) +
                   element("xMotivo", event.xMotivo) + element("chNFe", event.chNFe) +
                   element("tpEvento", event.tpEvento) + element("nSeqEvento", event.nSeqEvento) +
                   element("dhRegEvento", event.dhRegEvento) + element("nProt", event.nProt) +
                   "</infEvento></retEvento>";
    }
    return {200, "application/soap+xml; charset=utf-8",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
            "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeRecepcaoEventoResult "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/RecepcaoEvento\"><retEnvEvento versao=\"1.00\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                element("idLote", idLote) + "<tpAmb>2</tpAmb><verAplic>BA-TESTE</verAplic><cOrgao>29</cOrgao>" +
                element("cStat", cStat) + element("xMotivo", xMotivo) + results +
                "</retEnvEvento></nfeRecepcaoEventoResult></soap:Body></soap:Envelope>"};
}

void SefazTestServer::setAnswer(const QString &path, const Answer &answer) {
    answers_.insert(path, answer);
    writeScript();
}

void SefazTestServer::clearAnswers() {
    answers_.clear();
    writeScript();
}

QString SefazTestServer::autorizacaoPath() { return QStringLiteral("/webservices/NfeAutorizacao/NfeAutorizacao.asmx"); }

QString SefazTestServer::retAutorizacaoPath() {
    return QStringLiteral("/webservices/NfeRetAutorizacao/NfeRetAutorizacao.asmx");
}

namespace {

// The 4.00 services: the name in the address table, the simulated authority's service, the
// operation of its WSDL.
struct Service400 {
    const char *name;
    const char *authority;
    const char *operation;
};
const Service400 kServices400[] = {
    {"NFeStatusServico4", "status", "nfeStatusServicoNF"},
    {"NFeAutorizacao4", "autorizacao", "nfeAutorizacaoLote"},
    {"NFeRetAutorizacao4", "retautorizacao", "nfeRetAutorizacaoLote"},
    {"NFeInutilizacao4", "inutilizacao", "nfeInutilizacaoNF"},
    {"NFeConsultaProtocolo4", "consulta", "nfeConsultaNF"},
    {"NFeRecepcaoEvento4", "evento", "nfeRecepcaoEvento"},
};

}  // namespace

QStringList SefazTestServer::services400() {
    QStringList names;
    for (const Service400 &service : kServices400) names << QLatin1String(service.name);
    return names;
}

QString SefazTestServer::path400(const QString &servico, const QString &uf) {
    // As the two states publish them.
    if (uf == QLatin1String("SP")) return QStringLiteral("/ws/%1.asmx").arg(servico.toLower());
    return QStringLiteral("/webservices/%1/%1.asmx").arg(servico);
}

QString SefazTestServer::action400(const QString &servico) {
    for (const Service400 &service : kServices400) {
        if (servico == QLatin1String(service.name))
            return QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/%1/%2").arg(servico, service.operation);
    }
    return {};
}

QByteArray SefazTestServer::addressTable400(const QString &autorizador) const {
    QByteArray table = "autorizador;ambiente;servico;versao;url;acao\n";
    for (const Service400 &service : kServices400) {
        const QString name = QLatin1String(service.name);
        table += QStringLiteral("%1;homologacao;%2;%3;https://%4%5;%6\n")
                     .arg(autorizador, name,
                          name == QLatin1String("NFeRecepcaoEvento4") ? QStringLiteral("1.00") : QStringLiteral("4.00"),
                          host(), path400(name, authorityUf_), action400(name))
                     .toUtf8();
    }
    return table;
}

QStringList SefazTestServer::invalidRequests() const {
    QStringList result;
    const QString folder = dir_->filePath(QStringLiteral("record"));
    for (const QString &name : Recorded(folder, QStringLiteral("invalid-*.json"))) {
        const QJsonObject json = ReadJson(folder + QLatin1Char('/') + name);
        result.append(json.value(QStringLiteral("path")).toString() + QStringLiteral(": ") +
                      json.value(QStringLiteral("reason")).toString());
    }
    return result;
}

void SefazTestServer::setAuthority(const Authority &authority) {
    static int generation = 0;
    writeAuthority(authority, QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++generation));
}

void SefazTestServer::changeAuthority(const Authority &authority) { writeAuthority(authority, authorityId_); }

namespace {

QString ClockText(const QDateTime &now) {
    return now.isValid() ? now.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate) : QString();
}

}  // namespace

void SefazTestServer::setNow(const QDateTime &now) {
    if (authority_.isEmpty()) return;  // no simulated authority: the scripted answers have no clock
    QJsonObject config = QJsonDocument::fromJson(authority_).object();
    config.insert(QStringLiteral("now"), ClockText(now));
    authority_ = QJsonDocument(config).toJson(QJsonDocument::Compact);
    writeScript();
}

void SefazTestServer::writeAuthority(const Authority &authority, const QString &id) {
    authorityId_ = id;
    const QJsonObject config{{"id", id},
                             {"plans", ++plans_},
                             {"batch_plan", QJsonArray::fromStringList(authority.batchPlan)},
                             {"query_plan", QJsonArray::fromStringList(authority.queryPlan)},
                             {"protocol_plan", QJsonArray::fromStringList(authority.protocolPlan)},
                             {"event_plan", QJsonArray::fromStringList(authority.eventPlan)},
                             {"event_keys", QJsonArray::fromStringList(authority.eventKeys)},
                             {"cancelled_keys", QJsonArray::fromStringList(authority.cancelledKeys)},
                             {"tMed", authority.tMed},
                             {"processing_seconds", authority.processingSeconds},
                             {"other_key_first", authority.otherKeyFirst},
                             {"duplicate_names_receipt", authority.duplicateNamesReceipt},
                             {"sign_cert", authority.signCertificate},
                             {"sign_key", authority.signKey},
                             {"refuse_310", authority.refuse310},
                             {"contingency_rules", authority.contingencyRules},
                             {"cUF", authority.uf == QLatin1String("SP") ? "35" : "29"},
                             {"tpAmb", authority.tpAmb},
                             {"now", ClockText(authority.now)},
                             {"check_cest", authority.checkCest}};
    authority_ = QJsonDocument(config).toJson(QJsonDocument::Compact);
    authorityUf_ = authority.uf;
    writeScript();
}

void SefazTestServer::writeScript() {
    QJsonObject paths;
    for (auto it = answers_.cbegin(); it != answers_.cend(); ++it) {
        paths.insert(it.key(), QJsonObject{{"status", it->status},
                                           {"content_type", QString::fromLatin1(it->contentType)},
                                           {"body_base64", QString::fromLatin1(it->body.toBase64())},
                                           {"hang", it->hang},
                                           {"drop", it->drop},
                                           {"location", it->location}});
    }
    QSaveFile file(dir_->filePath(QStringLiteral("script.json")));
    if (file.open(QIODevice::WriteOnly)) {
        QJsonObject script{{"paths", paths}};
        if (!authority_.isEmpty()) {
            if (authorityUf_ == QLatin1String("SP")) {
                for (const auto &[path, service] : {std::pair{"/ws/nfeautorizacao.asmx", "autorizacao"},
                                                    std::pair{"/ws/nferetautorizacao.asmx", "retautorizacao"},
                                                    std::pair{"/ws/nfestatusservico2.asmx", "status"},
                                                    std::pair{"/ws/nfeinutilizacao2.asmx", "inutilizacao"},
                                                    std::pair{"/ws/recepcaoevento.asmx", "evento"}}) {
                    paths.insert(QLatin1String(path), QJsonObject{{"authority", service}});
                }
            } else {
                paths.insert(autorizacaoPath(), QJsonObject{{"authority", "autorizacao"}});
                paths.insert(retAutorizacaoPath(), QJsonObject{{"authority", "retautorizacao"}});
                if (!answers_.contains(recepcaoEventoPath()))
                    paths.insert(recepcaoEventoPath(), QJsonObject{{"authority", "evento"}});
            }
            for (const Service400 &service : kServices400) {
                const QString path = path400(QLatin1String(service.name), authorityUf_);
                if (!answers_.contains(path))
                    paths.insert(path, QJsonObject{{"authority", service.authority}, {"layout", "4.00"}});
            }
            script = QJsonObject{{"paths", paths}, {"authority", QJsonDocument::fromJson(authority_).object()}};
        }
        file.write(QJsonDocument(script).toJson());
        file.commit();
    }
}

QList<SefazTestServer::Request> SefazTestServer::requests() const {
    QList<Request> result;
    const QString folder = dir_->filePath(QStringLiteral("record"));
    for (const QString &name : Recorded(folder, QStringLiteral("req-*.json"))) {
        const QJsonObject json = ReadJson(folder + QLatin1Char('/') + name);
        Request request;
        request.method = json.value(QStringLiteral("method")).toString();
        request.path = json.value(QStringLiteral("path")).toString();
        for (const QJsonValue &header : json.value(QStringLiteral("headers")).toArray()) {
            const QJsonArray pair = header.toArray();
            request.headers.insert(pair.at(0).toString().toLower(), pair.at(1).toString().toUtf8());
        }
        request.body = QByteArray::fromBase64(json.value(QStringLiteral("body_base64")).toString().toLatin1());
        request.clientSha256 = json.value(QStringLiteral("client_sha256")).toString().toLatin1();
        request.envelope = json.value(QStringLiteral("envelope")).toString();
        result.append(request);
    }
    return result;
}

QStringList SefazTestServer::connections() const {
    QStringList result;
    const QString folder = dir_->filePath(QStringLiteral("record"));
    for (const QString &name : Recorded(folder, QStringLiteral("conn-*.json"))) {
        result.append(ReadJson(folder + QLatin1Char('/') + name).value(QStringLiteral("handshake")).toString());
    }
    return result;
}

QStringList SefazTestServer::held() const {
    QStringList result;
    const QString folder = dir_->filePath(QStringLiteral("record"));
    for (const QString &name : Recorded(folder, QStringLiteral("held-*.json"))) {
        result.append(ReadJson(folder + QLatin1Char('/') + name).value(QStringLiteral("path")).toString());
    }
    return result;
}

QString SefazTestServer::recordFolder() const { return dir_->filePath(QStringLiteral("record")); }

void SefazTestServer::clearRecords() {
    QDir folder(dir_->filePath(QStringLiteral("record")));
    for (const QString &name : folder.entryList(QDir::Files)) folder.remove(name);
}
