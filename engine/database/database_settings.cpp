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
    DatabaseSettings settings;
    settings.remote = readSettingInteger(ini, kIBDBConexaoRemota) != 0;
    settings.userName = readSetting(ini, kIBDBUserName);
    settings.databasePath = readSetting(ini, kIBDBPath);
    if (settings.remote) {
        // A file that could not be completed may lack the name: then it names none (the table's
        // default, the application folder, is no server).
        settings.serverName = storedSetting(ini, kIBDBServerName).value_or(QString());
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
