// A mail server as the mail tests see it: SMTP on 127.0.0.1 (smtp_test_server.py, aiosmtpd, run with
// Debian's /usr/bin/python3) with a test server certificate, requiring STARTTLS and then the given
// user and password before it takes a message, recording every command, every login and every
// message it took. It ends with this object, or by itself when the test process is gone.
#pragma once

#include "tests/support/loopback_script.h"
#include "tests/support/test_certificates.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class SmtpTestServer {
public:
    // StartTls: the normal server. Plain: no STARTTLS at all, the login offered in the clear.
    enum class Mode { StartTls, Plain };

    struct Attachment {
        QString filename;  // decoded
        QString contentType;
        QString encoding;  // Content-Transfer-Encoding as received
        QByteArray content;
    };
    // A message as the server took it, read back with Python's own mail parser.
    struct Message {
        QString mailFrom;
        QStringList rcptTos;
        QString subject;  // decoded
        QString fromName;
        QString fromAddress;
        QString to;
        QStringList headerNames;
        QString rawHeaders;  // the header block as received
        QString text;        // the text part, decoded
        QString textCharset;
        QString textEncoding;
        QList<Attachment> attachments;
        QByteArray raw;  // the whole message as received
    };

    bool start(const testsupport::TestCertificate &certificate, const QString &user, const QString &password, Mode mode,
               QString *error);
    void stop() { script_.stop(); }
    quint16 port() const { return script_.port(); }

    // What arrived so far.
    QList<Message> messages() const;
    QStringList commands() const;  // "EHLO", "STARTTLS", "AUTH", "MAIL" ...
    QStringList logins() const;    // "ok <user>" or "refused <user>"
    // Every file the server wrote (its records), for checks on what went over the wire.
    QString recordFolder() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    LoopbackScript script_;
};
