/*
 * Lists the PKCS#12 files (.pfx, .p12) of a folder and opens the one that is chosen. refresh()
 * hashes each file's bytes and first looks in the ".publicos" cache for a PEM entry of that hash.
 * An entry holds a key line and the certificate, so a cached file is described without any
 * password. Otherwise the file is parsed and tried with the kept password, then with an empty one,
 * then with passwords asked from the source. A password the user typed is written to the
 * SecretStore, and the cache entry is written too. open() re-reads and re-opens the file for its
 * key and chain. It refuses the file if its fingerprint no longer matches the row that refresh()
 * listed.
 */
#include "signing/certificate_store.h"

#include "common/app_folder.h"
#include "common/atomic_file.h"
#include "signing/erro_assinatura.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

// PKCS#12 files of A1 certificates are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// Cache entries inside it are named by ContentHash of the file plus ".pem".
const char kCacheFolder[] = ".publicos";
// The first line of a cache entry. Any other first line makes refresh() ignore the entry and open
// the file instead.
const QByteArray kKeyLineYes = "chave-privada: sim";
const QByteArray kKeyLineNo = "chave-privada: nao";

struct Pkcs12Deleter {
    void operator()(PKCS12 *p12) const { PKCS12_free(p12); }
};
using Pkcs12Ptr = std::unique_ptr<PKCS12, Pkcs12Deleter>;

struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// ASN1_STRING_to_UTF8 allocates the buffer, which is freed once copied. A negative length gives an
// empty text.
QString Utf8(const ASN1_STRING *text) {
    unsigned char *out = nullptr;
    const int length = ASN1_STRING_to_UTF8(&out, text);
    if (length < 0) return {};
    QString result = QString::fromUtf8(reinterpret_cast<const char *>(out), length);
    OPENSSL_free(out);
    return result;
}

// Only the first entry with that NID is used, because the search starts at -1.
QString NameEntry(const X509_NAME *name, int nid) {
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return {};
    return Utf8(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index))).trimmed();
}

// Falls back to the organisation when the common name is missing or blank after trimming.
QString CommonNameOrOrganisation(const X509_NAME *name) {
    const QString commonName = NameEntry(name, NID_commonName);
    return commonName.isEmpty() ? NameEntry(name, NID_organizationName) : commonName;
}

QDateTime ToDateTime(const ASN1_TIME *time) {
    struct tm parts {};
    // struct tm counts years from 1900 and months from 0, hence the +1900 and +1. A missing or
    // unreadable time gives a null QDateTime.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return {};
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QString SerialText(const X509 *certificate) {
    const ASN1_INTEGER *serial = X509_get0_serialNumber(certificate);
    const QByteArray bytes(reinterpret_cast<const char *>(ASN1_STRING_get0_data(serial)), ASN1_STRING_length(serial));
    // Serial bytes as spaced uppercase hex, e.g. 0x0A 0xBC gives "0A BC".
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// SHA-256 over the certificate's DER form, 32 bytes, or empty on failure. refresh(),
// findFingerprint() and open() all compare this value.
QByteArray Fingerprint(const X509 *certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!X509_digest(certificate, EVP_sha256(), digest, &length)) return {};
    return QByteArray(reinterpret_cast<const char *>(digest), static_cast<int>(length));
}

void Describe(const X509 *certificate, bool hasKey, CertificateInfo &info) {
    // Marks the row usable and clears any problem text.
    info.available = true;
    info.problem.clear();
    info.serialNumber = SerialText(certificate);
    info.subjectName = CommonNameOrOrganisation(X509_get_subject_name(certificate));
    info.issuerName = CommonNameOrOrganisation(X509_get_issuer_name(certificate));
    info.validFrom = ToDateTime(X509_get0_notBefore(certificate));
    info.validTo = ToDateTime(X509_get0_notAfter(certificate));
    info.hasPrivateKey = hasKey;
    info.fingerprint = Fingerprint(certificate);
}

struct Pkcs12Contents {
    X509Ptr certificate;
    EvpPkeyPtr key;
    std::vector<X509Ptr> others;
};

// Opens a PKCS#12 structure with one password; without a password, both empty forms are tried
// (files exported without a password use either). False for a wrong password: PKCS12_parse checks
// the MAC itself, once, and a refused MAC is one. Throws ErroAssinatura, with the reason, for a
// file that does not open with any password.
bool OpenPkcs12(PKCS12 *p12, const std::optional<QString> &password, Pkcs12Contents &contents) {
    const QByteArray secret = password ? password->toUtf8() : QByteArray();
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    STACK_OF(X509) *others = nullptr;
    // Clears the queue so the error peeked below belongs to this parse.
    ERR_clear_error();
    if (!PKCS12_parse(p12, secret.constData(), &key, &certificate, &others)) {
        const unsigned long last = ERR_peek_last_error();
        const bool macRefused =
            ERR_GET_LIB(last) == ERR_LIB_PKCS12 && ERR_GET_REASON(last) == PKCS12_R_MAC_VERIFY_FAILURE;
        const QString reason = OpenSslErrors();
        // Without a MAC a wrong password shows only as a failed decryption.
        if (macRefused || !PKCS12_mac_present(p12)) return false;
        throw ErroAssinatura(reason);
    }
    // From here the smart pointers own what PKCS12_parse returned.
    contents.key.reset(key);
    contents.certificate.reset(certificate);
    contents.others.clear();
    while (others && sk_X509_num(others) > 0) contents.others.emplace_back(sk_X509_shift(others));
    sk_X509_free(others);
    // A file without a key gives all its certificates as "others": the user's own is the one that
    // is not a certification authority.
    if (!contents.certificate && !contents.others.empty()) {
        auto own = std::find_if(contents.others.begin(), contents.others.end(),
                                [](const X509Ptr &c) { return X509_check_ca(c.get()) == 0; });
        // If every certificate is a certification authority, the first one is taken.
        if (own == contents.others.end()) own = contents.others.begin();
        contents.certificate = std::move(*own);
        contents.others.erase(own);
    }
    if (!contents.certificate) throw ErroAssinatura(QStringLiteral("o arquivo não contém certificado"));
    return true;
}

struct FileRead {
    QByteArray data;
    QString error;
};

FileRead ReadCertificateFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("Não foi possível ler o arquivo: %1").arg(file.errorString())};
    // The size is checked before reading, so a file over 1 MiB is never loaded.
    if (file.size() > kMaxFileSize) return {{}, QStringLiteral("O arquivo é grande demais para um certificado.")};
    return {file.readAll(), {}};
}

Pkcs12Ptr ParsePkcs12(const QByteArray &data) {
    const auto *cursor = reinterpret_cast<const unsigned char *>(data.constData());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &cursor, static_cast<long>(data.size())));
    // Errors from a failed decode are dropped; callers report a null result with their own
    // message.
    ERR_clear_error();
    return p12;
}

QString ContentHash(const QByteArray &data) {
    // Lowercase hex of the whole file's SHA-256. Any change to the file gives a new cache name, so
    // an edited file never reuses an old entry.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray CertificatePem(const X509 *certificate) {
    // The PEM text lives in the BIO's memory and is copied into the QByteArray before the BIO is
    // freed.
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_X509(bio.get(), certificate)) return {};
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, static_cast<int>(length));
}

}  // namespace

CertificateStore::CertificateStore(const QString &folder, const SecretStore &secrets)
    : folder_(folder), secrets_(secrets) {
    // Runs for every store, but call_once loads the providers only once per process.
    loadProviders();
}

QString CertificateStore::defaultFolder() { return AppFolder::filePath(QStringLiteral("Certificados")); }

// Kept passwords are keyed by file name alone, e.g. "Certificados/empresa.pfx".
QString CertificateStore::passwordKey(const QString &fileName) { return QStringLiteral("Certificados/") + fileName; }

QString CertificateStore::cacheFolder() const { return folder_ + QLatin1Char('/') + QLatin1String(kCacheFolder); }

void CertificateStore::loadProviders() {
    static std::once_flag once;
    static OSSL_PROVIDER *defaultProvider = nullptr;
    static OSSL_PROVIDER *legacyProvider = nullptr;
    std::call_once(once, [] {
        // Loading "legacy" alone would leave the default algorithms out.
        defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        if (!defaultProvider) qWarning().noquote() << "OpenSSL default provider:" << OpenSslErrors();
        legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        if (!legacyProvider)
            qWarning().noquote() << "OpenSSL legacy provider not available; older PKCS#12 files will not open:"
                                 << OpenSslErrors();
        // Unloaded at exit ahead of OpenSSL's own clean-up (registered earlier, so run later): that
        // clean-up unmaps the legacy module while its memory is still held, which leak checkers report.
        std::atexit([] {
            if (legacyProvider) OSSL_PROVIDER_unload(legacyProvider);
            if (defaultProvider) OSSL_PROVIDER_unload(defaultProvider);
        });
    });
}

namespace {

// What it took to open one file: its contents, and the password to keep when the user gave one.
struct Opening {
    bool opened = false;  // false: no password given opened it
    Pkcs12Contents contents;
    std::optional<QString> askedPassword;
};

// Throws ErroAssinatura, with the reason, for a file that no password can open.
Opening OpenWithPasswords(PKCS12 *p12, const QString &fileName, const SecretStore &secrets,
                          CertificatePasswordSource *passwords) {
    // Passwords are tried in order: the kept one, then an empty one, then asked ones. A kept
    // password that fails is not removed; it is only passed over.
    Opening opening;
    const SecretStore::Lookup kept = secrets.read(CertificateStore::passwordKey(fileName));
    if (kept.status == SecretStore::Status::Found) {
        opening.opened = OpenPkcs12(p12, kept.value, opening.contents);
        if (opening.opened) return opening;
    }
    opening.opened = OpenPkcs12(p12, std::nullopt, opening.contents);
    if (opening.opened || !passwords) return opening;
    // When a kept password existed and failed, the very first question already says the password
    // was wrong.
    bool afterWrong = kept.status == SecretStore::Status::Found;
    // Asks until a password opens the file or the source gives none; in that case `opened` stays
    // false. A file that fails for any reason other than a wrong password throws out of OpenPkcs12
    // mid-loop.
    while (const std::optional<QString> answer = passwords->askCertificatePassword(fileName, afterWrong)) {
        opening.opened = OpenPkcs12(p12, *answer, opening.contents);
        if (opening.opened) {
            // Only a password that was asked is recorded, so the caller stores nothing new for a
            // kept or empty one.
            opening.askedPassword = answer;
            return opening;
        }
        afterWrong = true;
    }
    return opening;
}

}  // namespace

void CertificateStore::refresh(CertificatePasswordSource *passwords) {
    // The list is rebuilt from scratch in name order. Files that cannot be read or opened still
    // get a row with a problem text, so rows match the folder.
    certificates_.clear();
    const QDir dir(folder_);
    const QStringList names =
        dir.entryList({QStringLiteral("*.pfx"), QStringLiteral("*.p12")}, QDir::Files | QDir::Readable, QDir::Name);
    QSet<QString> hashesInUse;
    for (const QString &name : names) {
        CertificateInfo info;
        info.fileName = name;
        info.filePath = dir.filePath(name);
        const FileRead read = ReadCertificateFile(info.filePath);
        if (!read.error.isEmpty()) {
            info.problem = read.error;
            certificates_.push_back(info);
            continue;
        }
        const QString hash = ContentHash(read.data);
        // Recorded before the cache lookup so that cache entries of files still present survive
        // the clean-up below.
        hashesInUse.insert(hash);
        const QString cachePath = cacheFolder() + QLatin1Char('/') + hash + QStringLiteral(".pem");

        QFile cache(cachePath);
        if (cache.open(QIODevice::ReadOnly)) {
            const QByteArray firstLine = cache.readLine().trimmed();
            const std::vector<X509Ptr> cached = CertificatesFromPem(cache.readAll());
            // The entry is used only when it holds at least one certificate and a valid key line.
            // Otherwise the file is opened and the entry rewritten.
            if (!cached.empty() && (firstLine == kKeyLineYes || firstLine == kKeyLineNo)) {
                Describe(cached.front().get(), firstLine == kKeyLineYes, info);
                certificates_.push_back(info);
                continue;
            }
        }

        const Pkcs12Ptr p12 = ParsePkcs12(read.data);
        if (!p12) {
            info.problem = QStringLiteral("O arquivo não é um certificado PKCS#12.");
            certificates_.push_back(info);
            continue;
        }
        Opening opening;
        try {
            opening = OpenWithPasswords(p12.get(), name, secrets_, passwords);
        } catch (const ErroAssinatura &e) {
            info.problem = QStringLiteral("Não foi possível abrir o certificado: %1").arg(e.message());
            certificates_.push_back(info);
            continue;
        }
        // No password opened it, e.g. the user cancelled. The row is listed without a description.
        if (!opening.opened) {
            info.problem = QStringLiteral("Senha do certificado não informada.");
        } else {
            const bool hasKey = opening.contents.key != nullptr;
            Describe(opening.contents.certificate.get(), hasKey, info);
            if (opening.askedPassword) secrets_.write(passwordKey(name), *opening.askedPassword);
            // A cache write failure is only logged; the row is still described from the opened
            // file.
            QDir().mkpath(cacheFolder());
            const QByteArray cached =
                (hasKey ? kKeyLineYes : kKeyLineNo) + '\n' + CertificatePem(opening.contents.certificate.get());
            const QString error = reasonOf<FileError>([&] { writeFileAtomically(cachePath, cached); });
            if (!error.isEmpty()) qWarning().noquote() << "Certificate cache not written:" << cachePath << error;
        }
        certificates_.push_back(info);
    }

    // Certificates of files that are gone or were replaced.
    const QDir cacheDir(cacheFolder());
    for (const QString &entry : cacheDir.entryList({QStringLiteral("*.pem")}, QDir::Files)) {
        // chopped(4) drops ".pem" to leave the hash. Entries whose hash was not seen in this
        // refresh are deleted.
        if (!hashesInUse.contains(entry.chopped(4))) QFile::remove(cacheDir.filePath(entry));
    }
}

std::optional<int> CertificateStore::findFingerprint(const QByteArray &fingerprint) const {
    // Returns the first usable row with that fingerprint; rows with a problem are skipped.
    for (std::size_t row = 0; row < certificates_.size(); ++row) {
        if (certificates_[row].available && certificates_[row].fingerprint == fingerprint) return static_cast<int>(row);
    }
    return std::nullopt;
}

// `row` indexes the list built by the last refresh().
CertificateWithKey CertificateStore::open(int row, CertificatePasswordSource *passwords) {
    if (row < 0 || row >= static_cast<int>(certificates_.size()))
        throw ErroAssinatura(QStringLiteral("Certificado inexistente."));
    const CertificateInfo &info = certificates_[static_cast<std::size_t>(row)];
    if (!info.available)
        throw ErroAssinatura(
            QStringLiteral("O certificado \"%1\" não pode ser usado: %2").arg(info.fileName, info.problem));

    // The file is read and opened again, not taken from the cache, because the cache holds no key.
    // So a password may be asked again here.
    const FileRead read = ReadCertificateFile(info.filePath);
    if (!read.error.isEmpty()) throw ErroAssinatura(read.error);
    const Pkcs12Ptr p12 = ParsePkcs12(read.data);
    if (!p12) throw ErroAssinatura(QStringLiteral("O arquivo \"%1\" não é um certificado PKCS#12.").arg(info.fileName));
    Opening opening;
    try {
        opening = OpenWithPasswords(p12.get(), info.fileName, secrets_, passwords);
    } catch (const ErroAssinatura &e) {
        throw ErroAssinatura(
            QStringLiteral("Não foi possível abrir o certificado \"%1\": %2").arg(info.fileName, e.message()));
    }
    if (!opening.opened)
        throw SenhaNaoInformada(QStringLiteral("Senha do certificado \"%1\" não informada.").arg(info.fileName));
    // The list may be older than the file.
    if (Fingerprint(opening.contents.certificate.get()) != info.fingerprint)
        throw ErroAssinatura(
            QStringLiteral("O arquivo \"%1\" mudou desde que a lista de certificados foi lida.").arg(info.fileName));
    // Written only after the fingerprint check, so a password for a changed file is not kept.
    if (opening.askedPassword) secrets_.write(passwordKey(info.fileName), *opening.askedPassword);

    CertificateWithKey result;
    result.info = info;
    result.certificate = std::move(opening.contents.certificate);
    result.privateKey = std::move(opening.contents.key);
    result.chain = std::move(opening.contents.others);
    return result;
}
