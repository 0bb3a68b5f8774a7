// The order list over 100,000 orders: opening it (its first page), and one filter keystroke by
// recipient and by number, medians of 7 runs, with the process's peak memory.
//
// The list reads pages by key, so its cost and memory should not grow with the orders stored.
#include "bench/bench_fixture.h"
#include "tests/support/test_database.h"
#include "ui/order_list_model.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kOrders = 100000;
constexpr int kCustomers = 10000;

void Fill(TDM1 &dm) {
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
    for (int i = 0; i < kOrders; ++i) {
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
    QString error;
    if (!dm.IBTransaction1.commitRetaining(&error)) bench::Fail(error);
}

void Print(const char *what, const bench::Timing &t, int rows) {
    std::printf("%-38s %9.1f ms wall %9.1f ms cpu %6d rows shown\n", what, t.wall * 1000, t.cpu * 1000, rows);
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("QVNFE_HOME", home.path().toUtf8());
    testsupport::TestDatabase database;
    QString error;
    if (!database.Create(&error)) bench::Fail(error);
    const bench::Timing fill = bench::Measure([&] { Fill(database.Dm()); });
    std::printf("Order list over %d orders (%d customers; filled in %.1f s)\n", kOrders, kCustomers, fill.wall);

    const double base = bench::ResetPeakMemory();
    OrderListModel list;
    const bench::Timing open = bench::MedianOf([&] {
        if (!list.open(database.Dm(), {}, &error)) bench::Fail(error);
    });
    Print("open (first page)", open, list.rowCount());

    // Keystrokes from the broadest (every order passes) to the narrowest (a few orders pass).
    struct Keystroke {
        OrderListModel::Filter::Kind kind;
        const char *text;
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
    };
    for (const Keystroke &k : keystrokes) {
        OrderListModel::Filter filter;
        filter.kind = k.kind;
        filter.text = QString::fromUtf8(k.text);
        const bench::Timing t = bench::MedianOf([&] {
            if (!list.open(database.Dm(), filter, &error)) bench::Fail(error);
        });
        const QByteArray what = (k.kind == OrderListModel::Filter::Numero ? QByteArray("keystroke, number \"")
                                                                          : QByteArray("keystroke, recipient \"")) +
                                k.text + '"';
        Print(what.constData(), t, list.rowCount());
    }

    // Scrolling to the end of a long filter reads page after page; memory grows with rows shown.
    if (!list.open(database.Dm(), {}, &error)) bench::Fail(error);
    const bench::Timing scroll = bench::Measure([&] {
        for (int i = 0; i < 10 && list.canFetchMore({}); ++i) list.fetchMore({});
    });
    Print("10 further pages", scroll, list.rowCount());
    std::printf("peak memory %.1f MiB over a base of %.1f MiB\n", bench::PeakMemoryMiB(), base);
    return 0;
}
