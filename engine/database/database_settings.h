// Where the database lives and who connects to it, as the configuration gives it.
#pragma once

#include <QString>

struct DatabaseSettings {
    // Remote: a Firebird server reached by TCP ([IBDB] ConexaoRemota). Local: the embedded engine
    // opens the file itself, no server involved.
    bool remote = false;
    QString serverName;    // [IBDB] QvFcIbServerName, optionally "host/port"; remote only
    QString databasePath;  // [IBDB] QvFcIbDBPath, the path as the engine that opens it sees it
    QString userName = QStringLiteral("SYSDBA");
    QString password;  // from the keyring; never written anywhere by the engine

    // The connection string: "server:path" when remote, the path alone when local.
    QString DatabaseName() const { return remote ? serverName + QLatin1Char(':') + databasePath : databasePath; }
};
