// "Imprimir" of one signed order's DANFE as the program prints it, in a process of its own: the
// layouts and the database as start-up leaves them, the order read, and every page of its DANFE
// drawn into the PDF in the issuer's folder. The preview window is left out.
//
//   bench_run_danfe <COD_PEDIDOS>
#include "bench/worker.h"
#include "common/app_folder.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/pedido_records.h"
#include "engine/database/schema.h"
#include "engine/reports/report_parameters.h"
#include "reports/gerar_relatorios.h"
#include "reports/report_output.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

class NoPreview : public ReportOutput {
public:
    void offer(const QString &, const LayoutRenderer &) override {}
};

int Fail(const QString &message) {
    std::fprintf(stderr, "bench_run_danfe: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    const int order = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    if (order <= 0) return Fail(QStringLiteral("usage: bench_run_danfe <COD_PEDIDOS>"));
    bench::ReportingQuestions questions;
    ScopedUserQuestions questionsInUse(questions);

    for (const QString &problem : InstalarLayouts()) return Fail(QStringLiteral("layout not installed: ") + problem);
    const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
    TDM1 dm;
    QString error;
    if (!settings || !ranThrough<DatabaseError>(
                         [&] {
                             dm.connect(*settings);
                             upgradeSchema(dm);
                         },
                         &error))
        return Fail(QStringLiteral("database not opened: ") + error);
    Pedido pedido;
    QString pasta;
    if (!ranThrough([&] { CarregarPedido(dm, order, pedido, pasta); }, &error)) return Fail(error);
    const QString arquivo = AppFolder::fromStoredPath(pasta) + u'/' + pedido.XML_ASSINATURA.trimmed();
    NoPreview preview;
    const QString result = reasonOf<ErroRelatorio>([&] {
        GerarDANFE(dm, order, arquivo, QString(), textoProtocolo(pedido), preview, fixedClock(bench::IssueMoment()));
    });
    dm.IBTransaction1.commit();
    dm.IBDatabase1.close();
    if (!result.isEmpty() || questions.told()) return Fail(QStringLiteral("no DANFE: ") + result);
    return 0;
}
