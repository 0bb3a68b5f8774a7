// One running program per application folder. A lock file in the application folder says who
// runs (a lock left by a process that has died is taken over); a local socket, reachable by this
// user only and named from the folder, lets a second start ask the first to come forward, and to
// open the document the second was started with. Nothing is global: another user's programs can
// neither block nor answer it.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString &appFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Acquisition {
        Acquired,           // the lock is ours and the socket listens
        HeldByAnotherCopy,  // a running program holds the lock
        Failed,             // the lock file could not be made; failureReason() says why
    };
    // Takes the lock and starts listening.
    Acquisition acquire();
    // Why the last acquire() failed.
    QString failureReason() const { return failureReason_; }
    // The lock file in the application folder.
    QString lockFilePath() const;
    // Asks the running instance to come forward, and to open `document` when one is given; false
    // when it could not be reached.
    bool askFirstToComeForward(const QString &document = QString(), int timeoutMs = 3000);

    // The socket's path: in the user's private runtime folder (common/private_runtime_folder.h),
    // named from a hash of the application folder; empty when there is no such folder.
    static QString socketPath(const QString &appFolder);
    // What a second start sends: the request to come forward, or to open the document at the
    // absolute path `document` (percent-encoded, so that any file name is one line).
    static QByteArray comeForwardMessage();
    static QByteArray openMessage(const QString &document);

signals:
    void comeForwardRequested();
    void openRequested(const QString &document);

private:
    void acceptConnection();

    QString appFolder_;
    QLockFile lock_;
    QString failureReason_;
    QLocalServer server_;
};
