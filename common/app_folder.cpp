#include "common/app_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes `path` to group and others when the user owns it, keeping the owner's own bits: a file its
// owner made read-only stays so. Returns the problem when the path is left open to group or others;
// nothing for a missing path or one that is already closed to them.
QString Restrict(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno == ENOENT) return QString();
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    if (S_ISLNK(info.st_mode)) return QString();  // a link's own mode means nothing; its target is elsewhere
    if ((info.st_mode & 077) == 0) return QString();
    if (info.st_uid != ::geteuid()) return path + QStringLiteral(": owned by another user, left open to others");
    if (::chmod(native.constData(), info.st_mode & 07700) != 0) {
        return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    return QString();
}

void Collect(QStringList &problems, const QString &problem) {
    if (!problem.isEmpty()) problems.append(problem);
}

// A folder and everything below it, each closed to group and others.
void RestrictTree(QStringList &problems, const QString &folder) {
    Collect(problems, Restrict(folder));
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) return;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (!it.fileInfo().isSymLink()) Collect(problems, Restrict(it.filePath()));
    }
}

}  // namespace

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

QString AppFolder::writeProblem() {
    const QByteArray pattern = QFile::encodeName(path() + QStringLiteral("/.qvnfe-gravacao-XXXXXX"));
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) return QString::fromLocal8Bit(std::strerror(errno));
    // A full file system may still take a new name, but not its content. A short write is written
    // on, so that the system names its reason.
    const QByteArray block(4096, ' ');
    qsizetype written = 0;
    int error = 0;
    while (written < block.size() && error == 0) {
        const ssize_t count = ::write(descriptor, block.constData() + written, size_t(block.size() - written));
        if (count > 0) {
            written += count;
        } else if (count < 0 && errno != EINTR) {
            error = errno;
        } else if (count == 0) {
            error = ENOSPC;
        }
    }
    ::close(descriptor);
    ::unlink(name.data());
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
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

QStringList AppFolder::restrictAccess(const QStringList &moreFiles) {
    const QString folder = path();
    QStringList problems;
    Collect(problems, Restrict(linkTarget().value_or(folder)));
    QStringList files = {QStringLiteral("QvNFeConfig.ini"), QStringLiteral("proxy_config.res"),
                         QStringLiteral("DefCertificado.res")};
    const QDir dir(folder);
    files += dir.entryList({QStringLiteral("VeltoLog*.log")}, QDir::Files | QDir::Hidden);
    for (const QString &name : files) Collect(problems, Restrict(dir.filePath(name)));
    for (const QString &name : {QStringLiteral("logs"), QStringLiteral("Banco"), QStringLiteral("Certificados")}) {
        RestrictTree(problems, dir.filePath(name));
    }
    for (const QString &file : moreFiles) {
        if (!file.isEmpty()) Collect(problems, Restrict(fromStoredPath(file)));
    }
    return problems;
}

QStringList AppFolder::restrictInstalledProgram(const QString &programPath) {
    QStringList problems;
    RestrictTree(problems, programPath);
    return problems;
}

std::optional<QString> AppFolder::linkTarget() {
    const QFileInfo folder(path());
    if (!folder.isSymLink()) return std::nullopt;
    return folder.canonicalFilePath();
}
