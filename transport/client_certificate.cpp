#include "transport/client_certificate.h"

#include "signing/certificate_choice.h"
#include "transport/transport_error.h"

#include <openssl/err.h>

#include <utility>

namespace {

ClientCertificateProvider &Provedor() {
    static ClientCertificateProvider provedor = certificateFromStore;
    return provedor;
}

}  // namespace

ClientCertificate ClientCertificate::chosen(std::shared_ptr<X509> certificate, std::shared_ptr<EVP_PKEY> key,
                                            std::vector<std::shared_ptr<X509>> chain) {
    ClientCertificate escolha;
    if (!certificate || !key) throw TransportError(QStringLiteral("O certificado escolhido não tem chave privada."));
    // Checked here, before any connection is opened: a pair that does not match is never sent.
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        ERR_clear_error();
        throw TransportError(
            QStringLiteral("O certificado digital escolhido não pôde ser usado (a chave privada não "
                           "corresponde ao certificado)."));
    }
    escolha.state = State::Chosen;
    escolha.certificate = std::move(certificate);
    escolha.key = std::move(key);
    escolha.chain = std::move(chain);
    return escolha;
}

ClientCertificate ClientCertificate::notChosen() {
    ClientCertificate escolha;
    escolha.state = State::NotChosen;
    return escolha;
}

ClientCertificate certificateFromStore() {
    CertificateChoice choice = chooseCertificate();
    switch (choice.outcome) {
        case CertificateChoice::Outcome::Cancelled:
            return ClientCertificate::notChosen();
        case CertificateChoice::Outcome::Failed:
            throw TransportError(choice.reason);
        case CertificateChoice::Outcome::Chosen:
            break;
    }
    CertificateWithKey &chosen = *choice.certificate;
    std::vector<std::shared_ptr<X509>> chain;
    for (X509Ptr &link : chosen.chain) chain.emplace_back(std::move(link));
    return ClientCertificate::chosen(std::shared_ptr<X509>(std::move(chosen.certificate)),
                                     std::shared_ptr<EVP_PKEY>(std::move(chosen.privateKey)), std::move(chain));
}

const ClientCertificateProvider &currentClientCertificateProvider() { return Provedor(); }

ClientCertificateProvider setClientCertificateProvider(ClientCertificateProvider provedor) {
    if (!provedor) provedor = certificateFromStore;
    return std::exchange(Provedor(), std::move(provedor));
}
