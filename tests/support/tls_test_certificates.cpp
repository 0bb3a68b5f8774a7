#include "tls_test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// A configuration without the defaults' extensions, so that each certificate carries exactly the
// extensions given on its command line.
const QByteArray kConfig = "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = unused\n";

bool RunOpenssl(const QStringList &arguments, QString *error) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        if (error != nullptr) {
            *error = QStringLiteral("openssl %1 failed: %2")
                         .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(openssl.readAll()));
        }
        return false;
    }
    return true;
}

// A self-signed CA.
bool MakeCa(const QString &config, const QString &certificate, const QString &key, const QString &name,
            QString *error) {
    return RunOpenssl({"req", "-config", config, "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                       certificate, "-days", "30", "-subj", "/CN=" + name, "-addext",
                       "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                      error);
}

// A certificate signed by a CA, with its subject alternative names and extended key usage.
bool MakeLeaf(const QString &config, const QString &caCertificate, const QString &caKey, const QString &certificate,
              const QString &key, const QString &subject, const QString &altNames, const QString &usage,
              QString *error) {
    QStringList arguments = {"req",
                             "-config",
                             config,
                             "-x509",
                             "-newkey",
                             "rsa:2048",
                             "-nodes",
                             "-keyout",
                             key,
                             "-out",
                             certificate,
                             "-days",
                             "30",
                             "-subj",
                             subject,
                             "-CA",
                             caCertificate,
                             "-CAkey",
                             caKey,
                             "-addext",
                             "basicConstraints=critical,CA:FALSE",
                             "-addext",
                             "extendedKeyUsage=" + usage};
    if (!altNames.isEmpty())
        arguments << "-addext"
                  << "subjectAltName=" + altNames;
    return RunOpenssl(arguments, error);
}

}  // namespace

bool TlsTestCertificates::create(const QString &folder, QString *error) {
    const QDir dir(folder);
    const QString config = dir.filePath(QStringLiteral("openssl.cnf"));
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly) || configFile.write(kConfig) != kConfig.size()) {
        if (error != nullptr) *error = QStringLiteral("cannot write ") + config;
        return false;
    }
    configFile.close();

    caCertificate = dir.filePath(QStringLiteral("ca.pem"));
    caKey = dir.filePath(QStringLiteral("ca.key"));
    serverCertificate = dir.filePath(QStringLiteral("server.pem"));
    serverKey = dir.filePath(QStringLiteral("server.key"));
    clientCertificate = dir.filePath(QStringLiteral("client.pem"));
    clientKey = dir.filePath(QStringLiteral("client.key"));
    unknownCaCertificate = dir.filePath(QStringLiteral("unknown-ca.pem"));
    const QString unknownCaKey = dir.filePath(QStringLiteral("unknown-ca.key"));
    unknownServerCertificate = dir.filePath(QStringLiteral("unknown-server.pem"));
    unknownServerKey = dir.filePath(QStringLiteral("unknown-server.key"));
    wrongHostCertificate = dir.filePath(QStringLiteral("wrong-host.pem"));
    wrongHostKey = dir.filePath(QStringLiteral("wrong-host.key"));

    const QString loopback = QStringLiteral("IP:127.0.0.1,DNS:localhost");
    return MakeCa(config, caCertificate, caKey, QStringLiteral("Qv-NFe Test CA"), error) &&
           MakeCa(config, unknownCaCertificate, unknownCaKey, QStringLiteral("Unknown Test CA"), error) &&
           MakeLeaf(config, caCertificate, caKey, serverCertificate, serverKey, QStringLiteral("/CN=127.0.0.1"),
                    loopback, QStringLiteral("serverAuth"), error) &&
           MakeLeaf(config, caCertificate, caKey, clientCertificate, clientKey,
                    QStringLiteral("/O=EMPRESA TESTE LTDA/CN=EMPRESA TESTE LTDA:12345678000195"), QString(),
                    QStringLiteral("clientAuth"), error) &&
           MakeLeaf(config, unknownCaCertificate, unknownCaKey, unknownServerCertificate, unknownServerKey,
                    QStringLiteral("/CN=127.0.0.1"), loopback, QStringLiteral("serverAuth"), error) &&
           MakeLeaf(config, caCertificate, caKey, wrongHostCertificate, wrongHostKey,
                    QStringLiteral("/CN=wrong-host.invalid"), QStringLiteral("DNS:wrong-host.invalid"),
                    QStringLiteral("serverAuth"), error);
}

std::shared_ptr<X509> LoadPemCertificate(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray pem = file.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    X509 *certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    return certificate == nullptr ? nullptr : std::shared_ptr<X509>(certificate, X509_free);
}

std::shared_ptr<EVP_PKEY> LoadPemPrivateKey(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray pem = file.readAll();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    return key == nullptr ? nullptr : std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

QByteArray Sha256Fingerprint(X509 *certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (certificate == nullptr || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return {};
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
