// The mail account's settings: its server, port, user, sender and support mailbox are keys of the
// configuration file (kEmailServidor ... in engine/configuration.h), read on every sending; the
// account's password is not among them: it lives in the keyring under emailPasswordKey().
#pragma once

#include <QString>

// The keyring entry of the account's password.
inline QString emailPasswordKey() { return QStringLiteral("Email/Senha"); }
