// The HTTPS request of a web-service call: the SOAP headers, the client certificate, the trust in
// the authority's servers, time-outs and the proxy of "proxy_config.res".
//
// The server's certificate and host name are always verified, against the system's bundle, the
// ICP-Brasil roots installed with the program and the further CA file the settings may name; there
// is no way to switch that off. Redirects are not followed.
#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/x509.h>

#include <memory>
#include <vector>

// "<application folder>/proxy_config.res": line 1 the proxy (host:port), line 2 the user, line 3
// the password. The password does not stay there: the first read moves it into the user's keyring
// and leaves line 3 blank, so the file keeps its three lines.
QString ArquivoProxyConfig();
// The keyring entry of the proxy's password.
QString ChaveSenhaProxy();

// Empties the three outputs, then reads the proxy file: true when it exists, has at least three
// lines and line 1 is not blank. The password comes from line 3 when it still holds one, else from
// the keyring (asked of the user, once per run, where no keyring answers).
bool LerProxyConfig(QString &sProxy, QString &sUsuario, QString &sSenha);

// The ICP-Brasil root certificates built into the program, trusted for the authority's servers.
const std::vector<std::shared_ptr<X509>> &RaizesIcpBrasil();

struct RespostaHttp {
    bool enviada = false;  // the answer arrived and is an answer to read (status below 300, or 500)
    QByteArray corpo;      // the answer's body as received
    QString erro;          // why there is no answer to read
};

// Posts `corpo` (the envelope, UTF-8) to `sURL` with the SOAP 1.2 content type and the action in a
// "SOAPAction" header, presenting the client certificate of the installed provider. Nothing is sent
// when no certificate could be had; the user is told why, as for a request the certificate window
// cancelled.
RespostaHttp EnviarRequisicaoSoap(const QString &sURL, const QString &sSoapAction, const QByteArray &corpo);
