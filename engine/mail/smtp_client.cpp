#include "engine/mail/smtp_client.h"

#include "transport/curl_session.h"

#include <QLocale>
#include <QUrl>
#include <QRegularExpression>

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace {

struct SlistFree {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct MimeFree {
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};

// "Thu, 10 Dec 2015 09:30:00 -0200": the date of RFC 5322, in English whatever the locale.
QByteArray mailDate(const QDateTime &moment) {
    const QLocale c = QLocale::c();
    const int offset = moment.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(moment, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray mimeType(const QString &name) {
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".pdf"))) return "application/pdf";
    if (lower.endsWith(QLatin1String(".xml"))) return "application/xml";
    return "application/octet-stream";
}

QString withoutLineBreaks(const QString &text) {
    QString plain = text;
    plain.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]")), QStringLiteral(" "));
    return plain;
}

// RFC 2047 words (UTF-8, base64) of at most 45 bytes each (60 base64 characters), cut between
// characters, so that each stays under the 75 characters an encoded word may have.
QByteArray encodedWords(const QString &text) {
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) character += text.at(++i);
        const QByteArray bytes = character.toUtf8();
        if (chunk.size() + bytes.size() > 45) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty()) words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words.join(' ');
}

// The display name before an address: a quoted string of letters, digits and a few marks that mean
// nothing in an address header, else encoded words.
QByteArray mailbox(const QString &name, const QString &address) {
    const QString plain = withoutLineBreaks(name).trimmed();
    if (plain.isEmpty()) return "<" + address.toLatin1() + ">";
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z0-9 .,&()/-]*$"));
    const QByteArray shown = simple.match(plain).hasMatch() ? "\"" + plain.toLatin1() + "\"" : encodedWords(plain);
    return shown + " <" + address.toLatin1() + ">";
}

}  // namespace

bool isPlainAddress(const QString &address) {
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*"
        "[A-Za-z0-9])?)*$"));
    return address.size() <= 254 && pattern.match(address).hasMatch();
}

QStringList parseAddressList(const QString &text) {
    QStringList addresses;
    for (const QString &entry : text.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString address = entry.trimmed();
        if (address.isEmpty()) continue;
        if (!isPlainAddress(address))
            throw MailError(QStringLiteral("O endereço de e-mail \"%1\" não é válido.").arg(address));
        addresses << address;
    }
    if (addresses.isEmpty()) throw MailError(QStringLiteral("Nenhum endereço de e-mail informado."));
    return addresses;
}

QByteArray encodedWord(const QString &text) {
    const QString plain = withoutLineBreaks(text);
    bool printable = !plain.contains(QLatin1String("=?"));
    for (const QChar ch : plain) {
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7e) printable = false;
    }
    return printable ? plain.toLatin1() : encodedWords(plain);
}

void sendMail(const MailAccount &account, const MailMessage &message, const Clock &clock) {
    CurlSession session;
    if (!session.started()) throw MailError(QStringLiteral("O cliente de e-mail não pôde ser iniciado."));
    CurlTransfer transfer;
    transfer.url = QStringLiteral("smtp://") + QString::fromLatin1(QUrl::toAce(account.server)) + QLatin1Char(':') +
                   QString::number(account.port);
    transfer.protocol = "smtp";
    session.prepare(transfer);
    CURL *handle = session.handle();

    // Headers: every text of the order or the settings reaches them encoded or checked, never raw.
    std::unique_ptr<curl_slist, SlistFree> headers;
    std::unique_ptr<curl_slist, SlistFree> recipients;
    const auto append = [](std::unique_ptr<curl_slist, SlistFree> &list, const QByteArray &line) {
        curl_slist *longer = curl_slist_append(list.get(), line.constData());
        if (longer == nullptr) return false;
        (void)list.release();
        list.reset(longer);
        return true;
    };
    QList<QByteArray> to;
    bool listed = true;
    for (const QString &recipient : message.recipients) {
        to << recipient.toLatin1();
        listed = listed && append(recipients, "<" + recipient.toLatin1() + ">");
    }
    listed = listed && append(headers, "Date: " + mailDate(clock())) &&
             append(headers, "From: " + mailbox(message.senderName, account.sender)) &&
             append(headers, "To: " + to.join(", ")) && append(headers, "Subject: " + encodedWord(message.subject));

    std::unique_ptr<curl_mime, MimeFree> mime(curl_mime_init(handle));
    const QByteArray body = message.bodyLines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    curl_mimepart *text = mime ? curl_mime_addpart(mime.get()) : nullptr;
    listed = listed && text != nullptr && curl_mime_data(text, body.constData(), size_t(body.size())) == CURLE_OK &&
             curl_mime_type(text, "text/plain; charset=UTF-8") == CURLE_OK &&
             curl_mime_encoder(text, "quoted-printable") == CURLE_OK;
    QList<QByteArray> names;
    for (const MailAttachment &attachment : message.attachments) {
        names << encodedWord(attachment.name);
        curl_mimepart *part = listed ? curl_mime_addpart(mime.get()) : nullptr;
        listed = part != nullptr &&
                 curl_mime_data(part, attachment.content.constData(), size_t(attachment.content.size())) == CURLE_OK &&
                 curl_mime_filename(part, names.constLast().constData()) == CURLE_OK &&
                 curl_mime_type(part, mimeType(attachment.name).constData()) == CURLE_OK &&
                 curl_mime_encoder(part, "base64") == CURLE_OK;
    }
    if (!listed) throw MailError(QStringLiteral("A mensagem não pôde ser montada."));

    const QByteArray from = "<" + account.sender.toLatin1() + ">";
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    // STARTTLS or nothing: the login and the message never travel in the clear.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = session.perform();
    if (code != CURLE_OK) {
        QString reason = session.libraryError();
        const long reply = session.responseCode();
        if (reply >= 400) reason += QStringLiteral(" (resposta do servidor: %1)").arg(reply);
        throw MailError(reason, code == CURLE_LOGIN_DENIED);
    }
}
