// The order list over 100,000 orders: opening it (its first page), and one filter keystroke by
// recipient, by number and by date, medians of 7 runs, with the process's peak memory.
//
// The list reads pages by key, so its cost and memory should not grow with the orders stored.
//
//   bench_order_list [--runs=N] [orders] [--summary=<file>]
// --summary writes the opening's and the slowest keystroke's medians to the file, one a line
// ("open <processor ms> <wall ms>", "keystroke <processor ms> <wall ms> <keystroke>"), for the
// whole-process table.
#include "bench/bench_fixture.h"
#include "tests/support/test_database.h"
#include "ui/order_list_model.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QFile>

#include <cstdio>
#include <vector>

namespace {

constexpr int kCustomers = 10000;

void Fill(TDM1 &dm, int orders) {
    QSqlQuery cliente(dm.IBDatabase1.handle());
    if (!cliente.prepare(QStringLiteral("insert into CADASTRO (NOME, UF, CGCCPF, TIPO) values (?, 'SP', ?, 'C') "
                                        "returning CODCLI"))) {
        bench::Fail(cliente.lastError().text());
    }
    QList<int> codigos;
    for (int i = 0; i < kCustomers; ++i) {
        cliente.addBindValue(QStringLiteral("CLIENTE %1 LTDA").arg(i, 5, 10, QLatin1Char('0')));
        cliente.addBindValue(QStringLiteral("%1").arg(10000000000LL + i));
        if (!cliente.exec() || !cliente.next()) bench::Fail(cliente.lastError().text());
        codigos.append(cliente.value(0).toInt());
        cliente.finish();
    }
    QSqlQuery pedido(dm.IBDatabase1.handle());
    if (!pedido.prepare(QStringLiteral(
            "insert into PEDIDOS (COD_CLI_DESTINATARIO, NOME_DESTINATARIO, NOME_EMITENTE, NUM_NF, SERIE_NF, TP_NF, "
            "STATUS, SITUACAO_NF, DATAHORA_EMISSAO, DATAHORA_AUTORIZACAO, UF_DESTINATARIO) values (?, ?, 'EMITENTE', "
            "?, '1', 1, ?, 'N', ?, ?, 'SP')"))) {
        bench::Fail(pedido.lastError().text());
    }
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < orders; ++i) {
        const int c = i % kCustomers;
        const QDateTime emissao = start.addSecs(qint64(i) * 600);
        pedido.addBindValue(codigos[c]);
        pedido.addBindValue(QStringLiteral("CLIENTE %1 LTDA").arg(c, 5, 10, QLatin1Char('0')));
        pedido.addBindValue(QString::number(i + 1));
        pedido.addBindValue(i % 3 == 0 ? 0 : 1);
        pedido.addBindValue(emissao);
        pedido.addBindValue(i % 3 == 0 ? QVariant() : QVariant(emissao.addSecs(60)));
        if (!pedido.exec()) bench::Fail(pedido.lastError().text());
    }
    try {
        dm.IBTransaction1.commitRetaining();
    } catch (const DatabaseError &e) {
        bench::Fail(e.message());
    }
}

void Print(const char *what, const bench::Timing &t, int rows) {
    std::printf("%-38s %9.1f ms wall %9.1f ms cpu %6d rows shown\n", what, t.wall * 1000, t.cpu * 1000, rows);
}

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
    testsupport::TestDatabase database;
    QString error;
    if (!database.Create(&error)) bench::Fail(error);
    const bench::Timing fill = bench::Measure([&] { Fill(database.Dm(), orders); });
    std::printf("Order list over %d orders (%d customers; filled in %.1f s)\n", orders, kCustomers, fill.wall);

    const double base = bench::ResetPeakMemory();
    OrderListModel list;
    const bench::Timing open = bench::MedianOf([&] {
        if (!list.open(database.Dm(), {}, &error)) bench::Fail(error);
    });
    Print("open (first page)", open, list.rowCount());

    // Keystrokes from the broadest (every order passes) to the narrowest (a few orders pass).
    struct Keystroke {
        OrderListModel::Filter::Kind kind;
        const char *text;  // the typed text, or the day of the authorisation
    };
    const Keystroke keystrokes[] = {
        {OrderListModel::Filter::Destinatario, "c"},
        {OrderListModel::Filter::Destinatario, "cliente 004"},
        {OrderListModel::Filter::Destinatario, "cliente 0042"},
        {OrderListModel::Filter::Destinatario, "cliente 00421"},
        {OrderListModel::Filter::Destinatario, "nobody"},
        {OrderListModel::Filter::Numero, "9"},
        {OrderListModel::Filter::Numero, "999"},
        {OrderListModel::Filter::Numero, "9999"},
        {OrderListModel::Filter::Numero, "99999"},
        {OrderListModel::Filter::Data, "2020-06-15"},
        {OrderListModel::Filter::Data, "2031-01-01"},
    };
    bench::Timing slowest;
    QByteArray slowestWhat;
    for (const Keystroke &k : keystrokes) {
        OrderListModel::Filter filter;
        filter.kind = k.kind;
        if (k.kind == OrderListModel::Filter::Data)
            filter.date = QDate::fromString(QString::fromLatin1(k.text), Qt::ISODate);
        else
            filter.text = QString::fromUtf8(k.text);
        const bench::Timing t = bench::MedianOf([&] {
            if (!list.open(database.Dm(), filter, &error)) bench::Fail(error);
        });
        const char *kind = k.kind == OrderListModel::Filter::Numero ? "number"
                           : k.kind == OrderListModel::Filter::Data ? "authorised on"
                                                                    : "recipient";
        const QByteArray what = QByteArray("keystroke, ") + kind + " \"" + k.text + '"';
        Print(what.constData(), t, list.rowCount());
        if (t.cpu > slowest.cpu) {
            slowest = t;
            slowestWhat = what;
        }
    }

    // Scrolling to the end of a long filter reads page after page; memory grows with rows shown.
    if (!list.open(database.Dm(), {}, &error)) bench::Fail(error);
    const bench::Timing scroll = bench::Measure([&] {
        for (int i = 0; i < 10 && list.canFetchMore({}); ++i) list.fetchMore({});
    });
    Print("10 further pages", scroll, list.rowCount());
    std::printf("peak memory %.1f MiB over a base of %.1f MiB\n", bench::PeakMemoryMiB(), base);
    if (!summaryFile.isEmpty()) {
        QFile summary(summaryFile);
        if (!summary.open(QIODevice::WriteOnly))
            bench::Fail(summaryFile + QStringLiteral(": ") + summary.errorString());
        summary.write(QStringLiteral("open %1 %2\nkeystroke %3 %4 %5\n")
                          .arg(open.cpu * 1e3)
                          .arg(open.wall * 1e3)
                          .arg(slowest.cpu * 1e3)
                          .arg(slowest.wall * 1e3)
                          .arg(QString::fromUtf8(slowestWhat))
                          .toUtf8());
    }
    std::fflush(stdout);
    return 0;
}
