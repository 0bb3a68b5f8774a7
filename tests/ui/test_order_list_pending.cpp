// The order list's marks of pending cancellations over years of cancellation files: the files are
// read into the database once, and the list shows the marks the database keeps, reading no folder.
#include "engine/database/sql_statement.h"
#include "engine/events/event_steps.h"
#include "engine/events/eventos_pendentes.h"
#include "tests/support/order_list_fixture.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_database.h"
#include "ui/order_list_model.h"

#include <QDir>
#include <QScopeGuard>
#include <QtTest>

class TestOrderListPending : public QObject {
    Q_OBJECT

    testsupport::TemporaryAppFolder home_;
    testsupport::TestDatabase db_;
    QString folder_;
    // Authorised orders of the customer "LOJA PENDENTE", the first with its cancellation pending.
    int pending_ = 0;
    int settled_ = 0;
    const QString pendingKey_ = QStringLiteral("35151211222333000181550010000000011000000011");
    const QString settledKey_ = QStringLiteral("35151211222333000181550010000000021000000021");

    TDM1 &dm() { return db_.Dm(); }

    int authorised(const QString &key, int number) {
        StatementResult result;
        QVNFE_RUN_OR_FAIL(
            result = executeSql(dm(),
                                QStringLiteral("insert into PEDIDOS (NUM_NF, NOME_DESTINATARIO, CHAVE_NFE, STATUS, "
                                               "SITUACAO_NF, DATAHORA_EMISSAO) values (:N, 'LOJA PENDENTE', :K, 1, "
                                               "'N', :E) returning COD_PEDIDOS"),
                                {{QStringLiteral("N"), QString::number(number)},
                                 {QStringLiteral("K"), key},
                                 {QStringLiteral("E"), QDateTime(QDate(2031, 1, number), QTime(9, 0))}}));
        return result.returned.value(0).toInt();
    }

    static QString status(const OrderListModel &list, int cod) {
        for (int row = 0; row < list.rowCount(); ++row) {
            if (list.codPedidos(row) == cod) return list.index(row, OrderListModel::ColStatus).data().toString();
        }
        return QStringLiteral("(not listed)");
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        QVERIFY_OK(db_.Create(&error_));
        testsupport::OrderListFixture orders;
        orders.orders = 300;
        orders.customers = 30;
        QVERIFY_OK(testsupport::FillOrderList(dm(), orders, &error_));
        pending_ = authorised(pendingKey_, 1);
        settled_ = authorised(settledKey_, 2);
        folder_ = home_.filePath(QStringLiteral("NFe"));
        QVERIFY_RUNS(executeSql(dm(),
                                QStringLiteral("insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, PATH_ARQUIVOS) "
                                               "values ('EMITENTE', :P)"),
                                {{QStringLiteral("P"), folder_}}));
        // Three years of answered cancellations, and this month's request of the first order.
        testsupport::CancellationFiles files;
        files.folder = folder_;
        files.last = QDate(2031, 1, 1);
        files.months = 36;
        files.perMonth = 5;
        files.pending = {pendingKey_};
        QVERIFY_OK(testsupport::WriteCancellationFiles(files, &error_));
    }

    // The issuer's folder is read into the marks once (the first start that finds it unread); from
    // then on the list reads the marks alone: with the folder gone, or its files changed, opening,
    // typing and refreshing show the marks the database keeps.
    void marksComeFromTheDatabase() {
        const QString marked = QStringLiteral(" - ") + LegendaCancelamentoPendente() + QStringLiteral(" - ");
        const QString notMarked = QStringLiteral(" - Nota Autorizada - ");
        OrderListModel unread;
        QVERIFY_OK(unread.open(dm(), {}, &error_));
        QCOMPARE(status(unread, pending_), notMarked);

        QVERIFY_RUNS(GuardarEventosPendentesDasPastas(dm()));
        // The answer to the pending request reaches the disk: the folder, read once, is not read again.
        const QString month = folder_ + QStringLiteral("/012031/Cancelamento/");
        const QString batch =
            QDir(month + QStringLiteral("3. Lote_Transmitido")).entryList({QStringLiteral("*.xml")}).constLast();
        const QString numero = batch.section(QLatin1Char('_'), 1, 1);
        QFile answer(month + QStringLiteral("4. Retorno/CancelamentoRetorno_%1.xml").arg(numero));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(QStringLiteral("<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                                    "<idLote>%1</idLote><cStat>128</cStat></retEnvEvento>")
                         .arg(numero)
                         .toUtf8());
        answer.close();
        QVERIFY_RUNS(GuardarEventosPendentesDasPastas(dm()));

        // No folder at all: whatever the list shows comes from the database.
        const QString away = folder_ + QStringLiteral(".away");
        QVERIFY(QDir().rename(folder_, away));
        const auto back = qScopeGuard([&] { QDir().rename(away, folder_); });
        OrderListModel list;
        QVERIFY_OK(list.open(dm(), {}, &error_));
        QCOMPARE(status(list, pending_), marked);
        QCOMPARE(status(list, settled_), notMarked);
        QVERIFY(list.situacao(list.rowOf(pending_)).cancelamentoPendente);
        OrderListModel::Filter filter;
        filter.kind = OrderListModel::Filter::Destinatario;
        for (const QString &typed : {QStringLiteral("lo"), QStringLiteral("loja"), QStringLiteral("loja pendente")}) {
            filter.text = typed;
            QVERIFY_OK(list.setFilter(dm(), filter, &error_));
            QCOMPARE(list.rowCount(), 2);
            QCOMPARE(status(list, pending_), marked);
        }
        QVERIFY_OK(list.reopen(&error_));
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(status(list, pending_), marked);

        // A mark the database no longer holds is gone at the next refresh.
        QVERIFY_RUNS(MarcarEventoPendente(dm(), pending_, QStringLiteral("110111"), std::nullopt));
        QVERIFY_OK(list.reopen(&error_));
        QCOMPARE(status(list, pending_), notMarked);
        QVERIFY(!list.situacao(list.rowOf(pending_)).cancelamentoPendente);
    }
};

QTEST_GUILESS_MAIN(TestOrderListPending)
#include "test_order_list_pending.moc"
