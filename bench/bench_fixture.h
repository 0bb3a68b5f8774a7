// What the benchmarks share: an application folder and an embedded database of their own holding an
// issuer, a customer and orders of any number of items; a test certificate; the generated and signed
// documents; timing, medians, peak memory and the reference tools run as child processes.
#pragma once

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

inline constexpr int kRuns = 7;

// Wall and processor time of one run, in seconds. On a busy machine the processor time (all
// threads of this process, or of the child) moves less than the wall time.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing Measure(const std::function<void()> &work);
// The medians (each on its own) of `kRuns` runs of `work`.
Timing MedianOf(const std::function<void()> &work, int runs = kRuns);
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

// Runs a program to its end; the wall time includes its start, as a user running it would see.
// Stops the benchmark when it fails.
Timing RunTool(const QString &program, const QStringList &arguments);

// Stops the benchmark with `message`.
[[noreturn]] void Fail(const QString &message);

class RoadFixture {
public:
    // The application folder (QVNFE_HOME), its configuration, the database with the issuer and the
    // customer, the test certificate and its PEM files.
    RoadFixture();
    ~RoadFixture();

    // An order of `items` items, the tax situations taken in turn; every tenth item is imported
    // with one declaration of two additions.
    int InsertOrder(int items);

    // GerarXMLNFe of the order, with a fixed clock and random code; the path of the saved file.
    QString Generate(int codPedidos);
    // Loads `unsigned`, signs it with the test certificate and saves it at `signedPath`.
    void Sign(const QString &unsignedPath, const QString &signedPath);

    TDM1 &Dm() { return database_.Dm(); }
    QString Folder() const { return home_.path(); }
    QString KeyPem() const { return home_.filePath(QStringLiteral("key.pem")); }
    QString CertificatePem() const { return home_.filePath(QStringLiteral("certificate.pem")); }

private:
    int Insert(const QString &table, const QList<std::pair<QString, QVariant>> &values, const QString &keyColumn);

    QTemporaryDir home_;
    testsupport::TestDatabase database_;
    int codEmitente_ = 0;
    int codCliente_ = 0;
    std::unique_ptr<CertificateWithKey> certificate_;
};

}  // namespace bench
