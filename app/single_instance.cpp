#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace {
constexpr qint64 kMaxMessage = 64;
}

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
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(appFolder).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return runtime + QStringLiteral("/qvnfe-") + QString::fromLatin1(hash);
}

QByteArray SingleInstance::comeForwardMessage() { return QByteArrayLiteral("qvnfe:come-forward\n"); }

QString SingleInstance::lockFilePath() const { return appFolder_ + QStringLiteral("/qvnfe.lock"); }

SingleInstance::Acquisition SingleInstance::acquire() {
    if (!lock_.tryLock(0)) {
        // Only a lock that another program holds means one runs; a lock file that cannot be made
        // (a folder that cannot be written) is a failure of its own.
        switch (lock_.error()) {
            case QLockFile::LockFailedError:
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
    // The lock is ours, so a socket file left there belongs to a program that has ended.
    QLocalServer::removeServer(path);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(path)) qWarning().noquote() << "Single-instance socket not opened:" << server_.errorString();
    return Acquisition::Acquired;
}

bool SingleInstance::askFirstToComeForward(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(appFolder_));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(comeForwardMessage());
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
            const QByteArray line = peer->readLine(kMaxMessage);
            peer->disconnectFromServer();
            if (line == comeForwardMessage()) emit comeForwardRequested();
        });
    }
}
