// OpenSSL objects as the program holds them, OpenSSL's reasons as text, and reading certificates
// from PEM text: shared by the certificate store, the signer and the transport, which trusts further
// authorities from PEM files.
#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

struct X509Deleter {
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
struct EvpPkeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct EvpMdCtxDeleter {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyDeleter>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, EvpMdCtxDeleter>;

// The text of OpenSSL's error queue, which it empties.
QString OpenSslErrors();

// Every certificate of a PEM text, in order; none when it holds none.
std::vector<X509Ptr> CertificatesFromPem(const QByteArray &pem);
