#include "transport/http_request.h"

#include "common/app_folder.h"
#include "common/atomic_file.h"
#include "common/network_wait.h"
#include "common/secret_store.h"
#include "common/user_questions.h"
#include "transport/client_certificate.h"
#include "transport/curl_session.h"
#include "transport/text_lines.h"
#include "transport/transport_error.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

#include <curl/curl.h>

#include <memory>

namespace {

// An answer larger than this is not an answer of the authority.
constexpr qsizetype kMaximumAnswer = 64 * 1024 * 1024;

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

struct SlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// The certificate of the request, by the certificate choice; without one nothing is sent, and the
// failure carries the box that tells the user why.
ClientCertificate chooseCertificate() {
    ClientCertificate choice;
    try {
        choice = currentClientCertificateProvider()();
    } catch (const QvNFeError &e) {
        TransportError failure(e.message(), true);
        failure.setNotice({e.message(), UserQuestions::Icon::Error});
        throw failure;
    }
    if (choice.state == ClientCertificate::State::NotChosen) {
        const QString cancelled = QStringLiteral("Nenhum certificado selecionado. O procedimento foi cancelado.");
        TransportError failure(cancelled, true);
        failure.setNotice({QStringLiteral("ATENÇÃO: ") + cancelled});
        throw failure;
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
            if (!ranThrough<FileError>([&] { writeFileAtomically(fileName, (lines.join(lineEnd) + lineEnd).toUtf8()); },
                                       &error))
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

QByteArray postSoapRequest(const QString &url, const QString &soapAction, const QByteArray &body, Leiaute leiaute) {
    CurlSession session;
    // Until the transfer runs, nothing can have been written.
    if (!session.started()) throw TransportError(QStringLiteral("O cliente HTTP não pôde ser iniciado."), true);
    CurlTransfer transfer;
    transfer.url = url;
    transfer.protocol = "https";
    transfer.icpBrasilRoots = true;
    const RegistroLeiaute &registro = RegistroDoLeiaute(leiaute);
    transfer.tls12OrLater = registro.tls12OuMais;
    session.prepare(transfer);

    QString proxy, user, password;
    if (LerProxyConfig(proxy, user, password)) session.setProxy(proxy, user, password);

    const ClientCertificate certificate = chooseCertificate();
    session.presentCertificate(certificate);

    const QByteArray soapContentType = "Content-Type: application/soap+xml; charset=utf-8";
    const QByteArray action = '"' + soapAction.toUtf8() + '"';
    const QList<QByteArray> headerLines = registro.acaoNoTipoDeConteudo
                                              ? QList<QByteArray>{soapContentType + "; action=" + action, "Expect:"}
                                              : QList<QByteArray>{soapContentType, "SOAPAction: " + action, "Expect:"};
    curl_slist *headerList = nullptr;
    for (const QByteArray &header : headerLines) {
        curl_slist *longer = curl_slist_append(headerList, header.constData());
        if (longer == nullptr) {
            curl_slist_free_all(headerList);
            throw TransportError(QStringLiteral("O cliente HTTP não pôde ser iniciado."), true);
        }
        headerList = longer;
    }
    const std::unique_ptr<curl_slist, SlistFree> headers(headerList);

    QByteArray answer;
    CURL *handle = session.handle();
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, storeAnswer);
    Received received{&answer};
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);

    // Only the exchange itself waits on the network, off the caller's thread where a window shows
    // the wait: the proxy, the certificate and their passwords were settled above, on this thread.
    CURLcode performed = CURLE_OK;
    waitOnNetwork([&](const StopRequest &stop) { performed = session.perform(stop); });
    if (performed != CURLE_OK) {
        if (received.tooLarge && !session.certificateRefused())
            throw TransportError(QStringLiteral("A resposta do servidor passou de %1 bytes.").arg(kMaximumAnswer));
        TransportError failure = session.failure();
        // OpenSSL refused the certificate or its key: the request was not sent.
        if (session.certificateRefused())
            failure.setNotice({QStringLiteral("ATENÇÃO: Erro durante a transmissão. O procedimento foi cancelado.")});
        throw failure;
    }

    const long status = session.responseCode();
    if (status >= 300 && status != 500)
        throw TransportError(QStringLiteral("O servidor respondeu com o código HTTP %1.").arg(status));
    const char *contentType = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
    const QString type = QString::fromLatin1(contentType).trimmed().toLower();
    if (type.startsWith(QLatin1String("text/plain")) || type.startsWith(QLatin1String("text/html"))) {
        throw TransportError(QStringLiteral("O servidor respondeu com texto (%1) em vez de uma mensagem SOAP.")
                                 .arg(QString::fromLatin1(contentType)));
    }
    return answer;
}
