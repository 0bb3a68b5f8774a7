#include "transport/curl_session.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "transport/tls_trust.h"
#include "transport/transport_settings.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <mutex>

using Certificates = std::vector<std::shared_ptr<X509>>;

// What the TLS set-up of one transfer adds to OpenSSL's context, and what the handshake came to.
struct CurlSession::Tls {
    Certificates trusted;
    const ClientCertificate *certificate = nullptr;
    QString error;               // OpenSSL refused the client certificate or its key
    bool handshakeDone = false;  // on our side: from then on the request may be written
    bool refusedByPeer = false;  // the server ended the handshake with a certificate or handshake alert
    QString alert;               // that alert's description
};

namespace {

struct Timeouts {
    long connectMs = kTempoLimiteConexaoPadrao * 1000L;
    long totalMs = kTempoLimiteTotalPadrao * 1000L;
};

Timeouts readTimeouts() {
    const IniFile ini(AppFolder::configFilePath());
    const auto milliseconds = [&ini](const QString &key, int fallback) {
        const int value = ini.readInteger(transmissionSection(), key, fallback);
        return (value > 0 ? value : fallback) * 1000L;
    };
    Timeouts timeouts;
    timeouts.connectMs = milliseconds(connectTimeoutKey(), kTempoLimiteConexaoPadrao);
    timeouts.totalMs = milliseconds(totalTimeoutKey(), kTempoLimiteTotalPadrao);
    return timeouts;
}

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The slot of an SSL_CTX that points at its transfer's Tls, for the handshake watch.
int tlsIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Alerts by which a server refuses the handshake: our certificate (missing, unknown, expired ...) or
// the handshake as such. A server sends them before it has read a byte of the request (with TLS
// 1.3 they may arrive after our side has finished and written the request, which the server never
// reads).
bool refusesTheHandshake(int description) {
    switch (description) {
        case SSL_AD_HANDSHAKE_FAILURE:
        case SSL_AD_BAD_CERTIFICATE:
        case SSL_AD_UNSUPPORTED_CERTIFICATE:
        case SSL_AD_CERTIFICATE_REVOKED:
        case SSL_AD_CERTIFICATE_EXPIRED:
        case SSL_AD_CERTIFICATE_UNKNOWN:
        case SSL_AD_UNKNOWN_CA:
        case SSL_AD_ACCESS_DENIED:
        case SSL_AD_DECRYPT_ERROR:
        case SSL_AD_PROTOCOL_VERSION:
        case SSL_AD_INSUFFICIENT_SECURITY:
        case SSL_AD_CERTIFICATE_REQUIRED:
            return true;
        default:
            return false;
    }
}

void watchHandshake(const SSL *ssl, int where, int value) {
    auto *tls = static_cast<CurlSession::Tls *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), tlsIndex()));
    if (!tls) return;
    if (where & SSL_CB_HANDSHAKE_DONE) tls->handshakeDone = true;
    const bool alertRead = (where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT;
    if (alertRead && (value >> 8) == SSL3_AL_FATAL && refusesTheHandshake(value & 0xff)) {
        tls->refusedByPeer = true;
        tls->alert = QString::fromLatin1(SSL_alert_desc_string_long(value));
    }
}

// Runs as libcurl sets up each TLS connection: the certificate authorities we trust beside the
// system's bundle, and the client certificate with its key and chain.
CURLcode prepareTls(CURL *, void *sslContext, void *data) {
    auto *ctx = static_cast<SSL_CTX *>(sslContext);
    auto *tls = static_cast<CurlSession::Tls *>(data);
    addToTrustStore(ctx, tls->trusted);
    SSL_CTX_set_ex_data(ctx, tlsIndex(), tls);
    SSL_CTX_set_info_callback(ctx, watchHandshake);
    if (tls->certificate == nullptr) return CURLE_OK;

    const ClientCertificate &client = *tls->certificate;
    if (SSL_CTX_use_certificate(ctx, client.certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, client.key.get()) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        char reason[256] = {};
        ERR_error_string_n(ERR_peek_last_error(), reason, sizeof reason);
        ERR_clear_error();
        tls->error = QStringLiteral("O certificado digital escolhido não pôde ser usado na conexão segura (%1).")
                         .arg(QString::fromUtf8(reason));
        return CURLE_SSL_CERTPROBLEM;
    }
    for (const auto &certificate : client.chain) SSL_CTX_add1_chain_cert(ctx, certificate.get());
    ERR_clear_error();
    return CURLE_OK;
}

// What failed, in the user's words.
QString failureWhat(CURLcode code, const CurlSession::Tls &tls) {
    if (tls.refusedByPeer) return QStringLiteral("O servidor recusou a conexão segura (TLS: %1)").arg(tls.alert);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return QStringLiteral("Nome do servidor não encontrado");
        case CURLE_COULDNT_RESOLVE_PROXY:
            return QStringLiteral("Nome do proxy não encontrado");
        case CURLE_COULDNT_CONNECT:
            return QStringLiteral("Conexão recusada pelo servidor ou servidor inalcançável");
        case CURLE_OPERATION_TIMEDOUT:
            return tls.handshakeDone ? QStringLiteral("Tempo esgotado esperando a resposta do servidor")
                                     : QStringLiteral("Tempo esgotado ao conectar ao servidor");
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_CRL_BADFILE:
            return QStringLiteral("Falha na conexão segura (TLS)");
        case CURLE_GOT_NOTHING:
            return QStringLiteral("O servidor fechou a conexão sem responder");
        case CURLE_SEND_ERROR:
            return QStringLiteral("Falha ao enviar ao servidor");
        case CURLE_RECV_ERROR:
            return QStringLiteral("Falha ao receber a resposta do servidor");
        default:
            return QStringLiteral("Falha na comunicação com o servidor");
    }
}

}  // namespace

CurlSession::CurlSession() : tls_(std::make_unique<Tls>()) {
    initCurl();
    curl_.reset(curl_easy_init());
}

CurlSession::~CurlSession() = default;

void CurlSession::prepare(const CurlTransfer &transfer) {
    CURL *curl = curl_.get();
    curl_easy_reset(curl);  // keeps the connection
    *tls_ = Tls{};
    errorBuffer_[0] = '\0';
    code_ = CURLE_OK;

    const Certificates extra = readExtraTrust();
    if (transfer.icpBrasilRoots) tls_->trusted = icpBrasilRoots();
    tls_->trusted.insert(tls_->trusted.end(), extra.begin(), extra.end());

    const Timeouts timeouts = readTimeouts();
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, transfer.url.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, transfer.protocol);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // direct, whatever the environment says
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Our additions go into the context's own store, not into a store shared between transfers.
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, prepareTls);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, tls_.get());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
    if (transfer.totalTimeLimit) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeouts.totalMs);
    if (transfer.tls12OrLater) curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
}

void CurlSession::presentCertificate(const ClientCertificate &certificate) { tls_->certificate = &certificate; }

void CurlSession::setProxy(const QString &address, const QString &user, const QString &password) {
    CURL *curl = curl_.get();
    curl_easy_setopt(curl, CURLOPT_PROXY, address.toUtf8().constData());
    if (user.isEmpty()) return;
    curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
}

CURLcode CurlSession::perform() {
    code_ = curl_easy_perform(curl_.get());
    return code_;
}

QString CurlSession::libraryError() const {
    return QString::fromUtf8(errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(code_));
}

TransportError CurlSession::failure() const {
    if (certificateRefused()) return TransportError(tls_->error, true);
    const bool noServer = !refusedByPeer() && (code_ == CURLE_COULDNT_RESOLVE_HOST || code_ == CURLE_COULDNT_CONNECT);
    return TransportError(failureWhat(code_, *tls_) + QStringLiteral(" (") + libraryError() + QLatin1Char(')'),
                          !handshakeDone() || refusedByPeer(), noServer);
}

long CurlSession::responseCode() const {
    long code = 0;
    curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &code);
    return code;
}

bool CurlSession::handshakeDone() const { return tls_->handshakeDone; }
bool CurlSession::refusedByPeer() const { return tls_->refusedByPeer; }
bool CurlSession::certificateRefused() const { return !tls_->error.isEmpty(); }
