#include "http_request.h"

#include "app_folder.h"
#include "atomic_file.h"
#include "client_certificate.h"
#include "ini_file.h"
#include "openssl_objects.h"
#include "secret_store.h"
#include "text_lines.h"
#include "transport_settings.h"
#include "user_questions.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// An answer larger than this is not an answer of the authority.
constexpr qsizetype kMaximoResposta = 64 * 1024 * 1024;

using Certificados = std::vector<std::shared_ptr<X509>>;

// Every certificate of a PEM text.
Certificados CertificadosPem(const QByteArray &pem) {
    Certificados certificates;
    for (X509Ptr &certificate : CertificatesFromPem(pem)) certificates.emplace_back(std::move(certificate));
    return certificates;
}

struct Configuracao {
    long conexaoMs = kTempoLimiteConexaoPadrao * 1000L;
    long totalMs = kTempoLimiteTotalPadrao * 1000L;
    QString arquivoCA;
};

Configuracao LerConfiguracao() {
    const IniFile ini(AppFolder::filePath(QStringLiteral("QvNFeConfig.ini")));
    const auto seconds = [&ini](const QString &key, int fallback) {
        const int value = ini.readInteger(SecaoTransmissao(), key, fallback);
        return (value > 0 ? value : fallback) * 1000L;
    };
    Configuracao c;
    c.conexaoMs = seconds(ChaveTempoLimiteConexao(), kTempoLimiteConexaoPadrao);
    c.totalMs = seconds(ChaveTempoLimiteTotal(), kTempoLimiteTotalPadrao);
    const QString caFile = ini.readString(SecaoTransmissao(), ChaveArquivoCAAdicional(), QString());
    if (!caFile.isEmpty()) {
        c.arquivoCA = QDir::isAbsolutePath(AppFolder::fromStoredPath(caFile)) ? AppFolder::fromStoredPath(caFile)
                                                                              : AppFolder::filePath(caFile);
    }
    return c;
}

// What the TLS set-up of one request adds to OpenSSL's context.
struct ContextoTls {
    const CertificadoCliente *certificado = nullptr;
    Certificados confiaveis;
    QString erro;
};

// Runs as libcurl sets up the TLS connection: the certificate authorities we trust beside the
// system's bundle, and the client certificate with its key and chain.
CURLcode PrepararTls(CURL *, void *sslContext, void *data) {
    auto *ctx = static_cast<SSL_CTX *>(sslContext);
    auto *tls = static_cast<ContextoTls *>(data);
    X509_STORE *store = SSL_CTX_get_cert_store(ctx);
    for (const auto &certificate : tls->confiaveis) X509_STORE_add_cert(store, certificate.get());
    ERR_clear_error();  // a certificate the store already holds is no error of ours

    const CertificadoCliente &client = *tls->certificado;
    if (SSL_CTX_use_certificate(ctx, client.certificado.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, client.chave.get()) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        ERR_clear_error();
        tls->erro = QStringLiteral(
            "O certificado digital escolhido não pôde ser usado (a chave privada não "
            "corresponde ao certificado).");
        return CURLE_SSL_CERTPROBLEM;
    }
    for (const auto &certificate : client.cadeia) SSL_CTX_add1_chain_cert(ctx, certificate.get());
    ERR_clear_error();
    return CURLE_OK;
}

struct Recebido {
    QByteArray *corpo = nullptr;
    bool grandeDemais = false;
};

size_t GuardarResposta(char *bytes, size_t size, size_t count, void *data) {
    auto *received = static_cast<Recebido *>(data);
    const size_t length = size * count;
    if (received->corpo->size() + qsizetype(length) > kMaximoResposta) {
        received->grandeDemais = true;
        return 0;  // ends the transfer
    }
    received->corpo->append(bytes, qsizetype(length));
    return length;
}

struct CurlFree {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

void IniciarCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The certificate of the request, by the certificate choice; the user hears why when there is none.
CertificadoCliente EscolherCertificado() {
    CertificadoCliente escolha = ProvedorCertificadoClienteAtual()();
    switch (escolha.situacao) {
        case CertificadoCliente::Situacao::Escolhido:
            break;
        case CertificadoCliente::Situacao::NaoEscolhido:
            escolha.erro = QStringLiteral("Nenhum certificado selecionado. O procedimento foi cancelado.");
            UserQuestions::current().inform(QStringLiteral("ATENÇÃO: ") + escolha.erro);
            break;
        case CertificadoCliente::Situacao::Falhou:
            UserQuestions::current().inform(escolha.erro, UserQuestions::Icon::Error);
            break;
    }
    return escolha;
}

}  // namespace

const Certificados &RaizesIcpBrasil() {
    static const Certificados roots = [] {
        Certificados all;
        const QDir folder(QStringLiteral(":/qvnfe/data/icp-brasil"));
        for (const QString &name : folder.entryList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            for (const auto &certificate : CertificadosPem(file.readAll())) all.push_back(certificate);
        }
        return all;
    }();
    return roots;
}

QString ArquivoProxyConfig() { return AppFolder::filePath(QStringLiteral("proxy_config.res")); }

QString ChaveSenhaProxy() { return QStringLiteral("Proxy/Password"); }

bool LerProxyConfig(QString &sProxy, QString &sUsuario, QString &sSenha) {
    sProxy.clear();
    sUsuario.clear();
    sSenha.clear();
    const QString fileName = ArquivoProxyConfig();
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    file.close();
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines = Linhas(text);
    if (lines.size() < 3) return false;

    SecretStore store;
    if (!lines[2].isEmpty()) {
        // The password leaves the file once the keyring holds it. Without a keyring the line stays
        // (it is the only copy) and serves this run from memory.
        const QString password = lines[2];
        if (store.write(ChaveSenhaProxy(), password)) {
            lines[2].clear();
            const QString lineEnd =
                text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
            QString error;
            if (!WriteFileAtomically(fileName, (lines.join(lineEnd) + lineEnd).toUtf8(), &error))
                qWarning().noquote() << "Proxy file not rewritten without its password:" << error;
        }
        sSenha = password;
    }
    sProxy = lines[0];
    sUsuario = lines[1];
    if (sProxy.trimmed().isEmpty()) return false;
    if (sSenha.isEmpty() && !sUsuario.isEmpty()) {
        sSenha = store.password(ChaveSenhaProxy(), QStringLiteral("Informe a senha do proxy:"), QString())
                     .value_or(QString());
    }
    return true;
}

RespostaHttp EnviarRequisicaoSoap(const QString &sURL, const QString &sSoapAction, const QByteArray &corpo) {
    RespostaHttp resposta;
    IniciarCurl();
    const Configuracao configuracao = LerConfiguracao();

    ContextoTls tls;
    tls.confiaveis = RaizesIcpBrasil();
    if (!configuracao.arquivoCA.isEmpty()) {
        QFile caFile(configuracao.arquivoCA);
        const Certificados extra =
            caFile.open(QIODevice::ReadOnly) ? CertificadosPem(caFile.readAll()) : Certificados{};
        if (extra.empty()) {
            resposta.erro = QStringLiteral(
                                "O arquivo de autoridades certificadoras adicionais (%1) não pôde ser lido "
                                "ou não contém certificados PEM.")
                                .arg(configuracao.arquivoCA);
            return resposta;
        }
        tls.confiaveis.insert(tls.confiaveis.end(), extra.begin(), extra.end());
    }

    QString proxy, usuario, senha;
    const bool usarProxy = LerProxyConfig(proxy, usuario, senha);

    const CertificadoCliente certificado = EscolherCertificado();
    if (certificado.situacao != CertificadoCliente::Situacao::Escolhido) {
        resposta.erro = certificado.erro;
        return resposta;
    }
    tls.certificado = &certificado;

    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        resposta.erro = QStringLiteral("O cliente HTTP não pôde ser iniciado.");
        return resposta;
    }
    curl_slist *headerList = nullptr;
    for (const QByteArray &header :
         {QByteArray("Content-Type: application/soap+xml; charset=utf-8"),
          QByteArray("SOAPAction: \"") + sSoapAction.toUtf8() + '"', QByteArray("Expect:")}) {
        curl_slist *longer = curl_slist_append(headerList, header.constData());
        if (longer == nullptr) {
            curl_slist_free_all(headerList);
            resposta.erro = QStringLiteral("O cliente HTTP não pôde ser iniciado.");
            return resposta;
        }
        headerList = longer;
    }
    const std::unique_ptr<curl_slist, SlistFree> headers(headerList);

    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = sURL.toUtf8();
    const QByteArray proxyUtf8 = proxy.toUtf8();
    const QByteArray userUtf8 = usuario.toUtf8();
    const QByteArray passwordUtf8 = senha.toUtf8();
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, corpo.constData());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpo.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Our additions go into the context's own store, not into a store shared between transfers.
    curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, PrepararTls);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &tls);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, configuracao.conexaoMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, configuracao.totalMs);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, GuardarResposta);
    Recebido recebido{&resposta.corpo};
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &recebido);
    if (usarProxy) {
        curl_easy_setopt(handle, CURLOPT_PROXY, proxyUtf8.constData());
        if (!usuario.isEmpty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, userUtf8.constData());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, passwordUtf8.constData());
            curl_easy_setopt(handle, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        }
    } else {
        // Without a proxy file the connection is direct, whatever the environment says.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    }

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        if (!tls.erro.isEmpty()) {
            resposta.erro = tls.erro;
        } else if (recebido.grandeDemais) {
            resposta.erro = QStringLiteral("A resposta do servidor passou de %1 bytes.").arg(kMaximoResposta);
        } else {
            resposta.erro = QString::fromUtf8(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
        }
        return resposta;
    }

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status != 500) {
        resposta.erro = QStringLiteral("O servidor respondeu com o código HTTP %1.").arg(status);
        return resposta;
    }
    const char *contentType = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
    const QString type = QString::fromLatin1(contentType).trimmed().toLower();
    if (type.startsWith(QLatin1String("text/plain")) || type.startsWith(QLatin1String("text/html"))) {
        resposta.erro = QStringLiteral("O servidor respondeu com texto (%1) em vez de uma mensagem SOAP.")
                            .arg(QString::fromLatin1(contentType));
        return resposta;
    }
    resposta.enviada = true;
    return resposta;
}
