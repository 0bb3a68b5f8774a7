// The order list over 100,000 orders: opening it (its first page), and every keystroke of texts
// typed letter by letter into its filters, each the median processor time of 7 runs, with the
// process's peak memory and the load average beside the table.
//
// Two databases of 100,000 orders over 10,000 customers "CLIENTE nnnnn LTDA", one order every ten
// minutes: in the second the 50,000 oldest orders are one old customer's, so that the list's newest
// stretch holds none of a text that half the orders have. Beside each, the issuer's files folder
// holds five years of cancellations, 42 a month, two of them pending: the list's opening reads
// them to mark the pending ones, a keystroke reads none. Typed: a customer's name, the old
// customer's name, the middle of a name, an order's number, texts that no order holds (among them
// texts whose every part of three characters but one is common, and blanks alone). The list reads
// pages by key, so no keystroke should cost more as orders are stored or years of files are kept:
// each must stay under 50 ms of processor time.
//
//   bench_order_list [--runs=N] [orders] [--summary=<file>]
// --summary writes the opening's and the slowest keystroke's medians to the file, one a line
// ("open <processor ms> <wall ms>", "keystroke <processor ms> <wall ms> <keystroke>"), for the
// whole-process table.
#include "bench/bench_fixture.h"
#include "engine/database/sql_statement.h"
#include "tests/support/order_list_fixture.h"
#include "tests/support/test_database.h"
#include "ui/order_list_model.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

constexpr double kKeystrokeGoal = 0.050;

using Kind = OrderListModel::Filter::Kind;

struct Typed {
    Kind kind;
    QString text;  // typed letter by letter; for a date, the day of the authorisation
};

// A keystroke's cost and the rows it shows.
struct Keystroke {
    QString what;
    bench::Timing time;
    int rows = 0;
};

QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

const char *KindName(Kind kind) {
    return kind == Kind::Numero ? "number" : kind == Kind::Data ? "authorised on" : "recipient";
}

void Print(const QString &what, const bench::Timing &t, int rows, const char *mark = "") {
    std::printf("  %-52s %8.1f %8.1f %6d %s\n", qPrintable(what), t.cpu * 1000, t.wall * 1000, rows, mark);
}

class Bench {
public:
    // A fresh database filled as `fixture` says; its opening and the keystrokes of `typed`.
    void Run(const QString &title, const testsupport::OrderListFixture &fixture, const QList<Typed> &typed) {
        testsupport::TestDatabase database;
        QString error;
        if (!database.Create(&error)) bench::Fail(error);
        const bench::Timing fill = bench::Measure([&] {
            if (!testsupport::FillOrderList(database.Dm(), fixture, &error)) bench::Fail(error);
            WriteCancellations(database.Dm(), database.Folder() + QStringLiteral("/NFe"));
        });
        std::printf("%s (filled in %.1f s)\n", qPrintable(title), fill.wall);
        OrderListModel list;
        const bench::Timing open = bench::MedianOf([&] {
            if (!list.open(database.Dm(), {}, &error)) bench::Fail(error);
        });
        Print(QStringLiteral("open (first page, marks of %1 cancellation files)").arg(kCancellationFiles), open,
              list.rowCount());
        if (open.cpu > open_.cpu) open_ = open;
        for (const Typed &t : typed) {
            Keystroke slowest;
            int keystrokes = 0;
            for (const QString &text : Prefixes(t)) {
                const Keystroke k = Type(database.Dm(), list, t.kind, text);
                ++keystrokes;
                if (k.time.cpu > slowest.time.cpu) slowest = k;
            }
            Print(slowest.what + QStringLiteral(" (slowest of %1)").arg(keystrokes), slowest.time, slowest.rows,
                  slowest.time.cpu < kKeystrokeGoal ? "" : "OVER 50 ms");
            if (slowest.time.cpu > slowestOfAll_.time.cpu) slowestOfAll_ = slowest;
        }
        // Scrolling to the end of a long list reads page after page; memory grows with rows shown.
        if (!list.open(database.Dm(), {}, &error)) bench::Fail(error);
        const bench::Timing scroll = bench::Measure([&] {
            for (int i = 0; i < 10 && list.canFetchMore({}); ++i) list.fetchMore({});
        });
        Print(QStringLiteral("10 further pages"), scroll, list.rowCount());
    }

    void PrintSlowest() const {
        std::printf("slowest keystroke of all: %s, %.1f ms processor (goal < 50 ms: %s)\n",
                    qPrintable(slowestOfAll_.what), slowestOfAll_.time.cpu * 1000,
                    slowestOfAll_.time.cpu < kKeystrokeGoal ? "met" : "NOT met");
    }

    void WriteSummary(const QString &path) const {
        QFile summary(path);
        if (!summary.open(QIODevice::WriteOnly)) bench::Fail(path + QStringLiteral(": ") + summary.errorString());
        summary.write(QStringLiteral("open %1 %2\nkeystroke %3 %4 %5\n")
                          .arg(open_.cpu * 1e3)
                          .arg(open_.wall * 1e3)
                          .arg(slowestOfAll_.time.cpu * 1e3)
                          .arg(slowestOfAll_.time.wall * 1e3)
                          .arg(slowestOfAll_.what)
                          .toUtf8());
    }

private:
    // Five years of cancellations in the issuer's files folder `folder`, each a batch and its
    // answer, and two requests of this month without their answer.
    static constexpr int kMonths = 60;
    static constexpr int kPerMonth = 42;
    static constexpr int kCancellationFiles = kMonths * kPerMonth * 2 + 2;
    static void WriteCancellations(TDM1 &dm, const QString &folder) {
        testsupport::CancellationFiles files;
        files.folder = folder;
        files.last = QDate::currentDate();
        files.months = kMonths;
        files.perMonth = kPerMonth;
        files.pending = {QStringLiteral("35200111222333000181550010000000011000000011"),
                         QStringLiteral("35200111222333000181550010000000021000000021")};
        QString error;
        if (!testsupport::WriteCancellationFiles(files, &error)) bench::Fail(error);
        try {
            executeSql(dm,
                       QStringLiteral("insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, PATH_ARQUIVOS) values "
                                      "('EMITENTE', :P)"),
                       {{QStringLiteral("P"), folder}});
        } catch (const DatabaseError &e) {
            bench::Fail(e.message());
        }
    }

    // What the field holds after each keystroke; a date is picked at once.
    static QStringList Prefixes(const Typed &t) {
        if (t.kind == Kind::Data) return {t.text};
        QStringList prefixes;
        for (qsizetype n = 1; n <= t.text.size(); ++n) prefixes << t.text.left(n);
        return prefixes;
    }

    static Keystroke Type(TDM1 &dm, OrderListModel &list, Kind kind, const QString &text) {
        OrderListModel::Filter filter;
        filter.kind = kind;
        if (kind == Kind::Data)
            filter.date = QDate::fromString(text, Qt::ISODate);
        else
            filter.text = text;
        QString error;
        Keystroke k;
        k.time = bench::MedianOf([&] {
            if (!list.setFilter(dm, filter, &error)) bench::Fail(error);
        });
        k.rows = list.rowCount();
        k.what = QStringLiteral("%1 \"%2\"").arg(QLatin1String(KindName(kind)), text);
        return k;
    }

    bench::Timing open_;
    Keystroke slowestOfAll_;
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QString summaryFile;
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--summary=")) {
            summaryFile = QString::fromLocal8Bit(argument.mid(10));
            continue;
        }
        arguments << argument;
    }
    std::vector<char *> rest;
    for (QByteArray &argument : arguments) rest.push_back(argument.data());
    const int orders = bench::ReadArguments(int(rest.size()), rest.data(), {100000}).value(0);
    QTemporaryDir home;
    qputenv("QVNFE_HOME", home.path().toUtf8());

    testsupport::OrderListFixture recent;
    recent.orders = orders;
    recent.customers = std::max(1, std::min(10000, orders / 10));
    testsupport::OrderListFixture old = recent;
    old.oldOrders = orders / 2;

    const QString loadBefore = LoadAverage();
    std::printf(
        "Order list over %d orders (%d customers): processor and wall ms of each keystroke, medians of %d "
        "runs, and the rows it shows\n",
        orders, recent.customers, bench::Runs());
    std::printf("  %-52s %8s %8s %6s\n", "", "cpu ms", "wall ms", "rows");
    Bench bench;
    bench.Run(QStringLiteral("Customers in turn"), recent,
              {{Kind::Destinatario, QStringLiteral("cliente 00421")},
               {Kind::Destinatario, QStringLiteral("TE 00000 LTDA")},
               {Kind::Numero, QStringLiteral("%1").arg(orders / 2 + 4321)},
               {Kind::Destinatario, QStringLiteral("nobody")},
               {Kind::Destinatario, QStringLiteral("cliente 10000")},
               {Kind::Destinatario, QStringLiteral("e ltda")},
               {Kind::Destinatario, QStringLiteral("ENTE 0LIE")},
               {Kind::Destinatario, QStringLiteral("  ")},
               {Kind::Numero, QStringLiteral("  ")},
               {Kind::Data, QStringLiteral("2020-06-15")},
               {Kind::Data, QStringLiteral("2031-01-01")}});
    bench.Run(QStringLiteral("The %1 oldest orders one old customer's").arg(old.oldOrders), old,
              {{Kind::Destinatario, QString::fromLatin1(testsupport::OrderListFixture::kOldCustomer).toLower()},
               {Kind::Destinatario, QStringLiteral("cliente 00421")},
               {Kind::Destinatario, QStringLiteral("antigo cliente")}});
    bench.PrintSlowest();
    std::printf("peak memory %.1f MiB; load average %s before, %s after\n", bench::PeakMemoryMiB(),
                qPrintable(loadBefore), qPrintable(LoadAverage()));
    if (!summaryFile.isEmpty()) bench.WriteSummary(summaryFile);
    std::fflush(stdout);
    return 0;
}
