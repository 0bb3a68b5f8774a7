// Certificates made at test time with OpenSSL, the one way every test makes them: certification
// authorities, the certificates they issue (company certificates for signing and TLS client
// authentication, server certificates for the loopback servers), their PEM files, and PKCS#12 files
// in the forms the program meets (modern, legacy RC2-40 as Windows exports them, without key, with
// the chain).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace testsupport {

struct CertificateSpec {
    QString commonName;
    QString organisation;
    QDateTime notBefore;  // invalid: one day before now
    QDateTime notAfter;   // invalid: one year after now
    QByteArray serial;    // big-endian bytes; empty: 8 random bytes
    QStringList dnsNames;
    QStringList ipAddresses;
    bool isCa = false;
    bool serverAuth = false;
    bool clientAuth = false;
};

// An A1 company certificate: CN "<name>:<cnpj>", for signing and TLS client authentication.
CertificateSpec CompanySpec(const QString &name, const QString &cnpj);
// A TLS server certificate for localhost and 127.0.0.1.
CertificateSpec LocalServerSpec();

class TestCertificate {
public:
    TestCertificate() = default;
    TestCertificate(X509 *certificate, EVP_PKEY *key);  // takes both

    bool isNull() const { return !certificate_; }
    X509 *certificate() const { return certificate_.get(); }
    EVP_PKEY *privateKey() const { return key_.get(); }

    QByteArray certificatePem() const;
    QByteArray privateKeyPem() const;  // unencrypted PKCS#8
    QByteArray sha256() const;         // raw 32 bytes of the DER certificate's digest
    bool writeCertificatePem(const QString &path) const;
    bool writePrivateKeyPem(const QString &path) const;

    // For code that keeps them beyond this object (a TLS client certificate provider).
    std::shared_ptr<X509> sharedCertificate() const { return certificate_; }
    std::shared_ptr<EVP_PKEY> sharedPrivateKey() const { return key_; }

private:
    std::shared_ptr<X509> certificate_;
    std::shared_ptr<EVP_PKEY> key_;
};

class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const QString &commonName = QStringLiteral("Qv-NFe Teste AC Raiz"));
    const TestCertificate &certificate() const { return certificate_; }
    TestCertificate issue(const CertificateSpec &spec) const;

private:
    TestCertificate certificate_;
};

// The SHA-256 digest of a certificate's DER form: raw 32 bytes.
QByteArray Sha256(const X509 *certificate);
// The first certificate of a PEM file, without key; null when the file holds none.
TestCertificate ReadPemCertificate(const QString &path);

struct Pkcs12Options {
    bool withKey = true;
    bool legacy = false;           // RC2-40 certificates, 3DES key, SHA-1 MAC (openssl -legacy)
    QList<TestCertificate> chain;  // further certificates in the file
};

// Writes a PKCS#12 file. The legacy form is made by the openssl command line, so the process under
// test never loads the legacy provider on its own account. Returns an empty string on success,
// else the reason.
QString WritePkcs12(const QString &path, const TestCertificate &certificate, const QString &password,
                    const Pkcs12Options &options = {});

}  // namespace testsupport
