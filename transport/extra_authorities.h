// The further certificate authorities that the settings name ([Transmissao] ArquivoCAAdicional),
// trusted beside the system's bundle by every TLS connection of the program: the authority's web
// services, the mail server, the update server.
#pragma once

#include <QString>

#include <openssl/x509.h>

#include <memory>
#include <vector>

// The path of the file the settings name, a relative one taken in the application folder; empty
// when none is named.
QString extraAuthoritiesFile();

// Reads the certificates of that file into `certificates` (empty when no file is named). False,
// with the reason, when a file is named but cannot be read or holds no PEM certificate: a
// connection then is not made, rather than made without the trust the user asked for.
bool readExtraAuthorities(std::vector<std::shared_ptr<X509>> &certificates, QString *error);
