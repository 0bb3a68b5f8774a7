// The certificate authorities the program trusts for its TLS connections beside the system's
// bundle: the further CA file that [Transmissao] ArquivoCAAdicional may name, and for the
// authority's servers the ICP-Brasil roots built into the program (transport/curl_session.h puts
// them into each connection).
#pragma once

#include <QString>

#include <openssl/x509.h>

#include <memory>
#include <vector>

// The ICP-Brasil root certificates built into the program, trusted for the authority's servers.
const std::vector<std::shared_ptr<X509>> &icpBrasilRoots();

// Reads the file the setting names now (a relative path is taken from the application folder):
// none when the setting names no file. Throws TransportError when the file cannot be read or holds
// no PEM certificate.
std::vector<std::shared_ptr<X509>> readExtraTrust();

// Adds `certificates` to the trust store of the OpenSSL context that libcurl is setting up (the
// `SSL_CTX *` its CURLOPT_SSL_CTX_FUNCTION receives). A certificate the store holds already is no
// error. Give the transfer CURLOPT_CA_CACHE_TIMEOUT 0, so that the store is the context's own.
void addToTrustStore(void *sslContext, const std::vector<std::shared_ptr<X509>> &certificates);
