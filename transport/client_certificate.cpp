#include "client_certificate.h"

#include "certificate_choice.h"

#include <openssl/err.h>

#include <utility>

namespace {

ProvedorCertificadoCliente &Provedor() {
    static ProvedorCertificadoCliente provedor = CertificadoDoRepositorio;
    return provedor;
}

}  // namespace

CertificadoCliente CertificadoCliente::Escolhido(std::shared_ptr<X509> certificado, std::shared_ptr<EVP_PKEY> chave,
                                                 std::vector<std::shared_ptr<X509>> cadeia) {
    CertificadoCliente escolha;
    if (!certificado || !chave) return Falhou(QStringLiteral("O certificado escolhido não tem chave privada."));
    // Checked here, before any connection is opened: a pair that does not match is never sent.
    if (X509_check_private_key(certificado.get(), chave.get()) != 1) {
        ERR_clear_error();
        return Falhou(
            QStringLiteral("O certificado digital escolhido não pôde ser usado (a chave privada não "
                           "corresponde ao certificado)."));
    }
    escolha.situacao = Situacao::Escolhido;
    escolha.certificado = std::move(certificado);
    escolha.chave = std::move(chave);
    escolha.cadeia = std::move(cadeia);
    return escolha;
}

CertificadoCliente CertificadoCliente::NaoEscolhido() {
    CertificadoCliente escolha;
    escolha.situacao = Situacao::NaoEscolhido;
    escolha.erro = QStringLiteral("Nenhum certificado selecionado.");
    return escolha;
}

CertificadoCliente CertificadoCliente::Falhou(const QString &erro) {
    CertificadoCliente escolha;
    escolha.situacao = Situacao::Falhou;
    escolha.erro = erro;
    return escolha;
}

CertificadoCliente CertificadoDoRepositorio() {
    CertificateChoice choice = ChooseCertificate();
    switch (choice.outcome) {
        case CertificateChoice::Outcome::Cancelled:
            return CertificadoCliente::NaoEscolhido();
        case CertificateChoice::Outcome::Failed:
            return CertificadoCliente::Falhou(choice.reason);
        case CertificateChoice::Outcome::Chosen:
            break;
    }
    CertificateWithKey &chosen = *choice.certificate;
    std::vector<std::shared_ptr<X509>> chain;
    for (X509Ptr &link : chosen.chain) chain.emplace_back(std::move(link));
    return CertificadoCliente::Escolhido(std::shared_ptr<X509>(std::move(chosen.certificate)),
                                         std::shared_ptr<EVP_PKEY>(std::move(chosen.privateKey)), std::move(chain));
}

const ProvedorCertificadoCliente &ProvedorCertificadoClienteAtual() { return Provedor(); }

ProvedorCertificadoCliente DefinirProvedorCertificadoCliente(ProvedorCertificadoCliente provedor) {
    if (!provedor) provedor = CertificadoDoRepositorio;
    return std::exchange(Provedor(), std::move(provedor));
}
