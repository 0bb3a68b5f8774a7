#include "transport/tls_trust.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "signing/openssl_objects.h"
#include "transport/transport_error.h"
#include "transport/transport_settings.h"

#include <QDir>
#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>

const std::vector<std::shared_ptr<X509>> &icpBrasilRoots() {
    static const std::vector<std::shared_ptr<X509>> roots = [] {
        std::vector<std::shared_ptr<X509>> all;
        const QDir folder(QStringLiteral(":/qvnfe/data/icp-brasil"));
        for (const QString &name : folder.entryList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            for (X509Ptr &certificate : CertificatesFromPem(file.readAll())) all.emplace_back(std::move(certificate));
        }
        return all;
    }();
    return roots;
}

std::vector<std::shared_ptr<X509>> readExtraTrust() {
    std::vector<std::shared_ptr<X509>> trust;
    const IniFile ini(AppFolder::configFilePath());
    const QString setting = ini.readString(transmissionSection(), extraCaFileKey(), QString());
    if (setting.isEmpty()) return trust;
    const QString stored = AppFolder::fromStoredPath(setting);
    const QString fileName = QDir::isAbsolutePath(stored) ? stored : AppFolder::filePath(setting);
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        for (X509Ptr &certificate : CertificatesFromPem(file.readAll())) trust.emplace_back(std::move(certificate));
    }
    if (trust.empty()) {
        throw TransportError(QStringLiteral("O arquivo de autoridades certificadoras adicionais (%1) não pôde ser "
                                            "lido ou não contém certificados PEM.")
                                 .arg(fileName),
                             true);
    }
    return trust;
}

void addToTrustStore(void *sslContext, const std::vector<std::shared_ptr<X509>> &certificates) {
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    for (const auto &certificate : certificates) X509_STORE_add_cert(store, certificate.get());
    ERR_clear_error();  // a certificate the store already holds is no error of ours
}
