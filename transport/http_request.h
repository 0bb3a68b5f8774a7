// The HTTPS request of a web-service call: the SOAP headers, the client certificate and the proxy
// of "proxy_config.res", over the program's curl session (transport/curl_session.h: the server's
// certificate and host name always verified, the ICP-Brasil roots trusted beside the system's
// bundle and the further CA file, time-outs, no redirects).
#pragma once

#include <QByteArray>
#include <QString>

// "<application folder>/proxy_config.res": line 1 the proxy address (host:port, or a URL), line 2
// the user, line 3 the password. The password does not stay there: the first read moves it into
// the user's keyring and leaves line 3 blank, so the file keeps its three lines. Credentials
// written into the address ("http://user:password@host:3128") are moved the same way: the address
// loses them, the user goes to line 2 and the password to the keyring.
QString proxyConfigFilePath();
// The keyring entry of the proxy's password.
QString proxyPasswordKey();

// Empties the three outputs, then reads the proxy file: true when it exists and line 1 is not
// blank. A missing line 2 means no user, a missing line 3 no password; a blank line 3 means the
// password is in the keyring (asked of the user, once per run, where no keyring answers).
bool LerProxyConfig(QString &sProxy, QString &sUsuario, QString &sSenha);

struct HttpAnswer {
    bool sent = false;  // the answer arrived and is an answer to read (status below 300, or 500)
    // No answer, and the request provably never reached the server: nothing was tried (no
    // certificate, no trust), or the connection failed before a byte of the request was written
    // (name not resolved, connection refused, time-out while connecting, the TLS handshake failed
    // or the server refused our certificate with a handshake alert, which it sends before it reads
    // any request). Any other failure may have let the request through.
    bool notWritten = false;
    QByteArray body;  // the answer's body as received
    QString error;    // why there is no answer to read: what failed, then the library's own words
};

// Posts `body` (the envelope, UTF-8) to `url` with the SOAP 1.2 content type and the action in a
// "SOAPAction" header, presenting the client certificate of the installed provider. Nothing is sent
// when no certificate could be had; the user is told why, as for a request the certificate window
// cancelled. When OpenSSL refuses the certificate or its key while setting up the connection, the
// user is told that the transmission failed.
HttpAnswer postSoapRequest(const QString &url, const QString &soapAction, const QByteArray &body);
