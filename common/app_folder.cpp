#include "app_folder.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

QString AppFolder::path() {
    QString folder = qEnvironmentVariable("QVNFE_HOME");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QDir(folder).exists()) {
        // Parents first with the default mode; the folder itself holds the user's business data.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

QString AppFolder::filePath(const QString &relativePath) {
    QString relative = fromStoredPath(relativePath);
    while (relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
    return path() + QLatin1Char('/') + relative;
}

QString AppFolder::configFilePath() { return path() + QStringLiteral("/QvNFeConfig.ini"); }

QString AppFolder::fromStoredPath(const QString &storedPath) {
    QString result = storedPath;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}
