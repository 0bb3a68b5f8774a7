// One libcurl handle set up the program's way, for every protocol it speaks: the authority's web
// services (HTTPS), the mail account (SMTP with STARTTLS) and the update server (FTP with explicit
// TLS).
//
// Every transfer verifies the server's certificate and host name against the system's bundle and
// the further CA file of [Transmissao] ArquivoCAAdicional (read anew for each transfer), with the
// ICP-Brasil roots beside them for the authority's servers; there is no way to switch that off.
// The connect time-out (and, unless a transfer asks otherwise, the whole transfer's) comes from
// [Transmissao]; redirects are not followed and the connection is direct unless a proxy is set.
// A session keeps its handle, and with it the open connection, from one transfer to the next.
#pragma once

#include "transport/client_certificate.h"
#include "transport/transport_error.h"

#include <QString>

#include <curl/curl.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

// What one transfer trusts and presents, and how long it may take.
struct CurlTransfer {
    QString url;
    const char *protocol = "https";  // the only scheme the transfer may use
    bool icpBrasilRoots = false;     // the authority's servers: the ICP-Brasil roots trusted too
    // [Transmissao] TempoLimiteTotal bounds the whole transfer; a download of unknown length sets
    // its own limit on silence instead.
    bool totalTimeLimit = true;
    bool tls12OrLater = false;  // refuses older protocol versions whatever the system allows
};

class CurlSession {
public:
    // Makes the handle; started() tells whether libcurl could.
    CurlSession();
    ~CurlSession();
    CurlSession(const CurlSession &) = delete;
    CurlSession &operator=(const CurlSession &) = delete;

    bool started() const { return curl_ != nullptr; }

    // Sets up the next transfer on a started session: the options of the previous one are
    // forgotten, its connection stays for reuse. Throws TransportError when the further CA file
    // cannot be read. The caller then adds the options of its protocol to handle().
    void prepare(const CurlTransfer &transfer);
    CURL *handle() const { return curl_.get(); }
    // Presents `certificate` (with its key and chain) in the TLS handshake; the caller keeps it
    // alive until the transfer ends.
    void presentCertificate(const ClientCertificate &certificate);
    // Through the proxy at `address`; `user` empty for none.
    void setProxy(const QString &address, const QString &user, const QString &password);

    CURLcode perform();

    // Why the last perform() failed, to throw: what failed in the user's words, then libcurl's own
    // (which names the host, the port, OpenSSL's reason): "Conexão recusada pelo servidor (Failed
    // to connect to ... Connection refused)"; with whether the request was provably not written.
    TransportError failure() const;
    // libcurl's own words about the failed perform().
    QString libraryError() const;
    long responseCode() const;

    // How far the TLS handshake came in the last perform(), for telling whether a request may have
    // been written.
    bool handshakeDone() const;  // on our side: from then on the request may be written
    bool refusedByPeer() const;  // the server ended the handshake with a certificate or handshake alert
    // OpenSSL refused the client certificate or its key while setting up the connection: nothing
    // was sent. The reason is failure()'s.
    bool certificateRefused() const;

    struct Tls;  // the trust and the handshake's course of one transfer

private:
    struct Free {
        void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
    };
    // Before the handle, so that it outlives the connections the handle closes.
    std::unique_ptr<Tls> tls_;
    std::unique_ptr<CURL, Free> curl_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    CURLcode code_ = CURLE_OK;
};
