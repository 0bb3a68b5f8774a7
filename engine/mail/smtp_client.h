// Sending one message through the program's mail account: SMTP with STARTTLS required before the
// login, over the program's curl session (transport/curl_session.h: the server's certificate and
// host name verified, the further CA file, the time-outs of [Transmissao]), a MIME message of UTF-8
// text and base64 attachments whose header texts are RFC 2047 encoded words.
#pragma once

#include "common/clock.h"
#include "engine/mail/mail_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct MailAccount {
    QString server;  // host name
    int port = 0;
    QString user;
    QString password;
    QString sender;  // the sender address
};

struct MailAttachment {
    QString name;  // the file name shown to the receiver
    QByteArray content;
};

struct MailMessage {
    QString senderName;  // display name of the sender
    QStringList recipients;
    QString subject;
    QStringList bodyLines;
    QList<MailAttachment> attachments;
};

// The addresses of a recipient text: one address or a list separated by "," or ";" (blanks around
// them and empty entries ignored). Throws MailError when the text holds no address or one entry is
// not a plain address (local part "@" domain; no blank, quote, angle bracket or line break, so no
// entry can add a header or a recipient).
QStringList parseAddressList(const QString &text);
bool isPlainAddress(const QString &address);

// `text` for a header: as it stands when it is printable ASCII, else RFC 2047 encoded words
// (UTF-8, base64). Line breaks and tabs become blanks first.
QByteArray encodedWord(const QString &text);

// Reads the settings of the curl session now, connects, upgrades with STARTTLS (a server that does
// not offer it gets no login and no message), logs in and sends: when it returns, the server has
// accepted the message. Throws TransportError when the settings of the session cannot be read,
// MailError when the message was not sent.
void sendMail(const MailAccount &account, const MailMessage &message, const Clock &clock = systemClock());
