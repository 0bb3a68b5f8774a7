// "Carta de Correção" and "Cancelamento" on the real main window over the road's embedded database:
// an order authorised through the simulated authority on loopback, the event answered by it, clock
// and zone pinned, questions scripted. The event button opens its page in an event mode,
// "Transmitir" registers the event and ends the mode, and the page's list shows what was stored.
#include "common/secret_store.h"
#include "engine/configuration.h"
#include "engine/database/sql_statement.h"
#include "signing/certificate_choice.h"
#include "signing/certificate_store.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/events_page.h"
#include "ui/main_window.h"
#include "ui/order_list_model.h"
#include "ui/order_page.h"
#include "ui/order_transmission.h"
#include "ui/print_commands.h"
#include "ui_main_window.h"

#include <QDir>
#include <QHostAddress>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QScopeGuard>
#include <QTableView>
#include <QTcpServer>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

using testsupport::RoadFixture;
using testsupport::SaveScreenshot;

namespace {

const QDateTime kAutorizacao(QDate(2015, 12, 10), QTime(9, 30));
const QDateTime kEvento(QDate(2015, 12, 10), QTime(10, 15));
const QString kCarta = QStringLiteral("110110");
const QString kCancelamento = QStringLiteral("110111");
const QColor kVerde(0, 128, 0);
const QColor kVermelho(255, 0, 0);

// `size` letters, none of them blank.
QString Texto(int size) {
    QString text;
    for (int i = 0; i < size; ++i) text += QChar(u'a' + i % 26);
    return text;
}

}  // namespace

class TestEventsPage : public testsupport::WindowTest<testsupport::OverFixture<RoadFixture>> {
    Q_OBJECT

    int order_ = 0;
    QString key_;
    QString sqlError_;

    EventsPage &events() { return page().events(); }

    // The main window on the invoice page with the authorised order current, its event steps on
    // the pinned clock.
    void openWindow() {
        makeWindow();
        AmbienteEvento ambiente;
        ambiente.Relogio = fixedClock(kEvento);
        ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
        events().setAmbiente(ambiente);
        testsupport::ShowOnOrder(*form_, order_, true);
    }
    // The answer to the next event batch, naming it (an answer that names another batch leaves the
    // event pending).
    void answer(const QString &tpEvento, int sequence, const QString &cStat, const QString &nProt) {
        const int batch = fixture_.Generation()
                              .Value(QStringLiteral("SINTEGRA_INFO"), QStringLiteral("COD_SINTEGRA_INFO"),
                                     fixture_.CodEmitente(), QStringLiteral("COD_ENVLOTE_EVENTO"))
                              .toInt() +
                          1;
        fixture_.Server().setAnswer(
            SefazTestServer::recepcaoEventoPath(),
            SefazTestServer::recepcaoEventoAnswer(
                QStringLiteral("128"), QStringLiteral("Lote de evento processado"),
                {{key_, tpEvento, QString::number(sequence), cStat,
                  cStat == QStringLiteral("135") ? QStringLiteral("Evento registrado e vinculado a NF-e")
                                                 : QStringLiteral("Rejeicao: evento recusado"),
                  nProt, QStringLiteral("2015-12-10T10:15:40-02:00")}},
                QString::number(batch).rightJustified(15, u'0')));
    }
    int posted() { return fixture_.Posted(SefazTestServer::recepcaoEventoPath()).size(); }
    int stored(const QString &tpEvento) {
        BufferedQuery q;
        try {
            q.open(dm(), QStringLiteral("select count(*) from EVENTO_NFE where COD_PEDIDOS = :C and TP_EVENTO = :T"),
                   {{QStringLiteral("C"), order_}, {QStringLiteral("T"), tpEvento}});
        } catch (const DatabaseError &e) {
            return -1;
        }
        return q.record().value(0).toInt();
    }
    QString storedText(const QString &column) {
        BufferedQuery q;
        if (!ranThrough<DatabaseError>(
                [&] {
                    q.open(dm(), QStringLiteral("select %1 from EVENTO_NFE where COD_PEDIDOS = :C").arg(column),
                           {{QStringLiteral("C"), order_}});
                },
                &sqlError_) ||
            q.isEmpty())
            return QStringLiteral("(none)");
        const QVariant value = q.record().value(0);
        return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray())
                                                       : value.toString().trimmed();
    }
    void setSequence(int sequence) {
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("NSEQEVENTO"), sequence < 0 ? QVariant() : QVariant(sequence)}});
    }
    // Opens the event's page in its mode and types `text` into its memo.
    void prepare(bool letter, const QString &text) {
        QTest::mouseClick(letter ? ui()->sBitBtn5 : ui()->sBitBtn6, Qt::LeftButton);
        QPlainTextEdit *memo = letter ? ui()->sMemo3 : ui()->sMemo5;
        QTRY_VERIFY(memo->hasFocus());
        QTest::keyClicks(memo, text);
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        order_ = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(order_, kAutorizacao).STATUS, 1);
        key_ = fixture_.Column(order_, QStringLiteral("CHAVE_NFE"));
        QCOMPARE(key_.size(), 44);
    }
    // Each case starts from the authorised order without events, and without the event files of
    // the cases before it (an answer registering the same event would be recorded without sending).
    void init() {
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("NSEQEVENTO"), QVariant()},
                                      {QStringLiteral("SITUACAO_NF"), QStringLiteral("N")},
                                      {QStringLiteral("DATAHORA_CANCELAMENTO"), QVariant()}});
        QVERIFY_RUNS(executeSql(dm(), QStringLiteral("delete from EVENTO_NFE"), {}));
        for (const char *folder : {"/122015/CartaCorrecao", "/122015/Cancelamento"})
            QVERIFY(QDir(fixture_.IssuerFolder() + QLatin1String(folder)).removeRecursively());
        fixture_.Server().clearAnswers();
        fixture_.Server().clearRecords();
        questions().clear();
    }
    void cleanup() {
        const QString problems = testsupport::CloseWindowOverFixture(form_, questions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // One click on the event button and one on "Transmitir": the mode, what the authority
    // answered, what was stored, the list and the buttons afterwards.
    void transmitir_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<int>("before");  // the order's nSeqEvento; -1 empty
        QTest::addColumn<QString>("cStat");
        QTest::addColumn<int>("sequence");  // sent
        QTest::addColumn<QString>("caption");

        QTest::newRow("letter, the first") << true << -1 << "135" << 1 << "Evento Processado";
        QTest::newRow("letter, 19 to 20") << true << 19 << "135" << 20 << "Evento Processado";
        QTest::newRow("letter rejected") << true << 3 << "594" << 4 << "Evento Processado com Rejeição!";
        QTest::newRow("cancellation") << false << 2 << "135" << 1 << "Evento Processado!";
        QTest::newRow("cancellation rejected") << false << 2 << "501" << 1 << "Evento Processado com Rejeição!";
    }
    void transmitir() {
        QFETCH(bool, letter);
        QFETCH(int, before);
        QFETCH(QString, cStat);
        QFETCH(int, sequence);
        QFETCH(QString, caption);
        const QString tpEvento = letter ? kCarta : kCancelamento;
        const QString nProt = QStringLiteral("1291500000%1").arg(sequence, 5, 10, QLatin1Char('0'));
        const bool registered = cStat == QStringLiteral("135");
        setSequence(before);
        openWindow();
        QVERIFY(ui()->sBitBtn5->isEnabled());
        QVERIFY(ui()->sBitBtn6->isEnabled());
        QVERIFY(!ui()->sBitBtn3->isEnabled());
        QVERIFY(ui()->sBitBtn4->isEnabled());

        const QString text = letter ? QStringLiteral("Corrige o endereco de entrega: Rua das Flores, 10")
                                    : QStringLiteral("Pedido cancelado pelo cliente antes da saida");
        prepare(letter, text);
        QWidget *eventPage = letter ? ui()->sTabSheet18 : ui()->sTabSheet19;
        QCOMPARE(form_->orders().transmission().ModoEvento,
                 letter ? EventMode::CartaCorrecao : EventMode::Cancelamento);
        QCOMPARE(ui()->sPageControl3->currentWidget(), eventPage);
        QCOMPARE(ui()->sPageControl3->currentIndex(), letter ? 8 : 9);
        QVERIFY(ui()->sPageControl3->isTabVisible(ui()->sPageControl3->currentIndex()));
        QVERIFY(!ui()->sPanel30->isVisible());
        QVERIFY(!(letter ? ui()->sBitBtn6 : ui()->sBitBtn5)->isEnabled());
        QVERIFY(!ui()->sDBGrid1->isEnabled());
        QVERIFY(ui()->sBitBtn3->isEnabled());
        QVERIFY(!ui()->sBitBtn4->isEnabled());
        QVERIFY(ui()->btnCancelar->isEnabled());
        if (letter) {
            const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
            const QList<QLabel *> lines = {ui()->sLabel72, ui()->sLabel45, ui()->sLabel71, ui()->sLabel38,
                                           ui()->sLabel39};
            for (int i = 0; i < lines.size(); ++i) QCOMPARE(lines[i]->text(), c.CondUsoCCe[std::size_t(i)]);
        } else {
            QVERIFY(!ui()->btnEditar->isEnabled());
        }
        SaveScreenshot(form_.get(), QStringLiteral("events_page_%1_typed").arg(QTest::currentDataTag()));

        answer(tpEvento, sequence, cStat, nProt);
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);

        QCOMPARE(posted(), 1);
        QVERIFY2(questions().texts().isEmpty(), qPrintable(questions().texts().join(u'\n')));
        QCOMPARE(stored(tpEvento), registered ? 1 : 0);
        QCOMPARE(events().ultimoResultado().ok, registered);
        if (registered) QCOMPARE(storedText(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), text);
        QCOMPARE(fixture_.Column(order_, QStringLiteral("NSEQEVENTO")),
                 letter && registered ? QString::number(sequence) : (before < 0 ? QString() : QString::number(before)));
        QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")),
                 !letter && registered ? QStringLiteral("S") : QStringLiteral("N"));

        // The mode has ended, its text with it.
        QCOMPARE(form_->orders().transmission().ModoEvento, EventMode::Nenhum);
        for (QPlainTextEdit *memo : {ui()->sMemo3, ui()->sMemo5}) {
            QVERIFY(!memo->isEnabled());
            QVERIFY(memo->toPlainText().isEmpty());
        }
        QVERIFY(ui()->sDBGrid1->isEnabled());
        QCOMPARE(page().QryPedidos.codPedidos(page().currentRow()), order_);

        // The answer on sPanel30.
        QVERIFY(ui()->sPanel30->isVisible());
        QCOMPARE(ui()->Label182->text(), caption);
        const QColor colour = registered ? kVerde : kVermelho;
        QCOMPARE(ui()->Label182->palette().color(QPalette::WindowText), colour);
        QCOMPARE(ui()->sMemo4->palette().color(QPalette::Text), colour);
        const QString memoText = ui()->sMemo4->toPlainText();
        QVERIFY2(memoText.contains(registered ? QStringLiteral("Nº Protocolo: ") + nProt
                                              : QStringLiteral("Status: ") + cStat),
                 qPrintable(memoText));

        // The buttons as the order now stands.
        const bool cancelled = !letter && registered;
        QCOMPARE(ui()->sBitBtn6->isEnabled(), !cancelled);
        QCOMPARE(ui()->sBitBtn5->isEnabled(), !cancelled && (letter && registered ? sequence : before) < 20);
        QVERIFY(ui()->sBitBtn4->isEnabled());
        QVERIFY(!ui()->sBitBtn3->isEnabled());
        SaveScreenshot(form_.get(), QStringLiteral("events_page_%1_answer").arg(QTest::currentDataTag()));

        // The page's list, refreshed: it holds what was stored.
        ListModel &list = letter ? events().qryCarta_Cor : events().QryCancel;
        QTableView *grid = letter ? ui()->sDBGrid2 : ui()->sDBGrid3;
        QCOMPARE(list.rowCount(), registered ? 1 : 0);
        QCOMPARE(grid->model()->rowCount(), registered ? 1 : 0);
        if (!registered) return;
        const int protocolColumn = letter ? 3 : 2;
        QCOMPARE(grid->model()->headerData(protocolColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Nº Protocolo Evento"));
        QCOMPARE(grid->model()->index(0, protocolColumn).data().toString(), nProt);
        QCOMPARE(grid->model()->index(0, protocolColumn - 1).data().toString(), QStringLiteral("10/12/2015 10:15:00"));
        if (letter) QCOMPARE(grid->model()->index(0, 0).data().toString(), QString::number(sequence));
        // Shown again from the list, the order offers the page of its event.
        ui()->sPanel30->hide();
        page().refreshList(order_);
        QVERIFY(ui()->sPageControl3->isTabVisible(ui()->sPageControl3->indexOf(eventPage)));
        ui()->sPageControl3->setCurrentWidget(eventPage);
        SaveScreenshot(form_.get(), QStringLiteral("events_page_%1_list").arg(QTest::currentDataTag()));
    }

    // The authority registered the event while its answer never reached this computer: the event's
    // button opens its page with the text of that request, "Transmitir" sends the request again and
    // gets the duplicate, and the panel and the page's list show the event stored, its protocol not
    // at hand.
    void registeredWithoutProtocol_data() {
        QTest::addColumn<bool>("letter");
        QTest::newRow("letter") << true;
        QTest::newRow("cancellation") << false;
    }
    void registeredWithoutProtocol() {
        QFETCH(bool, letter);
        const QString tpEvento = letter ? kCarta : kCancelamento;
        const QString text = QStringLiteral("Pedido alterado a pedido do cliente, primeira tentativa");
        AmbienteEvento ambiente;
        ambiente.Relogio = fixedClock(kEvento);
        ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
        const ResultadoEvento first =
            letter ? CartaCorrecao(dm(), order_, text, ambiente) : Cancelamento(dm(), order_, text, ambiente);
        QVERIFY2(first.ok, qPrintable(first.error));
        // Lost on the way: its answer file and its rows (its batch stays, as sent).
        QVERIFY(QFile::remove(fixture_.IssuerFolder() + u'/' + storedText("XML_RETORNO").replace(u'\\', u'/')));
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order_,
                                     {{QStringLiteral("NSEQEVENTO"), QVariant()},
                                      {QStringLiteral("SITUACAO_NF"), QStringLiteral("N")},
                                      {QStringLiteral("DATAHORA_CANCELAMENTO"), QVariant()}});
        QVERIFY_RUNS(executeSql(dm(), QStringLiteral("delete from EVENTO_NFE"), {}));
        fixture_.Server().clearRecords();

        openWindow();
        QTest::mouseClick(letter ? ui()->sBitBtn5 : ui()->sBitBtn6, Qt::LeftButton);
        QCOMPARE((letter ? ui()->sMemo3 : ui()->sMemo5)->toPlainText(), text);
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);
        QCOMPARE(posted(), 1);
        QVERIFY2(questions().texts().isEmpty(), qPrintable(questions().texts().join(u'\n')));
        QCOMPARE(stored(tpEvento), 1);
        QCOMPARE(storedText(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), text);
        QCOMPARE(storedText("NUM_PROT_RET_EVENTO"), QString());
        QVERIFY(ui()->sPanel30->isVisible());
        QCOMPARE(ui()->Label182->text(),
                 letter ? QStringLiteral("Evento Processado") : QStringLiteral("Evento Processado!"));
        QCOMPARE(ui()->sMemo4->palette().color(QPalette::Text), kVerde);
        QVERIFY2(ui()->sMemo4->toPlainText().endsWith(
                     QStringLiteral("A SEFAZ já tem este evento registrado; o protocolo do registro não está "
                                    "disponível neste computador.")),
                 qPrintable(ui()->sMemo4->toPlainText()));
        SaveScreenshot(form_.get(), QStringLiteral("events_page_without_protocol_%1").arg(QTest::currentDataTag()));
        QCOMPARE((letter ? events().qryCarta_Cor : events().QryCancel).rowCount(), 1);
    }

    // The authority registered the event and the connection closed before its answer: after the
    // transport's box, the second box says that it may be registered already; the mode stays with
    // its text and "Transmitir", the panel says the event is pending, a pending cancellation shows
    // in the list and holds back a letter, and a pending letter holds back a cancellation. The
    // window opened again finds the event pending
    // with its text, and "Transmitir" confirms it with the same request.
    void pendingEvent_data() {
        QTest::addColumn<bool>("letter");
        QTest::newRow("letter") << true;
        QTest::newRow("cancellation") << false;
    }
    void pendingEvent() {
        QFETCH(bool, letter);
        SefazTestServer::Authority authority;
        authority.eventKeys = QStringList{key_};
        authority.eventPlan = QStringList{QStringLiteral("process_drop")};
        fixture_.Server().setAuthority(authority);
        const QString text = letter ? QStringLiteral("Corrige o endereco de entrega: Rua das Flores, 10")
                                    : QStringLiteral("Pedido cancelado pelo cliente antes da saida");
        const QString caption =
            letter ? QStringLiteral("Carta de Correção pendente") : QStringLiteral("Cancelamento pendente");
        const QString mayBeRegistered =
            QStringLiteral("O evento pode já estar registrado na SEFAZ: clique em \"Transmitir\" para confirmá-lo.");
        openWindow();
        prepare(letter, text);
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);

        QCOMPARE(posted(), 1);
        const QStringList boxes = questions().texts();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.last().endsWith(QStringLiteral("Verifique e tente novamente...\n") + mayBeRegistered),
                 qPrintable(boxes.last()));
        QCOMPARE(events().ultimoResultado().desfecho, ResultadoEvento::Desfecho::Pendente);
        QCOMPARE(stored(letter ? kCarta : kCancelamento), 0);
        // The mode stays, with the text that may be at the authority.
        QCOMPARE(form_->orders().transmission().ModoEvento,
                 letter ? EventMode::CartaCorrecao : EventMode::Cancelamento);
        QPlainTextEdit *memo = letter ? ui()->sMemo3 : ui()->sMemo5;
        QCOMPARE(memo->toPlainText(), text);
        QVERIFY(memo->isEnabled());
        QVERIFY(ui()->sBitBtn3->isEnabled());
        QVERIFY(ui()->sPanel30->isVisible());
        QCOMPARE(ui()->Label182->text(), caption);
        QCOMPARE(ui()->sMemo4->toPlainText(), mayBeRegistered);
        const QString situation =
            page().QryPedidos.index(page().currentRow(), OrderListModel::ColStatus).data().toString();
        QCOMPARE(situation,
                 letter ? QStringLiteral(" - Nota Autorizada - ") : QStringLiteral(" - Cancelamento pendente - "));
        SaveScreenshot(form_.get(), QStringLiteral("events_page_pending_%1").arg(QTest::currentDataTag()));

        // The window closed and opened again: the event is still pending.
        questions().clear();
        const QString problems = testsupport::CloseWindowOverFixture(form_, questions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        openWindow();
        QCOMPARE(page().QryPedidos.index(page().currentRow(), OrderListModel::ColStatus).data().toString(), situation);
        QCOMPARE(ui()->sBitBtn5->isEnabled(), letter);
        QCOMPARE(ui()->sBitBtn6->isEnabled(), !letter);
        QTest::mouseClick(letter ? ui()->sBitBtn5 : ui()->sBitBtn6, Qt::LeftButton);
        QCOMPARE((letter ? ui()->sMemo3 : ui()->sMemo5)->toPlainText(), text);
        SaveScreenshot(form_.get(), QStringLiteral("events_page_pending_%1_again").arg(QTest::currentDataTag()));
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);

        const QList<QByteArray> requests = fixture_.Posted(SefazTestServer::recepcaoEventoPath());
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.last(), requests.first());
        QVERIFY2(questions().texts().isEmpty(), qPrintable(questions().texts().join(u'\n')));
        QCOMPARE(stored(letter ? kCarta : kCancelamento), 1);
        QCOMPARE(storedText(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), text);
        QCOMPARE(form_->orders().transmission().ModoEvento, EventMode::Nenhum);
        QCOMPARE(ui()->Label182->text(),
                 letter ? QStringLiteral("Evento Processado") : QStringLiteral("Evento Processado!"));
        QCOMPARE(page().QryPedidos.index(page().currentRow(), OrderListModel::ColStatus).data().toString(),
                 letter ? QStringLiteral(" - Nota Autorizada - ") : QStringLiteral(" - Cancelada - "));
        SaveScreenshot(form_.get(), QStringLiteral("events_page_pending_%1_confirmed").arg(QTest::currentDataTag()));
    }

    // A letter or a cancellation whose request found nothing listening at the authority's address
    // never left: the box says so, and the mode stays with the typed text, as for a pending one;
    // "Transmitir" then sends that text once the authority is reached.
    void refusedBeforeItLeft_data() {
        QTest::addColumn<bool>("letter");
        QTest::newRow("letter") << true;
        QTest::newRow("cancellation") << false;
    }
    void refusedBeforeItLeft() {
        QFETCH(bool, letter);
        const QString hosts = fixture_.Generation().Home() + QStringLiteral("/sefaz_hosts_3.10.csv");
        const auto reachable = qScopeGuard([&] { testsupport::WriteAll(hosts, fixture_.Server().hostTable()); });
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const QByteArray closed = QByteArray::number(listener.serverPort());
        listener.close();
        testsupport::WriteAll(hosts, "autorizador;ambiente;host\nBA;homologacao;127.0.0.1:" + closed + "\n");
        const QString text = letter ? QStringLiteral("Corrige o endereco de entrega: Rua das Flores, 10")
                                    : QStringLiteral("Pedido cancelado pelo cliente antes da saida");
        openWindow();
        prepare(letter, text);
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);

        QCOMPARE(events().ultimoResultado().desfecho, ResultadoEvento::Desfecho::SemConexao);
        QVERIFY2(questions().texts().join(u'\n').contains(QStringLiteral("Conexão recusada")),
                 qPrintable(questions().texts().join(u'\n')));
        QPlainTextEdit *memo = letter ? ui()->sMemo3 : ui()->sMemo5;
        QCOMPARE(form_->orders().transmission().ModoEvento,
                 letter ? EventMode::CartaCorrecao : EventMode::Cancelamento);
        QCOMPARE(memo->toPlainText(), text);
        QVERIFY(memo->isEnabled());
        QVERIFY(ui()->sBitBtn3->isEnabled());
        SaveScreenshot(form_.get(), QStringLiteral("events_page_refused_%1").arg(QTest::currentDataTag()));

        testsupport::WriteAll(hosts, fixture_.Server().hostTable());
        questions().clear();
        answer(letter ? kCarta : kCancelamento, 1, QStringLiteral("135"), QStringLiteral("129150000000077"));
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);
        QCOMPARE(posted(), 1);
        QCOMPARE(stored(letter ? kCarta : kCancelamento), 1);
        QCOMPARE(storedText(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), text);
        QCOMPARE(form_->orders().transmission().ModoEvento, EventMode::Nenhum);
    }

    // A double click on "Transmitir" for a letter: the second click reaches the window while the
    // first one reads the certificate's password (the keyring's wait runs an event loop that takes
    // the user's input). It does nothing: one request, one letter, its answer kept.
    void doubleClickSendsOneLetter() {
        openWindow();
        const QString nProt = QStringLiteral("129150000000088");
        answer(kCarta, 1, QStringLiteral("135"), nProt);
        prepare(true, QStringLiteral("Corrige o endereco de entrega: Rua das Flores, 10"));
        struct KeyringLikeChooser : CertificateChooser {
            Answer selectCertificate(const std::vector<CertificateInfo> &) override { return {}; }
            std::optional<QString> askCertificatePassword(const QString &, bool afterWrongPassword) override {
                if (afterWrongPassword) return std::nullopt;
                if (const std::function<void()> click = std::exchange(secondClick, {})) click();
                QTest::qWait(300);
                return RoadFixture::CertificatePassword();
            }
            std::function<void()> secondClick;
        } keyring;
        QWidget *button = ui()->sBitBtn3;
        keyring.secondClick = [this, button] {
            const QPointF at = button->mapTo(form_.get(), button->rect().center());
            const QPointF global = button->mapToGlobal(button->rect().center());
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QCoreApplication::postEvent(
                    form_->windowHandle(),
                    new QMouseEvent(type, at, at, global, Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
            }
        };
        ScopedCertificateChooser installed(keyring);
        SecretStore().remove(CertificateStore::passwordKey(QStringLiteral("empresa.pfx")));
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);

        QVERIFY2(!keyring.secondClick, "the password was never asked");
        QCOMPARE(posted(), 1);
        QCOMPARE(stored(kCarta), 1);
        QVERIFY2(QString::fromUtf8(testsupport::ReadAll(fixture_.IssuerFolder() + u'/' +
                                                        storedText("XML_RETORNO").replace(u'\\', u'/')))
                     .contains(nProt),
                 qPrintable(storedText("XML_RETORNO")));
        QVERIFY(questions().texts().isEmpty());
    }

    // The engine refuses a text shorter than 15 characters, and the memos take no more than the
    // event allows: 1000 characters of correction, 255 of justification.
    void textLength_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("message");  // empty: registered

        const QString correction = QStringLiteral("A correção deve conter no mínimo 15 e no máximo 1000 caracteres.");
        const QString justification =
            QStringLiteral("A justificativa deve conter no mínimo 15 e no máximo 255 caracteres.");
        QTest::newRow("correction of 14") << true << 14 << 14 << correction;
        QTest::newRow("correction of 15") << true << 15 << 15 << QString();
        QTest::newRow("correction of 1001") << true << 1001 << 1000 << QString();
        QTest::newRow("justification of 14") << false << 14 << 14 << justification;
        QTest::newRow("justification of 15") << false << 15 << 15 << QString();
        QTest::newRow("justification of 255") << false << 255 << 255 << QString();
        QTest::newRow("justification of 256") << false << 256 << 255 << QString();
    }
    void textLength() {
        QFETCH(bool, letter);
        QFETCH(int, typed);
        QFETCH(int, kept);
        QFETCH(QString, message);
        openWindow();
        answer(letter ? kCarta : kCancelamento, 1, QStringLiteral("135"), QStringLiteral("129150000000001"));
        prepare(letter, Texto(typed));
        QPlainTextEdit *memo = letter ? ui()->sMemo3 : ui()->sMemo5;
        QCOMPARE(memo->toPlainText(), Texto(kept));
        QTest::mouseClick(ui()->sBitBtn3, Qt::LeftButton);

        const bool registered = message.isEmpty();
        QCOMPARE(questions().texts(), registered ? QStringList() : QStringList{message});
        QCOMPARE(posted(), registered ? 1 : 0);
        QCOMPARE(stored(letter ? kCarta : kCancelamento), registered ? 1 : 0);
        if (registered) QCOMPARE(storedText(letter ? "XCORRECAO" : "XJUSTIFICATIVA"), Texto(kept));
        QCOMPARE(form_->orders().transmission().ModoEvento, EventMode::Nenhum);
        QCOMPARE(ui()->sPanel30->isVisible(), registered);
    }

    // The correction-letter page of an order with letters: entering it reads the conditions of use
    // again and gives the list the focus; a click on a letter chooses it for printing.
    void letterPage() {
        setSequence(2);
        int codes[2] = {};
        for (int seq = 1; seq <= 2; ++seq) {
            codes[seq - 1] = fixture_.Generation().Insert(
                QStringLiteral("EVENTO_NFE"),
                {{QStringLiteral("COD_PEDIDOS"), order_},
                 {QStringLiteral("CHAVE_NFE"), key_},
                 {QStringLiteral("TP_EVENTO"), kCarta},
                 {QStringLiteral("NSEQEVENTO"), seq},
                 {QStringLiteral("DESC_EVENTO"), QStringLiteral("Carta de Correcao")},
                 {QStringLiteral("DATAHORA_EVENTO"), QDateTime(QDate(2015, 12, 11), QTime(8, seq))},
                 {QStringLiteral("NUM_PROT_RET_EVENTO"), QStringLiteral("12915000000100%1").arg(seq)}},
                QStringLiteral("COD_EVENTO_NFE"));
        }
        openWindow();
        QTabWidget *pages = ui()->sPageControl3;
        QVERIFY(pages->isTabVisible(pages->indexOf(ui()->sTabSheet18)));
        QVERIFY(!pages->isTabVisible(pages->indexOf(ui()->sTabSheet19)));
        QCOMPARE(events().qryCarta_Cor.rowCount(), 2);
        QCOMPARE(events().QryCancel.rowCount(), 0);
        QAbstractItemModel *model = ui()->sDBGrid2->model();
        QStringList titles;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (!ui()->sDBGrid2->isColumnHidden(c)) titles << model->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("Sequência Evento"), QStringLiteral("Descrição Evento"),
                                      QStringLiteral("Data do Evento"), QStringLiteral("Nº Protocolo Evento")}));
        // The cancellation's list, empty, keeps its columns.
        QCOMPARE(ui()->sDBGrid3->model()->columnCount(), 4);

        pages->setCurrentWidget(ui()->sTabSheet18);
        for (QLabel *line : {ui()->sLabel72, ui()->sLabel39}) line->setText(QStringLiteral("Linha"));
        ui()->sButton11->setFocus();
        QTRY_VERIFY(ui()->sDBGrid2->hasFocus());
        const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
        QCOMPARE(ui()->sLabel72->text(), c.CondUsoCCe[0]);
        QCOMPARE(ui()->sLabel39->text(), c.CondUsoCCe[4]);

        const QModelIndex second = model->index(1, 0);
        QApplication::processEvents();
        QTest::mouseClick(ui()->sDBGrid2->viewport(), Qt::LeftButton, {}, ui()->sDBGrid2->visualRect(second).center());
        QCOMPARE(events().qryCompara_Carta.rowCount(), 1);
        QCOMPARE(events().qryCompara_Carta.value(0, QStringLiteral("COD_EVENTO_NFE")).toInt(), codes[1]);
        QCOMPARE(page().printing().CartaSelecionada, codes[1]);
        SaveScreenshot(form_.get(), QStringLiteral("events_page_letters"));
    }

    // After a restart, a click on the letter tab's header (the tab bar takes no focus) shows the
    // conditions of use, not the form's placeholders.
    void letterTabClicked() {
        setSequence(1);
        QVERIFY(fixture_.Generation().Insert(QStringLiteral("EVENTO_NFE"),
                                             {{QStringLiteral("COD_PEDIDOS"), order_},
                                              {QStringLiteral("CHAVE_NFE"), key_},
                                              {QStringLiteral("TP_EVENTO"), kCarta},
                                              {QStringLiteral("NSEQEVENTO"), 1}},
                                             QStringLiteral("COD_EVENTO_NFE")) > 0);
        openWindow();
        QTabWidget *pages = ui()->sPageControl3;
        QCOMPARE(ui()->sLabel72->text(), QStringLiteral("Linha 1"));
        QTabBar *headers = pages->tabBar();
        QTest::mouseClick(headers, Qt::LeftButton, {}, headers->tabRect(pages->indexOf(ui()->sTabSheet18)).center());
        QCOMPARE(pages->currentWidget(), ui()->sTabSheet18);
        const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
        const QList<QLabel *> lines = {ui()->sLabel72, ui()->sLabel45, ui()->sLabel71, ui()->sLabel38, ui()->sLabel39};
        for (int i = 0; i < lines.size(); ++i) QCOMPARE(lines[i]->text(), c.CondUsoCCe[std::size_t(i)]);
        SaveScreenshot(form_.get(), QStringLiteral("events_page_letter_tab_clicked"));
    }

    // "Cancelar" drops the event being prepared: nothing is sent, and "Transmitir" has no event to run.
    void cancelar() {
        openWindow();
        prepare(false, QStringLiteral("Pedido cancelado pelo cliente"));
        QTest::mouseClick(ui()->btnCancelar, Qt::LeftButton);
        QCOMPARE(form_->orders().transmission().ModoEvento, EventMode::Nenhum);
        QVERIFY(!ui()->sMemo5->isEnabled());
        QVERIFY(ui()->sMemo5->toPlainText().isEmpty());
        QVERIFY(ui()->sDBGrid1->isEnabled());
        QCOMPARE(ui()->sPageControl3->currentIndex(), 0);
        QVERIFY(!ui()->sPageControl3->isTabVisible(ui()->sPageControl3->indexOf(ui()->sTabSheet19)));
        QVERIFY(ui()->sBitBtn5->isEnabled());
        QVERIFY(ui()->sBitBtn6->isEnabled());
        page().transmission().sBitBtn3Click();
        QCOMPARE(posted(), 0);
        QCOMPARE(stored(kCancelamento), 0);
        QCOMPARE(fixture_.Column(order_, QStringLiteral("SITUACAO_NF")), QStringLiteral("N"));
    }
};

QTEST_MAIN(TestEventsPage)
#include "test_events_page.moc"
