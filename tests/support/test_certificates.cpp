#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace testsupport {

namespace {

QByteArray BioText(BIO *bio) {
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray text(data, static_cast<int>(length));
    BIO_free(bio);
    return text;
}

bool WriteBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void AddNameEntry(X509_NAME *name, const char *field, const QString &value) {
    if (value.isEmpty()) return;
    const QByteArray utf8 = value.toUtf8();
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(utf8.constData()),
                               static_cast<int>(utf8.size()), -1, 0);
}

void AddExtension(X509 *certificate, X509 *issuer, int nid, const QByteArray &value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value.constData());
    if (!extension) {
        QVNFE_FAIL_TEST(QStringLiteral("extension %1 (%2) not made").arg(nid).arg(QString::fromLatin1(value)));
        return;
    }
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Builds and signs a certificate; `issuer` null means self-signed.
TestCertificate Make(const CertificateSpec &spec, const TestCertificate *issuer) {
    EVP_PKEY *key = EVP_RSA_gen(2048);
    if (!key) {
        QVNFE_FAIL_TEST(QStringLiteral("RSA key not made"));
        return {};
    }
    X509 *certificate = X509_new();
    X509_set_version(certificate, 2);

    QByteArray serial = spec.serial;
    if (serial.isEmpty()) {
        serial.resize(8);
        RAND_bytes(reinterpret_cast<unsigned char *>(serial.data()), 8);
        serial[0] = static_cast<char>((serial[0] & 0x7F) | 0x10);
    }
    BIGNUM *number = BN_bin2bn(reinterpret_cast<const unsigned char *>(serial.constData()),
                               static_cast<int>(serial.size()), nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime from = spec.notBefore.isValid() ? spec.notBefore : now.addDays(-1);
    const QDateTime to = spec.notAfter.isValid() ? spec.notAfter : now.addDays(365);
    ASN1_TIME_set(X509_getm_notBefore(certificate), static_cast<time_t>(from.toSecsSinceEpoch()));
    ASN1_TIME_set(X509_getm_notAfter(certificate), static_cast<time_t>(to.toSecsSinceEpoch()));

    X509_NAME *subject = X509_get_subject_name(certificate);
    AddNameEntry(subject, "C", QStringLiteral("BR"));
    AddNameEntry(subject, "O", spec.organisation);
    AddNameEntry(subject, "CN", spec.commonName);
    X509_set_pubkey(certificate, key);
    X509 *issuerCertificate = issuer ? issuer->certificate() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate));

    AddExtension(certificate, issuerCertificate, NID_basic_constraints,
                 spec.isCa ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(
        certificate, issuerCertificate, NID_key_usage,
        spec.isCa ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,nonRepudiation,keyEncipherment");
    AddExtension(certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    if (issuer) AddExtension(certificate, issuerCertificate, NID_authority_key_identifier, "keyid:always");
    QStringList usages;
    if (spec.serverAuth) usages << QStringLiteral("serverAuth");
    if (spec.clientAuth) usages << QStringLiteral("clientAuth");
    if (!usages.isEmpty()) AddExtension(certificate, issuerCertificate, NID_ext_key_usage, usages.join(',').toLatin1());
    QStringList alternatives;
    for (const QString &dns : spec.dnsNames) alternatives << QStringLiteral("DNS:") + dns;
    for (const QString &ip : spec.ipAddresses) alternatives << QStringLiteral("IP:") + ip;
    if (!alternatives.isEmpty())
        AddExtension(certificate, issuerCertificate, NID_subject_alt_name, alternatives.join(',').toLatin1());

    EVP_PKEY *signingKey = issuer ? issuer->privateKey() : key;
    if (!X509_sign(certificate, signingKey, EVP_sha256())) QVNFE_FAIL_TEST(QStringLiteral("certificate not signed"));
    return TestCertificate(certificate, key);
}

}  // namespace

CertificateSpec CompanySpec(const QString &name, const QString &cnpj) {
    CertificateSpec spec;
    spec.commonName = name + QLatin1Char(':') + cnpj;
    spec.organisation = QStringLiteral("ICP-Brasil");
    spec.clientAuth = true;
    return spec;
}

CertificateSpec LocalServerSpec() {
    CertificateSpec spec;
    spec.commonName = QStringLiteral("localhost");
    spec.dnsNames = {QStringLiteral("localhost")};
    spec.ipAddresses = {QStringLiteral("127.0.0.1")};
    spec.serverAuth = true;
    return spec;
}

TestCertificate::TestCertificate(X509 *certificate, EVP_PKEY *key)
    : certificate_(certificate, X509_free), key_(key, EVP_PKEY_free) {}

QByteArray TestCertificate::certificatePem() const {
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate_.get());
    return BioText(bio);
}

QByteArray TestCertificate::privateKeyPem() const {
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return BioText(bio);
}

QByteArray TestCertificate::sha256() const { return Sha256(certificate_.get()); }

bool TestCertificate::writeCertificatePem(const QString &path) const { return WriteBytes(path, certificatePem()); }

bool TestCertificate::writePrivateKeyPem(const QString &path) const { return WriteBytes(path, privateKeyPem()); }

TestCertificateAuthority::TestCertificateAuthority(const QString &commonName) {
    CertificateSpec spec;
    spec.commonName = commonName;
    spec.organisation = QStringLiteral("Qv-NFe Testes");
    spec.isCa = true;
    spec.notAfter = QDateTime::currentDateTimeUtc().addYears(5);
    certificate_ = Make(spec, nullptr);
}

TestCertificate TestCertificateAuthority::issue(const CertificateSpec &spec) const { return Make(spec, &certificate_); }

QByteArray Sha256(const X509 *certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1) return {};
    return QByteArray(reinterpret_cast<const char *>(digest), static_cast<int>(length));
}

TestCertificate ReadPemCertificate(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray pem = file.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    X509 *certificate = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    ERR_clear_error();
    return certificate ? TestCertificate(certificate, nullptr) : TestCertificate();
}

QString WritePkcs12(const QString &path, const TestCertificate &certificate, const QString &password,
                    const Pkcs12Options &options) {
    if (options.legacy) {
        QTemporaryDir dir;
        if (!dir.isValid()) return QStringLiteral("no temporary folder");
        QByteArray chainPem;
        for (const TestCertificate &extra : options.chain) chainPem += extra.certificatePem();
        if (!certificate.writeCertificatePem(dir.filePath(QStringLiteral("cert.pem"))) ||
            !certificate.writePrivateKeyPem(dir.filePath(QStringLiteral("key.pem"))) ||
            !WriteBytes(dir.filePath(QStringLiteral("chain.pem")), chainPem))
            return QStringLiteral("PEM files not written");
        QStringList arguments{QStringLiteral("pkcs12"),
                              QStringLiteral("-export"),
                              QStringLiteral("-legacy"),
                              QStringLiteral("-in"),
                              dir.filePath(QStringLiteral("cert.pem")),
                              QStringLiteral("-out"),
                              path,
                              QStringLiteral("-passout"),
                              QStringLiteral("env:QVNFE_TEST_PKCS12_PASSWORD")};
        if (options.withKey) {
            arguments << QStringLiteral("-inkey") << dir.filePath(QStringLiteral("key.pem"));
        } else {
            arguments << QStringLiteral("-nokeys");
        }
        if (!options.chain.isEmpty())
            arguments << QStringLiteral("-certfile") << dir.filePath(QStringLiteral("chain.pem"));
        QProcess openssl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QVNFE_TEST_PKCS12_PASSWORD"), password);
        openssl.setProcessEnvironment(environment);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return QStringLiteral("openssl pkcs12 failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return {};
    }

    STACK_OF(X509) *chain = sk_X509_new_null();
    for (const TestCertificate &extra : options.chain) sk_X509_push(chain, extra.certificate());
    const QByteArray secret = password.toUtf8();
    PKCS12 *p12 = PKCS12_create(secret.constData(), nullptr, options.withKey ? certificate.privateKey() : nullptr,
                                certificate.certificate(), chain, 0, 0, 0, 0, 0);
    sk_X509_free(chain);
    if (!p12) {
        ERR_clear_error();
        return QStringLiteral("PKCS12_create failed");
    }
    unsigned char *der = nullptr;
    const int length = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    if (length <= 0) return QStringLiteral("PKCS#12 not encoded");
    const QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return WriteBytes(path, bytes) ? QString() : QStringLiteral("%1 not written").arg(path);
}

}  // namespace testsupport
