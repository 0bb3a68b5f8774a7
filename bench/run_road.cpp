// "Transmitir" of one order as the program runs it, up to the batch, in a process of its own: the
// database opened from the configuration as start-up opens it, the order read, its document
// generated, signed with the default certificate (its .pfx file and its password in the keyring)
// and its batch written. The road stops where it would post the batch to the authority.
//
//   bench_run_road <COD_PEDIDOS>
#include "bench/worker.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/schema.h"
#include "engine/issuing/issuing_road.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Thrown where the road would post the batch: generation, signature and batch are done.
struct BatchWritten {};

class StopBeforePosting : public IssuingObserver {
public:
    void reached(const QString &point) override {
        if (point == QLatin1String("commit:lote_a_caminho")) throw BatchWritten{};
    }
};

int Fail(const QString &message) {
    std::fprintf(stderr, "bench_run_road: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int order = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    if (order <= 0) return Fail(QStringLiteral("usage: bench_run_road <COD_PEDIDOS>"));
    bench::ReportingQuestions questions;
    ScopedUserQuestions questionsInUse(questions);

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

    StopBeforePosting observer;
    AmbienteEmissao ambiente;
    ambiente.Relogio = fixedClock(bench::IssueMoment());
    ambiente.FusoHorario = bench::IssueZone();
    ambiente.Sorteio = bench::IssueCode;
    ambiente.Observador = &observer;
    bool batchWritten = false;
    bool told = false;  // the road handed back a box to show
    try {
        const ResultadoTransmissao result = TransmitirPedido(dm, order, ambiente);
        error = result.error;
        told = !result.avisos.isEmpty();
    } catch (const BatchWritten &) {
        batchWritten = true;
    }
    dm.IBTransaction1.commit();
    dm.IBDatabase1.close();
    if (!batchWritten || told || questions.told())
        return Fail(QStringLiteral("the road stopped before the batch: ") + error);
    return 0;
}
