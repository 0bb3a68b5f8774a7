// Runs the issuing road of one order in a process of its own, as the program runs it, and prints
// what happened, one fact a line: every point of the road as it is reached, the messages, and at
// the end the order's sitNFe, STATUS, the panel's caption and the error. With --event it registers
// an event of the authorised order instead ("CartaCorrecao" or "Cancelamento", with the typed
// --text) and ends with ok, the panel's caption and the error. The crash tests run it, kill it at a
// point and run it again.
//
//   qvnfe_road_driver --order=<COD_PEDIDOS> --password=<certificate password> [--stop-at=<point>]
//                     [--event=<CartaCorrecao|Cancelamento> --text=<correction or justification>]
//
// The application folder (QVNFE_HOME), the database lock folder (FIREBIRD_LOCK) and the session bus
// come from the environment; the database, the authority's address and the certificates from the
// configuration and the files of that folder. With --stop-at the driver prints "waiting: <point>"
// when the road reaches the point and waits there to be killed; unkilled, it ends by itself.
#include "common/clock.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/events/event_steps.h"
#include "engine/issuing/issuing_road.h"
#include "signing/certificate_choice.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/scripted_questions.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimeZone>

#include <cstdio>
#include <cstdlib>

namespace {

void Print(const QString &line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString OneLine(QString text) { return text.replace(u'\r', u' ').replace(u'\n', QStringLiteral(" | ")); }

class PrintingQuestions : public ScriptedQuestions {
public:
    void inform(const QString &text, Icon icon, const QString &caption) override {
        Print(QStringLiteral("inform: ") + OneLine(text));
        ScriptedQuestions::inform(text, icon, caption);
    }
    bool askYesNo(const QString &text, bool defaultYes, const QString &caption) override {
        const bool yes = ScriptedQuestions::askYesNo(text, defaultYes, caption);
        Print(QStringLiteral("question: ") + OneLine(text));
        return yes;
    }
};

class StoppingObserver : public IssuingObserver {
public:
    explicit StoppingObserver(QString stopAt) : stopAt_(std::move(stopAt)) {}
    void reached(const QString &point) override {
        Print(QStringLiteral("point: ") + point);
        if (point != stopAt_) return;
        Print(QStringLiteral("waiting: ") + point);
        // Waits to be killed; a test that is gone leaves no process behind for long.
        QThread::sleep(60);
        Print(QStringLiteral("not killed"));
        std::_Exit(3);
    }

private:
    QString stopAt_;
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int order = 0;
    QString password, stopAt, event, text;
    for (const QString &argument : QCoreApplication::arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--order="))) {
            order = argument.mid(8).toInt();
        } else if (argument.startsWith(QLatin1String("--password="))) {
            password = argument.mid(11);
        } else if (argument.startsWith(QLatin1String("--stop-at="))) {
            stopAt = argument.mid(10);
        } else if (argument.startsWith(QLatin1String("--event="))) {
            event = argument.mid(8);
        } else if (argument.startsWith(QLatin1String("--text="))) {
            text = argument.mid(7);
        }
    }
    if (order <= 0) {
        Print(QStringLiteral("error: no --order"));
        return 2;
    }

    PrintingQuestions questions;
    UserQuestions::setCurrent(&questions);
    testsupport::PasswordChooser chooser(password);
    ScopedCertificateChooser chooserInUse(chooser);

    const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
    QString error;
    TDM1 dm(QStringLiteral("road-driver"));
    if (!settings || !ranThrough<DatabaseError>([&] { dm.connect(*settings); }, &error)) {
        Print(QStringLiteral("error: database not opened: ") + error);
        return 2;
    }

    StoppingObserver observer(stopAt);
    if (!event.isEmpty()) {
        AmbienteEvento ambiente;
        ambiente.Relogio = fixedClock(QDateTime(QDate(2015, 12, 10), QTime(9, 30)));
        ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
        ambiente.Observador = &observer;
        const ResultadoEvento result =
            shown(event == QLatin1String("Cancelamento") ? Cancelamento(dm, order, text, ambiente)
                                                         : CartaCorrecao(dm, order, text, ambiente));
        Print(QStringLiteral("ok: ") + QString::number(result.ok ? 1 : 0));
        Print(QStringLiteral("pending: ") +
              QString::number(result.desfecho == ResultadoEvento::Desfecho::Pendente ? 1 : 0));
        Print(QStringLiteral("caption: ") + result.painel.legenda);
        for (const QString &line : result.painel.linhas) Print(QStringLiteral("line: ") + line);
        Print(QStringLiteral("error: ") + OneLine(result.error));
        for (const QString &problem : questions.problems()) Print(QStringLiteral("problem: ") + problem);
        dm.IBTransaction1.commit();
        dm.IBDatabase1.close();
        return 0;
    }
    AmbienteEmissao ambiente;
    ambiente.Relogio = fixedClock(QDateTime(QDate(2015, 12, 10), QTime(9, 30)));
    ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
    ambiente.Sorteio = [](int) { return 4567; };
    // A wait is a point of its own ("espera:<seconds>"), so that a test may kill the road in it.
    ambiente.Espera = [&observer](int segundos) { observer.reached(QStringLiteral("espera:%1").arg(segundos)); };
    ambiente.Observador = &observer;
    const ResultadoTransmissao result = shown(TransmitirPedido(dm, order, ambiente));

    Print(QStringLiteral("sitNFe: ") + QString::number(result.sitNFe));
    Print(QStringLiteral("STATUS: ") + QString::number(result.STATUS));
    Print(QStringLiteral("caption: ") + result.painel.legenda);
    Print(QStringLiteral("error: ") + OneLine(result.error));
    for (const QString &problem : questions.problems()) Print(QStringLiteral("problem: ") + problem);
    dm.IBTransaction1.commit();
    dm.IBDatabase1.close();
    return 0;
}
