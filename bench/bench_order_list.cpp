// The order list over 100,000 orders beside ten years of event files: its first opening, a refresh,
// and every keystroke of texts typed letter by letter into its filters; processor and wall time,
// the medians of 7 runs (the first opening is one), with the process's peak memory and the load
// average beside the table. Each figure is printed as it is measured.
//
// Two databases of 100,000 orders over 10,000 customers "CLIENTE nnnnn LTDA", one order every ten
// minutes: in the second the 50,000 oldest orders are one old customer's, so that the list's newest
// stretch holds none of a text that half the orders have. The issuer's files folder holds ten years
// of cancellations, 83 a month, two of them pending (19,922 files): the folder is read into the
// database's marks once, as the first start after the update does, and the list reads the marks
// alone. Typed: a customer's name, the old customer's name, the middle of a name, an order's number,
// texts that no order holds (among them texts whose every part of three characters but one is
// common, and blanks alone). The list reads pages by key, so nothing should cost more as orders are
// stored or years of files are kept: the first opening must stay under 50 ms of processor time, a
// refresh under 10 ms and each keystroke under 50 ms.
//
// The databases and the folder are made once (every order writes the parts of its texts, which
// takes minutes) in the cache folder and reused by every later run, which only reads them:
//   bench_order_list [--runs=N] [orders] [--cache=<folder>] [--summary=<file>]
//   bench_order_list [orders] --cache=<folder> --make=events|recent|old
// --summary writes the README table's rows (the first opening, the refresh, the slowest keystroke);
// --make makes the event files and, unless told "events", the one database named, and ends.
#include "bench/bench_fixture.h"
#include "common/qvnfe_error.h"
#include "engine/database/schema.h"
#include "engine/database/sql_statement.h"
#include "engine/events/event_steps.h"
#include "tests/support/order_list_fixture.h"
#include "tests/support/test_database.h"
#include "ui/order_list_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr double kKeystrokeGoal = 0.050;
constexpr double kOpenGoal = 0.050;
constexpr double kRefreshGoal = 0.010;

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

const char *KindName(Kind kind) {
    return kind == Kind::Numero ? "number" : kind == Kind::Data ? "authorised on" : "recipient";
}

void Print(const QString &what, const bench::Timing &t, int rows, const char *mark = "") {
    std::printf("  %-52s %8.1f %8.1f %6d %s\n", qPrintable(what), t.cpu * 1000, t.wall * 1000, rows, mark);
    std::fflush(stdout);
}

const char *Over(const bench::Timing &t, double goal) { return t.cpu < goal ? "" : "OVER THE GOAL"; }

DatabaseSettings Settings(const QString &path) {
    DatabaseSettings settings;
    settings.databasePath = path;
    settings.password = QStringLiteral("masterkey");
    return settings;
}

// Ten years of cancellations in the issuer's files folder `folder`, each a batch and its answer,
// and two requests of this month without their answer; made once.
constexpr int kMonths = 120;
constexpr int kPerMonth = 83;
constexpr int kEventFiles = kMonths * kPerMonth * 2 + 2;
const QStringList &PendingKeys() {
    static const QStringList keys{QStringLiteral("35200111222333000181550010000000011000000011"),
                                  QStringLiteral("35200111222333000181550010000000021000000021")};
    return keys;
}
void MakeEventFiles(const QString &folder) {
    if (QFileInfo::exists(folder)) return;
    const QString making = folder + QStringLiteral(".making");
    QDir(making).removeRecursively();
    testsupport::CancellationFiles files;
    files.folder = making;
    files.last = QDate(2031, 1, 1);
    files.months = kMonths;
    files.perMonth = kPerMonth;
    files.pending = PendingKeys();
    QString error;
    if (!testsupport::WriteCancellationFiles(files, &error)) bench::Fail(error);
    if (!QDir().rename(making, folder)) bench::Fail(QStringLiteral("cannot keep ") + folder);
}

// A database of the orders `fixture` says, whose issuer keeps its files in `events`, made once at
// `path`: filled with a page cache that holds the whole file (in the program's small cache nearly
// every row wrote pages of the indexes the orders' texts go into to the file: hundreds of gigabytes
// for the two databases) and its writes unforced, then given the program's own cache and forced
// writes back. The pending orders' keys are those of the two pending requests, and the folder is
// read into the marks as the first start does.
void MakeDatabase(const QString &path, const testsupport::OrderListFixture &fixture, const QString &events) {
    if (QFileInfo::exists(path)) return;
    std::printf("Making %s (once) ...\n", qPrintable(path));
    std::fflush(stdout);
    const QString making = path + QStringLiteral(".making");
    QFile::remove(making);
    QString error;
    const bench::Timing took = bench::Measure([&] {
        if (!ranThrough<DatabaseError>([&] { createDatabase(Settings(making)); }, &error)) bench::Fail(error);
        bench::SetDatabaseHeader(making, bench::kFillCachePages, true);
        TDM1 dm(QStringLiteral("order-list-fixture"));
        if (!ranThrough<DatabaseError>([&] { dm.connect(Settings(making)); }, &error)) bench::Fail(error);
        // After the connection, whose opening forces the writes of a database that does not.
        bench::SetDatabaseHeader(making, bench::kFillCachePages, false);
        if (!testsupport::FillOrderList(dm, fixture, &error)) bench::Fail(error);
        const bool made = ranThrough<DatabaseError>(
            [&] {
                for (int i = 0; i < PendingKeys().size(); ++i)
                    executeSql(dm,
                               QStringLiteral("update PEDIDOS set CHAVE_NFE = :K where NUM_NF = :N and STATUS = 1"),
                               {{QStringLiteral("K"), PendingKeys()[i]}, {QStringLiteral("N"), QString::number(i + 2)}});
                executeSql(dm,
                           QStringLiteral("insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, PATH_ARQUIVOS) values "
                                          "('EMITENTE', :P)"),
                           {{QStringLiteral("P"), events}});
                GuardarEventosPendentesDasPastas(dm);
                dm.IBTransaction1.commit();
                dm.IBDatabase1.close();
            },
            &error);
        if (!made) bench::Fail(error);
        bench::SetDatabaseHeader(making, 256, true);
    });
    if (!QFile::rename(making, path)) bench::Fail(QStringLiteral("cannot keep ") + path);
    std::printf("  %s made in %.1f s (%.1f s of processor), %.0f MiB\n", qPrintable(QFileInfo(path).fileName()),
                took.wall, took.cpu, double(QFileInfo(path).size()) / (1 << 20));
    std::fflush(stdout);
}

class Bench {
public:
    // The database at `path` (made once as `fixture` says): its first opening, a refresh and the
    // keystrokes of `typed`.
    void Run(const QString &title, const QString &path, const testsupport::OrderListFixture &fixture,
             const QString &events, const QList<Typed> &typed) {
        MakeDatabase(path, fixture, events);
        std::printf("%s\n", qPrintable(title));
        std::fflush(stdout);
        TDM1 dm(QStringLiteral("order-list"));
        QString error;
        // What start-up does before the main window opens the list: the connection, the schema's
        // check and the folders never read into the marks (none here).
        const bool started = ranThrough<DatabaseError>(
            [&] {
                dm.connect(Settings(path));
                upgradeSchema(dm);
                GuardarEventosPendentesDasPastas(dm);
            },
            &error);
        if (!started) bench::Fail(error);
        OrderListModel list;
        const bench::Timing open = bench::Measure([&] {
            if (!list.open(dm, {}, &error)) bench::Fail(error);
        });
        Print(QStringLiteral("first opening (marks beside %1 event files)").arg(kEventFiles), open, list.rowCount(),
              Over(open, kOpenGoal));
        QSet<int> marked;
        ranThrough<DatabaseError>([&] { marked = PedidosComCancelamentoPendente(dm); }, &error);
        if (marked.size() != PendingKeys().size())
            bench::Fail(QStringLiteral("%1 pending cancellations marked, not %2 %3")
                            .arg(marked.size())
                            .arg(PendingKeys().size())
                            .arg(error));
        if (open.cpu > open_.cpu) open_ = open;
        const bench::Timing refresh = bench::MedianOf([&] {
            if (!list.reopen(&error)) bench::Fail(error);
        });
        Print(QStringLiteral("refresh"), refresh, list.rowCount(), Over(refresh, kRefreshGoal));
        if (refresh.cpu > refresh_.cpu) refresh_ = refresh;
        for (const Typed &t : typed) {
            Keystroke slowest;
            int keystrokes = 0;
            for (const QString &text : Prefixes(t)) {
                const Keystroke k = Type(dm, list, t.kind, text);
                ++keystrokes;
                if (k.time.cpu > slowest.time.cpu) slowest = k;
            }
            Print(slowest.what + QStringLiteral(" (slowest of %1)").arg(keystrokes), slowest.time, slowest.rows,
                  Over(slowest.time, kKeystrokeGoal));
            if (slowest.time.cpu > slowestOfAll_.time.cpu) slowestOfAll_ = slowest;
        }
        // Scrolling to the end of a long list reads page after page; memory grows with rows shown.
        if (!list.open(dm, {}, &error)) bench::Fail(error);
        const bench::Timing scroll = bench::Measure([&] {
            for (int i = 0; i < 10 && list.canFetchMore({}); ++i) list.fetchMore({});
        });
        Print(QStringLiteral("10 further pages"), scroll, list.rowCount());
        ranThrough<DatabaseError>([&] {
            dm.IBTransaction1.commit();
            dm.IBDatabase1.close();
        });
    }

    void PrintSlowest() const {
        std::printf("slowest keystroke of all: %s, %.1f ms processor (goal < 50 ms: %s)\n",
                    qPrintable(slowestOfAll_.what), slowestOfAll_.time.cpu * 1000,
                    slowestOfAll_.time.cpu < kKeystrokeGoal ? "met" : "NOT met");
    }

    // The README table's rows.
    void WriteSummary(const QString &path, int orders) const {
        const auto row = [orders](const QString &operation, const bench::Timing &t, double goal) {
            return QStringLiteral("| %1 | %2 orders, %3 event files | %4 ms | %5 ms | < %6 ms of processor | %7 |\n")
                .arg(operation)
                .arg(orders)
                .arg(kEventFiles)
                .arg(t.wall * 1e3, 0, 'f', 1)
                .arg(t.cpu * 1e3, 0, 'f', 1)
                .arg(goal * 1e3, 0, 'f', 0)
                .arg(t.cpu < goal ? QStringLiteral("yes") : QStringLiteral("NO"));
        };
        bench::WriteAll(path, (row(QStringLiteral("order list: first opening"), open_, kOpenGoal) +
                               row(QStringLiteral("order list: refresh"), refresh_, kRefreshGoal) +
                               row(QStringLiteral("order list: slowest keystroke, ") + slowestOfAll_.what,
                                   slowestOfAll_.time, kKeystrokeGoal))
                                  .toUtf8());
    }

private:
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
    bench::Timing refresh_;
    Keystroke slowestOfAll_;
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QString summaryFile, cache, make;
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--make=")) {
            make = QString::fromLocal8Bit(argument.mid(7));
            continue;
        }
        if (argument.startsWith("--summary=")) {
            summaryFile = QString::fromLocal8Bit(argument.mid(10));
            continue;
        }
        if (argument.startsWith("--cache=")) {
            cache = QString::fromLocal8Bit(argument.mid(8));
            continue;
        }
        arguments << argument;
    }
    std::vector<char *> rest;
    for (QByteArray &argument : arguments) rest.push_back(argument.data());
    const int orders = bench::ReadArguments(int(rest.size()), rest.data(), {100000}).value(0);
    QTemporaryDir home;
    qputenv("QVNFE_HOME", home.path().toUtf8());
    if (cache.isEmpty()) cache = home.filePath(QStringLiteral("cache"));
    if (!QDir().mkpath(cache)) bench::Fail(QStringLiteral("cannot make ") + cache);
    prepareFirebirdLockFolder();

    testsupport::OrderListFixture recent;
    recent.orders = orders;
    recent.customers = std::max(1, std::min(10000, orders / 10));
    testsupport::OrderListFixture old = recent;
    old.oldOrders = orders / 2;
    // The schema's version in the names: a database of another schema is made again.
    const QString base = QDir(cache).filePath(QStringLiteral("order-list-%1-v%2").arg(orders).arg(kSchemaVersion));
    const QString events = QDir(cache).filePath(QStringLiteral("order-list-events"));
    MakeEventFiles(events);
    // One fixture alone, which scripts/bench.sh makes beside the others, each in a process of its
    // own: a database is filled by one thread.
    if (!make.isEmpty()) {
        if (make == QLatin1String("recent"))
            MakeDatabase(base + QStringLiteral(".gdb"), recent, events);
        else if (make == QLatin1String("old"))
            MakeDatabase(base + QStringLiteral("-old.gdb"), old, events);
        else if (make != QLatin1String("events"))
            bench::Fail(QStringLiteral("unknown --make=") + make);
        return 0;
    }

    const QString loadBefore = bench::LoadAverage();
    std::printf(
        "Order list over %d orders (%d customers), %d event files: processor and wall ms, medians of %d runs, and "
        "the rows shown; load average %s\n",
        orders, recent.customers, kEventFiles, bench::Runs(), qPrintable(loadBefore));
    std::printf("  %-52s %8s %8s %6s\n", "", "cpu ms", "wall ms", "rows");
    std::fflush(stdout);
    Bench bench;
    bench.Run(QStringLiteral("Customers in turn"), base + QStringLiteral(".gdb"), recent, events,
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
    bench.Run(QStringLiteral("The %1 oldest orders one old customer's").arg(old.oldOrders),
              base + QStringLiteral("-old.gdb"), old, events,
              {{Kind::Destinatario, QString::fromLatin1(testsupport::OrderListFixture::kOldCustomer).toLower()},
               {Kind::Destinatario, QStringLiteral("cliente 00421")},
               {Kind::Destinatario, QStringLiteral("antigo cliente")}});
    bench.PrintSlowest();
    std::printf("peak memory %.1f MiB; load average %s before, %s after\n", bench::PeakMemoryMiB(),
                qPrintable(loadBefore), qPrintable(bench::LoadAverage()));
    if (!summaryFile.isEmpty()) bench.WriteSummary(summaryFile, orders);
    std::fflush(stdout);
    return 0;
}
