// Which certificate signs a document or authenticates a web-service call: the one remembered in
// "DefCertificado.res", or else the one the user picks in the certificate window.
//
// The window lives in the ui layer and implements CertificateChooser; the program installs it with
// CertificateChooser::setCurrent(). Every caller (the signer, the transport) goes through
// chooseCertificate(), so both follow one rule.
#pragma once

#include "signing/certificate_store.h"

#include <QString>

#include <optional>
#include <vector>

class CertificateChooser : public CertificatePasswordSource {
public:
    struct Answer {
        bool accepted = false;  // OK (or a double click); false for Cancel or a closed window
        int row = -1;           // the selected row of the list, -1 when none
        bool remember = false;  // "Usar este certificado como padrão e não perguntar novamente"
    };

    // Shows the certificates (rows in the given order) and lets the user pick one.
    virtual Answer selectCertificate(const std::vector<CertificateInfo> &certificates) = 0;
    // Asks through UserQuestions::current() unless an implementation has a better way.
    std::optional<QString> askCertificatePassword(const QString &fileName, bool afterWrongPassword) override;

    // The implementation in use: the one installed by the program (or a test), else one that
    // chooses nothing and gives no password.
    static CertificateChooser &current();
    // Installs `chooser` (nullptr: the declining one) and returns the one it replaces.
    static CertificateChooser *setCurrent(CertificateChooser *chooser);
};

class ScopedCertificateChooser {
public:
    explicit ScopedCertificateChooser(CertificateChooser &chooser)
        : previous_(CertificateChooser::setCurrent(&chooser)) {}
    ~ScopedCertificateChooser() { CertificateChooser::setCurrent(previous_); }
    ScopedCertificateChooser(const ScopedCertificateChooser &) = delete;
    ScopedCertificateChooser &operator=(const ScopedCertificateChooser &) = delete;

private:
    CertificateChooser *previous_;
};

struct CertificateChoice {
    enum class Outcome {
        Chosen,     // `certificate` holds the certificate, its private key and its chain
        Cancelled,  // the user chose none (Cancel, no row, a password not given)
        Failed,     // the remembered default is unusable, or the chosen file cannot be used
    };
    Outcome outcome = Outcome::Cancelled;
    std::optional<CertificateWithKey> certificate;
    int row = -1;    // the certificate's row in the store's list
    QString reason;  // for Cancelled and Failed: a text for the user

    explicit operator bool() const { return outcome == Outcome::Chosen; }
};

// "DefCertificado.res" in the application folder. Its first line holds the SHA-256 fingerprint of
// the default certificate in hexadecimal.
QString defaultCertificateFile();

// The choice rule. Reads the store anew. When DefCertificado.res exists, the certificate with its
// fingerprint is used without asking (a fingerprint that is not in the store, or a line that is no
// fingerprint, fails with a reason that says so). Otherwise `chooser` shows the list; with OK and a
// row, that certificate is opened (its password asked through `chooser` when none is kept) and,
// when the user ticked the box, remembered in DefCertificado.res. Only a certificate with a private
// key is chosen.
CertificateChoice chooseCertificate(CertificateStore &store, CertificateChooser &chooser);
// The same over the user's certificate folder and the installed chooser.
CertificateChoice chooseCertificate();
