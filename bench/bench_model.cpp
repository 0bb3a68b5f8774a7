// Reading a saved NF-e through the binding: load, every item read through the getters, save; against
// `xmllint --noout` (parse) and `xmllint --output` (parse and write) of the same file.
//
// The documents are the program's own: generated from an embedded database and signed, as the
// issuing road leaves them.
#include "bench/bench_fixture.h"
#include "nfe_model/nfe_v310.h"

#include <QCoreApplication>
#include <QMap>

#include <cstdio>

namespace {

// Text of every element under `node` (the tax groups are read without creating absent ones).
qsizetype ReadTree(const std::shared_ptr<IXMLNode> &node) {
    if (node->IsTextElement()) return node->Text().size();
    qsizetype size = 0;
    const int count = node->ChildNodeCount();
    for (int i = 0; i < count; ++i) size += ReadTree(node->ChildNode(i));
    return size;
}

// Every item read through the getters; the total length of what was read, so nothing is skipped.
qsizetype ReadItems(IXMLTNFe &nfe) {
    qsizetype size = 0;
    const std::shared_ptr<IXMLInfNFe> inf = nfe.Get_infNFe();
    const std::shared_ptr<IXMLDetList> dets = inf->Get_det();
    const int count = dets->Count();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<IXMLDet> det = dets->Get_Item(i);
        size += det->Get_nItem().size();
        const std::shared_ptr<IXMLProd> prod = det->Get_prod();
        for (const QString &text : {prod->Get_cProd(), prod->Get_cEAN(), prod->Get_xProd(), prod->Get_NCM(),
                                    prod->Get_CFOP(), prod->Get_uCom(), prod->Get_qCom(), prod->Get_vUnCom(),
                                    prod->Get_vProd(), prod->Get_cEANTrib(), prod->Get_uTrib(), prod->Get_qTrib(),
                                    prod->Get_vUnTrib(), prod->Get_vDesc(), prod->Get_vOutro(), prod->Get_indTot()}) {
            size += text.size();
        }
        const std::shared_ptr<IXMLDIList> dis = prod->Get_DI();
        const int diCount = dis->Count();
        for (int d = 0; d < diCount; ++d) {
            const std::shared_ptr<IXMLDI> di = dis->Get_Item(d);
            size += di->Get_nDI().size() + di->Get_dDI().size() + di->Get_xLocDesemb().size() +
                    di->Get_UFDesemb().size() + di->Get_dDesemb().size() + di->Get_tpViaTransp().size() +
                    di->Get_vAFRMM().size() + di->Get_tpIntermedio().size() + di->Get_cExportador().size();
            const std::shared_ptr<IXMLAdiList> adis = di->Get_adi();
            const int adiCount = adis->Count();
            for (int a = 0; a < adiCount; ++a) {
                const std::shared_ptr<IXMLAdi> adi = adis->Get_Item(a);
                size += adi->Get_nAdicao().size() + adi->Get_nSeqAdic().size() + adi->Get_cFabricante().size() +
                        adi->Get_vDescDI().size();
            }
        }
        const std::shared_ptr<IXMLImposto> imposto = det->Get_imposto();
        size += imposto->Get_vTotTrib().size();
        size += ReadTree(imposto);
    }
    return size;
}

struct Line {
    int items = 0;
    bench::Timing load, read, save, total, noout, output;
    double peak = 0;
    double base = 0;  // resident memory when the runs started
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes = {10, 100, 990};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes << QByteArray(argv[i]).toInt();
    }

    bench::RoadFixture fixture;
    QMap<int, QString> documents;
    for (int n : sizes) {
        std::fprintf(stderr, "bench_model: a signed document of %d items\n", n);
        const QString path = fixture.Folder() + QStringLiteral("/model-%1.xml").arg(n);
        fixture.Sign(fixture.Generate(fixture.InsertOrder(n)), path);
        documents[n] = path;
    }

    QList<Line> lines;
    for (int n : sizes) {
        std::fprintf(stderr, "bench_model: %d items\n", n);
        const QString path = documents[n];
        const QString saved = fixture.Folder() + QStringLiteral("/model-%1-saved.xml").arg(n);
        const QString reference = fixture.Folder() + QStringLiteral("/model-%1-xmllint.xml").arg(n);
        Line line;
        line.items = n;
        qsizetype expected = -1;
        line.base = bench::ResetPeakMemory();
        QList<bench::Timing> load, read, save, total;
        for (int run = 0; run < bench::kRuns; ++run) {
            std::shared_ptr<IXMLTNFe> nfe;
            qsizetype size = 0;
            const bench::Timing l = bench::Measure([&] { nfe = LoadNFe(path); });
            const bench::Timing r = bench::Measure([&] { size = ReadItems(*nfe); });
            const bench::Timing s = bench::Measure([&] { nfe->OwnerDocument()->SaveToFile(saved); });
            if (expected >= 0 && size != expected) bench::Fail(QStringLiteral("the items read differ between runs"));
            expected = size;
            load << l;
            read << r;
            save << s;
            total << bench::Timing{l.wall + r.wall + s.wall, l.cpu + r.cpu + s.cpu};
        }
        line.load = bench::Median(load);
        line.read = bench::Median(read);
        line.save = bench::Median(save);
        line.total = bench::Median(total);
        line.peak = bench::PeakMemoryMiB();

        QList<bench::Timing> noout, output;
        for (int run = 0; run < bench::kRuns; ++run) {
            noout << bench::RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
            output << bench::RunTool(QStringLiteral("xmllint"), {QStringLiteral("--output"), reference, path});
        }
        line.noout = bench::Median(noout);
        line.output = bench::Median(output);
        lines << line;
    }

    std::printf(
        "bench_model: medians of %d runs; times in ms as wall|processor; ratio (l+r+s against xmllint "
        "--output) and growth likewise\n",
        bench::kRuns);
    std::printf("%5s %11s %11s %11s %11s %11s %11s %11s %8s %11s %14s\n", "items", "load", "read", "save", "l+r+s",
                "--noout", "--output", "ratio", "ms/item", "vs N=100", "peak(base) MiB");
    std::optional<bench::Timing> hundred;
    for (const Line &l : lines) {
        if (l.items == 100) hundred = l.total;
    }
    for (const Line &l : lines) {
        const QString growth = bench::GrowthAgainstHundred(l.total, l.items, hundred);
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
