// The "Transmitir" road of one invoice: generation, signature and the batch text, timed in one
// process over an embedded database, against `xmlsec1 --sign` of the very document generated; in
// layout 4.00, as the program issues today, then in 3.10.
//
// Prints one line per layout and order size: medians of 7 runs, the ratio of generate+sign+batch to
// xmlsec1, the cost per item and the peak memory of the process while that size ran.
#include "bench/bench_fixture.h"

#include <QCoreApplication>
#include <QMap>

#include <cstdio>

namespace {

const QByteArray kNFeNamespace = "http://www.portalfiscal.inf.br/nfe";

// The document without its XML declaration.
QByteArray WithoutDeclaration(const QByteArray &xml) {
    qsizetype start = 0;
    if (xml.startsWith("<?xml")) start = xml.indexOf("?>") + 2;
    return xml.mid(start).trimmed();
}

// The enviNFe batch around one signed NFe, as the batch step will send it: 4.00 asks for the
// synchronous answer.
QByteArray BatchText(const QByteArray &signedNFe, qint64 idLote, Leiaute leiaute) {
    return "<enviNFe xmlns=\"" + kNFeNamespace + "\" versao=\"" + VersaoDoLeiaute(leiaute).toLatin1() + "\"><idLote>" +
           QByteArray::number(idLote) + "</idLote><indSinc>" + (leiaute == Leiaute::V400 ? "1" : "0") + "</indSinc>" +
           WithoutDeclaration(signedNFe) + "</enviNFe>";
}

void WriteBatch(const QString &signedPath, const QString &batchPath, qint64 idLote, Leiaute leiaute) {
    bench::WriteAll(batchPath, BatchText(bench::ReadAll(signedPath), idLote, leiaute));
}

struct Line {
    Leiaute leiaute = Leiaute::V400;
    int items = 0;
    bench::Timing generate, sign, batch, road, xmlsec;
    double peak = 0;
    double base = 0;  // resident memory when the runs started
    bool sameSignature = false;
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QList<int> sizes = bench::ReadArguments(argc, argv, {10, 100, 990});

    bench::RoadFixture fixture;
    QMap<int, int> orders;
    for (int n : sizes) {
        std::fprintf(stderr, "bench_road: inserting an order of %d items\n", n);
        orders[n] = fixture.InsertOrder(n);
    }

    QList<Line> lines;
    const QString loadBefore = bench::LoadAverage();
    qint64 idLote = 0;
    for (const Leiaute leiaute : {Leiaute::V400, Leiaute::V310}) {
        fixture.UseLayout(leiaute);
        for (int n : sizes) {
            std::fprintf(stderr, "bench_road: %d items in %s\n", n, qPrintable(VersaoDoLeiaute(leiaute)));
            const QString folder = fixture.Folder() + QStringLiteral("/road-%1").arg(n);
            const QString unsignedCopy = folder + QStringLiteral("-unsigned.xml");
            const QString signedPath = folder + QStringLiteral("-signed.xml");
            const QString batchPath = folder + QStringLiteral("-lote.xml");
            const QString templatePath = folder + QStringLiteral("-template.xml");
            const QString referencePath = folder + QStringLiteral("-xmlsec1.xml");

            // The first generation gives the order its number and key; the timed ones repeat it.
            const QString generated = fixture.Generate(orders[n]);
            const QByteArray unsignedNFe = bench::ReadAll(generated);
            bench::WriteAll(unsignedCopy, unsignedNFe);
            bench::WriteAll(templatePath, bench::SignatureTemplate(unsignedNFe));

            Line line;
            line.leiaute = leiaute;
            line.items = n;
            line.base = bench::ResetPeakMemory();
            line.generate = bench::MedianOf([&] { fixture.Generate(orders[n]); });
            line.sign = bench::MedianOf([&] { fixture.Sign(unsignedCopy, signedPath); });
            line.batch = bench::MedianOf([&] { WriteBatch(signedPath, batchPath, ++idLote, leiaute); });
            line.road = bench::MedianOf([&] {
                const QString path = fixture.Generate(orders[n]);
                fixture.Sign(path, path);
                WriteBatch(path, batchPath, ++idLote, leiaute);
            });
            line.peak = bench::PeakMemoryMiB();

            const QStringList xmlsecArguments =
                bench::XmlsecSignArguments(fixture.KeyPem(), fixture.CertificatePem(), templatePath, referencePath);
            QList<bench::Timing> runs;
            for (int i = 0; i < bench::Runs(); ++i) runs << bench::RunTool(QStringLiteral("xmlsec1"), xmlsecArguments);
            line.xmlsec = bench::Median(runs);
            // RSA PKCS#1 v1.5 signatures are deterministic: the same value means the same work was done.
            const QByteArray ours = bench::ElementText(bench::ReadAll(signedPath), "SignatureValue");
            line.sameSignature =
                !ours.isEmpty() && ours == bench::ElementText(bench::ReadAll(referencePath), "SignatureValue");
            lines << line;
        }
    }

    std::printf(
        "bench_road: medians of %d runs; times in ms as wall|processor; ratio and growth likewise; load "
        "average %s before, %s after\n",
        bench::Runs(), qPrintable(loadBefore), qPrintable(bench::LoadAverage()));
    std::printf("%6s %5s %13s %11s %9s %13s %11s %11s %8s %11s %14s %s\n", "layout", "items", "generate", "sign",
                "batch", "g+s+b", "xmlsec1", "ratio", "ms/item", "vs N=100", "peak(base) MiB", "same signature");
    for (const Line &l : lines) {
        std::optional<bench::Timing> hundred;
        for (const Line &other : lines) {
            if (other.items == 100 && other.leiaute == l.leiaute) hundred = other.road;
        }
        const QString growth = bench::GrowthAgainstHundred(l.road, l.items, hundred);
        std::printf("%6s %5d %13s %11s %9s %13s %11s %11s %8.3f %11s %7.1f(%5.1f) %s\n",
                    qPrintable(VersaoDoLeiaute(l.leiaute)), l.items, qPrintable(bench::Milliseconds(l.generate)),
                    qPrintable(bench::Milliseconds(l.sign)), qPrintable(bench::Milliseconds(l.batch)),
                    qPrintable(bench::Milliseconds(l.road)), qPrintable(bench::Milliseconds(l.xmlsec)),
                    qPrintable(bench::Ratio(l.road, l.xmlsec)), l.road.cpu * 1e3 / l.items, qPrintable(growth), l.peak,
                    l.base, l.sameSignature ? "yes" : "NO");
    }
    std::printf(
        "ms/item: processor time. goals at 990 items: ratio <= 1.5, vs N=100 <= 1.2, peak < 60 MiB; base: resident "
        "memory before the runs\n");
    std::fflush(stdout);
    return 0;
}
