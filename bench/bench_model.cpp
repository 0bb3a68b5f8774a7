// Reading a saved NF-e through the binding: load, every item read as the DANFE reads it, save; against
// `xmllint --noout` (parse) and `xmllint --output` (parse and write) of the same file.
//
// The documents are the program's own: generated from an embedded database and signed, as the
// issuing road leaves them.
#include "bench/bench_fixture.h"
#include "bench/bench_reading.h"
#include "nfe_model/nfe_v310.h"

#include <QCoreApplication>
#include <QMap>

#include <cstdio>

namespace {

// One row of the printed table for one order size, holding the median of each phase and the
// process's peak memory.
struct Line {
    int items = 0;
    bench::Timing load, read, save, total, noout, output;
    double peak = 0;
    double base = 0;  // resident memory when the runs started
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // When the command line names no size, 10, 100 and 990 items are used; the "vs N=100" column
    // needs 100 among the sizes.
    const QList<int> sizes = bench::ReadArguments(argc, argv, {10, 100, 990});

    bench::RoadFixture fixture;
    QMap<int, QString> documents;
    // Every document is generated and signed before any timing starts, so the database and signing
    // work stay out of the timed runs.
    for (int n : sizes) {
        std::fprintf(stderr, "bench_model: a signed document of %d items\n", n);
        const QString path = fixture.Folder() + QStringLiteral("/model-%1.xml").arg(n);
        fixture.Sign(fixture.Generate(fixture.InsertOrder(n)), path);
        documents[n] = path;
    }

    QList<Line> lines;
    const QString loadBefore = bench::LoadAverage();
    for (int n : sizes) {
        std::fprintf(stderr, "bench_model: %d items\n", n);
        const QString path = documents[n];
        const QString saved = fixture.Folder() + QStringLiteral("/model-%1-saved.xml").arg(n);
        const QString reference = fixture.Folder() + QStringLiteral("/model-%1-xmllint.xml").arg(n);
        Line line;
        line.items = n;
        // -1 means no run has finished yet; each later run must read the same item count as the
        // first, or the benchmark stops.
        qsizetype expected = -1;
        // Resetting here limits the peak to this size's load, read and save runs; the value
        // returned is the resident memory at this moment.
        line.base = bench::ResetPeakMemory();
        QList<bench::Timing> load, read, save, total;
        for (int run = 0; run < bench::Runs(); ++run) {
            // The pointer is declared inside the loop, so each run parses the file anew and drops
            // the previous run's document at the end of the iteration.
            std::shared_ptr<IXMLTNFe> nfe;
            qsizetype size = 0;
            const bench::Timing l = bench::Measure([&] { nfe = LoadNFe(path); });
            const bench::Timing r = bench::Measure([&] { size = bench::ReadItems(*nfe); });
            const bench::Timing s = bench::Measure([&] { nfe->OwnerDocument()->SaveToFile(saved); });
            if (expected >= 0 && size != expected) bench::Fail(QStringLiteral("the items read differ between runs"));
            expected = size;
            load << l;
            read << r;
            save << s;
            // The total is summed per run and its median is taken on its own, so it can differ
            // from the sum of the three phase medians.
            total << bench::Timing{l.wall + r.wall + s.wall, l.cpu + r.cpu + s.cpu};
        }
        line.load = bench::Median(load);
        line.read = bench::Median(read);
        line.save = bench::Median(save);
        line.total = bench::Median(total);
        // The peak is read before xmllint runs, and xmllint runs as separate child processes.
        line.peak = bench::PeakMemoryMiB();

        QList<bench::Timing> noout, output;
        for (int run = 0; run < bench::Runs(); ++run) {
            noout << bench::RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
            output << bench::RunTool(QStringLiteral("xmllint"), {QStringLiteral("--output"), reference, path});
        }
        line.noout = bench::Median(noout);
        line.output = bench::Median(output);
        lines << line;
    }

    std::printf(
        "bench_model: medians of %d runs; times in ms as wall|processor; ratio (l+r+s against xmllint "
        "--output) and growth likewise; load average %s before, %s after\n",
        bench::Runs(), qPrintable(loadBefore), qPrintable(bench::LoadAverage()));
    std::printf("%5s %11s %11s %11s %11s %11s %11s %11s %8s %11s %14s\n", "items", "load", "read", "save", "l+r+s",
                "--noout", "--output", "ratio", "ms/item", "vs N=100", "peak(base) MiB");
    // If no size is 100, this stays empty and GrowthAgainstHundred prints "-" for every row.
    std::optional<bench::Timing> hundred;
    for (const Line &l : lines) {
        if (l.items == 100) hundred = l.total;
    }
    for (const Line &l : lines) {
        const QString growth = bench::GrowthAgainstHundred(l.total, l.items, hundred);
        // The ms/item column is processor time: for example, a total of 0.0495 s of processor over
        // 990 items prints 0.050.
        std::printf("%5d %11s %11s %11s %11s %11s %11s %11s %8.3f %11s %7.1f(%5.1f)\n", l.items,
                    qPrintable(bench::Milliseconds(l.load)), qPrintable(bench::Milliseconds(l.read)),
                    qPrintable(bench::Milliseconds(l.save)), qPrintable(bench::Milliseconds(l.total)),
                    qPrintable(bench::Milliseconds(l.noout)), qPrintable(bench::Milliseconds(l.output)),
                    qPrintable(bench::Ratio(l.total, l.output)), l.total.cpu * 1e3 / l.items, qPrintable(growth),
                    l.peak, l.base);
    }
    std::printf(
        "ms/item: processor time. goals at 990 items: ratio <= 1.5, vs N=100 <= 1.2, peak < 60 MiB; base: resident "
        "memory before the runs\n");
    std::fflush(stdout);
    return 0;
}
