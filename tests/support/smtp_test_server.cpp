#include "tests/support/smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray ReadFile(const QString &fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Lines(const QString &fileName) {
    return QString::fromUtf8(ReadFile(fileName)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList Strings(const QJsonValue &value) {
    QStringList list;
    for (const QJsonValue &item : value.toArray()) list << item.toString();
    return list;
}

}  // namespace

bool SmtpTestServer::start(const testsupport::TestCertificate &certificate, const QString &user,
                           const QString &password, Mode mode, QString *error) {
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid() || !QDir().mkpath(recordFolder())) {
        if (error != nullptr) *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString certificateFile = dir_->filePath(QStringLiteral("server.pem"));
    const QString keyFile = dir_->filePath(QStringLiteral("server.key"));
    if (mode == Mode::StartTls &&
        (!certificate.writeCertificatePem(certificateFile) || !certificate.writePrivateKeyPem(keyFile))) {
        if (error != nullptr) *error = QStringLiteral("certificate files not written");
        return false;
    }
    return script_.start(QStringLiteral("smtp_test_server.py"),
                         {"--cert", certificateFile, "--key", keyFile, "--record", recordFolder(), "--mode",
                          mode == Mode::StartTls ? "starttls" : "plain", "--max-seconds", "600"},
                         (user + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8(), error);
}

QString SmtpTestServer::recordFolder() const { return dir_->filePath(QStringLiteral("record")); }

QList<SmtpTestServer::Message> SmtpTestServer::messages() const {
    QList<Message> messages;
    const QDir folder(recordFolder());
    for (int n = 1;; ++n) {
        const QString base = folder.filePath(QStringLiteral("message-%1").arg(n));
        if (!QFile::exists(base + QStringLiteral(".json"))) break;
        const QJsonObject o = QJsonDocument::fromJson(ReadFile(base + QStringLiteral(".json"))).object();
        Message m;
        m.mailFrom = o.value("mail_from").toString();
        m.rcptTos = Strings(o.value("rcpt_tos"));
        m.subject = o.value("subject").toString();
        m.fromName = o.value("from_name").toString();
        m.fromAddress = o.value("from_address").toString();
        m.to = o.value("to").toString();
        m.headerNames = Strings(o.value("header_names"));
        m.rawHeaders = o.value("raw_headers").toString();
        m.text = o.value("text").toString();
        m.textCharset = o.value("text_charset").toString();
        m.textEncoding = o.value("text_encoding").toString();
        for (const QJsonValue &value : o.value("attachments").toArray()) {
            const QJsonObject a = value.toObject();
            m.attachments.append({a.value("filename").toString(), a.value("content_type").toString(),
                                  a.value("encoding").toString(),
                                  QByteArray::fromBase64(a.value("base64").toString().toLatin1())});
        }
        m.raw = ReadFile(base + QStringLiteral(".eml"));
        messages << m;
    }
    return messages;
}

QStringList SmtpTestServer::commands() const {
    return Lines(QDir(recordFolder()).filePath(QStringLiteral("commands.log")));
}

QStringList SmtpTestServer::logins() const { return Lines(QDir(recordFolder()).filePath(QStringLiteral("auth.log"))); }
