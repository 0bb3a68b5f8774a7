// Lists that cannot be read, on the real main window over an embedded database whose connection
// the database drops: the clerk is told once, with the database's reason, and the list keeps the
// rows it showed.
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/window_test.h"
#include "ui/events_page.h"
#include "ui/issuer_page.h"
#include "ui/main_window.h"
#include "ui/order_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include <functional>

using testsupport::SaveScreenshot;

namespace {

// The lists a clerk reads again, and how.
enum class Lista { Pedidos, ProximaPagina, OutroPedido, PesquisaEmitente, CartasCorrecao };

}  // namespace

Q_DECLARE_METATYPE(Lista)

class TestListFailures : public testsupport::WindowTest<> {
    Q_OBJECT

    QList<int> orders_;  // newest first

    // What the database says of a statement on the dropped connection.
    QString droppedReason() {
        return reasonOf<DatabaseError>(
            [this] { BufferedQuery().open(dm(), QStringLiteral("select 1 from RDB$DATABASE")); });
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
        insert(QStringLiteral("insert into SINTEGRA_INFO (NOME_CONTRIBUINTE) values ('EMPRESA DAS FALHAS')"));
        // Pages of orders for more than the grid asks for at once; the newest has a correction letter.
        for (int i = 0; i <= 3 * OrderListModel::kPageSize; ++i) {
            orders_.prepend(
                insert(QStringLiteral("insert into PEDIDOS (NOME_DESTINATARIO, NUM_NF, STATUS, "
                                      "DATAHORA_EMISSAO) values ('CLIENTE', :N, 0, :E) returning COD_PEDIDOS"),
                       {{QStringLiteral("N"), QString::number(i + 1)},
                        {QStringLiteral("E"), QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(i * 60)}}));
        }
        insert(QStringLiteral("insert into EVENTO_NFE (COD_PEDIDOS, TP_EVENTO, NSEQEVENTO, XCORRECAO) "
                              "values (:P, '110110', 1, 'Correcao do endereco')"),
               {{QStringLiteral("P"), orders_.first()}});
    }
    void init() { QVERIFY(testsupport::OpenMainWindow(form_, dm(), questions_)); }
    void cleanup() {
        // A case that stopped half way leaves the connection dropped.
        if (!dm().IBDatabase1.connected()) QVERIFY_OK(database_.Reconnect(&error_));
        const QString problems = testsupport::CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void failedReadIsToldOnceAndKeepsTheRows_data() {
        QTest::addColumn<Lista>("lista");
        QTest::newRow("order list, refreshed") << Lista::Pedidos;
        QTest::newRow("order list, its next page") << Lista::ProximaPagina;
        QTest::newRow("order list, another order picked") << Lista::OutroPedido;
        QTest::newRow("issuer search, typed again") << Lista::PesquisaEmitente;
        QTest::newRow("correction letters, read again") << Lista::CartasCorrecao;
    }
    void failedReadIsToldOnceAndKeepsTheRows() {
        QFETCH(Lista, lista);
        form_->resize(1280, 860);
        std::function<int()> rows;
        std::function<void()> readAgain;
        QLineEdit *search = w("sEdit1");
        switch (lista) {
            case Lista::Pedidos:
            case Lista::ProximaPagina:
            case Lista::OutroPedido:
            case Lista::CartasCorrecao:
                testsupport::ShowOnOrder(*form_, orders_.first());
                break;
            case Lista::PesquisaEmitente:
                form_->sbtnEmitenteClick();
                QApplication::setActiveWindow(form_.get());
                search->setFocus();
                search->setText(QStringLiteral("empresa"));
                break;
        }
        switch (lista) {
            case Lista::Pedidos:
                rows = [this] { return page().QryPedidos.rowCount(); };
                readAgain = [this] { page().refreshList(orders_.first()); };
                break;
            case Lista::ProximaPagina:
                rows = [this] { return page().QryPedidos.rowCount(); };
                readAgain = [this] { page().QryPedidos.fetchMore({}); };
                break;
            case Lista::OutroPedido:
                rows = [this] { return page().QryPedidos.rowCount(); };
                readAgain = [this] {
                    page().invoiceForm()->sDBGrid1->setCurrentIndex(
                        page().QryPedidos.index(1, OrderListModel::ColNumNf));
                };
                break;
            case Lista::PesquisaEmitente:
                rows = [this] { return form_->issuer().qryEmitente.rowCount(); };
                readAgain = [search] {
                    search->clear();
                    search->setText(QStringLiteral("empresa"));
                };
                break;
            case Lista::CartasCorrecao:
                rows = [this] { return page().events().qryCarta_Cor.rowCount(); };
                readAgain = [this] { page().events().MostrarEventos(); };
                break;
        }
        const int shown = rows();
        QVERIFY(shown > 0);
        QVERIFY2(questions_.asked().isEmpty(), qPrintable(questions_.texts().join('\n')));

        QVERIFY_OK(database_.DropConnection(&error_));
        const QString reason = droppedReason();
        QVERIFY(!reason.isEmpty());
        if (lista == Lista::ProximaPagina) QVERIFY(page().QryPedidos.canFetchMore({}));
        readAgain();
        QCOMPARE(questions_.asked().size(), 1);
        QVERIFY2(questions_.texts().first().contains(reason), qPrintable(questions_.texts().first() + " / " + reason));
        QCOMPARE(rows(), shown);
        if (lista == Lista::OutroPedido) QCOMPARE(page().events().qryCarta_Cor.rowCount(), 0);
        SaveScreenshot(form_.get(), QStringLiteral("list_failure_%1").arg(int(lista)));
    }
};

QTEST_MAIN(TestListFailures)
#include "test_list_failures.moc"
