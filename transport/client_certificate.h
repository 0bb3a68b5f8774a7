// The TLS client certificate of a web-service request: the certificate and private key that the
// certificate choice of the signing layer names (the remembered default, else the selection window).
// The transport asks for it once per request, just before sending, through a provider that the
// program installs; tests install one backed by their own certificates.
#pragma once

#include <QString>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <vector>

struct ClientCertificate {
    enum class State {
        Chosen,     // certificate and key are set
        NotChosen,  // the user chose none (cancelled the window): no failure
    };

    State state = State::NotChosen;
    std::shared_ptr<X509> certificate;
    std::shared_ptr<EVP_PKEY> key;
    // Intermediate authorities to present with the certificate (its file may carry them).
    std::vector<std::shared_ptr<X509>> chain;

    // Throws TransportError when there is no key or it does not belong to the certificate.
    static ClientCertificate chosen(std::shared_ptr<X509> certificate, std::shared_ptr<EVP_PKEY> key,
                                    std::vector<std::shared_ptr<X509>> chain = {});
    static ClientCertificate notChosen();
};

// A provider throws (TransportError, or the certificate choice's own kind) when no certificate
// could be had.
using ClientCertificateProvider = std::function<ClientCertificate()>;

// The program's provider: the certificate chosen by the certificate store's choice rule (the
// remembered default, else the certificate window installed as the CertificateChooser). Throws
// TransportError with the choice's reason when it failed.
ClientCertificate certificateFromStore();

// The provider in use (certificateFromStore unless another was installed).
const ClientCertificateProvider &currentClientCertificateProvider();
// Installs `provedor` (empty: certificateFromStore) and returns the one it replaces.
ClientCertificateProvider setClientCertificateProvider(ClientCertificateProvider provedor);

// Installs a provider for the life of a scope (a test case).
class ScopedClientCertificateProvider {
public:
    explicit ScopedClientCertificateProvider(ClientCertificateProvider provedor)
        : anterior_(setClientCertificateProvider(std::move(provedor))) {}
    ~ScopedClientCertificateProvider() { setClientCertificateProvider(std::move(anterior_)); }
    ScopedClientCertificateProvider(const ScopedClientCertificateProvider &) = delete;
    ScopedClientCertificateProvider &operator=(const ScopedClientCertificateProvider &) = delete;

private:
    ClientCertificateProvider anterior_;
};
