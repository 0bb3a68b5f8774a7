// The user's certificates: PKCS#12 files (.pfx, .p12) in the folder "Certificados" of the
// application folder, one certificate (with its private key, when the file holds one) per file.
//
// A PKCS#12 file usually needs its password even to show its certificate. The store asks for a
// file's password the first time it needs it, keeps it in the user's keyring (SecretStore), and
// keeps the public certificate of every file it has opened (never the key) in a cache folder beside
// the files, so that the list can be shown later without asking again. A file whose password the
// user does not give stays in the list by its file name and cannot be used.
#pragma once

#include "common/secret_store.h"
#include "signing/openssl_objects.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What the certificate window shows of one file.
struct CertificateInfo {
    QString fileName;  // name inside the certificate folder
    QString filePath;
    // The certificate is known (its file was opened once); false when its password was not given
    // or the file is no PKCS#12 file, with the reason in `problem`.
    bool available = false;
    QString problem;
    QString serialNumber;  // upper-case hexadecimal, one blank between bytes: "01 A3 0F"
    QString subjectName;   // subject common name, else organisation
    QString issuerName;    // issuer common name, else organisation
    QDateTime validFrom;   // UTC
    QDateTime validTo;     // UTC
    bool hasPrivateKey = false;
    QByteArray fingerprint;  // SHA-256 of the DER certificate (32 bytes)

    QString fingerprintHex() const { return QString::fromLatin1(fingerprint.toHex().toUpper()); }
};

// A certificate with what it takes to use it.
struct CertificateWithKey {
    CertificateInfo info;
    X509Ptr certificate;
    EvpPkeyPtr privateKey;       // null when the file holds no key
    std::vector<X509Ptr> chain;  // the file's other certificates, for a TLS client that sends them
};

// Asks the user for a file's password. The certificate window's side of the store.
class CertificatePasswordSource {
public:
    virtual ~CertificatePasswordSource() = default;
    // Nothing when the user declines. `afterWrongPassword`: the previous answer did not open it.
    virtual std::optional<QString> askCertificatePassword(const QString &fileName, bool afterWrongPassword) = 0;
};

class CertificateStore {
public:
    // `folder` holds the PKCS#12 files; `secrets` keeps their passwords.
    explicit CertificateStore(const QString &folder = defaultFolder(), const SecretStore &secrets = SecretStore());

    // "Certificados" in the application folder.
    static QString defaultFolder();
    // The keyring entry that holds the password of a file.
    static QString passwordKey(const QString &fileName);

    QString folder() const { return folder_; }

    // Reads the folder anew, in file name order. A file whose certificate is not cached is opened
    // with its kept password (or none); when that fails and `passwords` is given, the user is asked.
    void refresh(CertificatePasswordSource *passwords = nullptr);
    const std::vector<CertificateInfo> &certificates() const { return certificates_; }
    // Row of the available certificate with this SHA-256 fingerprint.
    std::optional<int> findFingerprint(const QByteArray &fingerprint) const;

    // Opens the file of `row` and gives its certificate, key and chain; asks for the password through
    // `passwords` when the kept one does not open it. Throws ErroAssinatura with the reason when the
    // file cannot be opened or no longer holds the listed certificate, and its SenhaNaoInformada
    // when the user did not give the password.
    CertificateWithKey open(int row, CertificatePasswordSource *passwords);

    // Loads OpenSSL's default and legacy providers (once per process), so that PKCS#12 files made
    // with older algorithms (RC2-40, as Windows exports them) open.
    static void loadProviders();

private:
    QString cacheFolder() const;

    QString folder_;
    SecretStore secrets_;
    std::vector<CertificateInfo> certificates_;
};
