// A clerk's bad day on the whole program, started as main() starts it and driven only through its
// widgets, as the clerk's day is, in layout 4.00: between the program and the loopback authority
// (one of today, which refuses every message of layout 3.10) stands a relay that, on the test's
// command, refuses connections, swallows an answer after the authority has processed its request,
// or holds a connection unanswered; the authority keeps what it registered for the whole test and
// is told, step by step, how slow or strict to be. Every step must end with nothing lost: the order
// authorised once, the event registered with its text and its signed request. What the day left is
// read from outside once the program has closed.
#include "app/application.h"
#include "app/single_instance.h"
#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "engine/text_helpers.h"
#include "signing/xml_signer.h"
#include "tests/app/clerk_day.h"
#include "tests/app/loopback_office.h"
#include "tests/app/process_signal.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/loopback_relay.h"
#include "tests/support/private_keyring.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "transport/transport_settings.h"
#include "ui/form_salvando.h"
#include "ui/order_list_model.h"
#include "ui/order_page.h"
#include "ui/order_transmission.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QWindow>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>
#include <thread>

using clerk::Choose;
using clerk::Click;
using clerk::FrontWindows;
using clerk::kCertificatePassword;
using clerk::kCustomer;
using clerk::kCustomerCnpj;
using clerk::OpenTab;
using clerk::Type;
using clerk::WaitFor;

namespace {

// Steps written as the day is meant to go whose mends have not reached this branch yet: built,
// but left out of the run (the log names each). A step leaves this list when its mend lands.
constexpr std::array<std::string_view, 0> kAwaitingMends{};

// A text as the events carry it to the authority: without accents.
QString WithoutAccents(const QString &text) {
    QString plain;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing) plain += c;
    }
    return plain;
}

bool AwaitsMend(std::string_view step) {
    return std::find(kAwaitingMends.begin(), kAwaitingMends.end(), step) != kAwaitingMends.end();
}

// The day may take this long; past it the program is closed and the test fails.
constexpr int kDayLimitMs = 10 * 60 * 1000;
// The transport's time-outs the clerk sets for the day: a held connection costs this long.
constexpr int kConnectTimeoutSeconds = 5;
constexpr int kTotalTimeoutSeconds = 20;

// The issuer's state, whose authority the day talks to.
const QString kUf = QStringLiteral("SP");

const QString kShortPhoneCustomer = QStringLiteral("Empório Fone Curto Ltda");
const QString kShortPhoneCustomerCnpj = QStringLiteral("22333444000181");
const QString kUnregistered = QStringLiteral("Distribuidora Sem Cadastro Ltda");
const QString kUnregisteredCnpj = QStringLiteral("44555666000181");
const QString kLetter = QStringLiteral("Entrega no depósito dos fundos, portão 3, e não na loja da frente.");
const QString kCancellation = QStringLiteral("Pedido cancelado pelo cliente antes da saída da mercadoria.");

}  // namespace

// Counts the paint events of a widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

class TestBadDay : public QObject, public clerk::Day, clerk::LoopbackOffice {
    Q_OBJECT

    LoopbackRelay relay_;
    SefazTestServer::Authority normal_;

    // What the clerk met on the way that a later step looks at.
    QStringList passwordButtons_;  // the password box's buttons
    QString swallowedNumber_;      // the order whose batch answer was lost
    QString letterNumber_;         // the order whose letter's answer was lost
    QString cancelledNumber_;      // the order whose cancellation's answer was lost
    QByteArray letterSent_;        // the letter's and the cancellation's evento as first posted
    QByteArray cancellationSent_;
    QStringList stepsRun_;         // the steps that ran
    int pagesSwept_ = 0;

public:
    TestBadDay() : clerk::Day(QStringLiteral("bad_day_")) {}

private:
    // The steps of `steps` whose mends are here, in order; the others are named in the log.
    QList<std::pair<const char *, void (TestBadDay::*)()>> enabled(
        const QList<std::pair<const char *, void (TestBadDay::*)()>> &steps) {
        QList<std::pair<const char *, void (TestBadDay::*)()>> kept;
        for (const auto &step : steps) {
            if (AwaitsMend(step.first)) {
                qInfo("step %s waits for its mend", step.first);
            } else {
                kept << step;
                stepsRun_ << QLatin1String(step.first);
            }
        }
        return kept;
    }
    bool ran(const char *step) const { return stepsRun_.contains(QLatin1String(step)); }

    int posted(const QString &path) const { return posted(path, authority_.requests()); }
    static int posted(const QString &path, const QList<SefazTestServer::Request> &requests) {
        int count = 0;
        for (const SefazTestServer::Request &request : requests) count += request.path == path;
        return count;
    }
    static QString pathsOf(const QList<SefazTestServer::Request> &requests) {
        QStringList paths;
        for (const SefazTestServer::Request &request : requests) paths << request.path;
        return paths.join(QStringLiteral(", "));
    }
    static QString batchPath() { return SefazTestServer::path400(QStringLiteral("NFeAutorizacao4"), kUf); }
    static QString eventPath() { return SefazTestServer::path400(QStringLiteral("NFeRecepcaoEvento4"), kUf); }
    static QString receiptPath() { return SefazTestServer::path400(QStringLiteral("NFeRetAutorizacao4"), kUf); }
    static QString keyQueryPath() { return SefazTestServer::path400(QStringLiteral("NFeConsultaProtocolo4"), kUf); }

    // Any window in front: its text is kept in the windows seen, and Enter answers it.
    void expectAnyBox(const QString &shows = QString()) { front_->expect(shows, FrontWindows::key(Qt::Key_Return)); }
    QString lastSeen() const { return front_->seen().isEmpty() ? QString() : front_->seen().last(); }

    // The first order in the list authorised, copied into a new order waiting to be transmitted.
    void duplicateAnAuthorisedOrder() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        const int before = ui()->sDBGrid1->model()->rowCount();
        clerk::ContextMenu(ui()->sDBGrid1, -1, QStringLiteral("Autorizada"), QStringLiteral("Duplicar Nota"));
        settle("duplicate");
        CLERK_VERIFY(WaitFor([this, before] { return ui()->sDBGrid1->model()->rowCount() == before + 1; }));
    }
    // An order waiting to be transmitted, selected: the one there is, or a new copy.
    void selectWaitingOrder() {
        Click(ui()->sbtnNFe);
        Click(ui()->sBitBtn9);
        if (clerk::RowShowing(ui()->sDBGrid1->model(), -1, QStringLiteral("Nota a Transmitir")) < 0)
            duplicateAnAuthorisedOrder();
        selectOrder(QStringLiteral("Nota a Transmitir"));
    }
    // "Transmitir" of the selected waiting order, with the certificate known: it ends authorised.
    void transmitToAuthorisation(const char *what) {
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, what);
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
    }
    // The number of the order selected in the list, as its column "Número NF" shows it.
    QString selectedNumber() const {
        const QModelIndex current = ui()->sDBGrid1->currentIndex();
        return ui()->sDBGrid1->model()->index(current.row(), OrderListModel::ColNumNf).data().toString().trimmed();
    }

    // ---- the second start ----

    // A second customer; between two starts its telephone becomes one that an older version of the
    // program stored and the layout refuses.
    void secondCustomer() {
        cadastro(false, kShortPhoneCustomer, kShortPhoneCustomerCnpj, QStringLiteral("compras@emporio.com.br"),
                 QStringLiteral("1144445555"));
    }

    // A wrong certificate password is said, asked again, and the right one goes through.
    void wrongPassword() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        front_->expect(QStringLiteral("Informe a senha do certificado"), [this](QWidget *window) {
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
                passwordButtons_ << button->text().remove(QLatin1Char('&'));
            FrontWindows::password(QStringLiteral("senha-errada"))(window);
        });
        front_->expect(QStringLiteral("Informe a senha do certificado"), FrontWindows::password(kCertificatePassword));
        front_->expect(QStringLiteral("Selecione um Certificado"), certificateRow());
        transmitToAuthorisation("wrong password, then the right one");
        shot(QStringLiteral("02_authorised_after_wrong_password"));
        CLERK_VERIFY2(front_->seen().filter(QStringLiteral("senha do certificado")).size() == 2,
                      qPrintable(front_->seen().join(" / ")));
    }

    // The authority cannot be reached: the reason is said, the order stays editable; reachable
    // again, one "Transmitir" ends authorised.
    void unreachable() {
        duplicateAnAuthorisedOrder();
        selectOrder(QStringLiteral("Nota a Transmitir"));
        CLERK_VERIFY(relay_.refuse());
        const int batches = posted(batchPath());
        expectAnyBox(QStringLiteral("Conexão recusada"));
        clickThrough(ui()->sBitBtn3, "unreachable");
        shot(QStringLiteral("01_unreachable"));
        CLERK_COMPARE(posted(batchPath()), batches);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        clickThrough(ui()->btnEditar, "still editable");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        Click(ui()->btnCancelar);
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        CLERK_VERIFY(relay_.pass());
        selectOrder(QStringLiteral("Nota a Transmitir"));
        transmitToAuthorisation("reachable again");
        CLERK_COMPARE(posted(batchPath()), batches + 1);
        shot(QStringLiteral("01_reachable_again"));
    }

    // The authority answers the batch with a receipt (103) whose tMed is 2 and needs 2 s: one
    // click, the receipt queried once the wait is over.
    void tMedWait() {
        duplicateAnAuthorisedOrder();
        selectOrder(QStringLiteral("Nota a Transmitir"));
        SefazTestServer::Authority slow = normal_;
        slow.batchPlan = {QStringLiteral("async")};
        slow.tMed = 2;
        slow.processingSeconds = 2;
        authority_.changeAuthority(slow);
        const int queries = posted(receiptPath());
        transmitToAuthorisation("tMed");
        authority_.changeAuthority(normal_);
        CLERK_COMPARE(posted(receiptPath()), queries + 1);
        shot(QStringLiteral("03_tmed_one_click"));
    }

    // The batch's answer is lost after the authority took it: one more click asks the authority for
    // the key first and ends authorised from its answer, nothing sent again.
    void batchAnswerLost() {
        duplicateAnAuthorisedOrder();
        selectOrder(QStringLiteral("Nota a Transmitir"));
        CLERK_VERIFY(relay_.swallowNextAnswer());
        expectAnyBox();
        clickThrough(ui()->sBitBtn3, "batch answer lost");
        CLERK_COMPARE(relay_.swallowed(), 1);
        shot(QStringLiteral("05_batch_answer_lost"));
        CLERK_VERIFY(!panelShows(QStringLiteral("NFe Autorizada!")));
        Click(ui()->sBitBtn9);
        clerk::ClickRow(ui()->sDBGrid1, -1, QStringLiteral("Transmi"));
        const int before = int(authority_.requests().size());
        transmitToAuthorisation("after the lost batch answer");
        swallowedNumber_ = selectedNumber();
        CLERK_VERIFY(!swallowedNumber_.isEmpty());
        const QList<SefazTestServer::Request> after = authority_.requests().mid(before);
        CLERK_VERIFY2(!after.isEmpty() && after.first().path == keyQueryPath(), qPrintable(pathsOf(after)));
        CLERK_COMPARE(posted(batchPath(), after), 0);
        shot(QStringLiteral("05_authorised_once"));
    }
    // The authority authorises out of time (150): an authorisation all the same, its DANFE printed at
    // once and the panel green.
    void authorisedOutOfTime() {
        selectWaitingOrder();
        SefazTestServer::Authority late = normal_;
        late.protocolPlan = {QStringLiteral("150")};
        authority_.changeAuthority(late);
        front_->expect(QStringLiteral("150: Autorizado o uso da NF-e"), FrontWindows::button(QStringLiteral("OK")));
        expectPrint();
        front_->expect(QStringLiteral("Deseja enviar a Nota por E-Mail?"), FrontWindows::button(QStringLiteral("Não")));
        clickThrough(ui()->sBitBtn3, "authorised out of time");
        authority_.changeAuthority(normal_);
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
        shot(QStringLiteral("05_authorised_out_of_time"));
    }

    // The authority denies the use (110) and the answer is lost: the box says the invoice may be
    // authorised already and the next "Transmitir" settles it; that click asks the key, sends
    // nothing again and shows the denial.
    void deniedSettledByTheKey() {
        duplicateAnAuthorisedOrder();
        selectOrder(QStringLiteral("Nota a Transmitir"));
        SefazTestServer::Authority denying = normal_;
        denying.protocolPlan = {QStringLiteral("110")};
        authority_.changeAuthority(denying);
        CLERK_VERIFY(relay_.swallowNextAnswer());
        expectAnyBox();
        clickThrough(ui()->sBitBtn3, "the denial's answer lost");
        CLERK_VERIFY2(lastSeen().contains(QStringLiteral("pode já estar autorizada")) &&
                          lastSeen().contains(QStringLiteral("Transmitir")),
                      qPrintable(lastSeen()));
        shot(QStringLiteral("05_denial_answer_lost"));
        Click(ui()->sBitBtn9);
        clerk::ClickRow(ui()->sDBGrid1, -1, QStringLiteral("Transmi"));
        const int before = int(authority_.requests().size());
        clickThrough(ui()->sBitBtn3, "the denial settled by the key");
        authority_.changeAuthority(normal_);
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("Uso Denegado"));
        CLERK_VERIFY2(ui()->sMemo4->toPlainText().contains(QStringLiteral("110: Uso Denegado")),
                      qPrintable(ui()->sMemo4->toPlainText()));
        const QList<SefazTestServer::Request> after = authority_.requests().mid(before);
        CLERK_COMPARE(posted(keyQueryPath(), after), 1);
        CLERK_COMPARE(posted(batchPath(), after), 0);
        // The list names the denial as the panel does, not as a rejection the clerk could mend.
        selectOrder(QStringLiteral("Uso Denegado"));
        shot(QStringLiteral("05_denied_by_the_key"));
    }

    // An order saved yesterday and sent today is issued today: its row dated a day back, as the clerk
    // who left it for the next day finds it, the document carries the moment it was generated.
    void savedYesterdayIssuedToday() {
        duplicateAnAuthorisedOrder();
        selectOrder(QStringLiteral("Nota a Transmitir"));
        const int cod = form_->orders().QryPedidos.codPedidos(ui()->sDBGrid1->currentIndex().row());
        const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
        try {
            executeSql(form_->dm(),
                       QStringLiteral("update PEDIDOS set DATAHORA_EMISSAO = :D, DATAHORA_SAIDAENTRADA = :D "
                                      "where COD_PEDIDOS = :C"),
                       {{QStringLiteral("D"), yesterday}, {QStringLiteral("C"), cod}});
        } catch (const DatabaseError &e) {
            CLERK_VERIFY2(false, qPrintable(e.message()));
        }
        selectOrder(QStringLiteral("Nota a Transmitir"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados NFe"));
        CLERK_COMPARE(w<QLineEdit>("sDateEdit1")->text(), yesterday.date().toString(QStringLiteral("dd/MM/yyyy")));
        shot(QStringLiteral("05_saved_yesterday"));
        transmitToAuthorisation("saved yesterday, issued today");
        const QString signedNfe = signedFile(selectedNumber().toInt());
        CLERK_VERIFY2(!signedNfe.isEmpty(), qPrintable(selectedNumber()));
        const QByteArray document = testsupport::ReadAll(signedNfe);
        const QByteArray today = "<dhEmi>" + QDate::currentDate().toString(Qt::ISODate).toUtf8() + "T";
        CLERK_VERIFY2(document.contains(today), document.mid(document.indexOf("<dhEmi>"), 40).constData());
        shot(QStringLiteral("05_issued_today"));
    }

    // An older copy of the configuration file put back, its homologação counter at the day's first
    // number: the next invoice takes a number no order of the day holds.
    void olderConfigurationPutBack() {
        IniFile ini(home_.filePath(QStringLiteral("QvNFeConfig.ini")));
        ini.writeString(kNFeProxNFHom.section, kNFeProxNFHom.key, QStringLiteral("1"));
        CLERK_VERIFY(ini.save());
        duplicateAnAuthorisedOrder();
        QStringList held;
        const QAbstractItemModel *model = ui()->sDBGrid1->model();
        for (int row = 0; row < model->rowCount(); ++row)
            held << model->index(row, OrderListModel::ColNumNf).data().toString().trimmed();
        selectOrder(QStringLiteral("Nota a Transmitir"));
        transmitToAuthorisation("an older configuration put back");
        const QString number = selectedNumber();
        CLERK_VERIFY2(!number.isEmpty() && !held.contains(number),
                      qPrintable(number + QStringLiteral(" among ") + held.join(u' ')));
        shot(QStringLiteral("05_older_configuration"));
    }

    bool panelShows(const QString &caption) const {
        return ui()->Label182->isVisible() && ui()->Label182->text() == caption;
    }

    // A correction letter whose answer is lost stays pending with its text, and holds back the
    // cancellation of its invoice.
    void correctionLetterAnswerLost() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota Autorizada"));
        letterNumber_ = selectedNumber();
        Click(ui()->sBitBtn5);
        Type(w<QPlainTextEdit>("sMemo3"), kLetter);
        CLERK_VERIFY(relay_.swallowNextAnswer());
        const int events = posted(eventPath());
        expectAnyBox();
        expectAnyBox(QStringLiteral("Transmitir"));
        clickThrough(ui()->sBitBtn3, "letter answer lost");
        shot(QStringLiteral("06_letter_pending"));
        mayBeRegisteredSaid();
        CLERK_COMPARE(posted(eventPath()), events + 1);
        letterSent_ = lastPostedEvent();
        CLERK_VERIFY(!letterSent_.isEmpty());
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("Carta de Correção pendente"));
        CLERK_COMPARE(WithoutAccents(w<QPlainTextEdit>("sMemo3")->toPlainText()), WithoutAccents(kLetter));
        // The clerk leaves it for now.
        Click(ui()->btnCancelar);
        selectNumbered(letterNumber_);
        noCancellationWhileLetterPending();
    }
    // The invoice whose letter is pending is not cancelled: "Cancelamento" is not offered, or says why.
    void noCancellationWhileLetterPending() {
        if (ui()->sBitBtn6->isEnabled()) {
            expectAnyBox(QStringLiteral("A Carta de Correção desta nota está pendente: confirme-a com \"Transmitir\" "
                                        "antes do Cancelamento."));
            clickThrough(ui()->sBitBtn6, "no cancellation while the letter is pending");
        }
        CLERK_VERIFY(form_->orders().transmission().ModoEvento != EventMode::Cancelamento);
        shot(QStringLiteral("06_no_cancellation_while_letter_pending"));
    }
    // The evento element a request or a signed file holds, whole: the same signed request however
    // it is wrapped.
    static QByteArray eventoOf(const QByteArray &xml) {
        const qsizetype from = xml.indexOf("<evento ");
        const qsizetype to = from < 0 ? -1 : xml.indexOf("</evento>", from);
        return to < 0 ? QByteArray() : xml.mid(from, to + 9 - from);
    }
    QByteArray lastPostedEvent() const {
        const QList<SefazTestServer::Request> requests = authority_.requests();
        for (auto request = requests.crbegin(); request != requests.crend(); ++request) {
            if (request->path == eventPath()) return eventoOf(request->body);
        }
        return {};
    }
    // The order numbered `number` clicked in the whole list.
    void selectNumbered(const QString &number) {
        Click(ui()->sBitBtn9);
        QTest::qWait(200);
        // The list read again may still put its first row forward after the click: click again.
        for (int attempt = 0; attempt < 5 && selectedNumber() != number; ++attempt) {
            clerk::ClickRow(ui()->sDBGrid1, OrderListModel::ColNumNf, number);
            QTest::qWait(200);
        }
        CLERK_COMPARE(selectedNumber(), number);
    }
    // The number of an authorised order other than `other`.
    QString anotherAuthorised(const QString &other) {
        Click(ui()->sBitBtn9);
        const QAbstractItemModel *model = ui()->sDBGrid1->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString number = model->index(row, OrderListModel::ColNumNf).data().toString().trimmed();
            for (int column = 0; column < model->columnCount() && number != other; ++column) {
                if (model->index(row, column).data().toString().contains(QStringLiteral("Nota Autorizada")))
                    return number;
            }
        }
        return {};
    }

    // The second box of an event's failure says that it may be registered already and that
    // "Transmitir" confirms it.
    void mayBeRegisteredSaid() {
        CLERK_VERIFY2(
            lastSeen().contains(QStringLiteral("registrad")) && lastSeen().contains(QStringLiteral("Transmitir")),
            qPrintable(lastSeen()));
    }

    // A cancellation whose answer is lost, of another invoice: the order shows it pending and no
    // letter can start.
    void cancellationAnswerLost() {
        Click(ui()->sbtnNFe);
        cancelledNumber_ = anotherAuthorised(letterNumber_);
        CLERK_VERIFY(!cancelledNumber_.isEmpty());
        selectNumbered(cancelledNumber_);
        Click(ui()->sBitBtn6);
        Type(w<QPlainTextEdit>("sMemo5"), kCancellation);
        CLERK_VERIFY(relay_.swallowNextAnswer());
        expectAnyBox();
        expectAnyBox(QStringLiteral("Transmitir"));
        clickThrough(ui()->sBitBtn3, "cancellation answer lost");
        shot(QStringLiteral("06_cancellation_pending"));
        mayBeRegisteredSaid();
        cancellationSent_ = lastPostedEvent();
        CLERK_VERIFY(!cancellationSent_.isEmpty());
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("Cancelamento pendente"));
        CLERK_COMPARE(WithoutAccents(w<QPlainTextEdit>("sMemo5")->toPlainText()), WithoutAccents(kCancellation));
        // The clerk leaves it for now.
        Click(ui()->btnCancelar);
        noLetterWhileCancellationPending();
    }
    void noLetterWhileCancellationPending() {
        selectNumbered(cancelledNumber_);
        CLERK_VERIFY(clerk::RowShowing(ui()->sDBGrid1->model(), -1, QStringLiteral("Cancelamento pendente")) ==
                     ui()->sDBGrid1->currentIndex().row());
        if (ui()->sBitBtn5->isEnabled()) {
            expectAnyBox(QStringLiteral("Cancelamento"));
            clickThrough(ui()->sBitBtn5, "no letter while the cancellation is pending");
        }
        CLERK_VERIFY(form_->orders().transmission().ModoEvento != EventMode::CartaCorrecao);
        shot(QStringLiteral("06_no_letter_while_cancellation_pending"));
    }

    // The day's database, as the program finds it.
    DatabaseSettings dayDatabase() const {
        prepareFirebirdLockFolder();
        DatabaseSettings database = databaseSettingsFromConfiguration().value_or(DatabaseSettings());
        database.databasePath = home_.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        return database;
    }

    // An order for the customer whose telephone the layout refuses: refused at "Transmitir",
    // naming the telephone; nothing reaches the authority. The order goes back to the usual
    // customer.
    void telephoneRefused() {
        duplicateAnAuthorisedOrder();
        selectOrder(QStringLiteral("Nota a Transmitir"));
        clickThrough(ui()->btnEditar, "edit for another customer");
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        clerk::Search(w("sEdit49"), QStringLiteral("Empório"), w<QTableView>("DBGrid4"));
        clickThrough(ui()->btnSalvar, "order for the short telephone");
        const int requests = int(authority_.requests().size());
        expectAnyBox(QStringLiteral("Erro ao Gerar Nota Fiscal Eletrônica!"));
        clickThrough(ui()->sBitBtn3, "refused before it leaves");
        shot(QStringLiteral("43a_telephone_refused"));
        CLERK_VERIFY2(lastSeen().contains(QStringLiteral("Telefone")) && lastSeen().contains(QStringLiteral("12345")),
                      qPrintable(lastSeen()));
        CLERK_COMPARE(int(authority_.requests().size()), requests);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        clickThrough(ui()->btnEditar, "back to the usual customer");
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        clerk::Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
        clickThrough(ui()->btnSalvar, "order for the usual customer");
    }

    // ---- the third start ----

    // After a restart the letter is still pending, with its text, and still holds back the
    // cancellation; "Transmitir" sends the very request that was sent before.
    void letterPendingAfterRestart() {
        Click(ui()->sbtnNFe);
        selectNumbered(letterNumber_);
        noCancellationWhileLetterPending();
        Click(ui()->sBitBtn5);
        CLERK_COMPARE(WithoutAccents(w<QPlainTextEdit>("sMemo3")->toPlainText()), WithoutAccents(kLetter));
        const int events = posted(eventPath());
        clickThrough(ui()->sBitBtn3, "letter confirmed");
        shot(QStringLiteral("07_letter_confirmed"));
        CLERK_COMPARE(posted(eventPath()), events + 1);
        CLERK_COMPARE(lastPostedEvent(), letterSent_);
    }

    // After a restart the cancellation is still pending, with its text; "Transmitir" sends the very
    // request that was sent before.
    void cancellationPendingAfterRestart() {
        Click(ui()->sbtnNFe);
        selectNumbered(cancelledNumber_);
        noLetterWhileCancellationPending();
        Click(ui()->sBitBtn6);
        CLERK_COMPARE(WithoutAccents(w<QPlainTextEdit>("sMemo5")->toPlainText()), WithoutAccents(kCancellation));
        const int events = posted(eventPath());
        clickThrough(ui()->sBitBtn3, "cancellation confirmed");
        shot(QStringLiteral("07_cancellation_confirmed"));
        CLERK_COMPARE(posted(eventPath()), events + 1);
        CLERK_COMPARE(lastPostedEvent(), cancellationSent_);
        selectOrder(QStringLiteral("Cancelada"));
    }

    // The password comes from the keyring and the certificate is the default kept.
    void noPasswordNoCertificateWindow() {
        selectWaitingOrder();
        transmitToAuthorisation("keyring");
        shot(QStringLiteral("07_keyring"));
    }

    // A double click on "Transmitir", as the window system queues it, the first of this start: the
    // second click reaches the window while the password is read from the keyring. One
    // transmission, one authorisation box, one DANFE preview, one mail question.
    void doubleClickTransmit() {
        selectWaitingOrder();
        const int requests = int(authority_.requests().size());
        const auto mailQuestions = [this] {
            return int(front_->seen().filter(QStringLiteral("Deseja enviar a Nota por E-Mail?")).size());
        };
        const int mails = mailQuestions();
        expectAuthorisation();
        postClicks(ui()->sBitBtn3, {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
        settle("double click");
        // A second transmission would have shown its first window by now.
        QTest::qWait(1000);
        settle("after the double click");
        shot(QStringLiteral("07_double_click"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
        const QList<SefazTestServer::Request> sent = authority_.requests().mid(requests);
        CLERK_VERIFY2(sent.size() == 1 && sent.first().path == batchPath(), qPrintable(pathsOf(sent)));
        CLERK_COMPARE(mailQuestions(), mails + 1);
    }
    // Mouse events at the centre of `target` posted to its window, as the window system delivers
    // them while the program is busy.
    void postClicks(QWidget *target, const QList<QEvent::Type> &types) {
        QWindow *window = form_->windowHandle();
        const QPoint at = target->mapTo(form_, target->rect().center());
        const QPoint global = target->mapToGlobal(target->rect().center());
        for (const QEvent::Type type : types) {
            const bool down = type != QEvent::MouseButtonRelease;
            QCoreApplication::postEvent(window, new QMouseEvent(type, QPointF(at), QPointF(at), QPointF(global),
                                                                Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                                                                Qt::NoModifier));
        }
    }

    // While the authority's connection is held, "Transmitir" shows "Transmitindo..." over a main
    // window that goes on painting; its "Cancelar" ends the wait at once, and the next click
    // settles the order with one batch at the authority.
    void waitingWindowCancelled() {
        selectWaitingOrder();
        const int batches = posted(batchPath());
        CLERK_VERIFY(relay_.hold());
        const int heldBefore = relay_.held();
        PaintCount painted(ui()->sDBGrid1->viewport());
        QString shown;
        int paintsWhileWaiting = 0;
        QElapsedTimer waited;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, &watch, [&] {
            TFormSalvando *waiting = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<TFormSalvando *>(top); candidate && candidate->isVisible())
                    waiting = candidate;
            }
            if (!waiting || relay_.held() == heldBefore) return;
            if (shown.isEmpty()) {
                shown = waiting->sLabel1()->text();
                painted.count = 0;
                testsupport::SaveScreenshot(waiting, QStringLiteral("bad_day_43e_transmitting"));
                shot(QStringLiteral("43e_main_window_while_transmitting"));
                ui()->sDBGrid1->viewport()->update();
                return;
            }
            if (painted.count == 0) {
                ui()->sDBGrid1->viewport()->update();
                return;
            }
            paintsWhileWaiting = painted.count;
            watch.stop();
            waited.start();
            QTest::mouseClick(waiting->btnCancelar(), Qt::LeftButton);
        });
        watch.start();
        expectAnyBox(QStringLiteral("interrompida"));
        clickThrough(ui()->sBitBtn3, "transmission cancelled");
        const qint64 cancelTook = waited.isValid() ? waited.elapsed() : -1;
        watch.stop();
        CLERK_VERIFY(relay_.pass());
        shot(QStringLiteral("43e_cancelled"));
        CLERK_COMPARE(shown, QStringLiteral("Transmitindo..."));
        CLERK_VERIFY2(paintsWhileWaiting > 0, "the main window did not paint while the request was held");
        // Well before the connection's time-out.
        CLERK_VERIFY2(cancelTook >= 0 && cancelTook < kConnectTimeoutSeconds * 1000, qPrintable(QString::number(cancelTook)));
        CLERK_COMPARE(posted(batchPath()), batches);
        Click(ui()->sBitBtn9);
        clerk::ClickRow(ui()->sDBGrid1, -1, QStringLiteral("Transmi"));
        transmitToAuthorisation("after the cancelled wait");
        CLERK_COMPARE(posted(batchPath()), batches + 1);
    }

    // "Importar XML" of a signed NF-e whose recipient has no register: saved and transmitted as
    // imported.
    void importWithoutRegister() {
        const QString file = unregisteredRecipientNFe();
        CLERK_VERIFY2(!file.isEmpty(), "no signed NF-e to import");
        Click(ui()->sbtnNFe);
        front_->expect(QStringLiteral("Importar XML"), FrontWindows::file(file));
        clickThrough(ui()->btnAbrir, "import");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        shot(QStringLiteral("08_imported"));
        clickThrough(ui()->btnSalvar, "imported order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        Click(ui()->sBitBtn9);
        // In homologação the document names every recipient with the environment's fixed text: the
        // imported order is told by its recipient's CNPJ.
        clerk::ClickRow(ui()->sDBGrid1, -1, kUnregisteredCnpj);
        transmitToAuthorisation("imported order transmitted");
        shot(QStringLiteral("08_imported_authorised"));
    }
    // A signed NF-e as another installation of the issuer would have sent it: the first invoice
    // with a recipient that has no register here, signed with the company's certificate.
    QString unregisteredRecipientNFe() {
        QByteArray xml = testsupport::ReadAll(signedFile(1));
        const qsizetype dest = xml.indexOf("<dest>");
        const qsizetype destEnd = xml.indexOf("</dest>");
        if (xml.isEmpty() || dest < 0 || destEnd < 0) return {};
        QByteArray recipient = xml.mid(dest, destEnd - dest);
        recipient.replace(kCustomerCnpj.toUtf8(), kUnregisteredCnpj.toUtf8());
        recipient.replace(kCustomer.toUtf8(), kUnregistered.toUtf8());
        xml.replace(dest, destEnd - dest, recipient);
        const QString path = scratch_.filePath(QStringLiteral("NFe_de_outra_estacao.xml"));
        testsupport::WriteAll(path, xml);
        CertificateWithKey signer;
        X509_up_ref(company_.certificate());
        signer.certificate.reset(company_.certificate());
        EVP_PKEY_up_ref(company_.privateKey());
        signer.privateKey.reset(company_.privateKey());
        try {
            const std::shared_ptr<IXMLDocument> document = prcCarregaXML(path);
            AssinarDocumentoXML(*document, signer);
            prcSalvaXML(*document, path);
        } catch (const ErroAssinatura &e) {
            QVNFE_FAIL_TEST(QStringLiteral("the NF-e to import is not signed: ") + e.message());
            return {};
        }
        return path;
    }

    // Every button of the carrier register and of every nested tab page can be clicked where it
    // is, on the 1366 x 768 screen: the widget at its centre is the button.
    void everyButtonReachable() {
        QStringList unreachable;
        const auto sweepPage = [this, &unreachable](QWidget *menuButton, const QString &where) {
            if (menuButton->isEnabled()) Click(menuButton);
            for (QTabWidget *tabs : form_->findChildren<QTabWidget *>()) {
                if (tabs->isVisible() && !outerTabs(tabs)) unreachable << sweepTabs(tabs, where);
            }
            unreachable << unreachableButtons(form_, where);
        };
        sweepPage(ui()->sSpeedButton1, QStringLiteral("Transportadora"));
        sweepPage(ui()->sbtnEmitente, QStringLiteral("Emitente"));
        sweepPage(ui()->sbtnCliente, QStringLiteral("Cliente"));
        sweepPage(ui()->sbtnProduto, QStringLiteral("Produto"));
        sweepPage(ui()->sbtnConfig, QStringLiteral("Configurações"));
        // The order's pages, and the item's own pages while an item is edited.
        selectWaitingOrder();
        sweepPage(ui()->sbtnNFe, QStringLiteral("NFe"));
        clickThrough(ui()->btnEditar, "order edit for the item's pages");
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Produtos"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Produtos da Nota"));
        Click(ui()->sButton9);
        sweepPage(ui()->sbtnNFe, QStringLiteral("NFe (item)"));
        shot(QStringLiteral("09_item_pages_1366x768"));
        Click(ui()->btnCancelar);
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        unreachable.removeDuplicates();
        qInfo("%d tab pages swept", pagesSwept_);
        CLERK_VERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join('\n')));
    }
    // The tab control that holds `tabs`, if any.
    static QTabWidget *outerTabs(QWidget *tabs) {
        for (QWidget *parent = tabs->parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *outer = qobject_cast<QTabWidget *>(parent)) return outer;
        }
        return nullptr;
    }
    // Each page of `tabs` shown in turn, also those hidden for now, with the pages of the tab
    // controls inside it.
    QStringList sweepTabs(QTabWidget *tabs, const QString &where) {
        QStringList unreachable;
        const int shown = tabs->currentIndex();
        QList<int> hidden;  // pages the program shows only on the way (a declaration's, an addition's)
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabEnabled(i)) continue;
            if (!tabs->isTabVisible(i)) {
                hidden << i;
                tabs->setTabVisible(i, true);
            }
            tabs->setCurrentIndex(i);
            ++pagesSwept_;
            const QString page = where + QStringLiteral(" / ") + tabs->tabText(i).remove(QLatin1Char('&'));
            unreachable << unreachableButtons(tabs->widget(i), page);
            for (QTabWidget *inner : tabs->widget(i)->findChildren<QTabWidget *>()) {
                if (outerTabs(inner) == tabs && inner->isVisible()) unreachable << sweepTabs(inner, page);
            }
        }
        tabs->setCurrentIndex(shown);
        for (const int i : hidden) tabs->setTabVisible(i, false);
        return unreachable;
    }

    // The password box (met at the first "Transmitir") and the import's file dialog, opened and
    // closed again, speak Portuguese.
    void portugueseDialogs() {
        CLERK_VERIFY2(passwordButtons_.contains(QStringLiteral("Cancelar")), qPrintable(passwordButtons_.join(", ")));
        Click(ui()->sbtnNFe);
        QString accept;
        front_->expect(QStringLiteral("Importar XML"), [&accept](QWidget *window) {
            if (auto *buttons = window->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))) {
                if (QPushButton *open = buttons->button(QDialogButtonBox::Open))
                    accept = open->text().remove(QLatin1Char('&'));
            }
            QTest::keyClick(window, Qt::Key_Escape);
        });
        clickThrough(ui()->btnAbrir, "import's file dialog");
        shot(QStringLiteral("43g_portuguese"));
        CLERK_COMPARE(accept, QStringLiteral("Abrir"));
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

    // The close button (the window manager's close, as Alt+F4) with a page in "Novo" or "Editar"
    // asks first; "Não" keeps the page as it was.
    void closeAsks() {
        const auto askedAndKept = [this](const QString &mode) {
            front_->expect(QStringLiteral("Existem alterações não salvas. Deseja sair assim mesmo?"),
                           [](QWidget *window) {
                               auto *box = qobject_cast<QMessageBox *>(window);
                               if (!box || !box->defaultButton() ||
                                   box->defaultButton()->text().remove(QLatin1Char('&')) != QStringLiteral("Não"))
                                   QVNFE_FAIL_TEST(QStringLiteral("the close question's default is not Não"));
                               FrontWindows::button(QStringLiteral("Não"))(window);
                           });
            form_->windowHandle()->close();
            settle("close asked");
            CLERK_VERIFY(form_->isVisible());
            CLERK_COMPARE(modeName(form_->mode()), mode);
        };
        Click(ui()->sbtnCliente);
        Click(ui()->btnNovo);
        Type(w("sEdit14"), QStringLiteral("Cliente Ainda Não Salvo"));
        askedAndKept(QStringLiteral("Novo"));
        shot(QStringLiteral("43d_close_asks_new"));
        Click(ui()->btnCancelar);
        clerk::Search(w("sEdit14"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid2"));
        clickThrough(ui()->btnEditar, "customer edit");
        askedAndKept(QStringLiteral("Editar"));
        Click(ui()->btnCancelar);
    }

    // While the relay holds the connection, a click on a menu button changes nothing: the window
    // in front takes it, and the page stays.
    void clickWhileTheNetworkWaits() {
        selectWaitingOrder();
        const int page = ui()->sPageControl2->currentIndex();
        CLERK_VERIFY(relay_.hold());
        QWindow *window = form_->windowHandle();
        QWidget *menu = ui()->sbtnCliente;
        const QPoint at = menu->mapTo(form_, menu->rect().center());
        const QPoint global = menu->mapToGlobal(menu->rect().center());
        std::atomic<bool> stop{false};
        // The clerk's click as the window system queues it while the program is busy.
        std::thread clerk([this, window, at, global, &stop] {
            while (!stop && relay_.held() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (stop) return;
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QCoreApplication::postEvent(
                    window,
                    new QMouseEvent(type, QPointF(at), QPointF(at), QPointF(global), Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
            }
        });
        expectAnyBox(QStringLiteral("Tempo esgotado"));
        Click(ui()->sBitBtn3);
        const bool held = WaitFor([this] { return relay_.held() > 0; }, 1000);
        stop = true;
        clerk.join();
        settle("held transmission");
        CLERK_VERIFY(relay_.pass());
        QTest::qWait(200);
        shot(QStringLiteral("43f_click_while_waiting"));
        CLERK_VERIFY2(held, "the relay held no connection");
        CLERK_VERIFY2(ui()->sPageControl2->currentIndex() == page,
                      "the click made while the network waited changed the page");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

    // A 656: said as such with the time after which a click may query again; a click before then
    // sends nothing and says how long to wait.
    void consumoIndevido() {
        selectWaitingOrder();
        SefazTestServer::Authority blocking = normal_;
        blocking.batchPlan = {QStringLiteral("async")};
        blocking.queryPlan = {QStringLiteral("656")};
        authority_.changeAuthority(blocking);
        expectAnyBox(QStringLiteral("Consumo indevido"));
        const QDateTime sent = QDateTime::currentDateTime();
        clickThrough(ui()->sBitBtn3, "656");
        const QDateTime answered = QDateTime::currentDateTime();
        shot(QStringLiteral("04_consumo_indevido"));
        CLERK_VERIFY2(ui()->Label182->text().contains(QStringLiteral("Consumo indevido")),
                      qPrintable(ui()->Label182->text()));
        // The hour's wait counted from the 656.
        const QString after = timeSaid(lastSeen());
        const QDateTime from = QDateTime::fromString(after, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        CLERK_VERIFY2(from.isValid() && from >= sent.addSecs(3600 - 1) && from <= answered.addSecs(3600 + 1),
                      qPrintable(lastSeen()));
        const int requests = int(authority_.requests().size());
        Click(ui()->sBitBtn9);
        clerk::ClickRow(ui()->sDBGrid1, -1, QStringLiteral("Transmi"));
        // How long to wait is said in a box or on the panel.
        expectAnyBox();
        Click(ui()->sBitBtn3);
        const bool boxed = WaitFor(
            [this] { return front_->pending().isEmpty() && QApplication::activeModalWidget() == nullptr; }, 3000);
        front_->forgetPending();
        shot(QStringLiteral("04_wait_before_querying"));
        CLERK_COMPARE(int(authority_.requests().size()), requests);
        const QString said = boxed ? lastSeen() : ui()->Label182->text() + u' ' + ui()->sMemo4->toPlainText();
        CLERK_COMPARE(timeSaid(said), after);
        static const QRegularExpression minutesLeft(QStringLiteral("aguarde (59|60) minutos"),
                                                    QRegularExpression::CaseInsensitiveOption);
        CLERK_VERIFY2(said.contains(minutesLeft), qPrintable(said));
        authority_.changeAuthority(normal_);
    }
    // The moment a text names ("... a partir de 15/12/2026 10:31:02"), as it says it.
    static QString timeSaid(const QString &text) {
        static const QRegularExpression moment(QStringLiteral("a partir de (\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d)"));
        return moment.match(text).captured(1);
    }

    // The environment of the program started in `home`.
    static QProcessEnvironment programEnvironment(const QString &home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QVNFE_HOME"), home);
        return environment;
    }
    // Whether the program started in `home` runs an event loop: its single-instance socket takes a
    // "come forward" and closes the connection once the loop has read it.
    static bool LoopAnswers(const QString &home, const QProcess &program) {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running) {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::socketPath(home));
            if (!socket.waitForConnected(1000)) {
                QThread::msleep(100);
                continue;
            }
            socket.write(SingleInstance::comeForwardMessage());
            if (socket.waitForBytesWritten(5000) && socket.waitForDisconnected(60000)) return true;
        }
        return false;
    }
private slots:
    void initTestCase() {
        clock_.start();
        normal_.uf = kUf;
        // The authority of today: a message of layout 3.10 is refused.
        normal_.refuse310 = true;
        QString error = openOffice(clerk::kIssuerCnpj, normal_);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(relay_.start(authority_.port(), authority_.recordFolder(), &error), qPrintable(error));
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
        for (const std::string_view step : kAwaitingMends) qInfo("awaiting its mend: %s", step.data());
    }

    void firstStart() {
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TestBadDay>(form, {{"settings", &TestBadDay::settings}, {"close", &TestBadDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // By hand between two starts: the certificate, the 4.00 address table pointing at the relay,
    // the extra CA and the time-outs.
    void userSetUp() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        PutUserFiles(home_.path(), company_,
                     authority_.addressTable400(kUf).replace(authority_.host().toUtf8(), relay_.host().toUtf8()),
                     scratch_.filePath(QStringLiteral("ca.pem")), kConnectTimeoutSeconds, kTotalTimeoutSeconds);
    }

    void secondStart() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                form.showMaximized();
                runSteps<TestBadDay>(
                    form, enabled({{"issuer", &TestBadDay::issuer},
                                   {"customer", &TestBadDay::customer},
                                   {"second customer", &TestBadDay::secondCustomer},
                                   {"carrier", &TestBadDay::carrier},
                                   {"products", &TestBadDay::products},
                                   {"order", &TestBadDay::order},
                                   {"wrong password, then the right one", &TestBadDay::wrongPassword},
                                   {"authority unreachable", &TestBadDay::unreachable},
                                   {"tMed wait", &TestBadDay::tMedWait},
                                   {"batch answer lost", &TestBadDay::batchAnswerLost},
                                   {"authorised out of time (150)", &TestBadDay::authorisedOutOfTime},
                                   {"denied, settled by the key (110)", &TestBadDay::deniedSettledByTheKey},
                                   {"saved yesterday, issued today", &TestBadDay::savedYesterdayIssuedToday},
                                   {"an older configuration put back", &TestBadDay::olderConfigurationPutBack},
                                   {"correction letter answer lost", &TestBadDay::correctionLetterAnswerLost},
                                   {"cancellation answer lost", &TestBadDay::cancellationAnswerLost},
                                   {"close", &TestBadDay::closeWindow}}));
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }

    // With the program closed: the second customer's row as an older version of the program stored
    // it, before the register refused such a telephone.
    void olderRow() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        TDM1 dm(QStringLiteral("bad-day-older-row"));
        QVERIFY_RUNS(dm.connect(dayDatabase()));
        const QString sql = QStringLiteral("update CADASTRO set FONE = '12345' where CGCCPF = :CNPJ");
        const SqlParams cnpj{{QStringLiteral("CNPJ"), kShortPhoneCustomerCnpj}};
        StatementResult updated;
        QVERIFY_RUNS(updated = executeSql(dm, sql, cnpj));
        QCOMPARE(updated.rowsAffected, 1);
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();
    }

    void thirdStart() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                form.showMaximized();
                runSteps<TestBadDay>(
                    form,
                    enabled({{"letter pending after a restart", &TestBadDay::letterPendingAfterRestart},
                             {"cancellation pending after a restart", &TestBadDay::cancellationPendingAfterRestart},
                             {"every button reachable at 1366 x 768", &TestBadDay::everyButtonReachable},
                             {"double click on Transmitir", &TestBadDay::doubleClickTransmit},
                             {"no password, no certificate window", &TestBadDay::noPasswordNoCertificateWindow},
                             {"waiting window cancelled", &TestBadDay::waitingWindowCancelled},
                             {"telephone refused before it leaves", &TestBadDay::telephoneRefused},
                             {"import without a register", &TestBadDay::importWithoutRegister},
                             {"Portuguese dialogs", &TestBadDay::portugueseDialogs},
                             {"close asks", &TestBadDay::closeAsks},
                             {"click while the network waits", &TestBadDay::clickWhileTheNetworkWaits},
                             {"656 consumo indevido", &TestBadDay::consumoIndevido},
                             {"an order left to edit", &TestBadDay::duplicateAnAuthorisedOrder},
                             {"close", &TestBadDay::closeWindow}}));
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }

    // SIGTERM or SIGINT to the real program while the start's database question waits (a
    // configuration that names no database): it ends within 5 s, as the window's close would.
    void signalWhileTheStartAsks_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalWhileTheStartAsks() {
        QFETCH(int, signal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        testsupport::WriteAll(home.filePath(QStringLiteral("QvNFeConfig.ini")), "[NFe]\r\nFisco=Observação\r\n");
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home.path()));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QVNFE_PROGRAM), {QStringLiteral("ns")});
        QVERIFY(program.waitForStarted(10000));
        // The failure is logged just before the question; the loop that answers afterwards is the
        // question's.
        const QString log = home.filePath(QStringLiteral("VeltoLog%1.log").arg(monthText(QDate::currentDate())));
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && program.state() == QProcess::Running &&
               !testsupport::ReadAll(log).contains("Problemas ao tentar acessar Base de Dados")) {
            QThread::msleep(50);
        }
        QVERIFY2(LoopAnswers(home.path(), program), "the question's event loop never answered");
        clerk::EndsBySignal(program, signal);
    }

    // What the day left, read once the program has closed.    // What the day left, read once the program has closed.
    void fromOutside() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        TDM1 dm(QStringLiteral("bad-day-outside"));
        QVERIFY_RUNS(dm.connect(dayDatabase()));
        // Closed also when a check fails: the program started afterwards opens the same file.
        const auto closed = qScopeGuard([&dm] {
            try {
                if (dm.IBTransaction1.inTransaction()) dm.IBTransaction1.rollback();
            } catch (const DatabaseError &) {
            }
            dm.IBDatabase1.close();
        });
        const auto rows = [&dm](const QString &sql) {
            QList<QSqlRecord> found;
            BufferedQuery query;
            try {
                query.open(dm, sql);
            } catch (const DatabaseError &e) {
                QVNFE_FAIL_TEST(e.message());
            }
            for (query.first(); !query.eof(); query.next()) found << query.record();
            return found;
        };
        const auto text = [](const QSqlRecord &row, const char *column) {
            return row.value(QLatin1String(column)).toString().trimmed();
        };

        // Each order authorised once, with its protocol; the batch whose answer was lost sent again
        // as it stood.
        const QList<QSqlRecord> orders = rows(QStringLiteral(
            "select STATUS, SITUACAO_NF, NUM_NF, CHAVE_NFE, NUM_PROT, NOME_DESTINATARIO, CNPJ_DESTINATARIO, "
            "COD_CLI_DESTINATARIO from PEDIDOS"));
        QStringList keys;
        QString swallowedKey;
        for (const QSqlRecord &order : orders) {
            if (text(order, "STATUS") != QLatin1String("1")) continue;
            QVERIFY(!text(order, "NUM_PROT").isEmpty());
            keys << text(order, "CHAVE_NFE");
            if (text(order, "NUM_NF") == swallowedNumber_) swallowedKey = text(order, "CHAVE_NFE");
        }
        QCOMPARE(keys.size(), QSet<QString>(keys.begin(), keys.end()).size());
        QVERIFY2(!swallowedKey.isEmpty(), qPrintable(swallowedNumber_));
        // The batch whose answer was lost went once; the key was asked for after it.
        QStringList swallowedTrail;
        for (const SefazTestServer::Request &request : authority_.requests()) {
            const bool order = request.path == batchPath() || request.path == keyQueryPath();
            if (order && request.body.contains(swallowedKey.toUtf8())) swallowedTrail << request.path;
        }
        QCOMPARE(swallowedTrail, (QStringList{batchPath(), keyQueryPath()}));
        if (ran("import without a register")) {
            QCOMPARE(rows(QStringLiteral("select CODCLI from CADASTRO where NOME = '%1'").arg(kUnregistered)).size(),
                     0);
            const auto imported = std::find_if(orders.begin(), orders.end(), [&text](const QSqlRecord &order) {
                return text(order, "CNPJ_DESTINATARIO") == kUnregisteredCnpj;
            });
            QVERIFY(imported != orders.end());
            QCOMPARE(text(*imported, "STATUS"), QStringLiteral("1"));
            // Tied to no register (0).
            QCOMPARE(text(*imported, "COD_CLI_DESTINATARIO"), QStringLiteral("0"));
        }

        // The events: registered with the text typed and the signed request the authority holds.
        if (ran("correction letter answer lost")) {
            const QList<QSqlRecord> events = rows(QStringLiteral(
                "select TP_EVENTO, XML_RETORNO, XML_ASSINATURA, XCORRECAO, XJUSTIFICATIVA from EVENTO_NFE "
                "order by COD_EVENTO_NFE"));
            QStringList types;
            for (const QSqlRecord &event : events) {
                types << text(event, "TP_EVENTO");
                // Confirmed by the authority's duplicate answer, which carries no protocol.
                QVERIFY(!text(event, "XML_RETORNO").isEmpty());
                // Stored as the program names files for the clerk, folders parted by backslashes.
                const QString signedRequest = text(event, "XML_ASSINATURA");
                QVERIFY2(!signedRequest.isEmpty(), "an event row names no signed request");
                QDirIterator found(issuerFolder_,
                                   {signedRequest.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1)},
                                   QDir::Files, QDirIterator::Subdirectories);
                QVERIFY2(found.hasNext(), qPrintable(signedRequest));
                const QByteArray stored = eventoOf(testsupport::ReadAll(found.next()));
                QVERIFY(!stored.isEmpty());
                bool atTheAuthority = false;
                for (const SefazTestServer::Request &request : authority_.requests())
                    atTheAuthority = atTheAuthority || (request.path == eventPath() && eventoOf(request.body) == stored);
                QVERIFY2(atTheAuthority, qPrintable(signedRequest));
            }
            QCOMPARE(types, (QStringList{QStringLiteral("110110"), QStringLiteral("110111")}));
            QCOMPARE(WithoutAccents(text(events[0], "XCORRECAO")), WithoutAccents(kLetter));
            QCOMPARE(WithoutAccents(text(events[1], "XJUSTIFICATIVA")), WithoutAccents(kCancellation));
            QVERIFY(std::any_of(orders.begin(), orders.end(), [&text](const QSqlRecord &order) {
                return text(order, "SITUACAO_NF") == QLatin1String("S");
            }));
        }

        // Refused before it left: no NF-e for the short telephone reached the authority.
        if (ran("telephone refused before it leaves")) {
            for (const SefazTestServer::Request &request : authority_.requests())
                QVERIFY(!request.body.contains(kShortPhoneCustomerCnpj.toUtf8()));
        }
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();

        // Every request over the company's certificate.
        for (const SefazTestServer::Request &request : authority_.requests())
            QCOMPARE(request.clientSha256, company_.sha256().toHex());
    }
    // SIGTERM to the program with an order in "Editar" and an edit not saved: it ends within 5 s
    // as its close button does after "Sim", the edit dropped; the next start is normal.
    void signalWithAnUnsavedEdit() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        const QString typed = QStringLiteral("Digitado e nao salvo");
        // The day's configuration and database in a folder of their own: this process's database
        // engine keeps the day's file for as long as it runs.
        QTemporaryDir copy;
        QVERIFY(copy.isValid());
        const QString home = copy.filePath(QStringLiteral("QvNFe"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Banco")));
        for (const QString &file : {QStringLiteral("QvNFeConfig.ini"), QStringLiteral("Banco/QvAutoIB.GDB")})
            QVERIFY(QFile::copy(home_.filePath(file), home + u'/' + file));
        IniFile ini(home + QStringLiteral("/QvNFeConfig.ini"));
        ini.writeString(kIBDBPath.section, kIBDBPath.key, home + QStringLiteral("/Banco/QvAutoIB.GDB"));
        QVERIFY(ini.save());
        QProcess program;
        program.setProcessEnvironment(programEnvironment(home));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(QVNFE_STARTUP_DRIVER),
                      {QStringLiteral("--stay"), QStringLiteral("--dialogs"), QStringLiteral("--edit-order=") + typed,
                       QStringLiteral("ns")});
        QVERIFY(program.waitForStarted(10000));
        QByteArray output;
        QDeadlineTimer deadline(120000);
        while (!output.contains("ready\n") && !deadline.hasExpired() && program.state() == QProcess::Running) {
            program.waitForReadyRead(1000);
            output += program.readAllStandardOutput();
        }
        QVERIFY2(output.contains("typed: " + typed.toUtf8() + "\nmode: Editar\nready\n"), output.constData());
        clerk::EndsBySignal(program);
        if (QTest::currentTestFailed()) return;

        QProcess next;
        next.setProcessEnvironment(programEnvironment(home));
        next.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        next.start(QStringLiteral(QVNFE_STARTUP_DRIVER), {QStringLiteral("ns")});
        QVERIFY(next.waitForFinished(60000));
        const QByteArray again = next.readAllStandardOutput();
        QVERIFY2(again.contains("mode: Browse") && again.contains("exit: 0") && !again.contains("question:"),
                 again.constData());

        TDM1 dm(QStringLiteral("bad-day-unsaved-edit"));
        DatabaseSettings database = dayDatabase();
        database.databasePath = home + QStringLiteral("/Banco/QvAutoIB.GDB");
        QVERIFY_RUNS(dm.connect(database));
        BufferedQuery kept;
        QVERIFY_RUNS(kept.open(dm, QStringLiteral("select count(*) from PEDIDOS where INFO_COMPLEMENTAR like :TEXTO"),
                               {{QStringLiteral("TEXTO"), QLatin1Char('%') + typed + QLatin1Char('%')}}));
        QCOMPARE(kept.record().value(0).toInt(), 0);
        kept.close();
        QVERIFY_RUNS(dm.IBTransaction1.commit());
        dm.IBDatabase1.close();
    }

    void cleanupTestCase() { qInfo("the bad day took %.1f s", clock_.elapsed() / 1000.0); }
};

int main(int argc, char **argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kDayLimitMs + 60000));
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestBadDay>(argc, argv, QSize(1366, 768));
}

#include "test_bad_day.moc"
