// Test certificates for the TLS tests, made at test time with the openssl command: a test CA, a
// server certificate for 127.0.0.1 and localhost, a client certificate, a second CA unknown to the
// program with a server certificate of its own, and a certificate of the test CA for another host.
#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

struct TlsTestCertificates {
    QString caCertificate, caKey;
    QString serverCertificate, serverKey;                // 127.0.0.1, localhost; by the test CA
    QString clientCertificate, clientKey;                // by the test CA, for client authentication
    QString unknownCaCertificate;                        // a CA nobody trusts
    QString unknownServerCertificate, unknownServerKey;  // 127.0.0.1, localhost; by the unknown CA
    QString wrongHostCertificate, wrongHostKey;          // wrong-host.invalid only; by the test CA

    // Makes every file in `folder` (which must exist). False with the reason when openssl fails.
    bool create(const QString &folder, QString *error);
};

std::shared_ptr<X509> LoadPemCertificate(const QString &fileName);
std::shared_ptr<EVP_PKEY> LoadPemPrivateKey(const QString &fileName);
// The SHA-256 fingerprint of the certificate's DER form, lower-case hexadecimal without separators.
QByteArray Sha256Fingerprint(X509 *certificate);
