// What the benchmarks share: an application folder and an embedded database of their own holding an
// issuer, a customer and orders of any number of items; a test certificate; the generated and signed
// documents; timing, medians, peak memory and the programs run as child processes.
#pragma once

#include "common/layout_version.h"
#include "engine/database/dm1.h"
#include "engine/generation/gerar_xml_nfe.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct CertificateWithKey;

namespace bench {

// Runs of each measurement: 7 unless the command line says otherwise.
int Runs();
// Reads "--runs=N" and the order sizes (numbers) from the command line; `defaults` when it names
// no size.
QList<int> ReadArguments(int argc, char **argv, const QList<int> &defaults);

// Wall and processor time of one run, in seconds. On a busy machine the processor time (all
// threads of this process, or of the child) moves less than the wall time.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing Measure(const std::function<void()> &work);
// The medians (each on its own) of `runs` (default Runs()) runs of `work`.
Timing MedianOf(const std::function<void()> &work, int runs = 0);
Timing Median(const QList<Timing> &timings);
double Median(QList<double> values);

// "wall|processor" in milliseconds, one decimal.
QString Milliseconds(const Timing &t);
// "wall|processor" of a against b, two decimals.
QString Ratio(const Timing &a, const Timing &b);
// The time per item of `total` for `items` items against that of the run with 100 items; "-" for
// that run itself or when there is none.
QString GrowthAgainstHundred(const Timing &total, int items, const std::optional<Timing> &hundredTotal);

// Peak resident memory of this process since the last ResetPeakMemory(), in MiB. The reset gives
// the resident memory at that moment (the database engine's cache, the libraries).
double PeakMemoryMiB();
double ResetPeakMemory();

// One finished child process: its wall time from start to end, its own processor time (user and
// system, all threads) and its peak resident memory, as the kernel accounts them.
struct ChildRun {
    Timing time;
    double systemCpu = 0;  // the part of time.cpu spent in the kernel
    double peakMiB = 0;
};

// Runs a program to its end through bench_measure (beside the running benchmark), its output into
// `output` (thrown away when empty); the wall time includes its start, as a user running it would
// see. Stops the benchmark when it fails.
ChildRun RunChild(const QString &program, const QStringList &arguments, const QString &output = QString());
// The same, started directly: the processor and wall time only.
Timing RunTool(const QString &program, const QStringList &arguments);

// The load average of the last 1, 5 and 15 minutes ("0.52 0.61 0.70"), for every timed table: on a
// shared machine the times move with it.
QString LoadAverage();

// The instructions a program runs to its end, counted by callgrind (scripts/install-bench-deps.sh
// installs it): unlike its time, the count does not move with the load, so growth is read from it.
// Stops the benchmark when the program fails or callgrind is missing.
double CountInstructions(const QString &program, const QStringList &arguments);

// Asks, in the header of the local database `path`, for `pages` of page cache from its next opening
// on, and sets whether each page written waits for the disk, at once for every connection of this
// process. A fixture is filled with its writes unforced (a throwaway file: a crash meanwhile only
// means making it again) and left forced, as the program's databases are. Stops the benchmark when
// it cannot.
void SetDatabaseHeader(const QString &path, int pages, bool forcedWrites);
// The page cache a fixture of 100,000 orders is filled with: 1 GiB of 8 KiB pages, the whole file.
constexpr int kFillCachePages = 131072;

// Stops the benchmark with `message`.
[[noreturn]] void Fail(const QString &message);

// A whole file; stops the benchmark when it cannot be read or written (written whole or not at all).
QByteArray ReadAll(const QString &path);
void WriteAll(const QString &path, const QByteArray &bytes);

// The unsigned document with the template of the signature the program makes (Canonical XML 1.0,
// RSA-SHA1, one reference to the infNFe with the enveloped and C14N transforms, SHA-1 digest, the
// signer's certificate in X509Data), for `xmlsec1 --sign`.
QByteArray SignatureTemplate(const QByteArray &unsignedNFe);
// The signed document without its signature: the document as generated.
QByteArray WithoutSignature(const QByteArray &signedNFe);
// The arguments of `xmlsec1 --sign` of `templatePath` into `output` with the key and certificate.
QStringList XmlsecSignArguments(const QString &keyPem, const QString &certificatePem, const QString &templatePath,
                                const QString &output);
// The text of the first `element`, without the line breaks xmlsec1 puts into base64 values.
QByteArray ElementText(const QByteArray &xml, const QByteArray &element);

class RoadFixture {
public:
    // Whether the process keeps its session bus (with the keyring the whole-process runs read the
    // certificate's password from) or is cut off from it (nobody to ask, nothing to keep).
    enum class Session { WithoutBus, KeepBus };

    // The application folder (QVNFE_HOME), its configuration naming the database, the database
    // with the issuer and the customer, the test certificate and its PEM files.
    explicit RoadFixture(Session session = Session::WithoutBus);
    ~RoadFixture();

    // An order of `items` items, the tax situations taken in turn; every tenth item is imported
    // with one declaration of two additions.
    int InsertOrder(int items);

    // The layout the documents are generated in from now on, here and by the road's programs
    // ([NFe] VersaoXML); 3.10 until told otherwise.
    void UseLayout(Leiaute leiaute);
    Leiaute Layout() const { return leiaute_; }

    // GerarXMLNFe of the order in the fixture's layout, with a fixed clock and random code; the path
    // of the saved file.
    QString Generate(int codPedidos);
    // Loads `unsigned`, signs it with the test certificate and saves it at `signedPath`.
    void Sign(const QString &unsignedPath, const QString &signedPath);

    // The certificate as the program finds it: "Certificados/benchmark.pfx" remembered as the
    // default in DefCertificado.res, its password kept in the keyring until the fixture goes.
    // Empty on success, else the reason.
    QString InstallCertificate();
    // Commits and closes this process's connection, so that another process's embedded engine may
    // open the database file.
    void CloseDatabase();

    TDM1 &Dm() { return database_.Dm(); }
    QString DatabasePath() const { return database_.Path(); }
    // The issuer's document folder, where the road writes its month folders.
    QString IssuerFolder() const { return home_.filePath(QStringLiteral("emitente")); }
    QString Folder() const { return home_.path(); }
    QString KeyPem() const { return home_.filePath(QStringLiteral("key.pem")); }
    QString CertificatePem() const { return home_.filePath(QStringLiteral("certificate.pem")); }

private:
    int Insert(const QString &table, const QList<std::pair<QString, QVariant>> &values, const QString &keyColumn);

    QTemporaryDir home_;
    QString keptPassword_;  // the keyring entry InstallCertificate wrote
    testsupport::TestDatabase database_;
    int codEmitente_ = 0;
    int codCliente_ = 0;
    Leiaute leiaute_ = Leiaute::V310;
    testsupport::TestCertificate company_;
    std::unique_ptr<CertificateWithKey> certificate_;
};

}  // namespace bench
