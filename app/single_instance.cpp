#include "app/single_instance.h"

#include "common/private_runtime_folder.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path of PATH_MAX bytes, each percent-encoded, and the message's prefix.
constexpr qint64 kMaxMessage = 3 * 4096 + 64;

const QByteArray kOpenPrefix = QByteArrayLiteral("qvnfe:open:");

// Nothing at `path`, or a socket of this user's: the only things the program may remove, listen
// on or speak to there.
bool IsOwnSocketOrMissing(const QString &path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return errno == ENOENT;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// Why what stands at `path` cannot be a lock file; empty for a regular file.
QString NotALockFile(const QString &path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode)) return QString();
    return QString::fromLocal8Bit(std::strerror(S_ISDIR(info.st_mode) ? EISDIR : EEXIST));
}

}  // namespace

SingleInstance::SingleInstance(const QString &appFolder, QObject *parent)
    : QObject(parent), appFolder_(appFolder), lock_(lockFilePath()) {
    // Only a dead owner makes the lock stale, never its age.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() {
    server_.close();
    if (lock_.isLocked()) lock_.unlock();
}

QString SingleInstance::socketPath(const QString &appFolder) {
    const QString runtime = privateRuntimeFolder();
    if (runtime.isEmpty()) return QString();
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(appFolder).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return runtime + QStringLiteral("/qvnfe-") + QString::fromLatin1(hash);
}

QByteArray SingleInstance::comeForwardMessage() { return QByteArrayLiteral("qvnfe:come-forward\n"); }

QByteArray SingleInstance::openMessage(const QString &document) {
    return kOpenPrefix + QFile::encodeName(document).toPercentEncoding("/") + '\n';
}

QString SingleInstance::lockFilePath() const { return appFolder_ + QStringLiteral("/qvnfe.lock"); }

SingleInstance::Acquisition SingleInstance::acquire() {
    if (!lock_.tryLock(0)) {
        // Only a lock that another program holds means one runs; a lock file that cannot be made
        // (a folder that cannot be written) is a failure of its own.
        switch (lock_.error()) {
            case QLockFile::LockFailedError:
                // A program's lock is always a file; a folder or anything else in its place is no
                // running program, and no lock can be made there.
                if (const QString reason = NotALockFile(lockFilePath()); !reason.isEmpty()) {
                    failureReason_ = reason;
                    return Acquisition::Failed;
                }
                return Acquisition::HeldByAnotherCopy;
            case QLockFile::PermissionError:
                failureReason_ = QString::fromLocal8Bit(std::strerror(EACCES));
                break;
            case QLockFile::NoError:
            case QLockFile::UnknownError:
                failureReason_ = QStringLiteral("erro desconhecido");
                break;
        }
        return Acquisition::Failed;
    }
    const QString path = socketPath(appFolder_);
    if (path.isEmpty()) {
        qWarning().noquote() << "Single-instance socket not opened: no private runtime folder";
        return Acquisition::Acquired;
    }
    // The lock is ours, so a socket of ours left there belongs to a program that has ended; whatever
    // else stands at the path is not ours to remove or to listen in place of.
    if (!IsOwnSocketOrMissing(path)) {
        qWarning().noquote() << "Single-instance socket not opened: the path is taken by something else:" << path;
        return Acquisition::Acquired;
    }
    QLocalServer::removeServer(path);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) qWarning().noquote() << "Single-instance socket not opened:" << server_.errorString();
    return Acquisition::Acquired;
}

bool SingleInstance::askFirstToComeForward(const QString &document, int timeoutMs) {
    const QString path = socketPath(appFolder_);
    if (path.isEmpty() || !IsOwnSocketOrMissing(path)) return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(document.isEmpty() ? comeForwardMessage() : openMessage(document));
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket *peer = server_.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // A peer that says nothing useful is dropped after a short while.
        QTimer::singleShot(2000, peer, [peer] { peer->abort(); });
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            if (peer->bytesAvailable() > kMaxMessage) {
                peer->abort();
                return;
            }
            if (!peer->canReadLine()) return;
            const QByteArray line = peer->readLine(kMaxMessage + 1);
            peer->disconnectFromServer();
            if (line == comeForwardMessage()) {
                emit comeForwardRequested();
            } else if (line.startsWith(kOpenPrefix) && line.endsWith('\n')) {
                const QString document =
                    QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(kOpenPrefix.size()).chopped(1)));
                // Only a whole path is taken: a relative one would be read in the wrong folder.
                if (QDir::isAbsolutePath(document)) emit openRequested(document);
            }
        });
    }
}
