// The update's settings in QvNFeConfig.ini, section [Atualizacao]: the server ("host" or
// "host:port"; empty: no update is looked for), the account's user and the account's folder that
// holds the update. CreateIniFile writes them with these defaults on first start; the update reads
// them on every connection. The account's password lives in the keyring under
// atualizacaoSenhaKey(). [Atualizacao] AtualizacaoAuto belongs to the settings page
// (engine/configuration.h).
#pragma once

#include "engine/configuration.h"

#include <QList>
#include <QString>

inline QString atualizacaoSection() { return QStringLiteral("Atualizacao"); }
inline QString atualizacaoServidorKey() { return QStringLiteral("Servidor"); }
inline QString atualizacaoUsuarioKey() { return QStringLiteral("Usuario"); }
inline QString atualizacaoPastaKey() { return QStringLiteral("Pasta"); }
inline QString atualizacaoPastaPadrao() { return QStringLiteral("public_html/downloads/atualizacao_Qv-NFe"); }
// The keyring entry of the account's password.
inline QString atualizacaoSenhaKey() { return QStringLiteral("Atualizacao/Senha"); }

// The keys CreateIniFile writes when missing, in this order.
inline QList<DefaultKey> atualizacaoDefaultKeys() {
    return {
        {atualizacaoSection(), atualizacaoServidorKey(), QString()},
        {atualizacaoSection(), atualizacaoUsuarioKey(), QString()},
        {atualizacaoSection(), atualizacaoPastaKey(), atualizacaoPastaPadrao()},
    };
}
