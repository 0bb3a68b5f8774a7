#include "transport/http_request.h"

#include "common/app_folder.h"
#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "common/user_questions.h"
#include "signing/openssl_objects.h"
#include "transport/client_certificate.h"
#include "transport/text_lines.h"
#include "transport/tls_trust.h"
#include "transport/transport_settings.h"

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
constexpr qsizetype kMaximumAnswer = 64 * 1024 * 1024;

using Certificates = std::vector<std::shared_ptr<X509>>;

// Every certificate of a PEM text.
Certificates pemCertificates(const QByteArray &pem) {
    Certificates certificates;
    for (X509Ptr &certificate : CertificatesFromPem(pem)) certificates.emplace_back(std::move(certificate));
    return certificates;
}

struct Settings {
    long connectMs = kTempoLimiteConexaoPadrao * 1000L;
    long totalMs = kTempoLimiteTotalPadrao * 1000L;
};

Settings readSettings() {
    const IniFile ini(AppFolder::configFilePath());
    const auto seconds = [&ini](const QString &key, int fallback) {
        const int value = ini.readInteger(transmissionSection(), key, fallback);
        return (value > 0 ? value : fallback) * 1000L;
    };
    Settings c;
    c.connectMs = seconds(connectTimeoutKey(), kTempoLimiteConexaoPadrao);
    c.totalMs = seconds(totalTimeoutKey(), kTempoLimiteTotalPadrao);
    return c;
}

// What the TLS set-up of one request adds to OpenSSL's context, and what the handshake came to.
struct TlsContext {
    const ClientCertificate *certificate = nullptr;
    Certificates trusted;
    QString error;
    bool handshakeDone = false;  // on our side: from then on the request may be written
    bool refusedByPeer = false;  // the server ended the handshake with a certificate or handshake alert
    QString alert;               // that alert's description
};

// The slot of an SSL_CTX that points at its TlsContext, for the handshake watch.
int tlsContextIndex() {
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
    auto *tls = static_cast<TlsContext *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), tlsContextIndex()));
    if (!tls) return;
    if (where & SSL_CB_HANDSHAKE_DONE) tls->handshakeDone = true;
    const bool alertRead = (where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT;
    if (alertRead && (value >> 8) == SSL3_AL_FATAL && refusesTheHandshake(value & 0xff)) {
        tls->refusedByPeer = true;
        tls->alert = QString::fromLatin1(SSL_alert_desc_string_long(value));
    }
}

// Runs as libcurl sets up the TLS connection: the certificate authorities we trust beside the
// system's bundle, and the client certificate with its key and chain.
CURLcode prepareTls(CURL *, void *sslContext, void *data) {
    auto *ctx = static_cast<SSL_CTX *>(sslContext);
    auto *tls = static_cast<TlsContext *>(data);
    addToTrustStore(ctx, tls->trusted);
    SSL_CTX_set_ex_data(ctx, tlsContextIndex(), tls);
    SSL_CTX_set_info_callback(ctx, watchHandshake);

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

struct Received {
    QByteArray *body = nullptr;
    bool tooLarge = false;
};

size_t storeAnswer(char *bytes, size_t size, size_t count, void *data) {
    auto *received = static_cast<Received *>(data);
    const size_t length = size * count;
    if (received->body->size() + qsizetype(length) > kMaximumAnswer) {
        received->tooLarge = true;
        return 0;  // ends the transfer
    }
    received->body->append(bytes, qsizetype(length));
    return length;
}

// What failed, in the user's words, then libcurl's own (which names the host, the port, OpenSSL's
// reason): "Conexão recusada pelo servidor (Failed to connect to ... Connection refused)".
QString failureText(CURLcode code, const char *errorBuffer, const TlsContext &tls) {
    const QString detail = QString::fromUtf8(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
    QString what;
    if (tls.refusedByPeer) {
        what = QStringLiteral("O servidor recusou a conexão segura (TLS: %1)").arg(tls.alert);
    } else {
        switch (code) {
            case CURLE_COULDNT_RESOLVE_HOST:
                what = QStringLiteral("Nome do servidor não encontrado");
                break;
            case CURLE_COULDNT_RESOLVE_PROXY:
                what = QStringLiteral("Nome do proxy não encontrado");
                break;
            case CURLE_COULDNT_CONNECT:
                what = QStringLiteral("Conexão recusada pelo servidor ou servidor inalcançável");
                break;
            case CURLE_OPERATION_TIMEDOUT:
                what = tls.handshakeDone ? QStringLiteral("Tempo esgotado esperando a resposta do servidor")
                                         : QStringLiteral("Tempo esgotado ao conectar ao servidor");
                break;
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CIPHER:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ENGINE_INITFAILED:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_CRL_BADFILE:
                what = QStringLiteral("Falha na conexão segura (TLS)");
                break;
            case CURLE_GOT_NOTHING:
                what = QStringLiteral("O servidor fechou a conexão sem responder");
                break;
            case CURLE_SEND_ERROR:
                what = QStringLiteral("Falha ao enviar ao servidor");
                break;
            case CURLE_RECV_ERROR:
                what = QStringLiteral("Falha ao receber a resposta do servidor");
                break;
            default:
                what = QStringLiteral("Falha na comunicação com o servidor");
                break;
        }
    }
    return what + QStringLiteral(" (") + detail + QLatin1Char(')');
}

struct CurlFree {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The certificate of the request, by the certificate choice; the user hears why when there is none.
ClientCertificate chooseCertificate() {
    ClientCertificate choice = currentClientCertificateProvider()();
    switch (choice.state) {
        case ClientCertificate::State::Chosen:
            break;
        case ClientCertificate::State::NotChosen:
            choice.error = QStringLiteral("Nenhum certificado selecionado. O procedimento foi cancelado.");
            UserQuestions::current().inform(QStringLiteral("ATENÇÃO: ") + choice.error);
            break;
        case ClientCertificate::State::Failed:
            UserQuestions::current().inform(choice.error, UserQuestions::Icon::Error);
            break;
    }
    return choice;
}

// A proxy address split from the credentials written into it (percent-encoded there).
struct ProxyAddress {
    QString address;  // without the credentials
    bool hasCredentials = false;
    QString user;
    QString password;
};

ProxyAddress splitProxyAddress(const QString &address) {
    ProxyAddress result;
    result.address = address;
    // The credentials sit between the scheme (if any) and the host, before the last "@" of that
    // part: a password may hold an "@" of its own.
    const qsizetype schemeEnd = address.indexOf(QLatin1String("://"));
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype authorityEnd = address.indexOf(QLatin1Char('/'), authorityStart);
    if (authorityEnd < 0) authorityEnd = address.size();
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    if (at < authorityStart) return result;
    const QString credentials = address.mid(authorityStart, at - authorityStart);
    const qsizetype colon = credentials.indexOf(QLatin1Char(':'));
    const auto decoded = [](const QString &text) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
    };
    result.hasCredentials = true;
    result.user = decoded(colon < 0 ? credentials : credentials.left(colon));
    result.password = colon < 0 ? QString() : decoded(credentials.mid(colon + 1));
    result.address = address.left(authorityStart) + address.mid(at + 1);
    return result;
}

}  // namespace

const Certificates &icpBrasilRoots() {
    static const Certificates roots = [] {
        Certificates all;
        const QDir folder(QStringLiteral(":/qvnfe/data/icp-brasil"));
        for (const QString &name : folder.entryList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            for (const auto &certificate : pemCertificates(file.readAll())) all.push_back(certificate);
        }
        return all;
    }();
    return roots;
}

QString proxyConfigFilePath() { return AppFolder::filePath(QStringLiteral("proxy_config.res")); }

QString proxyPasswordKey() { return QStringLiteral("Proxy/Password"); }

bool LerProxyConfig(QString &sProxy, QString &sUsuario, QString &sSenha) {
    sProxy.clear();
    sUsuario.clear();
    sSenha.clear();
    const QString fileName = proxyConfigFilePath();
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    file.close();
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines = splitLines(text);
    if (lines.isEmpty()) return false;
    if (lines[0].trimmed().isEmpty()) {
        sProxy = lines[0];
        sUsuario = lines.value(1);
        return false;
    }
    // A file without its password line has no password; a blank one means the keyring holds it.
    const bool passwordLine = lines.size() >= 3;

    // Credentials written into the address leave it: the user for line 2, the password for the
    // keyring, as if they had been written on lines 2 and 3.
    const ProxyAddress address = splitProxyAddress(lines[0].trimmed());
    QString user = lines.size() >= 2 ? lines[1] : QString();
    QString password = passwordLine ? lines[2] : QString();
    if (address.hasCredentials) {
        user = address.user;
        password = address.password;
    }

    SecretStore store;
    if (!password.isEmpty() || address.hasCredentials) {
        // The password leaves the file once the keyring holds it. Without a keyring the file stays as
        // it is (it is the only copy) and the password serves this run from memory.
        if (store.write(proxyPasswordKey(), password)) {
            lines = QStringList{address.address, user, QString()} + lines.mid(3);
            const QString lineEnd =
                text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
            QString error;
            if (!writeFileAtomically(fileName, (lines.join(lineEnd) + lineEnd).toUtf8(), &error))
                qWarning().noquote() << "Proxy file not rewritten without its password:" << error;
        }
        sSenha = password;
    } else if (passwordLine && !user.isEmpty()) {
        sSenha = store.password(proxyPasswordKey(), QStringLiteral("Informe a senha do proxy:"), QString())
                     .value_or(QString());
    }
    sProxy = address.address;
    sUsuario = user;
    return true;
}

HttpAnswer postSoapRequest(const QString &url, const QString &soapAction, const QByteArray &body) {
    HttpAnswer answer;
    // Until the transfer runs, nothing can have been written.
    answer.notWritten = true;
    initCurl();
    const Settings settings = readSettings();

    TlsContext tls;
    tls.trusted = icpBrasilRoots();
    const ExtraTrust extra = readExtraTrust();
    if (!extra.error.isEmpty()) {
        answer.error = extra.error;
        return answer;
    }
    tls.trusted.insert(tls.trusted.end(), extra.certificates.begin(), extra.certificates.end());

    QString proxy, user, password;
    const bool useProxy = LerProxyConfig(proxy, user, password);

    const ClientCertificate certificate = chooseCertificate();
    if (certificate.state != ClientCertificate::State::Chosen) {
        answer.error = certificate.error;
        return answer;
    }
    tls.certificate = &certificate;

    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        answer.error = QStringLiteral("O cliente HTTP não pôde ser iniciado.");
        return answer;
    }
    curl_slist *headerList = nullptr;
    for (const QByteArray &header : {QByteArray("Content-Type: application/soap+xml; charset=utf-8"),
                                     QByteArray("SOAPAction: \"") + soapAction.toUtf8() + '"', QByteArray("Expect:")}) {
        curl_slist *longer = curl_slist_append(headerList, header.constData());
        if (longer == nullptr) {
            curl_slist_free_all(headerList);
            answer.error = QStringLiteral("O cliente HTTP não pôde ser iniciado.");
            return answer;
        }
        headerList = longer;
    }
    const std::unique_ptr<curl_slist, SlistFree> headers(headerList);

    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray urlUtf8 = url.toUtf8();
    const QByteArray proxyUtf8 = proxy.toUtf8();
    const QByteArray userUtf8 = user.toUtf8();
    const QByteArray passwordUtf8 = password.toUtf8();
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, urlUtf8.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Our additions go into the context's own store, not into a store shared between transfers.
    curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, prepareTls);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &tls);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, settings.connectMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, settings.totalMs);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, storeAnswer);
    Received received{&answer.body};
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    if (useProxy) {
        curl_easy_setopt(handle, CURLOPT_PROXY, proxyUtf8.constData());
        if (!user.isEmpty()) {
            curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, userUtf8.constData());
            curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, passwordUtf8.constData());
            curl_easy_setopt(handle, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        }
    } else {
        // Without a proxy file the connection is direct, whatever the environment says.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    }

    const CURLcode code = curl_easy_perform(handle);
    answer.notWritten = false;
    if (code != CURLE_OK) {
        if (!tls.error.isEmpty()) {
            // OpenSSL refused the certificate or its key: the request was not sent.
            UserQuestions::current().inform(
                QStringLiteral("ATENÇÃO: Erro durante a transmissão. O procedimento foi cancelado."));
            answer.error = tls.error;
            answer.notWritten = true;
        } else if (received.tooLarge) {
            answer.error = QStringLiteral("A resposta do servidor passou de %1 bytes.").arg(kMaximumAnswer);
        } else {
            answer.error = failureText(code, errorBuffer, tls);
            answer.notWritten = !tls.handshakeDone || tls.refusedByPeer;
        }
        return answer;
    }

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status != 500) {
        answer.error = QStringLiteral("O servidor respondeu com o código HTTP %1.").arg(status);
        return answer;
    }
    const char *contentType = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
    const QString type = QString::fromLatin1(contentType).trimmed().toLower();
    if (type.startsWith(QLatin1String("text/plain")) || type.startsWith(QLatin1String("text/html"))) {
        answer.error = QStringLiteral("O servidor respondeu com texto (%1) em vez de uma mensagem SOAP.")
                           .arg(QString::fromLatin1(contentType));
        return answer;
    }
    answer.sent = true;
    return answer;
}
