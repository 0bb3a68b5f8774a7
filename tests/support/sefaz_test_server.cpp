#include "sefaz_test_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

QString ScriptPath() { return QStringLiteral(QVNFE_TEST_SUPPORT_DIR "/sefaz_test_server.py"); }

QJsonObject ReadJson(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList Recorded(const QString &folder, const QString &pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

}  // namespace

SefazTestServer::SefazTestServer() = default;

SefazTestServer::~SefazTestServer() { stop(); }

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
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments({ScriptPath(), "--cert", certificateFile, "--key", keyFile, "--client-ca", clientCaFile,
                           "--script", dir_->filePath(QStringLiteral("script.json")), "--record",
                           dir_->filePath(QStringLiteral("record"))});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(10000))
        return fail(QStringLiteral("python3 did not start: ") + process_.errorString());
    const QDeadlineTimer deadline(20000);
    while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running) {
        process_.waitForReadyRead(int(deadline.remainingTime()));
    }
    const QByteArray line = process_.readLine().trimmed();
    if (!line.startsWith("PORT ")) {
        const QString output = QString::fromUtf8(process_.readAllStandardError());
        stop();
        return fail(QStringLiteral("the test server did not come up: ") + output);
    }
    port_ = quint16(line.mid(5).toUInt());
    return true;
}

void SefazTestServer::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();  // the server ends when its input closes
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    port_ = 0;
}

QString SefazTestServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

void SefazTestServer::setAnswer(const QString &path, const Answer &answer) {
    answers_.insert(path, answer);
    writeScript();
}

void SefazTestServer::clearAnswers() {
    answers_.clear();
    writeScript();
}

void SefazTestServer::writeScript() {
    QJsonObject paths;
    for (auto it = answers_.cbegin(); it != answers_.cend(); ++it) {
        paths.insert(it.key(), QJsonObject{{"status", it->status},
                                           {"content_type", QString::fromLatin1(it->contentType)},
                                           {"body_base64", QString::fromLatin1(it->body.toBase64())},
                                           {"hang", it->hang},
                                           {"location", it->location}});
    }
    QSaveFile file(dir_->filePath(QStringLiteral("script.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{"paths", paths}}).toJson());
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

void SefazTestServer::clearRecords() {
    QDir folder(dir_->filePath(QStringLiteral("record")));
    for (const QString &name : folder.entryList(QDir::Files)) folder.remove(name);
}
