// Where the database lives and who connects to it, as the configuration gives it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct DatabaseSettings {
    // Remote: a Firebird server reached by TCP ([IBDB] ConexaoRemota). Local: the embedded engine
    // opens the file itself, no server involved.
    bool remote = false;
    QString serverName;    // [IBDB] QvFcIbServerName, optionally "host/port"; remote only
    QString databasePath;  // [IBDB] QvFcIbDBPath, the path as the engine that opens it sees it
    QString userName = QStringLiteral("SYSDBA");
    QString password;  // from the keyring; never written anywhere by the engine

    // The connection string: "server:path" when remote, the path alone when local.
    QString databaseName() const { return remote ? serverName + QLatin1Char(':') + databasePath : databasePath; }
};

// The parameter block that opens the database with the settings' user name and password, for what
// is done through the engine's own interface rather than Qt's driver; further entries are appended.
QByteArray firebirdConnectionParameters(const DatabaseSettings &settings);

// The settings of start-up's connection, from the configuration file's [IBDB] keys (UserName,
// ConexaoRemota, QvFcIbServerName, QvFcIbDBPath; a path stored on Windows is read with '/' when the
// file is local) and, for a remote connection only, the password from the keyring
// (databasePassword()). Nothing when the password was asked for and the user declined.
std::optional<DatabaseSettings> databaseSettingsFromConfiguration();
