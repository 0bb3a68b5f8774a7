// The application folder: where the configuration, the audit logs, the database and the side files
// live. The Windows program kept them beside its executable, which is read-only here.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class AppFolder {
public:
    // $QVNFE_HOME when set and not empty, else the per-user data folder; created (owner-only) when
    // missing. Read on every call, so a test can point it elsewhere. No trailing separator.
    static QString path();

    // Why nothing can be written in the application folder: it could not be made or is no folder,
    // no file can be created in it, or a new file cannot take a block of data (no permission, a
    // read-only or full file system, another owner). Empty when a file can be written there; the
    // file written to find out is removed again.
    static QString writeProblem();

    // A file or folder inside the application folder. A relative path stored by the Windows program
    // may use backslashes; they are read as separators.
    static QString filePath(const QString &relativePath);

    // "<application folder>/QvNFeConfig.ini", the configuration file.
    static QString configFilePath();

    // Windows separators turned into '/'.
    static QString fromStoredPath(const QString &storedPath);

    // Start-up's preparation of the folder: it holds business data, a certificate choice and a
    // proxy's credentials, so the folder (the one it names, when it is a link) is closed to group and
    // others also when it existed before, and so are the data files the program writes in it
    // (configuration, proxy and certificate choice, audit logs, the folder "logs", the folders
    // "Banco" and "Certificados" with their files), plus `moreFiles` (a database kept elsewhere).
    // The owner's own bits stay as they are: nothing is made writable. Only what the user owns is
    // changed; anything still open to others afterwards comes back as one line each ("<path>:
    // <reason>") for the caller's log. Missing files are no problem.
    static QStringList restrictAccess(const QStringList &moreFiles = {});

    // A program the self-update installs (a file, or a folder taken whole), closed to group and
    // others the same way. Same answer as restrictAccess().
    static QStringList restrictInstalledProgram(const QString &path);

    // The folder the application folder names when it is a symbolic link; nothing when it is none.
    static std::optional<QString> linkTarget();
};
