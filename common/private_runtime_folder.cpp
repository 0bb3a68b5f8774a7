#include "common/private_runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(const QString &path) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Why `path` is not a folder of the user's alone; empty when it is.
QString NotPrivate(const QString &path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return SystemReason(path);
    if (!S_ISDIR(info.st_mode)) return path + QStringLiteral(": não é uma pasta");
    if (info.st_uid != ::geteuid()) return path + QStringLiteral(": pertence a outro usuário");
    if (info.st_mode & 077) return path + QStringLiteral(": aberta a outros usuários");
    return QString();
}

// "qvnfe-runtime" in the user's cache folder, made (or closed) 0700 when it is the user's.
QString OwnFolder(QString *problem) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || QDir::isRelativePath(cache) || QDir::cleanPath(cache) == QDir::rootPath()) {
        *problem = QStringLiteral("pasta de cache do usuário desconhecida");
        return QString();
    }
    QDir().mkpath(cache);
    struct stat info {};
    if (::stat(QFile::encodeName(cache).constData(), &info) != 0) {
        *problem = SystemReason(cache);
        return QString();
    }
    // In a folder others may write in, a fixed name could be taken first by any of them.
    if (info.st_mode & 022) {
        *problem = cache + QStringLiteral(": pasta aberta à gravação de outros usuários");
        return QString();
    }
    const QString folder = QDir::cleanPath(cache) + QStringLiteral("/qvnfe-runtime");
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = SystemReason(folder);
        return QString();
    }
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
        ::chmod(native.constData(), 0700);
    *problem = NotPrivate(folder);
    return problem->isEmpty() ? folder : QString();
}

}  // namespace

QString privateRuntimeFolder(QString *problem) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && !QDir::isRelativePath(runtime) && NotPrivate(runtime).isEmpty())
        return QDir::cleanPath(runtime);
    QString reason;
    const QString folder = OwnFolder(&reason);
    if (problem) *problem = reason;
    return folder;
}
