#include "engine/database/database_settings.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "engine/configuration.h"

std::optional<DatabaseSettings> databaseSettingsFromConfiguration() {
    const IniFile ini(CreateIniFile());
    const QString section = QStringLiteral("IBDB");
    DatabaseSettings settings;
    settings.remote = ini.readInteger(section, QStringLiteral("ConexaoRemota"), kConexaoRemotaPadrao) != 0;
    settings.userName = ini.readString(section, QStringLiteral("UserName"), QStringLiteral("SYSDBA"));
    settings.databasePath = ini.readString(section, QStringLiteral("QvFcIbDBPath"), QvFcIbDBPathPadrao());
    if (settings.remote) {
        settings.serverName = ini.readString(section, QStringLiteral("QvFcIbServerName"), QString());
    } else {
        // The embedded engine opens the file itself: a Windows path of an older file reads with '/'.
        settings.databasePath = AppFolder::fromStoredPath(settings.databasePath);
    }
    // The embedded engine opens a local file without checking a password, so a local start asks
    // for none and leaves the keyring alone.
    if (!settings.remote) return settings;
    const std::optional<QString> password = databasePassword();
    if (!password) return std::nullopt;
    settings.password = *password;
    return settings;
}
