// The application folder: where the configuration, the audit logs, the database and the side files
// live. The Windows program kept them beside its executable, which is read-only here.
#pragma once

#include <QString>

class AppFolder {
public:
    // $QVNFE_HOME when set and not empty, else the per-user data folder; created (owner-only) when
    // missing. Read on every call, so a test can point it elsewhere. No trailing separator.
    static QString path();

    // A file or folder inside the application folder. A relative path stored by the Windows program
    // may use backslashes; they are read as separators.
    static QString filePath(const QString &relativePath);

    // "<application folder>/QvNFeConfig.ini", the configuration file.
    static QString configFilePath();

    // Windows separators turned into '/'.
    static QString fromStoredPath(const QString &storedPath);
};
