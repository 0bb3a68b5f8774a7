/*
 * Decides which certificate the program signs with. When the default file exists, it reads a
 * SHA-256 fingerprint from that file, finds its row in the store and opens that row without
 * showing the list. Otherwise it refreshes the store, lets the chooser pick a row, opens that row
 * and, if the user asked, writes the fingerprint to the default file. The installed chooser is
 * held in one global pointer. When none is installed, a fallback chooser declines everything.
 * Every result comes back as a CertificateChoice: Chosen, Cancelled when the user gave no
 * selection or no password, and Failed with a reason otherwise.
 */
#include "signing/certificate_choice.h"

#include "common/app_folder.h"
#include "common/atomic_file.h"
#include "common/user_questions.h"
#include "signing/erro_assinatura.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

namespace {

// Returns a default Answer (accepted false, row -1), so chooseCertificate reports Cancelled. It
// also returns no password, so a file that needs one stays unopened.
class NoCertificateChooser : public CertificateChooser {
public:
    Answer selectCertificate(const std::vector<CertificateInfo> &) override {
        qWarning() << "No certificate window installed: no certificate chosen";
        return {};
    }
    std::optional<QString> askCertificatePassword(const QString &fileName, bool) override {
        qWarning().noquote() << "No certificate window installed: no password for" << fileName;
        return std::nullopt;
    }
};

NoCertificateChooser gNoCertificateChooser;
// Null means current() hands out gNoCertificateChooser.
CertificateChooser *gCurrent = nullptr;

const QString kDefaultFileName = QStringLiteral("DefCertificado.res");

// Builds a result that is not Chosen: row stays -1 and certificate stays empty.
CertificateChoice Stop(CertificateChoice::Outcome outcome, const QString &reason) {
    CertificateChoice choice;
    choice.outcome = outcome;
    choice.reason = reason;
    return choice;
}

// Opens the certificate of `row` for use: it must hold a private key.
CertificateChoice OpenRow(CertificateStore &store, int row, CertificateChooser &chooser) {
    std::optional<CertificateWithKey> opened;
    try {
        // store.open either returns a value or throws, so `opened` always holds a value past the
        // catch clauses.
        opened = store.open(row, &chooser);
    } catch (const SenhaNaoInformada &e) {
        return Stop(CertificateChoice::Outcome::Cancelled, e.message());
    } catch (const ErroAssinatura &e) {
        return Stop(CertificateChoice::Outcome::Failed, e.message());
    }
    // A file without a key still opens, so the key has to be checked here.
    if (!opened->privateKey)
        return Stop(CertificateChoice::Outcome::Failed,
                    QStringLiteral("O certificado \"%1\" não possui chave privada.").arg(opened->info.subjectName));
    CertificateChoice choice;
    choice.outcome = CertificateChoice::Outcome::Chosen;
    choice.row = row;
    choice.certificate = std::move(opened);
    return choice;
}

// A file written by the Windows program holds a row index instead; it is refused with the rest.
QByteArray ReadDefaultFingerprint(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ErroAssinatura(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(kDefaultFileName, file.errorString()));
    }
    // Only the first line counts, read up to 4096 bytes, trimmed, with colons removed. That way
    // both "AB:CD:…" and "ABCD…" forms are accepted.
    const QString line = QString::fromUtf8(file.readLine(4096)).trimmed().remove(QLatin1Char(':'));
    // SHA-256 gives 32 bytes, which is exactly 64 hex digits. Any other length or character is
    // refused.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!hex.match(line).hasMatch()) {
        throw ErroAssinatura(
            QStringLiteral("O arquivo %1 não indica um certificado válido. Exclua o arquivo para escolher o "
                           "certificado novamente.")
                .arg(kDefaultFileName));
    }
    // 64 hex digits give 32 bytes, compared byte for byte with CertificateInfo::fingerprint.
    return QByteArray::fromHex(line.toLatin1());
}

bool WriteDefaultFingerprint(const QString &path, const QByteArray &fingerprint) {
    // reasonOf gives an empty text when no FileError was thrown. The file holds uppercase hex and
    // a newline, the form ReadDefaultFingerprint accepts.
    const QString error = reasonOf<FileError>([&] { writeFileAtomically(path, fingerprint.toHex().toUpper() + '\n'); });
    if (error.isEmpty()) return true;
    // A failure here is only logged; the caller still gets its certificate.
    qWarning().noquote() << "Default certificate not remembered:" << path << error;
    return false;
}

}  // namespace

std::optional<QString> CertificateChooser::askCertificatePassword(const QString &fileName, bool afterWrongPassword) {
    const QString question = afterWrongPassword
                                 ? QStringLiteral("Senha incorreta. Informe a senha do certificado \"%1\":")
                                 : QStringLiteral("Informe a senha do certificado \"%1\":");
    return UserQuestions::current().askPassword(question.arg(fileName));
}

CertificateChooser &CertificateChooser::current() { return gCurrent ? *gCurrent : gNoCertificateChooser; }

CertificateChooser *CertificateChooser::setCurrent(CertificateChooser *chooser) {
    CertificateChooser *previous = gCurrent;
    gCurrent = chooser;
    return previous;
}

QString defaultCertificateFile() { return AppFolder::filePath(kDefaultFileName); }

CertificateChoice chooseCertificate(CertificateStore &store, CertificateChooser &chooser) {
    const QString defaultFile = defaultCertificateFile();
    if (QFile::exists(defaultFile)) {
        QByteArray fingerprint;
        try {
            fingerprint = ReadDefaultFingerprint(defaultFile);
        } catch (const ErroAssinatura &e) {
            return Stop(CertificateChoice::Outcome::Failed, e.message());
        }
        // Its certificate was opened when it was chosen, so it is normally known without asking.
        store.refresh(nullptr);
        std::optional<int> row = store.findFingerprint(fingerprint);
        if (!row) {
            // The second refresh may ask passwords for files that have no cache entry yet, which
            // can reveal the remembered certificate.
            store.refresh(&chooser);
            row = store.findFingerprint(fingerprint);
        }
        if (!row)
            return Stop(CertificateChoice::Outcome::Failed,
                        QStringLiteral("O certificado padrão indicado em %1 (%2) não está mais entre os certificados "
                                       "instalados. Exclua o arquivo para escolher outro certificado.")
                            .arg(kDefaultFileName, QString::fromLatin1(fingerprint.toHex().toUpper())));
        return OpenRow(store, *row, chooser);
    }

    store.refresh(&chooser);
    const CertificateChooser::Answer answer = chooser.selectCertificate(store.certificates());
    const int count = static_cast<int>(store.certificates().size());
    // The chooser's row is checked against the list itself, so any out-of-range row counts as no
    // selection.
    if (!answer.accepted || answer.row < 0 || answer.row >= count)
        return Stop(CertificateChoice::Outcome::Cancelled, QStringLiteral("Nenhum certificado selecionado."));
    CertificateChoice choice = OpenRow(store, answer.row, chooser);
    // Remembered only once the user confirmed and the certificate proved usable.
    if (choice && answer.remember) WriteDefaultFingerprint(defaultFile, choice.certificate->info.fingerprint);
    return choice;
}

CertificateChoice chooseCertificate() {
    // A new store for each call, so the folder is read anew every time.
    CertificateStore store;
    return chooseCertificate(store, CertificateChooser::current());
}
