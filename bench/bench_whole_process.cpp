// The benchmarks as a user meets them. Each operation is done by a small program of its own
// (bench_run_road, bench_run_sign, bench_run_model, bench_run_danfe) as the program does it,
// started fresh for every run, against the reference tool on the very same document, the two in
// turn: program, reference, program, reference ... after one warm-up of each. Every child's
// processor time (user and system, all its threads), peak resident memory and wall time are the
// kernel's own accounting of the finished process (wait4); the table gives their medians, the
// ratio of the program's processor time to the reference's, the goals and whether they are met.
// Each row is printed as it is measured, and the whole table again at the end. The order list,
// which a running window answers, is measured in one process by bench_order_list.
//
// The documents: the benchmarks' mixed order of 100, 500 and 990 items (bench_fixture.cpp), issued
// with a fixed clock and random code, so that every run makes the same document byte for byte, in
// layout 4.00; the road runs in 3.10 too, and its instructions in 4.00 are set against 3.10's.
// With three sizes or more, growth rows compare what an item added costs between the two largest
// against what it costs between the two smallest, counted in instructions by callgrind (one more
// run of each program), which the machine's load does not move as it moves times: linear cost keeps
// them alike. Each row names its document: the items, and the DANFE's pages.
//
//   bench_whole_process [--runs=N] [--summary=<file>] [sizes ...]
//                                  7 runs of orders of 100, 500 and 990 items; --summary writes the
//                                  README table's rows of the rows with a goal to the file
//   bench_whole_process --smoke    10 items, one run, no goals: keeps it working
//
// The certificate's password is kept in the keyring, so it runs inside scripts/with-test-keyring.sh
// and writes only to that private keyring; anywhere else it does nothing and exits with 77.
//
// QVNFE_BENCH_WRAP="valgrind --tool=callgrind" (or strace, perf record ...) runs every run of the
// programs under that command, for a profile of the whole process; its figures are then the
// wrapper's.
#include "bench/bench_fixture.h"
#include "engine/configuration.h"
#include "tests/support/schema_validation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kSkipped = 77;

struct Command {
    QString program;
    QStringList arguments;
};

// Medians of the counted runs.
struct Measured {
    bench::Timing program;
    double programSystem = 0;  // of the program's processor time, the kernel's
    double programPeak = 0;
    std::optional<bench::Timing> reference;
};

struct Row {
    QString operation;
    int items = 0;
    Measured measured;
    QString reference;        // the reference tool, empty when none
    QString goal;             // empty: no goal at this size
    std::optional<bool> met;  // nothing when there is no goal
    QString document;         // what was measured: "990 items, 26 pages", "100000 orders"
    // Instructions of one run of the program, and against the reference's, counted by callgrind:
    // the load moves the times and their ratio, not these; a ratio's goal is judged by them.
    double instructions = 0;
    std::optional<double> countedRatio;
};

const char *kRowFormat = "%-30s %-19s %9s %8s %8s %6s  %-21s %8s %6s %8s  %-27s %s\n";

QString Worker(const char *name) { return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name; }

QString Items(int n) { return QStringLiteral("%1 items").arg(n); }

// The pages of a PDF file: its page objects.
int PdfPages(const QByteArray &pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    int pages = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next()) ++pages;
    return pages;
}

bench::Timing MedianTiming(const QList<bench::ChildRun> &runs) {
    QList<bench::Timing> timings;
    for (const bench::ChildRun &run : runs) timings << run.time;
    return bench::Median(timings);
}

double MedianOf(const QList<bench::ChildRun> &runs, double bench::ChildRun::*figure) {
    QList<double> figures;
    for (const bench::ChildRun &run : runs) figures << run.*figure;
    return bench::Median(figures);
}

// The program and the reference in turn, one warm-up of each and then `runs` counted of each.
// `prepare` runs before every run of the program, `check` after it (with the run's number, 0 for
// the warm-up); neither is counted.
Measured Alternate(const Command &program, const std::optional<Command> &reference, int runs,
                   const std::function<void()> &prepare, const std::function<void(int)> &check) {
    QList<bench::ChildRun> programRuns, referenceRuns;
    QStringList wrapped = qEnvironmentVariable("QVNFE_BENCH_WRAP").split(u' ', Qt::SkipEmptyParts);
    wrapped << program.program << program.arguments;
    for (int run = 0; run <= runs; ++run) {
        if (prepare) prepare();
        const bench::ChildRun ours = bench::RunChild(wrapped.first(), wrapped.mid(1));
        if (check) check(run);
        if (run > 0) programRuns << ours;
        if (!reference) continue;
        const bench::ChildRun theirs = bench::RunChild(reference->program, reference->arguments);
        if (run > 0) referenceRuns << theirs;
    }
    Measured measured;
    measured.program = MedianTiming(programRuns);
    measured.programSystem = MedianOf(programRuns, &bench::ChildRun::systemCpu);
    measured.programPeak = MedianOf(programRuns, &bench::ChildRun::peakMiB);
    if (reference) measured.reference = MedianTiming(referenceRuns);
    return measured;
}

// The only file in `folder`.
QString OnlyFile(const QString &folder) {
    const QStringList files = QDir(folder).entryList(QDir::Files);
    if (files.size() != 1)
        bench::Fail(QStringLiteral("expected one file in %1, found %2").arg(folder).arg(files.size()));
    return folder + QLatin1Char('/') + files.first();
}

void SameBytes(const QString &what, const QByteArray &got, const QByteArray &expected) {
    if (got == expected) return;
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    bench::Fail(QStringLiteral("%1 differs from the first run's at byte %2: \"%3\" instead of \"%4\"")
                    .arg(what)
                    .arg(at)
                    .arg(QString::fromUtf8(got.mid(std::max<qsizetype>(at - 40, 0), 80)),
                         QString::fromUtf8(expected.mid(std::max<qsizetype>(at - 40, 0), 80))));
}

class WholeProcess {
public:
    // `goals`: the goals and the growth rows, whose instructions callgrind counts.
    WholeProcess(bench::RoadFixture &fixture, int runs, bool goals) : fixture_(fixture), runs_(runs), goals_(goals) {}

    // The orders, inserted before the database is closed for the children.
    void InsertOrders(const QList<int> &sizes) {
        for (int n : sizes) {
            std::fprintf(stderr, "bench_whole_process: inserting an order of %d items\n", n);
            orders_[n] = fixture_.InsertOrder(n);
        }
        fixture_.CloseDatabase();
        snapshot_ = fixture_.Folder() + QStringLiteral("/snapshot.gdb");
        if (!QFile::copy(fixture_.DatabasePath(), snapshot_)) bench::Fail(QStringLiteral("no database snapshot"));
        configuration_ = bench::ReadAll(CreateIniFile());
    }

    void Measure(int n) {
        std::fprintf(stderr, "bench_whole_process: %d items\n", n);
        // 3.10 first: the documents that the other operations take are those of 4.00.
        Road(n, Leiaute::V310);
        Road(n, Leiaute::V400);
        Danfe(n);
        Sign(n);
        Model(n);
    }

    // The table's head; each row is printed as it is measured, and the whole table again at the end.
    static void PrintHead() {
        std::printf(kRowFormat, "operation", "document", "program", "of it", "wall", "peak", "reference", "ref",
                    "ratio", "counted", "goal", "met");
        std::printf(kRowFormat, "", "", "ms", "system", "ms", "MiB", "", "ms", "", "ratio", "", "");
        std::fflush(stdout);
    }

    static void PrintRow(const Row &row) {
        const Measured &m = row.measured;
        const auto number = [](double value, int decimals = 1) { return QString::number(value, 'f', decimals); };
        std::printf(kRowFormat, qPrintable(row.operation), qPrintable(row.document),
                    qPrintable(number(m.program.cpu * 1e3)),
                    qPrintable(m.programPeak > 0 ? number(m.programSystem * 1e3) : QStringLiteral("-")),
                    qPrintable(number(m.program.wall * 1e3)),
                    qPrintable(m.programPeak > 0 ? number(m.programPeak) : QStringLiteral("-")),
                    qPrintable(row.reference), qPrintable(m.reference ? number(m.reference->cpu * 1e3) : QString()),
                    qPrintable(m.reference ? number(m.program.cpu / m.reference->cpu, 2) : QString()),
                    qPrintable(row.countedRatio ? number(*row.countedRatio, 2) : QString()),
                    qPrintable(row.goal.isEmpty() ? QStringLiteral("-") : row.goal), qPrintable(Met(row)));
        std::fflush(stdout);
    }

    void Print(const QString &loadBefore, const QString &loadAfter) const {
        std::printf(
            "\nWhole-process benchmarks: medians of %d runs each, program and reference in turn, each run a fresh "
            "process\n",
            runs_);
        std::printf("load average %s before, %s after; %d processors\n", qPrintable(loadBefore), qPrintable(loadAfter),
                    QThread::idealThreadCount());
        PrintHead();
        for (const Row &row : rows_) PrintRow(row);
        std::printf(
            "program, ref: processor time (user + system, all threads) of the whole process; ratio: program against "
            "reference; counted ratio: the same in instructions (callgrind), by which a ratio's goal is judged; "
            "wall: the program's\n");
        std::fflush(stdout);
    }

    // The README table's rows of the rows with a goal.
    void WriteSummary(const QString &path) const {
        QByteArray lines;
        for (const Row &row : rows_) {
            if (!row.met) continue;
            const Measured &m = row.measured;
            QString counted = row.instructions > 0 ? QStringLiteral("%1 M").arg(row.instructions / 1e6, 0, 'f', 1)
                                                   : QStringLiteral("-");
            if (row.countedRatio)
                counted += QStringLiteral(", ratio %1 against %2").arg(*row.countedRatio, 0, 'f', 2).arg(row.reference);
            lines += QStringLiteral("| %1 | %2 | %3 ms | %4 ms | %5 | %6 | %7 |\n")
                         .arg(row.operation, row.document)
                         .arg(m.program.wall * 1e3, 0, 'f', 1)
                         .arg(m.program.cpu * 1e3, 0, 'f', 1)
                         .arg(counted, row.goal, Met(row))
                         .toUtf8();
        }
        bench::WriteAll(path, lines);
    }

    // Whether the cost grows linearly with the items: what each item added costs between the two
    // largest sizes against what it costs between the two smallest (500 to 990 against 100 to 500
    // by default), in instructions. The start-up, which every run pays once whatever its size, drops
    // out of both; a cost per item at 990 against the one at 100 would have the start-up hide growth.
    void PrintGrowth() const {
        if (instructions_.isEmpty()) return;
        std::printf(
            "\nGrowth, counted: instructions of one run of each program (callgrind), which the load does not "
            "move\n");
        const char *format = "%-30s %-36s %-22s %-22s %6s  %-16s %s\n";
        std::printf(format, "operation", "M instructions at each size", "per item added", "per item added", "ratio",
                    "goal", "met");
        for (auto op = instructions_.begin(); op != instructions_.end(); ++op) {
            const QMap<int, double> &bySize = op.value();
            const QList<int> sizes = bySize.keys();
            if (sizes.size() < 3) continue;
            const int small = sizes.first(), middle = sizes[sizes.size() - 2], large = sizes.last();
            QStringList counts;
            for (int n : sizes) counts << QStringLiteral("%1: %2").arg(n).arg(bySize[n] / 1e6, 0, 'f', 1);
            const auto perAddedItem = [&](int from, int to) { return (bySize[to] - bySize[from]) / (to - from); };
            const double before = perAddedItem(small, middle), after = perAddedItem(middle, large);
            const double ratio = after / before;
            std::printf(
                format, qPrintable(op.key()), qPrintable(counts.join(QStringLiteral(", "))),
                qPrintable(QStringLiteral("%1 to %2: %3 K").arg(small).arg(middle).arg(before / 1e3, 0, 'f', 0)),
                qPrintable(QStringLiteral("%1 to %2: %3 K").arg(middle).arg(large).arg(after / 1e3, 0, 'f', 0)),
                qPrintable(QString::number(ratio, 'f', 2)), "<= 1.2 (linear)", ratio <= 1.2 ? "yes" : "NO");
        }
        PrintLayouts();
        std::fflush(stdout);
    }

private:
    // The road's instructions in layout 4.00 against 3.10 at each size: the document of 4.00 carries
    // a little more, and its road must cost no more than a tenth more.
    void PrintLayouts() const {
        const QMap<int, double> v400 = instructions_.value(RoadOperation(Leiaute::V400));
        const QMap<int, double> v310 = instructions_.value(RoadOperation(Leiaute::V310));
        if (v400.isEmpty() || v310.isEmpty()) return;
        std::printf("\nThe road in 4.00 against 3.10, counted: M instructions of one run of bench_run_road\n");
        const char *format = "%-8s %-12s %-12s %6s  %-8s %s\n";
        std::printf(format, "items", "4.00", "3.10", "ratio", "goal", "met");
        for (auto it = v400.cbegin(); it != v400.cend(); ++it) {
            if (!v310.contains(it.key())) continue;
            const double ratio = it.value() / v310[it.key()];
            std::printf(format, qPrintable(QString::number(it.key())),
                        qPrintable(QString::number(it.value() / 1e6, 'f', 1)),
                        qPrintable(QString::number(v310[it.key()] / 1e6, 'f', 1)),
                        qPrintable(QString::number(ratio, 'f', 3)), "<= 1.1", ratio <= 1.1 ? "yes" : "NO");
        }
    }

    static QString Met(const Row &row) {
        return !row.met ? QStringLiteral("-") : *row.met ? QStringLiteral("yes") : QStringLiteral("NO");
    }

    void Add(const Row &row) {
        rows_ << row;
        PrintRow(row);
    }

    // The program's and the reference's instructions at this size, counted in one more run of each
    // after `prepare`: their ratio, which the load does not move.
    std::optional<double> CountedRatio(const QString &operation, int n, const Command &reference,
                                       const std::function<void()> &prepare = {}) {
        if (!goals_ || !instructions_.value(operation).contains(n)) return std::nullopt;
        std::fprintf(stderr, "bench_whole_process: %s of %d items under callgrind\n", qPrintable(reference.program),
                     n);
        if (prepare) prepare();
        return instructions_[operation][n] / bench::CountInstructions(reference.program, reference.arguments);
    }

    static QString RoadOperation(Leiaute leiaute) {
        return leiaute == Leiaute::V400 ? QStringLiteral("generate + sign + batch")
                                        : QStringLiteral("generate + sign + batch (3.10)");
    }

    void Goal(Row &row, bool met, const QString &goal) const {
        if (!goals_) return;
        row.goal = goal;
        row.met = met;
    }

    // The program's instructions at this size, counted in one more run after `prepare`.
    void CountInstructions(const QString &operation, int n, const Command &program,
                           const std::function<void()> &prepare = {}) {
        if (!goals_) return;
        std::fprintf(stderr, "bench_whole_process: %s of %d items under callgrind\n", qPrintable(operation), n);
        if (prepare) prepare();
        instructions_[operation][n] = bench::CountInstructions(program.program, program.arguments);
    }

    QString File(const QString &name, int n) const {
        return fixture_.Folder() + QStringLiteral("/%1-%2.xml").arg(name).arg(n);
    }

    // The database, the configuration (which holds the next invoice number) and the issuer's
    // folder as they were before the first run.
    void Restore() const {
        if (!QFile::remove(fixture_.DatabasePath()) || !QFile::copy(snapshot_, fixture_.DatabasePath()))
            bench::Fail(QStringLiteral("database not restored"));
        bench::WriteAll(CreateIniFile(), configuration_);
        QDir(fixture_.IssuerFolder()).removeRecursively();
    }

    // Generation, signature and batch of the order by the road in `leiaute`, from the same database
    // each run.
    void Road(int n, Leiaute leiaute) {
        const QString month = fixture_.IssuerFolder() + QStringLiteral("/122015/");
        const auto restore = [this, leiaute] {
            Restore();
            fixture_.UseLayout(leiaute);
        };
        QByteArray firstSigned, firstBatch;
        const Command program{Worker("bench_run_road"), {QString::number(orders_[n])}};
        const Command xmlsec{
            QStringLiteral("xmlsec1"),
            bench::XmlsecSignArguments(fixture_.KeyPem(), fixture_.CertificatePem(),
                                       File(QStringLiteral("template"), n), File(QStringLiteral("xmlsec1"), n))};
        const auto check = [&](int run) {
            const QByteArray signedNFe = bench::ReadAll(OnlyFile(month + QStringLiteral("2. Assinadas_ATransmitir")));
            const QByteArray batch = bench::ReadAll(OnlyFile(month + QStringLiteral("2.1 Lote")));
            if (run > 0) {
                SameBytes(QStringLiteral("the signed document"), signedNFe, firstSigned);
                SameBytes(QStringLiteral("the batch"), batch, firstBatch);
                return;
            }
            firstSigned = signedNFe;
            firstBatch = batch;
            bench::WriteAll(File(QStringLiteral("signed"), n), signedNFe);
            bench::WriteAll(File(QStringLiteral("unsigned"), n), bench::WithoutSignature(signedNFe));
            bench::WriteAll(File(QStringLiteral("template"), n),
                            bench::SignatureTemplate(bench::WithoutSignature(signedNFe)));
        };
        Row row{RoadOperation(leiaute),
                n,
                Alternate(program, xmlsec, runs_, restore, check),
                QStringLiteral("xmlsec1 --sign"),
                {},
                {},
                Items(n),
                0,
                std::nullopt};
        CountInstructions(row.operation, n, program, restore);
        row.instructions = instructions_.value(row.operation).value(n);
        // RSA PKCS#1 v1.5 signatures are deterministic: the same value means the same work was done.
        if (bench::ElementText(firstSigned, "SignatureValue") !=
            bench::ElementText(bench::ReadAll(File(QStringLiteral("xmlsec1"), n)), "SignatureValue"))
            bench::Fail(QStringLiteral("xmlsec1 signed the document otherwise than the program"));
        if (n >= 990 && leiaute == Leiaute::V400) {
            row.countedRatio = CountedRatio(row.operation, n, xmlsec);
            const double ratio = row.countedRatio.value_or(row.measured.program.cpu / row.measured.reference->cpu);
            Goal(row, ratio <= 2.1 && row.measured.programPeak < 60, QStringLiteral("counted ratio <= 2.1, peak < 60 MiB"));
            Add(row);
            Row stretch = row;
            stretch.operation = QStringLiteral("generate + sign + batch");
            Goal(stretch, ratio <= 1.5, QStringLiteral("counted ratio <= 1.5 (the aim)"));
            aims_ << stretch;
            return;
        }
        Add(row);
    }

    // The DANFE of the order signed by the last run of the road.
    void Danfe(int n) {
        const Command program{Worker("bench_run_danfe"), {QString::number(orders_[n])}};
        const QString folder = fixture_.IssuerFolder() + QStringLiteral("/122015/DANFE");
        int pages = 0;
        const auto check = [&](int) { pages = PdfPages(bench::ReadAll(OnlyFile(folder))); };
        Row row{QStringLiteral("DANFE"),
                n,
                Alternate(program, std::nullopt, runs_, {}, check),
                {},
                {},
                {},
                QStringLiteral("%1, %2 pages").arg(Items(n)).arg(pages),
                0,
                std::nullopt};
        CountInstructions(row.operation, n, program);
        row.instructions = instructions_.value(row.operation).value(n);
        if (n >= 990) Goal(row, row.measured.program.cpu < 1.0, QStringLiteral("< 1000 ms"));
        Add(row);
    }

    // The signature alone of the generated document, against xmlsec1 on the same document.
    void Sign(int n) {
        const QString target = File(QStringLiteral("sign"), n);
        const QByteArray expected = bench::ReadAll(File(QStringLiteral("signed"), n));
        const Command program{Worker("bench_run_sign"), {target}};
        const Command xmlsec{
            QStringLiteral("xmlsec1"),
            bench::XmlsecSignArguments(fixture_.KeyPem(), fixture_.CertificatePem(),
                                       File(QStringLiteral("template"), n), File(QStringLiteral("xmlsec1"), n))};
        const QByteArray unsignedNFe = bench::ReadAll(File(QStringLiteral("unsigned"), n));
        const auto check = [&](int) {
            SameBytes(QStringLiteral("the document signed alone"), bench::ReadAll(target), expected);
        };
        Row row{QStringLiteral("sign"),
                n,
                Alternate(
                    program, xmlsec, runs_, [&] { bench::WriteAll(target, unsignedNFe); }, check),
                QStringLiteral("xmlsec1 --sign"),
                {},
                {},
                Items(n),
                0,
                std::nullopt};
        CountInstructions(row.operation, n, program, [&] { bench::WriteAll(target, unsignedNFe); });
        row.instructions = instructions_.value(row.operation).value(n);
        if (n >= 990) {
            row.countedRatio = CountedRatio(row.operation, n, xmlsec);
            const double ratio = row.countedRatio.value_or(row.measured.program.cpu / row.measured.reference->cpu);
            Goal(row, ratio <= 1.26, QStringLiteral("counted ratio <= 1.26 (as before)"));
        }
        Add(row);
    }

    // Load, every item read, save of the signed document, against xmllint on the same document.
    void Model(int n) {
        const QString source = File(QStringLiteral("signed"), n);
        const QString saved = File(QStringLiteral("saved"), n);
        const Command program{Worker("bench_run_model"), {source, saved}};
        const Command xmllint{QStringLiteral("xmllint"),
                              {QStringLiteral("--output"), File(QStringLiteral("xmllint"), n), source}};
        // What is read must leave the document as it was: the saved one is valid and the same in
        // every run.
        QByteArray first;
        const auto check = [&](int run) {
            if (run == 0) {
                first = bench::ReadAll(saved);
                const QString refused = testsupport::ValidateAgainstSchema(
                    first, testsupport::SchemasDir() + QStringLiteral("/PL_010_V1.30/nfe_v4.00.xsd"));
                if (!refused.isEmpty())
                    bench::Fail(QStringLiteral("the saved document of %1 items is refused: %2").arg(n).arg(refused));
            }
            SameBytes(QStringLiteral("the saved document"), bench::ReadAll(saved), first);
        };
        Row row{QStringLiteral("load + read + save"),
                n,
                Alternate(program, xmllint, runs_, {}, check),
                QStringLiteral("xmllint --output"),
                {},
                {},
                Items(n),
                0,
                std::nullopt};
        CountInstructions(row.operation, n, program);
        row.instructions = instructions_.value(row.operation).value(n);
        if (n >= 990) {
            row.countedRatio = CountedRatio(row.operation, n, xmllint);
            const double ratio = row.countedRatio.value_or(row.measured.program.cpu / row.measured.reference->cpu);
            Goal(row, ratio <= 1.5, QStringLiteral("counted ratio <= 1.5"));
        }
        Add(row);
    }

public:
    // The aims beyond the musts, after the rows.
    void AddAims() { rows_ << aims_; }

private:
    bench::RoadFixture &fixture_;
    const int runs_;
    const bool goals_;
    QString snapshot_;
    QByteArray configuration_;
    QMap<int, int> orders_;
    QList<Row> rows_;
    QList<Row> aims_;
    QMap<QString, QMap<int, double>> instructions_;  // by operation and items
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("QVNFE_TEST_KEYRING") != QLatin1String("1")) {
        std::fprintf(stderr,
                     "bench_whole_process: the certificate's password goes into a keyring; run it inside "
                     "scripts/with-test-keyring.sh\n");
        return kSkipped;
    }
    const bool smoke = argc == 2 && QByteArray(argv[1]) == "--smoke";
    QList<int> sizes = {10};
    QString summary;
    if (smoke) {
        char runsOnce[] = "--runs=1";
        char *once[] = {argv[0], runsOnce};
        bench::ReadArguments(2, once, {});
    } else {
        std::vector<char *> rest;
        for (int i = 0; i < argc; ++i) {
            if (QByteArray(argv[i]).startsWith("--summary="))
                summary = QString::fromLocal8Bit(QByteArray(argv[i]).mid(10));
            else
                rest.push_back(argv[i]);
        }
        sizes = bench::ReadArguments(int(rest.size()), rest.data(), {100, 500, 990});
    }

    bench::RoadFixture fixture(bench::RoadFixture::Session::KeepBus);
    const QString installed = fixture.InstallCertificate();
    if (!installed.isEmpty()) bench::Fail(installed);
    WholeProcess whole(fixture, bench::Runs(), !smoke);
    whole.InsertOrders(sizes);

    const QString loadBefore = bench::LoadAverage();
    std::printf("Whole-process benchmarks, each row as it is measured (load average %s):\n", qPrintable(loadBefore));
    WholeProcess::PrintHead();
    for (int n : sizes) whole.Measure(n);
    const QString loadAfter = bench::LoadAverage();
    whole.AddAims();
    whole.Print(loadBefore, loadAfter);
    whole.PrintGrowth();
    if (!summary.isEmpty()) whole.WriteSummary(summary);
    return 0;
}
