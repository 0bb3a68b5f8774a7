// The certificate store over a folder of PKCS#12 files made at test time: what it lists, how it asks
// for and keeps passwords (a real keyring under scripts/run-tests.sh, memory otherwise), and the
// certificate, key and chain it opens.
#include "signing/certificate_store.h"
#include "signing/erro_assinatura.h"
#include "tests/support/private_keyring.h"
#include "tests/support/scripted_certificate_chooser.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

using testsupport::Pkcs12Options;
using testsupport::TestCertificate;

// Registers Pkcs12Options as a metatype so it can be a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(Pkcs12Options)

namespace {

// The chain defaults to empty, so Options(true, false) is a file with a key and no chain
// certificates.
Pkcs12Options Options(bool withKey, bool legacy, const QList<TestCertificate> &chain = {}) {
    Pkcs12Options options;
    options.withKey = withKey;
    options.legacy = legacy;
    options.chain = chain;
    return options;
}

// Parses ISO 8601 text and converts it to UTC, the form in which the expected validity dates are
// compared.
QDateTime Utc(const QString &text) { return QDateTime::fromString(text, Qt::ISODate).toUTC(); }

// A global because a Qt message handler is a plain function with no context to carry a list.
// noPasswordInFilesOrLogs clears it before installing the handler.
QStringList gMessages;

// Keeps only the message text; type and context are ignored.
void CaptureMessage(QtMsgType, const QMessageLogContext &, const QString &text) { gMessages << text; }

// The store's open() as a value: nothing, with the reason in `error`, when it refuses.
std::optional<CertificateWithKey> Open(CertificateStore &store, int row, CertificatePasswordSource *passwords,
                                       QString *error, bool *passwordDeclined = nullptr) {
    // Reset first, so the flag reflects only this call.
    if (passwordDeclined) *passwordDeclined = false;
    // SenhaNaoInformada is caught before ErroAssinatura, so a declined password is told apart from
    // every other refusal. Any other exception passes through to the test.
    try {
        return store.open(row, passwords);
    } catch (const SenhaNaoInformada &e) {
        if (passwordDeclined) *passwordDeclined = true;
        *error = e.message();
    } catch (const ErroAssinatura &e) {
        *error = e.message();
    }
    // Reached only after one of the two catches has filled `error`.
    return std::nullopt;
}

}  // namespace

// Each test gets a fresh certificate folder and file-name prefix from init(). Passwords and
// certificate choices are scripted, and cleanup() fails the test when a scripted answer went
// unused or a problem was recorded.
class TestCertificateStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsCertificatesByFileName();
    void passwordIsAskedOnceAndKept();
    void declinedPasswordLeavesTheFileLocked();
    void wrongPasswordIsAskedAgain();
    void fileForms_data();
    void fileForms();
    void fileThatIsNoPkcs12IsListedWithoutAQuestion();
    void fileWithoutCertificateIsListedWithTheReason();
    void replacedFileIsOpenedAgain();
    void openRefusesAFileChangedSinceListing();
    void noPasswordInFilesOrLogs();

private:
    // Writes a PKCS#12 file into the certificate folder; `name` gets the test's own prefix, so
    // that keyring entries of other tests never meet it.
    QString put(const QString &name, const TestCertificate &certificate, const QString &password,
                const Pkcs12Options &options = {});
    // Every file name a test uses, and therefore every keyring entry, carries prefix_. For
    // example, "empresa.pfx" becomes "<12 hex digits>-empresa.pfx".
    QString name(const QString &name) const { return prefix_ + name; }

    // Lives for the whole test case. It holds each test's folder and is also the path handed to
    // UsePrivateKeyringOrNone.
    QTemporaryDir scratch_;
    // True when UsePrivateKeyringOrNone set up a keyring; only then does
    // passwordIsAskedOnceAndKept read the kept entry back.
    bool realKeyring_ = false;
    // Issues the three certificates in initTestCase(); they are shared by all tests.
    std::unique_ptr<testsupport::TestCertificateAuthority> ca_;
    TestCertificate company_;
    // A certificate with an organisation but no common name, and a fixed serial.
    TestCertificate organisationOnly_;
    TestCertificate other_;
    QString folder_;
    QString prefix_;
    // Answers password questions in the order they were scripted. It is cleared in init() and
    // checked in cleanup().
    ScriptedQuestions questions_;
    // Created in init() after questions_ is cleared and reset in cleanup(), so each test's
    // questions go to questions_ only while that test runs.
    std::unique_ptr<ScopedUserQuestions> scope_;
    ScriptedCertificateChooser chooser_;
};

void TestCertificateStore::initTestCase() {
    QVERIFY(scratch_.isValid());
    realKeyring_ = testsupport::UsePrivateKeyringOrNone(scratch_.path());
    ca_ = std::make_unique<testsupport::TestCertificateAuthority>();

    testsupport::CertificateSpec spec =
        testsupport::CompanySpec(QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("12345678000195"));
    // Fixed dates, down to the seconds, so rows[1].validFrom and validTo can be compared exactly.
    spec.notBefore = Utc(QStringLiteral("2015-01-05T00:00:00Z"));
    spec.notAfter = Utc(QStringLiteral("2099-06-30T13:45:10Z"));
    company_ = ca_->issue(spec);

    testsupport::CertificateSpec noCommonName;
    noCommonName.organisation = QStringLiteral("Comércio Sem Nome S.A.");
    // Three serial bytes 01, A3 and 0F, which the listing is expected to show as "01 A3 0F":
    // upper-case hex pairs separated by spaces.
    noCommonName.serial = QByteArray::fromHex("01A30F");
    organisationOnly_ = ca_->issue(noCommonName);

    other_ = ca_->issue(testsupport::CompanySpec(QStringLiteral("OUTRA EMPRESA"), QStringLiteral("98765432000198")));
}

void TestCertificateStore::init() {
    // Twelve hex digits of a fresh UUID give each test its own folder and file-name prefix.
    // Passwords kept by file name in a shared keyring then never collide between tests or runs.
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
    // mkpath also creates the <id> directory under scratch_.
    folder_ = scratch_.filePath(id + QStringLiteral("/Certificados"));
    QVERIFY(QDir().mkpath(folder_));
    prefix_ = id + QLatin1Char('-');
    questions_.clear();
    scope_ = std::make_unique<ScopedUserQuestions>(questions_);
    // A fresh chooser, so answers and records from the previous test do not carry over.
    chooser_ = ScriptedCertificateChooser();
}

void TestCertificateStore::cleanup() {
    // Any scripted password a test did not use fails it here, so each test must cause exactly the
    // questions it scripts.
    QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join('\n')));
    QCOMPARE(questions_.unusedAnswers(), 0);
    scope_.reset();
}

// Writes fileName with the test's prefix into folder_ and returns the full path. WritePkcs12
// returns an error text, empty on success, and any error fails the test.
QString TestCertificateStore::put(const QString &fileName, const TestCertificate &certificate, const QString &password,
                                  const Pkcs12Options &options) {
    const QString path = folder_ + QLatin1Char('/') + name(fileName);
    const QString error = testsupport::WritePkcs12(path, certificate, password, options);
    if (!error.isEmpty()) QVNFE_FAIL_TEST(error);
    return path;
}

// The files are created in the order b, a, c but must be listed as a.p12, b.pfx, c.PFX. The
// upper-case extension still counts, and leia-me.txt is not listed, which leaves three rows.
void TestCertificateStore::listsCertificatesByFileName() {
    put(QStringLiteral("b.pfx"), company_, QStringLiteral("senha-b"));
    put(QStringLiteral("a.p12"), organisationOnly_, QStringLiteral("senha-a"));
    // c.PFX is written without its private key.
    put(QStringLiteral("c.PFX"), other_, QStringLiteral("senha-c"), Options(false, false));
    // Opening for writing creates an empty file, which the store must skip.
    QFile notes(folder_ + QStringLiteral("/leia-me.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    // One password per file, scripted in the order the rows are expected to be listed.
    questions_.answerPassword(QStringLiteral("senha-a"));
    questions_.answerPassword(QStringLiteral("senha-b"));
    questions_.answerPassword(QStringLiteral("senha-c"));

    CertificateStore store(folder_);
    store.refresh(&chooser_);

    const std::vector<CertificateInfo> &rows = store.certificates();
    QCOMPARE(rows.size(), std::size_t(3));
    QCOMPARE(rows[0].fileName, name(QStringLiteral("a.p12")));
    QCOMPARE(rows[1].fileName, name(QStringLiteral("b.pfx")));
    QCOMPARE(rows[2].fileName, name(QStringLiteral("c.PFX")));
    // Exactly one question per file, asked in list order.
    QCOMPARE(questions_.texts(), QStringList({
                                     QStringLiteral("Informe a senha do certificado \"%1\":").arg(rows[0].fileName),
                                     QStringLiteral("Informe a senha do certificado \"%1\":").arg(rows[1].fileName),
                                     QStringLiteral("Informe a senha do certificado \"%1\":").arg(rows[2].fileName),
                                 }));

    QVERIFY(rows[0].available);
    QCOMPARE(rows[0].serialNumber, QStringLiteral("01 A3 0F"));
    // With no common name, the subject shown is the organisation.
    QCOMPARE(rows[0].subjectName, QStringLiteral("Comércio Sem Nome S.A."));
    QCOMPARE(rows[0].issuerName, QStringLiteral("Qv-NFe Teste AC Raiz"));
    QVERIFY(rows[0].hasPrivateKey);

    QVERIFY(rows[1].available);
    QCOMPARE(rows[1].subjectName, QStringLiteral("EMPRESA TESTE LTDA:12345678000195"));
    QCOMPARE(rows[1].validFrom, Utc(QStringLiteral("2015-01-05T00:00:00Z")));
    QCOMPARE(rows[1].validTo, Utc(QStringLiteral("2099-06-30T13:45:10Z")));
    QCOMPARE(rows[1].fingerprint, company_.sha256());
    // fingerprintHex() is the SHA-256 fingerprint as upper-case hex without separators.
    QCOMPARE(rows[1].fingerprintHex(), QString::fromLatin1(company_.sha256().toHex().toUpper()));
    QCOMPARE(rows[1].filePath, folder_ + QLatin1Char('/') + rows[1].fileName);

    QVERIFY(rows[2].available);
    QVERIFY(!rows[2].hasPrivateKey);
    // findFingerprint gives the row index. A 32-byte value matching no certificate gives an empty
    // optional.
    QCOMPARE(store.findFingerprint(other_.sha256()), std::optional<int>(2));
    QCOMPARE(store.findFingerprint(QByteArray(32, 'x')), std::optional<int>());
}

// The password has a non-ASCII letter and a space, so the kept value must round-trip unchanged.
// The first listing asks for it exactly once.
void TestCertificateStore::passwordIsAskedOnceAndKept() {
    put(QStringLiteral("empresa.pfx"), company_, QStringLiteral("çenha secreta"));
    questions_.answerPassword(QStringLiteral("çenha secreta"));
    CertificateStore(folder_).refresh(&chooser_);
    QCOMPARE(questions_.asked().size(), 1);
    // The keyring entry is read directly only when a real keyring is in use.
    if (realKeyring_) {
        const SecretStore::Lookup kept =
            SecretStore().read(CertificateStore::passwordKey(name(QStringLiteral("empresa.pfx"))));
        QCOMPARE(kept.status, SecretStore::Status::Found);
        QCOMPARE(kept.value, QStringLiteral("çenha secreta"));
    }

    // Listed later without a question: from the kept public certificate, and without it through the
    // kept password.
    for (const bool withCache : {true, false}) {
        // The first pass keeps the .publicos folder. The second removes it, so that listing must
        // open the file with the kept password. In both passes the question count stays at 1.
        if (!withCache) QVERIFY(QDir(folder_ + QStringLiteral("/.publicos")).removeRecursively());
        CertificateStore store(folder_);
        store.refresh(&chooser_);
        QCOMPARE(store.certificates().size(), std::size_t(1));
        QVERIFY(store.certificates()[0].available);
        QCOMPARE(store.certificates()[0].fingerprint, company_.sha256());
        QCOMPARE(questions_.asked().size(), 1);
    }

    // The key is reached without asking either.
    CertificateStore store(folder_);
    // Listing with no chooser at all before opening row 0.
    store.refresh(nullptr);
    QString error;
    const std::optional<CertificateWithKey> opened = Open(store, 0, &chooser_, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY(opened->privateKey);
    // X509_check_private_key returns 1 when the key belongs to the certificate.
    QCOMPARE(X509_check_private_key(opened->certificate.get(), opened->privateKey.get()), 1);
    QCOMPARE(opened->info.fingerprint, company_.sha256());
    QCOMPARE(questions_.asked().size(), 1);
}

void TestCertificateStore::declinedPasswordLeavesTheFileLocked() {
    put(QStringLiteral("empresa.pfx"), company_, QStringLiteral("s3nha"));
    // An empty answer stands for the user declining the question.
    questions_.answerPassword(std::nullopt);
    CertificateStore store(folder_);
    store.refresh(&chooser_);
    QCOMPARE(store.certificates().size(), std::size_t(1));
    const CertificateInfo &row = store.certificates()[0];
    QVERIFY(!row.available);
    QCOMPARE(row.fileName, name(QStringLiteral("empresa.pfx")));
    QCOMPARE(row.problem, QStringLiteral("Senha do certificado não informada."));
    // A locked row has no fingerprint, so findFingerprint cannot find the company's certificate.
    QVERIFY(row.fingerprint.isEmpty());
    QCOMPARE(store.findFingerprint(company_.sha256()), std::optional<int>());

    QString error;
    bool declined = false;
    // Opening the locked row refuses with a general ErroAssinatura, not SenhaNaoInformada, so
    // `declined` stays false.
    QVERIFY(!Open(store, 0, &chooser_, &error, &declined));
    QVERIFY(error.contains(QStringLiteral("não pode ser usado")));
    QVERIFY(!declined);

    // The next time the list is needed the question comes back.
    questions_.answerPassword(QStringLiteral("s3nha"));
    // The next listing asks again and is answered, making two questions in all.
    store.refresh(&chooser_);
    QVERIFY(store.certificates()[0].available);
    QCOMPARE(questions_.asked().size(), 2);
}

// The first answer is wrong, so the second question carries the "Senha incorreta." prefix before
// the same request.
void TestCertificateStore::wrongPasswordIsAskedAgain() {
    put(QStringLiteral("empresa.pfx"), company_, QStringLiteral("certa"));
    questions_.answerPassword(QStringLiteral("errada"));
    questions_.answerPassword(QStringLiteral("certa"));
    CertificateStore store(folder_);
    store.refresh(&chooser_);
    QVERIFY(store.certificates()[0].available);
    const QString file = name(QStringLiteral("empresa.pfx"));
    QCOMPARE(questions_.texts(),
             QStringList({QStringLiteral("Informe a senha do certificado \"%1\":").arg(file),
                          QStringLiteral("Senha incorreta. Informe a senha do certificado \"%1\":").arg(file)}));
    // Only the password that opened the file is kept.
    QCOMPARE(SecretStore().read(CertificateStore::passwordKey(file)).value, QStringLiteral("certa"));
}

// Each row is one kind of file: its options, its password, whether a key is expected, and how many
// chain certificates open() must return.
void TestCertificateStore::fileForms_data() {
    QTest::addColumn<Pkcs12Options>("options");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("hasKey");
    QTest::addColumn<int>("chainSize");

    QTest::newRow("modern") << Options(true, false) << "modern" << true << 0;
    QTest::newRow("legacy RC2-40 as Windows exports") << Options(true, true) << "antiga" << true << 0;
    QTest::newRow("legacy with chain") << Options(true, true, {ca_->certificate()}) << "antiga" << true << 1;
    QTest::newRow("carries its chain") << Options(true, false, {ca_->certificate()}) << "cadeia" << true << 1;
    // Files without a key must still be listed as available; hasPrivateKey is false and privateKey
    // is null after open().
    QTest::newRow("without key") << Options(false, false) << "semchave" << false << 0;
    QTest::newRow("without key, with chain") << Options(false, false, {ca_->certificate()}) << "semchave" << false << 1;
    // With an empty password, no answer is scripted, so any question would find none and be
    // flagged in cleanup().
    QTest::newRow("empty password, asked for nothing") << Options(true, false) << "" << true << 0;
}

void TestCertificateStore::fileForms() {
    QFETCH(Pkcs12Options, options);
    QFETCH(QString, password);
    QFETCH(bool, hasKey);
    QFETCH(int, chainSize);
    const QString path = put(QStringLiteral("empresa.pfx"), company_, password, options);
    // An answer is scripted only when a question is expected.
    if (!password.isEmpty()) questions_.answerPassword(password);

    CertificateStore store(folder_);
    store.refresh(&chooser_);
    QCOMPARE(store.certificates().size(), std::size_t(1));
    const CertificateInfo &row = store.certificates()[0];
    QVERIFY2(row.available, qPrintable(row.problem));
    QCOMPARE(row.fingerprint, company_.sha256());
    QCOMPARE(row.hasPrivateKey, hasKey);

    QString error;
    const std::optional<CertificateWithKey> opened = Open(store, 0, &chooser_, &error);
    QVERIFY2(opened, qPrintable(error));
    QCOMPARE(opened->privateKey != nullptr, hasKey);
    if (hasKey) QCOMPARE(X509_check_private_key(opened->certificate.get(), opened->privateKey.get()), 1);
    QCOMPARE(static_cast<int>(opened->chain.size()), chainSize);
    // X509_cmp returns 0 when the first chain certificate is the authority's own.
    if (chainSize) QCOMPARE(X509_cmp(opened->chain[0].get(), ca_->certificate().certificate()), 0);

    // Checked with the openssl command line, which prints the encryption algorithm to standard
    // error. The 60-second wait fails the test if the command does not finish.
    if (options.legacy) {
        // The file really is of the old kind that needs OpenSSL's legacy provider.
        QProcess openssl;
        openssl.start(
            QStringLiteral("openssl"),
            {QStringLiteral("pkcs12"), QStringLiteral("-info"), QStringLiteral("-noout"), QStringLiteral("-legacy"),
             QStringLiteral("-in"), path, QStringLiteral("-passin"), QStringLiteral("pass:") + password});
        QVERIFY(openssl.waitForFinished(60000));
        QVERIFY2(openssl.readAllStandardError().contains("pbeWithSHA1And40BitRC2-CBC"), "not an RC2-40 file");
    }
}

// Bytes that are not PKCS#12 are listed as unavailable with their reason, and no password is
// asked.
void TestCertificateStore::fileThatIsNoPkcs12IsListedWithoutAQuestion() {
    QFile junk(folder_ + QLatin1Char('/') + name(QStringLiteral("quebrado.pfx")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("isto não é um certificado");
    junk.close();
    CertificateStore store(folder_);
    store.refresh(&chooser_);
    QCOMPARE(store.certificates().size(), std::size_t(1));
    QVERIFY(!store.certificates()[0].available);
    QCOMPARE(store.certificates()[0].problem, QStringLiteral("O arquivo não é um certificado PKCS#12."));
    QVERIFY(questions_.asked().isEmpty());
}

// A PKCS#12 file that opens but holds only a key: listed as unusable with OpenSSL's answer turned
// into the reason, and no password asked.
void TestCertificateStore::fileWithoutCertificateIsListedWithTheReason() {
    // An empty password and a null certificate leave only the key in the file. The zero arguments
    // leave algorithms and iteration counts to OpenSSL.
    PKCS12 *p12 = PKCS12_create("", nullptr, company_.privateKey(), nullptr, nullptr, 0, 0, 0, 0, 0);
    QVERIFY(p12);
    unsigned char *der = nullptr;
    // With *der null, i2d_PKCS12 allocates the buffer and returns its length; the buffer is
    // released with OPENSSL_free after being written.
    const int length = i2d_PKCS12(p12, &der);
    PKCS12_free(p12);
    QVERIFY(length > 0);
    testsupport::WriteAll(folder_ + QLatin1Char('/') + name(QStringLiteral("chave.pfx")),
                          QByteArray(reinterpret_cast<const char *>(der), length));
    OPENSSL_free(der);
    CertificateStore store(folder_);
    store.refresh(&chooser_);
    QCOMPARE(store.certificates().size(), std::size_t(1));
    QVERIFY(!store.certificates()[0].available);
    QCOMPARE(store.certificates()[0].problem,
             QStringLiteral("Não foi possível abrir o certificado: o arquivo não contém certificado"));
    // The file opens with an empty password, so no question is expected.
    QVERIFY(questions_.asked().isEmpty());
}

// A file replaced under the same name must be listed from its new contents, not from the
// certificate or password kept for the old one.
void TestCertificateStore::replacedFileIsOpenedAgain() {
    put(QStringLiteral("empresa.pfx"), company_, QStringLiteral("primeira"));
    questions_.answerPassword(QStringLiteral("primeira"));
    CertificateStore store(folder_);
    store.refresh(&chooser_);
    QCOMPARE(store.certificates()[0].fingerprint, company_.sha256());

    // The renewed certificate arrives under the same name with a password of its own.
    put(QStringLiteral("empresa.pfx"), other_, QStringLiteral("segunda"));
    // The kept password no longer opens the file, so the question about it starts with "Senha
    // incorreta.".
    questions_.answerPassword(QStringLiteral("segunda"));
    store.refresh(&chooser_);
    QCOMPARE(store.certificates()[0].fingerprint, other_.sha256());
    QVERIFY(questions_.texts().last().startsWith(QStringLiteral("Senha incorreta.")));
    // Only the certificate of the file as it is now is kept.
    QCOMPARE(QDir(folder_ + QStringLiteral("/.publicos")).entryList(QDir::Files).size(), 1);
    // A third listing asks nothing more, so the question count stays at 2: one question per file
    // version.
    store.refresh(&chooser_);
    QCOMPARE(questions_.asked().size(), 2);
}

// The new file has the same password, so open() cannot fail on the password. Its refusal must come
// from the contents having changed since refresh().
void TestCertificateStore::openRefusesAFileChangedSinceListing() {
    put(QStringLiteral("empresa.pfx"), company_, QStringLiteral("mesma"));
    questions_.answerPassword(QStringLiteral("mesma"));
    CertificateStore store(folder_);
    store.refresh(&chooser_);
    put(QStringLiteral("empresa.pfx"), other_, QStringLiteral("mesma"));
    QString error;
    QVERIFY(!Open(store, 0, &chooser_, &error));
    QVERIFY2(error.contains(QStringLiteral("mudou")), qPrintable(error));
}

void TestCertificateStore::noPasswordInFilesOrLogs() {
    // A random password, so its text can only appear where the store put it.
    const QString password = QStringLiteral("Pw-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    // A legacy file, and a wrong answer first, so the failed attempt also runs under the capture.
    put(QStringLiteral("empresa.pfx"), company_, password, Options(true, true));
    questions_.answerPassword(QStringLiteral("errada"));
    questions_.answerPassword(password);
    gMessages.clear();
    // Every message from refresh() and open() goes to gMessages until the previous handler is
    // restored.
    const QtMessageHandler previous = qInstallMessageHandler(CaptureMessage);
    {
        CertificateStore store(folder_);
        store.refresh(&chooser_);
        QString error;
        QVERIFY(Open(store, 0, &chooser_, &error));
        // Proves the handler was really capturing when the store ran.
        qWarning() << "marker";
    }
    qInstallMessageHandler(previous);
    QVERIFY(gMessages.contains(QStringLiteral("marker")));
    for (const QString &message : std::as_const(gMessages)) QVERIFY(!message.contains(password));

    // Walks all files under scratch_, hidden ones and subfolders included, which covers the
    // certificate folders and the private keyring.
    QDirIterator files(scratch_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        const QString file = files.next();
        QVERIFY2(!testsupport::ReadAll(file).contains(password.toUtf8()), qPrintable(file));
        ++seen;
    }
    QVERIFY(seen >= 2);  // the certificate and its kept public part
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCertificateStore)
#include "test_certificate_store.moc"
