// The DANFE's PDF of a generated invoice: parameters from the document, layout, every page drawn into
// a PDF file, for 10 and 990 items. Goal: 990 items under 1 s, memory flat in the number of items.
#include "bench/bench_fixture.h"
#include "engine/reports/report_parameters.h"
#include "reports/erro_relatorio.h"
#include "reports/layout.h"
#include "reports/layout_renderer.h"

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>

#include <cstdio>

namespace {

int RenderOnce(const QString &nfeFile, const QByteArray &layoutJson, const QString &pdf) {
    ReportParameters parameters = DanfeParameters(nfeFile, Pedido(), QString(), QStringLiteral("1 - 01/01/2016"));
    if (!parameters.ok()) bench::Fail(parameters.error);
    try {
        LayoutRenderer renderer(Layout::parse(layoutJson), std::move(parameters));
        renderer.prepare();
        QPdfWriter writer(pdf);
        renderer.render(writer);
        return renderer.pageCount();
    } catch (const ErroRelatorio &e) {
        bench::Fail(e.message());
    }
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const QList<int> sizes = bench::ReadArguments(argc, argv, {10, 990});
    QFile resource(QStringLiteral(":/qvnfe/layouts/DANFE_Retrato.json"));
    if (!resource.open(QIODevice::ReadOnly)) bench::Fail(QStringLiteral("no built-in DANFE layout"));
    const QByteArray layoutJson = resource.readAll();

    bench::RoadFixture fixture;
    const QString loadBefore = bench::LoadAverage();
    std::printf("bench_danfe: medians of %d runs; parameters, layout and every page into a PDF file\n", bench::Runs());
    std::printf("%5s %6s %12s %12s %16s\n", "items", "pages", "wall ms", "cpu ms", "peak(base) MiB");
    for (const int n : sizes) {
        std::fprintf(stderr, "bench_danfe: a document of %d items\n", n);
        const QString nfe = fixture.Generate(fixture.InsertOrder(n));
        const QString pdf = fixture.Folder() + QStringLiteral("/danfe-%1.pdf").arg(n);
        int pages = 0;
        const double base = bench::ResetPeakMemory();
        const bench::Timing t = bench::MedianOf([&] { pages = RenderOnce(nfe, layoutJson, pdf); });
        std::printf("%5d %6d %12.1f %12.1f %9.1f(%5.1f)\n", n, pages, t.wall * 1e3, t.cpu * 1e3, bench::PeakMemoryMiB(),
                    base);
    }
    std::printf(
        "goal: 990 items under 1000 ms; peak memory about the same for 10 and 990 items; load average %s "
        "before, %s after\n",
        qPrintable(loadBefore), qPrintable(bench::LoadAverage()));
    std::fflush(stdout);
    return 0;
}
