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

struct CertificadoCliente {
    enum class Situacao {
        Escolhido,     // certificate and key are set
        NaoEscolhido,  // the user chose none (cancelled the window)
        Falhou,        // no certificate could be had; `erro` says why
    };

    Situacao situacao = Situacao::Falhou;
    std::shared_ptr<X509> certificado;
    std::shared_ptr<EVP_PKEY> chave;
    // Intermediate authorities to present with the certificate (its file may carry them).
    std::vector<std::shared_ptr<X509>> cadeia;
    QString erro;

    static CertificadoCliente Escolhido(std::shared_ptr<X509> certificado, std::shared_ptr<EVP_PKEY> chave,
                                        std::vector<std::shared_ptr<X509>> cadeia = {});
    static CertificadoCliente NaoEscolhido();
    static CertificadoCliente Falhou(const QString &erro);
};

using ProvedorCertificadoCliente = std::function<CertificadoCliente()>;

// The program's provider: the certificate chosen by the certificate store's choice rule (the
// remembered default, else the certificate window installed as the CertificateChooser).
CertificadoCliente CertificadoDoRepositorio();

// The provider in use (CertificadoDoRepositorio unless another was installed).
const ProvedorCertificadoCliente &ProvedorCertificadoClienteAtual();
// Installs `provedor` (empty: CertificadoDoRepositorio) and returns the one it replaces.
ProvedorCertificadoCliente DefinirProvedorCertificadoCliente(ProvedorCertificadoCliente provedor);

// Installs a provider for the life of a scope (a test case).
class ProvedorCertificadoClienteNoEscopo {
public:
    explicit ProvedorCertificadoClienteNoEscopo(ProvedorCertificadoCliente provedor)
        : anterior_(DefinirProvedorCertificadoCliente(std::move(provedor))) {}
    ~ProvedorCertificadoClienteNoEscopo() { DefinirProvedorCertificadoCliente(std::move(anterior_)); }
    ProvedorCertificadoClienteNoEscopo(const ProvedorCertificadoClienteNoEscopo &) = delete;
    ProvedorCertificadoClienteNoEscopo &operator=(const ProvedorCertificadoClienteNoEscopo &) = delete;

private:
    ProvedorCertificadoCliente anterior_;
};
