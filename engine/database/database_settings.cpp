#include "engine/database/database_settings.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "engine/configuration.h"

#include <ibase.h>

QByteArray firebirdConnectionParameters(const DatabaseSettings &settings) {
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const QByteArray user = settings.userName.toUtf8().left(255);
    const QByteArray password = settings.password.toUtf8().left(255);
    dpb.append(char(isc_dpb_user_name)).append(char(user.size())).append(user);
    dpb.append(char(isc_dpb_password)).append(char(password.size())).append(password);
    return dpb;
}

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
