#include "transport/extra_authorities.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "signing/openssl_objects.h"
#include "transport/transport_settings.h"

#include <QDir>
#include <QFile>

QString extraAuthoritiesFile() {
    const IniFile ini(AppFolder::configFilePath());
    const QString caFile = ini.readString(transmissionSection(), extraCaFileKey(), QString());
    if (caFile.isEmpty()) return QString();
    const QString stored = AppFolder::fromStoredPath(caFile);
    return QDir::isAbsolutePath(stored) ? stored : AppFolder::filePath(caFile);
}

bool readExtraAuthorities(std::vector<std::shared_ptr<X509>> &certificates, QString *error) {
    certificates.clear();
    const QString fileName = extraAuthoritiesFile();
    if (fileName.isEmpty()) return true;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        for (X509Ptr &certificate : CertificatesFromPem(file.readAll()))
            certificates.emplace_back(std::move(certificate));
    }
    if (certificates.empty()) {
        if (error) {
            *error = QStringLiteral(
                         "O arquivo de autoridades certificadoras adicionais (%1) não pôde ser lido ou não contém "
                         "certificados PEM.")
                         .arg(fileName);
        }
        return false;
    }
    return true;
}
