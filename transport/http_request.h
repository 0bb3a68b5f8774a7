// The HTTPS request of a web-service call: the SOAP headers, the client certificate and the proxy
// of "proxy_config.res", over the program's curl session (transport/curl_session.h: the server's
// certificate and host name always verified, the ICP-Brasil roots trusted beside the system's
// bundle and the further CA file, time-outs, no redirects).
#pragma once

#include "common/layout_version.h"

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

// Posts `body` (the envelope, UTF-8) to `url` with the SOAP 1.2 content type, presenting the client
// certificate of the installed provider, and returns the answer's body as received: an answer to
// read (status below 300, or 500). Throws TransportError when there is none, with what failed, then
// the library's own words, and whether the request provably never reached the server. Nothing is
// sent when no certificate could be had, or the user chose none; the failure's notice() tells the
// user why. When OpenSSL refuses the certificate or its key while setting up the connection, its
// notice() tells that the transmission failed. The 3.10 services take the action in a "SOAPAction"
// header; the 4.00 services, as SOAP 1.2 has it, in the content type's "action" parameter, over
// TLS 1.2 or later.
QByteArray postSoapRequest(const QString &url, const QString &soapAction, const QByteArray &body, Leiaute leiaute);
