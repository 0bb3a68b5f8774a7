// The update's settings: the server, the account's user and the account's folder that holds the
// update are keys of the configuration file (kAtualizacaoServidor ... in engine/configuration.h),
// read on every connection; the account's password lives in the keyring under
// atualizacaoSenhaKey(). [Atualizacao] AtualizacaoAuto belongs to the settings page.
#pragma once

#include <QString>

// The keyring entry of the account's password.
inline QString atualizacaoSenhaKey() { return QStringLiteral("Atualizacao/Senha"); }
