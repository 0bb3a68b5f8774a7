// The first start after an update, on a database of 100,000 orders made by the release before
// (schema 7): the upgrade's wall and processor time, the bytes the database engine wrote (the
// engine runs in this process: the write calls' bytes of the process), against the file's size, and
// the longest wait for the next progress report, from the upgrade's start to its end.
//
// The database of the release before is made once (its orders write the parts of their texts, which
// takes minutes) and kept beside the benchmark (`--fixture=<file>`); each run upgrades a copy.
//   bench_upgrade [--runs=N] [orders] [--fixture=<file>] [--summary=<file>] [--make-only]
// --make-only makes the database of the release before when it is missing, and ends.
// As it goes it prints each update script's time, bytes written, longest wait and reports, any wait
// over the goal with the report that ended it, then each run's row; the last line but one is the
// table's row, which --summary also writes.
#include "bench/bench_fixture.h"
#include "common/qvnfe_error.h"
#include "engine/database/database_error.h"
#include "engine/database/schema.h"
#include "tests/support/order_list_fixture.h"
#include "tests/support/test_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kUpgradeGoal = 60;  // seconds
constexpr double kProgressGoal = 2;  // seconds between two reports at most
constexpr double kWrittenGoal = 3;   // times the file's size

// Bytes this process has handed to write calls so far.
qint64 BytesWritten() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) bench::Fail(QStringLiteral("cannot read /proc/self/io"));
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    bench::Fail(QStringLiteral("no wchar in /proc/self/io"));
}

DatabaseSettings Settings(const QString &path) {
    DatabaseSettings settings;
    settings.databasePath = path;
    settings.password = QStringLiteral("masterkey");
    return settings;
}

// A database as the release before left it, with `orders` orders whose search parts that release
// wrote: this program's schema, with the search procedures and trigger of schema 6 and without the
// index of the access keys, recorded at version 7, before the orders are stored.
void MakeFixture(const QString &path, int orders) {
    std::printf("Making the database of the release before with %d orders (once, kept at %s)...\n", orders,
                qPrintable(path));
    std::fflush(stdout);
    const QString building = path + QStringLiteral(".making");
    QFile::remove(building);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    const bench::Timing took = bench::Measure([&] {
        if (!ranThrough<DatabaseError>([&] { createDatabase(Settings(building)); }, &error)) bench::Fail(error);
        // Filled as the order list's databases are (bench_order_list.cpp): a cache that holds the
        // whole file and writes unforced, set after the connection, whose opening forces them.
        bench::SetDatabaseHeader(building, bench::kFillCachePages, true);
        TDM1 dm(QStringLiteral("upgrade-fixture"));
        const bool made = ranThrough<DatabaseError>(
            [&] {
                dm.connect(Settings(building));
                bench::SetDatabaseHeader(building, bench::kFillCachePages, false);
                QFile ordem(QStringLiteral(":/qvnfe/database/sql/pedidos_busca_ordem.sql"));
                if (!ordem.open(QIODevice::ReadOnly)) throw DatabaseError(QStringLiteral("no pedidos_busca_ordem.sql"));
                applySqlScript(
                    dm, QString::fromUtf8(ordem.readAll()) + QStringLiteral("DROP INDEX IX_PEDIDOS_CHAVE_NFE; "
                                                                            "UPDATE VERSAO_SCHEMA SET VERSAO = 7;"));
            },
            &error);
        if (!made) bench::Fail(error);
        testsupport::OrderListFixture fixture;
        fixture.orders = orders;
        fixture.customers = std::max(1, std::min(10000, orders / 10));
        if (!testsupport::FillOrderList(dm, fixture, &error)) bench::Fail(error);
        if (!ranThrough<DatabaseError>([&] { dm.IBTransaction1.commit(); }, &error)) bench::Fail(error);
        dm.IBDatabase1.close();
        bench::SetDatabaseHeader(building, 256, true);
    });
    if (!QFile::rename(building, path)) bench::Fail(QStringLiteral("cannot keep ") + path);
    std::printf("  %s made in %.1f s (%.1f s of processor), %.0f MiB\n", qPrintable(QFileInfo(path).fileName()),
                took.wall, took.cpu, double(QFileInfo(path).size()) / (1 << 20));
    std::fflush(stdout);
}

// One update script of the upgrade: from its first progress report to the next script's.
struct Step {
    QString script;
    qint64 start = 0;  // ns since the upgrade's start
    qint64 written = 0;
    double longestWait = 0;
    int reports = 0;
    int pedidos = 0;

    void print(qint64 now) const {
        if (script.isEmpty()) return;
        std::printf("    %-32s %8.1f s %10.0f MiB written %8.2f s longest wait %6d reports %7d orders\n",
                    qPrintable(script), double(now - start) / 1e9, double(BytesWritten() - written) / (1 << 20),
                    longestWait, reports, pedidos);
        std::fflush(stdout);
    }
};

struct Upgrade {
    bench::Timing time;
    double writtenMiB = 0;
    double longestWait = 0;  // seconds
    int reports = 0;
};

Upgrade UpgradeCopy(const QString &fixture, const QString &folder) {
    const QString copy = QDir(folder).filePath(QStringLiteral("QvAutoIB.GDB"));
    QFile::remove(copy);
    if (!QFile::copy(fixture, copy)) bench::Fail(QStringLiteral("cannot copy ") + fixture);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Upgrade upgrade;
    QElapsedTimer clock;
    qint64 last = 0;
    UpgradeControl control;
    control.database = Settings(copy);
    // Each script's share, printed as it ends: where the time and the writes go.
    Step step;
    control.progress = [&](const UpgradeProgress &progress) {
        const qint64 now = clock.nsecsElapsed();
        const double wait = double(now - last) / 1e9;
        upgrade.longestWait = std::max(upgrade.longestWait, wait);
        last = now;
        ++upgrade.reports;
        if (wait > kProgressGoal) {
            std::printf("    a wait of %.2f s before %s told %d of %d orders\n", wait, qPrintable(progress.script),
                        progress.pedidosFeitos, progress.pedidos);
            std::fflush(stdout);
        }
        if (progress.script != step.script) {
            step.print(now);
            step = Step{progress.script, now, BytesWritten()};
        }
        step.longestWait = std::max(step.longestWait, wait);
        step.reports += 1;
        step.pedidos = std::max(step.pedidos, progress.pedidos);
    };
    QString error;
    TDM1 dm(QStringLiteral("upgrade"));
    const qint64 before = BytesWritten();
    upgrade.time = bench::Measure([&] {
        clock.start();
        const bool upgraded = ranThrough<DatabaseError>(
            [&] {
                dm.connect(Settings(copy));
                if (!upgradeSchema(dm, control)) throw DatabaseError(QStringLiteral("nothing to upgrade"));
                if (readSchemaVersion(dm) != kSchemaVersion) throw DatabaseError(QStringLiteral("not upgraded"));
                dm.IBTransaction1.commit();
                dm.IBDatabase1.close();
            },
            &error);
        if (!upgraded) bench::Fail(error);
        step.print(clock.nsecsElapsed());
        upgrade.longestWait = std::max(upgrade.longestWait, double(clock.nsecsElapsed() - last) / 1e9);
    });
    upgrade.writtenMiB = double(BytesWritten() - before) / (1 << 20);
    QFile::remove(copy);
    return upgrade;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString fixturePath;
    QString summary;
    bool makeOnly = false;
    // One run unless told otherwise: each run upgrades a copy of the whole file.
    char oneRun[] = "--runs=1";
    std::vector<char *> rest{argv[0], oneRun};
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--fixture="))) {
            fixturePath = argument.mid(10);
        } else if (argument == QLatin1String("--make-only")) {
            makeOnly = true;
        } else if (argument.startsWith(QLatin1String("--summary="))) {
            summary = argument.mid(10);
        } else {
            rest.push_back(argv[i]);
        }
    }
    const int orders = bench::ReadArguments(int(rest.size()), rest.data(), {100000}).value(0);
    QTemporaryDir work;
    if (!work.isValid()) bench::Fail(QStringLiteral("no temporary folder"));
    if (fixturePath.isEmpty()) fixturePath = work.filePath(QStringLiteral("fixture.gdb"));
    prepareFirebirdLockFolder();
    if (!QFileInfo::exists(fixturePath)) MakeFixture(fixturePath, orders);
    if (makeOnly) return 0;
    const double fileMiB = double(QFileInfo(fixturePath).size()) / (1 << 20);
    std::printf("Upgrade of %d orders from schema 7 (file %.0f MiB), runs of %d; load average %s\n", orders, fileMiB,
                bench::Runs(), qPrintable(bench::LoadAverage()));
    std::printf("  %-4s %10s %10s %12s %10s %16s %8s\n", "run", "wall s", "proc s", "written MiB", "x file",
                "longest wait s", "reports");
    std::fflush(stdout);
    QList<bench::Timing> times;
    QList<double> written, waits;
    for (int run = 1; run <= bench::Runs(); ++run) {
        const Upgrade u = UpgradeCopy(fixturePath, work.path());
        std::printf("  %-4d %10.1f %10.1f %12.0f %10.2f %16.2f %8d\n", run, u.time.wall, u.time.cpu, u.writtenMiB,
                    u.writtenMiB / fileMiB, u.longestWait, u.reports);
        std::fflush(stdout);
        times << u.time;
        written << u.writtenMiB;
        waits << u.longestWait;
    }
    const bench::Timing median = bench::Median(times);
    const double writtenMedian = bench::Median(written);
    const double longest = *std::max_element(waits.begin(), waits.end());
    const bool met = median.wall < kUpgradeGoal && longest <= kProgressGoal && writtenMedian < kWrittenGoal * fileMiB;
    const QString row =
        QStringLiteral(
            "| upgrade from schema 7 | %1 orders, %2 MiB | %3 s | %4 s | %5 MiB (%6x the file) | %7 s | "
            "< %8 s, reports every <= %9 s, writes < %10x | %11 |")
            .arg(orders)
            .arg(fileMiB, 0, 'f', 0)
            .arg(median.wall, 0, 'f', 1)
            .arg(median.cpu, 0, 'f', 1)
            .arg(writtenMedian, 0, 'f', 0)
            .arg(writtenMedian / fileMiB, 0, 'f', 2)
            .arg(longest, 0, 'f', 2)
            .arg(kUpgradeGoal, 0, 'f', 0)
            .arg(kProgressGoal, 0, 'f', 0)
            .arg(kWrittenGoal, 0, 'f', 0)
            .arg(met ? QStringLiteral("yes") : QStringLiteral("no"));
    std::printf("%s\nload average after: %s\n", qPrintable(row), qPrintable(bench::LoadAverage()));
    if (!summary.isEmpty()) bench::WriteAll(summary, row.toUtf8() + '\n');
    return 0;
}
