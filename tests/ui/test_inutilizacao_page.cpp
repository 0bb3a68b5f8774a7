// The settings tab's inutilização page and service-status group: the real main window over the
// road's embedded database, the simulated authority on loopback, questions scripted. "Inutilizar"
// voids a range and marks its orders, the page checks what it sends, "Inutilizar Nota" fills the
// page from the current order, and "Testar Status" shows the authority's answer.
#include "common/atomic_file.h"
#include "engine/database/sql_statement.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/sample_records.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_records.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "transport/web_services.h"
#include "ui/inutilizacao_page.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/order_page.h"
#include "ui_main_window.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QtTest>

#include <memory>

using testsupport::RoadFixture;
using testsupport::SaveScreenshot;

namespace {

// The CNPJ with its punctuation, as fill() types it and as issuer search and "Inutilizar Nota" are
// expected to put it back; Range() carries the same number as digits only.
const QString kCnpj = QStringLiteral("11.222.333/0001-81");
// Expected when the justification's length falls outside 15 to 255; checks_data tries 14, 15, 255
// and 256 to sit on both sides of each limit.
const QString kJustificativa =
    QStringLiteral("O campo Justificativa deve conter no mínimo 15 dígitos e no máximo 255 dígitos.");
// Expected for any year that is not two characters; checks_data tries "6" and an empty field.
const QString kAno = QStringLiteral("O campo Ano deve conter 2 dígitos.(Ex.: 2016 = 16).");

}  // namespace

// form_, fixture_, questions() and error_ come from the base fixture. The road database is set up
// once and shared, while each test opens its own window and cleanup closes it.
class TestInutilizacaoPage : public testsupport::WindowTest<testsupport::OverFixture<RoadFixture>> {
    Q_OBJECT

    int protocols_ = 0;

    // Both reach into form_, so they are valid only after openWindow has called makeWindow.
    InutilizacaoPage &page() { return form_->inutilizacao(); }
    OrderPage &orders() { return form_->orders(); }

    // The main window on the order list with `order` current.
    void openWindow(int order) {
        // This must come first, because page() below dereferences the form it creates.
        makeWindow();
        AmbienteInutilizacao ambiente;
        // The clock is fixed, so the DATAHORA_INUT shown in the grid does not depend on when the
        // test runs. Its year, 2015, matches the "15" that fill() and Range() use.
        ambiente.Relogio = fixedClock(QDateTime(QDate(2015, 12, 10), QTime(9, 30)));
        ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
        page().setAmbiente(ambiente);
        testsupport::ShowOnOrder(*form_, order);
    }
    void openInutilizacaoPage() {
        form_->sbtnConfigClick();
        // sbtnConfigClick only opens the settings tab. The inutilização sheet still has to be
        // chosen inside sPageControl4.
        ui()->sPageControl4->setCurrentWidget(ui()->sTabSheet8);
        // Laid out, as the user sees it before typing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    // The page filled for the range, the state chosen; the justification is of `length` letters.
    void fill(const QString &first, const QString &last, int length = 30, const QString &year = "15") {
        // The CNPJ is typed first because setting it opens the issuer search list (sPanel25, see
        // issuerSearch). The list is hidden again at the end.
        ui()->sEdit83->setText(kCnpj);
        ui()->sEdit74->setText(QStringLiteral("1"));
        ui()->sEdit81->setText(QStringLiteral("55"));
        ui()->sEdit105->setText(year);
        ui()->sEdit64->setText(first);
        ui()->sEdit65->setText(last);
        // State key 29, the same state that Range() echoes in the authority's answer.
        ui()->sDBLookupComboBox5->setKeyValue(29);
        ui()->sMemo6->setPlainText(QString(length, u'x'));
        // Typing the CNPJ above showed the search list. Hiding it leaves the page as a user would
        // have it after choosing, and inutilizar checks the answer panel with the list out of the
        // way.
        ui()->sPanel25->hide();
    }
    // Carries the values fill() puts on the page: state 29, year 15, the CNPJ's digits, model 55
    // and series 1, then the range. The scripted answer therefore matches what the page sends.
    static SefazTestServer::InutRange Range(const QString &first, const QString &last) {
        return {QStringLiteral("2"),
                QStringLiteral("29"),
                QStringLiteral("15"),
                QStringLiteral("11222333000181"),
                QStringLiteral("55"),
                QStringLiteral("1"),
                first,
                last};
    }
    // Scripts the authority's answer to the range; the protocol of an acceptance.
    QString answer(const QString &cStat, const QString &first, const QString &last) {
        // A fixed prefix plus the counter padded to five digits. The first call gives
        // "129150000000001" and the next "129150000000002". protocols_ lives on the single test
        // object, so the numbers stay distinct across tests and data rows.
        const QString nProt = QStringLiteral("1291500000%1").arg(++protocols_, 5, 10, QLatin1Char('0'));
        // Only "102" gets the acceptance text. Any other cStat, such as "241", gets the rejection
        // text.
        const QString xMotivo = cStat == QStringLiteral("102")
                                    ? QStringLiteral("Inutilizacao de numero homologado")
                                    : QStringLiteral("Rejeicao: Um numero da faixa ja foi utilizado");
        fixture_.Server().setAnswer(SefazTestServer::inutilizacaoPath(),
                                    SefazTestServer::inutilizacaoAnswer(cStat, xMotivo, Range(first, last), nProt));
        return nProt;
    }
    // The database is shared by every test, so callers compare against a count taken beforehand
    // rather than against a fixed number.
    int rowsStored() { return testsupport::CountRows(fixture_.Generation().Dm(), QStringLiteral("INUTILIZACAO_NF")); }
    // Adds a sample order for the same issuer in state 29 and then sets its NUM_NF. This lets
    // inutilizar put one number inside the voided range and one outside it.
    int otherOrder(const QString &numNF) {
        Pedido pedido = testsupport::SampleOrder(fixture_.CodEmitente());
        pedido.COD_UF_EMITENTE = 29;
        const int order = fixture_.Generation().InsertOrder(pedido);
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("NUM_NF"), numNF}});
        return order;
    }

private slots:
    // Runs once for the whole class. Every test then adds the orders it needs to the same
    // database.
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    // Runs after each test and each data row, closing the window. Any problem text returned, such
    // as a question left unanswered, fails that test.
    void cleanup() {
        const QString problems = testsupport::CloseWindowOverFixture(form_, questions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // "102" is the acceptance and "241" a rejection. The caption and colour are what Label48 and
    // sMemo7 must show for each.
    void inutilizar_data() {
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("accepted") << "102"
                                  << "Inutilização realidade com sucesso." << QColor(0, 128, 0);
        QTest::newRow("rejected") << "241"
                                  << "Rejeição:" << QColor(255, 0, 0);
    }
    // Orders numbered 15 and 17 lie inside the range 15–20, and 21 lies outside it. On acceptance
    // one INUTILIZACAO_NF row is stored and both inside orders get STATUS "2". On rejection
    // nothing is stored and all three stay "0". The outside order stays "0" either way.
    void inutilizar() {
        QFETCH(QString, cStat);
        QFETCH(QString, caption);
        QFETCH(QColor, colour);
        const bool accepted = cStat == QStringLiteral("102");
        const int order = fixture_.NewOrder({}, QStringLiteral("15"));
        const int second = otherOrder(QStringLiteral("17"));
        const int outside = otherOrder(QStringLiteral("21"));
        const QString nProt = answer(cStat, QStringLiteral("15"), QStringLiteral("20"));
        const int before = rowsStored();
        openWindow(order);
        openInutilizacaoPage();
        fill(QStringLiteral("15"), QStringLiteral("20"));
        // The answer panel must be hidden before any request is made.
        QVERIFY(!ui()->sPanel35->isVisible());
        // The number of rows the grid held before the click, so growth by exactly one can be
        // checked.
        const int listed = page().QryInutilizacao.rowCount();

        QTest::mouseClick(ui()->sBitBtn8, Qt::LeftButton);

        // One click posts exactly one request, whichever answer comes back.
        QCOMPARE(fixture_.Posted(SefazTestServer::inutilizacaoPath()).size(), 1);
        QCOMPARE(rowsStored(), before + (accepted ? 1 : 0));
        const QString marked = accepted ? QStringLiteral("2") : QStringLiteral("0");
        QCOMPARE(fixture_.Column(order, QStringLiteral("STATUS")), marked);
        QCOMPARE(fixture_.Column(second, QStringLiteral("STATUS")), marked);
        QCOMPARE(fixture_.Column(outside, QStringLiteral("STATUS")), QStringLiteral("0"));
        // The page's record of the last request agrees with the authority's cStat.
        QCOMPARE(page().ultimaInutilizacao().ok, accepted);

        // The answer beside the page.
        QVERIFY(ui()->sPanel35->isVisible());
        QVERIFY(ui()->Label48->isVisible());
        QCOMPARE(ui()->Label48->text(), caption);
        QCOMPARE(ui()->Label48->palette().color(QPalette::WindowText), colour);
        QCOMPARE(ui()->sMemo7->palette().color(QPalette::Text), colour);
        QCOMPARE(ui()->sMemo7->font().pointSize(), 11);
        const QString memo = ui()->sMemo7->toPlainText();
        // An accepted answer shows the scripted protocol. A rejection shows its code followed by
        // the start of xMotivo.
        QVERIFY2(memo.contains(accepted ? QStringLiteral("Nº Protocolo: ") + nProt : QStringLiteral("241: Rejeicao")),
                 qPrintable(memo));

        if (accepted) {
            // The grid lists the new range; the page is emptied, its settings stay.
            QCOMPARE(page().QryInutilizacao.rowCount(), listed + 1);
            const QAbstractItemModel *grid = ui()->sDBGrid4->model();
            // The newly voided range is expected to be the grid's last row.
            const int last = grid->rowCount() - 1;
            // A column index taken from the query is used on the grid's model, so the grid keeps
            // the query's column order.
            const int protocolo = page().QryInutilizacao.column(QStringLiteral("NUM_PROT_NF"));
            QCOMPARE(grid->index(last, protocolo).data().toString().trimmed(), nProt);
            QCOMPARE(grid->headerData(protocolo, Qt::Horizontal).toString(), QStringLiteral("Protocolo"));
            const int data = page().QryInutilizacao.column(QStringLiteral("DATAHORA_INUT"));
            // Derived from the fixed clock set in openWindow, not from the wall clock.
            QCOMPARE(grid->index(last, data).data().toString(), QStringLiteral("10/12/2015 09:31:02"));
            QVERIFY(ui()->sEdit83->text().isEmpty());
            QVERIFY(ui()->sEdit64->text().isEmpty());
            QVERIFY(ui()->sMemo6->toPlainText().isEmpty());
            QVERIFY(!ui()->sDBLookupComboBox5->keyValue().isValid());
            // sEdit69 and sEdit104 are settings rather than entries, so they keep their values
            // after the page is emptied.
            QCOMPARE(ui()->sEdit69->text(), QStringLiteral("INUTILIZAR"));
            QCOMPARE(ui()->sEdit104->text(), QStringLiteral("3.10"));
            // The order list shows the voided order.
            QCOMPARE(orders().QryPedidos.value(orders().QryPedidos.rowOf(order), QStringLiteral("STATUS")).toInt(), 2);
        } else {
            // After a rejection nothing is cleared, so the user can correct the entries and send
            // again.
            QCOMPARE(page().QryInutilizacao.rowCount(), listed);
            QCOMPARE(ui()->sEdit64->text(), QStringLiteral("15"));
            QCOMPARE(ui()->sDBLookupComboBox5->keyValue().toInt(), 29);
        }
        // Neither outcome asks the user anything; the result is shown only on the page.
        QVERIFY(questions().texts().isEmpty());
        SaveScreenshot(form_.get(), QStringLiteral("inutilizacao_page_%1").arg(QTest::currentDataTag()));
    }

    // Each row gives a justification length, a year and the message expected; an empty message
    // means the request must go out.
    void checks_data() {
        QTest::addColumn<int>("length");  // of the justification
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("message");  // empty: sent
        QTest::newRow("justification 14") << 14 << "15" << kJustificativa;
        QTest::newRow("justification 15") << 15 << "15" << QString();
        QTest::newRow("justification 255") << 255 << "15" << QString();
        QTest::newRow("justification 256") << 256 << "15" << kJustificativa;
        QTest::newRow("year of one digit") << 30 << "6" << kAno;
        QTest::newRow("year empty") << 30 << "" << kAno;
    }
    void checks() {
        QFETCH(int, length);
        QFETCH(QString, year);
        QFETCH(QString, message);
        const int order = fixture_.NewOrder({});
        // Each row uses its own number: 14 gives "54", 15 gives "55", 255 gives "295" and 256
        // gives "296". Both year rows use "70", but neither of them sends.
        const QString number = QString::number(40 + length);
        // An accepting answer is scripted even for rows that must not send, so a request sent by
        // mistake would be stored and caught below.
        answer(QStringLiteral("102"), number, number);
        const int before = rowsStored();
        openWindow(order);
        openInutilizacaoPage();
        fill(number, number, length, year);
        QTest::mouseClick(ui()->sBitBtn8, Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY2(questions().texts().isEmpty(), qPrintable(questions().texts().join(u'\n')));
            QCOMPARE(fixture_.Posted(SefazTestServer::inutilizacaoPath()).size(), 1);
            QCOMPARE(rowsStored(), before + 1);
        } else {
            // Exactly one message, shown with no icon, and the request is never sent.
            QCOMPARE(questions().texts(), QStringList{message});
            QCOMPARE(questions().asked().first().icon, UserQuestions::Icon::None);
            QVERIFY(fixture_.Posted(SefazTestServer::inutilizacaoPath()).isEmpty());
            QCOMPARE(rowsStored(), before);
            // The answer panel stays hidden when the check stops the request.
            QVERIFY(!ui()->sPanel35->isVisible());
        }
    }

    // The year takes two digits and nothing else; empty fields are marked and named in one box.
    void yearAndRequiredFields() {
        openWindow(fixture_.NewOrder({}));
        openInutilizacaoPage();
        ui()->sEdit105->setFocus();
        // The field accepts only digits and at most two of them. Of "2a016", the letter and
        // everything after "20" are dropped.
        QTest::keyClicks(ui()->sEdit105, QStringLiteral("2a016"));
        QCOMPARE(ui()->sEdit105->text(), QStringLiteral("20"));

        // Only the justification, the first number and the year (still "20") are filled. The CNPJ,
        // last number and state stay empty and must be marked.
        ui()->sMemo6->setPlainText(QString(20, u'x'));
        ui()->sEdit64->setText(QStringLiteral("5"));
        QTest::mouseClick(ui()->sBitBtn8, Qt::LeftButton);
        // All missing fields are named in a single box rather than one box each.
        QCOMPARE(questions().asked().size(), 1);
        QCOMPARE(questions().asked().first().caption, QStringLiteral("Atenção!"));
        QVERIFY(questions().texts().first().startsWith(QStringLiteral("Campo(s) obrigatório(s) não prenchido(s)")));
        // A field counts as marked when its caption is bold.
        const auto marked = [this](QWidget *field) { return form_->captionOf(field)->font().bold(); };
        QVERIFY(marked(ui()->sEdit83));
        QVERIFY(marked(ui()->sEdit65));
        QVERIFY(marked(ui()->sDBLookupComboBox5));
        QVERIFY(!marked(ui()->sEdit64));
        QVERIFY(!marked(ui()->sEdit105));
        QVERIFY(!marked(ui()->sMemo6));
        QVERIFY(fixture_.Posted(SefazTestServer::inutilizacaoPath()).isEmpty());
    }

    // "CNPJ Emitente" searches the issuers as it is typed, a "%" as itself; Enter in the list picks
    // the issuer's CNPJ, series, model and state, Escape leaves the list with the field emptied.
    void issuerSearch() {
        openWindow(fixture_.NewOrder({}));
        // Series 3 differs from fill()'s "1", so the values read back after picking can only have
        // come from this issuer.
        QVERIFY_RUNS(executeSql(fixture_.Generation().Dm(),
                                QStringLiteral("update SINTEGRA_INFO set COD_UF = 29, SERIE_NF = 3, MODELO_NF = 55 "
                                               "where COD_SINTEGRA_INFO = :C"),
                                {{QStringLiteral("C"), fixture_.CodEmitente()}}));
        openInutilizacaoPage();
        // "%" is taken literally, so it matches no CNPJ and the list stays hidden.
        ui()->sEdit83->setText(QStringLiteral("%"));
        QCOMPARE(page().qryEmitente_Inut.rowCount(), 0);
        QVERIFY(!ui()->sPanel25->isVisible());
        // A fragment from the middle of kCnpj, so the search matches anywhere in the number.
        ui()->sEdit83->setText(QStringLiteral("222.333"));
        QVERIFY(page().qryEmitente_Inut.rowCount() > 0);
        QVERIFY(ui()->sPanel25->isVisible());
        QCOMPARE(
            ui()->DBGrid9->model()->headerData(page().qryEmitente_Inut.column(QStringLiteral("CGC")), Qt::Horizontal),
            QVariant(QStringLiteral("CNPJ")));
        SaveScreenshot(form_.get(), QStringLiteral("inutilizacao_page_issuer_search"));
        // Walks up from the last row to this fixture's issuer, because the list may hold other
        // matches. It stops at row 0 if the issuer is not found.
        int row = page().qryEmitente_Inut.rowCount() - 1;
        while (row > 0 && page().qryEmitente_Inut.value(row, QStringLiteral("COD_SINTEGRA_INFO")).toInt() !=
                              fixture_.CodEmitente())
            --row;
        ui()->DBGrid9->selectRow(row);
        // Enter in the list fills CNPJ, series, model and state from the chosen row and closes the
        // list.
        QTest::keyClick(ui()->DBGrid9, Qt::Key_Return);
        QVERIFY(!ui()->sPanel25->isVisible());
        QCOMPARE(ui()->sEdit83->text(), kCnpj);
        QCOMPARE(ui()->sEdit74->text(), QStringLiteral("3"));
        QCOMPARE(ui()->sEdit81->text(), QStringLiteral("55"));
        QCOMPARE(ui()->sDBLookupComboBox5->keyValue().toInt(), 29);

        // Typing reopens the list; Escape then closes it and empties the field.
        ui()->sEdit83->setText(QStringLiteral("11"));
        QVERIFY(ui()->sPanel25->isVisible());
        QTest::keyClick(ui()->DBGrid9, Qt::Key_Escape);
        QVERIFY(!ui()->sPanel25->isVisible());
        QVERIFY(ui()->sEdit83->text().isEmpty());

        // In the emptied field Enter moves on and Escape back, as in the page's other fields.
        form_->activateWindow();
        // Focus only moves between fields once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        ui()->sEdit83->setFocus();
        // Enter moves focus to the next field, sEdit74.
        QTest::keyClick(ui()->sEdit83, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), ui()->sEdit74);
        ui()->sEdit83->setFocus();
        QTest::keyClick(ui()->sEdit83, Qt::Key_Escape);
        QVERIFY(QApplication::focusWidget() != ui()->sEdit83);
        QVERIFY(!ui()->sPanel25->isVisible());
        QVERIFY(questions().texts().isEmpty());
    }

    void inutilizarNota_data() {
        // An empty value leaves the order open. "12" marks a batch as sent with no stored answer.
        QTest::addColumn<QString>("lote");  // NUM_LOTE_NFE: a batch on its way
        QTest::addColumn<QString>("message");
        QTest::newRow("open order") << QString() << QString();
        QTest::newRow("batch on its way")
            << "12"
            << "A nota 33 pode já estar na SEFAZ (lote enviado sem retorno guardado). Consulte-a antes de "
               "inutilizar o número.";
    }
    void inutilizarNota() {
        QFETCH(QString, lote);
        QFETCH(QString, message);
        // Order number 33, so a successful fill shows the range 33 to 33.
        const int order = fixture_.NewOrder({}, QStringLiteral("33"));
        openWindow(order);
        // The list read the order before its batch left: the click reads it again.
        if (!lote.isEmpty())
            fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                         {{QStringLiteral("NUM_LOTE_NFE"), lote}});
        QVERIFY(ui()->I1->isEnabled());
        ui()->I1->trigger();
        // With a batch out, the user is warned and the page is not filled. sPageControl2 stays at
        // index 3 and sEdit64 stays empty.
        if (!message.isEmpty()) {
            QCOMPARE(questions().texts(), QStringList{message});
            QCOMPARE(ui()->sPageControl2->currentIndex(), 3);
            QVERIFY(ui()->sEdit64->text().isEmpty());
            QVERIFY(!ui()->I1->isEnabled());
            return;
        }
        QVERIFY(questions().texts().isEmpty());
        // Without a batch, the window switches to the settings tab at index 4 and the inutilização
        // sheet, in Config mode.
        QCOMPARE(ui()->sPageControl2->currentIndex(), 4);
        QCOMPARE(ui()->sPageControl4->currentWidget(), ui()->sTabSheet8);
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Config"));
        // Filled from the order and its issuer: CNPJ, series 1, model 55, the order's number as
        // both ends of the range, and state 29.
        QCOMPARE(ui()->sEdit83->text(), kCnpj);
        QCOMPARE(ui()->sEdit74->text(), QStringLiteral("1"));
        QCOMPARE(ui()->sEdit81->text(), QStringLiteral("55"));
        QCOMPARE(ui()->sEdit64->text(), QStringLiteral("33"));
        QCOMPARE(ui()->sEdit65->text(), QStringLiteral("33"));
        QCOMPARE(ui()->sDBLookupComboBox5->keyValue().toInt(), 29);
        QCOMPARE(ui()->sEdit69->text(), QStringLiteral("INUTILIZAR"));
        // Filling the CNPJ did not search.
        QVERIFY(!ui()->sPanel25->isVisible());
        SaveScreenshot(form_.get(), QStringLiteral("inutilizacao_page_from_order"));
    }

    // The first two rows send with the saved environment and expect tpAmb 2. The third picks index
    // 0 without saving and expects tpAmb 1.
    void testarStatus_data() {
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<QString>("xMotivo");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("environment");  // sComboBox15's index chosen and not saved; -1 as saved
        QTest::addColumn<QByteArray>("tpAmb");
        QTest::newRow("107") << "107"
                             << "Servico em Operacao"
                             << "Servico em Operacao" << -1 << QByteArray("<tpAmb>2</tpAmb>");
        QTest::newRow("108") << "108"
                             << "Servico Paralisado Momentaneamente"
                             << "108 - Servico Paralisado Momentaneamente" << -1 << QByteArray("<tpAmb>2</tpAmb>");
        QTest::newRow("107_production_unsaved") << "107"
                                                << "Servico em Operacao"
                                                << "Servico em Operacao" << 0 << QByteArray("<tpAmb>1</tpAmb>");
    }
    void testarStatus() {
        QFETCH(QString, cStat);
        QFETCH(QString, xMotivo);
        QFETCH(QString, label);
        QFETCH(int, environment);
        QFETCH(QByteArray, tpAmb);
        const bool inOperation = cStat == QStringLiteral("107");
        openWindow(fixture_.NewOrder({}));
        // The status request gets this scripted answer.
        fixture_.Server().setAnswer(SefazTestServer::statusPath(), SefazTestServer::statusAnswer(cStat, xMotivo));
        form_->sbtnConfigClick();
        // The settings tab opens on its first sheet.
        QCOMPARE(ui()->sPageControl4->currentIndex(), 0);
        // No answer is shown before the first test.
        QVERIFY(!ui()->sImage3->isVisible() && !ui()->sImage4->isVisible() && !ui()->sLabel14->isVisible());
        // Choosing "BA" is expected to send cUF 29.
        ui()->sComboBox9->setCurrentText(QStringLiteral("BA"));
        // The authority answers on loopback in both environments during this test.
        const QByteArray hosts = fixture_.Server().hostTable();
        // The original host table is put back on every exit from the test, including a failed
        // check that returns early.
        const auto restoreHosts =
            qScopeGuard([&] { reasonOf<FileError>([&] { writeFileAtomically(hostTableFile(), hosts); }); });
        QVERIFY_RUNS(
            writeFileAtomically(hostTableFile(), hosts + "BA;producao;" + fixture_.Server().host().toUtf8() + "\n"));
        // -1 leaves the saved environment untouched.
        if (environment >= 0) ui()->sComboBox15->setCurrentIndex(environment);
        QTest::mouseClick(ui()->sButton2, Qt::LeftButton);
        QCOMPARE(fixture_.Posted(SefazTestServer::statusPath()).size(), 1);
        const QByteArray sent = fixture_.Posted(SefazTestServer::statusPath()).first();
        QVERIFY(sent.contains("<cUF>29</cUF>"));
        QVERIFY2(sent.contains(tpAmb), sent.constData());
        // The saved configuration keeps AmbieteDestino 1: the combo's choice is used for this
        // request only and is not saved.
        QCOMPARE(CarregarConfiguracao(PasswordScope::RemoteOnly).AmbieteDestino, 1);
        // sImage3 is shown for "107" and sImage4 for any other answer.
        QCOMPARE(ui()->sImage3->isVisible(), inOperation);
        QCOMPARE(ui()->sImage4->isVisible(), !inOperation);
        QVERIFY(ui()->sLabel14->isVisible());
        // "107" shows xMotivo alone, while "108" is shown as "108 - " followed by xMotivo.
        QCOMPARE(ui()->sLabel14->text(), label);
        QVERIFY(questions().texts().isEmpty());
        SaveScreenshot(ui()->grpStatusServicos, QStringLiteral("status_servicos_%1").arg(QTest::currentDataTag()));
        SaveScreenshot(form_.get(), QStringLiteral("settings_nota_fiscal_status_%1").arg(QTest::currentDataTag()));

        // The next click hides the old answer first: with no answer at all, none is shown.
        fixture_.Server().setAnswer(SefazTestServer::statusPath(), {500, "text/plain", "down"});
        QTest::mouseClick(ui()->sButton2, Qt::LeftButton);
        QVERIFY(!ui()->sImage3->isVisible() && !ui()->sImage4->isVisible() && !ui()->sLabel14->isVisible());
        // Whatever the failed request asked is cleared, so cleanup starts with no questions
        // recorded.
        questions().clear();
    }
};

// Builds the test program's main, which runs the private slots in order: each *_data slot supplies
// the rows for the test of the same name.
QTEST_MAIN(TestInutilizacaoPage)
#include "test_inutilizacao_page.moc"
