// The mail account's settings in QvNFeConfig.ini, section [Email]. The configuration writes them
// with these defaults on first start; the mail routines read them on every sending. The account's
// password is not among them: it lives in the keyring under emailPasswordKey().
#pragma once

#include "engine/configuration.h"

#include <QList>
#include <QString>

inline QString emailSection() { return QStringLiteral("Email"); }
// The SMTP server's host name; empty: no mail can be sent.
inline QString emailServerKey() { return QStringLiteral("Servidor"); }
// Its submission port; the connection is always upgraded with STARTTLS before the login.
inline QString emailPortKey() { return QStringLiteral("Porta"); }
inline constexpr int kPortaEmailPadrao = 587;
// The login name of the account.
inline QString emailUserKey() { return QStringLiteral("Usuario"); }
// The sender address of every message.
inline QString emailSenderKey() { return QStringLiteral("Remetente"); }
// The support mailbox that receives the error reports.
inline QString emailSupportKey() { return QStringLiteral("EmailSuporte"); }

// The keyring entry of the account's password.
inline QString emailPasswordKey() { return QStringLiteral("Email/Senha"); }

// The keys CreateIniFile writes when missing, in this order.
inline QList<DefaultKey> emailDefaultKeys() {
    return {
        {emailSection(), emailServerKey(), QString()},
        {emailSection(), emailPortKey(), QString::number(kPortaEmailPadrao)},
        {emailSection(), emailUserKey(), QString()},
        {emailSection(), emailSenderKey(), QString()},
        {emailSection(), emailSupportKey(), QString()},
    };
}
