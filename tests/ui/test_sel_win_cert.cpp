// The certificate selection window, driven offscreen through its widgets: its rows, the expiry
// warnings, and the choice rule with DefCertificado.res (remembered default, unknown fingerprint,
// garbage, Cancel), down to a document signed through the window.
#include "signing/xml_signer.h"
#include "tests/support/private_keyring.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_helpers.h"
#include "ui/sel_win_cert_form.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUuid>
#include <QtTest>

#include <ctime>

using testsupport::ReadAll;
using testsupport::TestCertificate;
using testsupport::WriteAll;

Q_DECLARE_METATYPE(CertificateChoice::Outcome)

namespace {

QDateTime Utc(const QString &text) { return QDateTime::fromString(text, Qt::ISODate).toUTC(); }

// What the user does in the next window.
struct UserAction {
    int row = -1;  // row to click; -1: none
    bool tick = false;
    enum { Ok, Cancel, DoubleClick } button = Ok;
};

QStringList RowTexts(QTreeWidget *list, int row) {
    QStringList texts;
    for (int column = 0; column < list->columnCount(); ++column) texts << list->topLevelItem(row)->text(column);
    return texts;
}

CertificateInfo Info(const QString &name, const QDateTime &validTo) {
    CertificateInfo info;
    info.fileName = name + QStringLiteral(".pfx");
    info.available = true;
    info.serialNumber = QStringLiteral("0A");
    info.subjectName = name;
    info.issuerName = QStringLiteral("AC");
    info.validFrom = validTo.addYears(-1);
    info.validTo = validTo;
    info.hasPrivateKey = true;
    info.fingerprint = QByteArray(32, 'f');
    return info;
}

}  // namespace

class TestSelWinCert : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowShowsTheStore();
    void expiryWarnings_data();
    void expiryWarnings();
    void okWithoutARowWarnsAndChoosesNothing();
    void doubleClickChoosesTheRow();
    void rememberedOnOkOnly();
    void defaultFile_data();
    void defaultFile();
    void documentSignedThroughTheWindow();

private:
    // Answers every window shown from now on with the next action, and records its rows.
    void script(const QList<UserAction> &actions);
    QString put(const QString &name, const TestCertificate &certificate,
                const testsupport::Pkcs12Options &options = {});
    CertificateChoice choose();

    QTemporaryDir scratch_;
    QDateTime now_;
    std::unique_ptr<testsupport::TestCertificateAuthority> ca_;
    TestCertificate nameless_;
    TestCertificate company_;
    TestCertificate soon_;
    TestCertificate other_;
    std::optional<testsupport::TemporaryAppFolder> appFolder_;
    QString home_;
    QString prefix_;
    ScriptedQuestions questions_;
    std::unique_ptr<ScopedUserQuestions> scope_;
    QList<UserAction> actions_;
    QList<QList<QStringList>> windows_;  // rows of every window shown
};

void TestSelWinCert::initTestCase() {
    QVERIFY(scratch_.isValid());
    testsupport::UsePrivateKeyringOrNone(scratch_.path());
    qputenv("TZ", "UTC");
    tzset();
    // An English system: the window's dates are Brazilian all the same.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    now_ = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);

    ca_ = std::make_unique<testsupport::TestCertificateAuthority>();
    testsupport::CertificateSpec spec;
    spec.organisation = QStringLiteral("Comércio Sem Nome S.A.");
    spec.serial = QByteArray::fromHex("01A30F");
    spec.notBefore = Utc(QStringLiteral("2015-01-05T00:00:00Z"));
    spec.notAfter = Utc(QStringLiteral("2099-06-30T13:45:10Z"));
    nameless_ = ca_->issue(spec);
    company_ =
        ca_->issue(testsupport::CompanySpec(QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("12345678000195")));
    spec = testsupport::CompanySpec(QStringLiteral("EXPIRA LOGO"), QStringLiteral("11222333000181"));
    spec.notAfter = now_.addDays(3).addSecs(600);
    soon_ = ca_->issue(spec);
    other_ = ca_->issue(testsupport::CompanySpec(QStringLiteral("OUTRA"), QStringLiteral("98765432000198")));
}

void TestSelWinCert::init() {
    prefix_ = QUuid::createUuid().toString(QUuid::Id128).left(12);
    appFolder_.emplace();
    home_ = appFolder_->path();
    QVERIFY(QDir().mkpath(home_ + QStringLiteral("/Certificados")));
    questions_.clear();
    scope_ = std::make_unique<ScopedUserQuestions>(questions_);
    actions_.clear();
    windows_.clear();
}

void TestSelWinCert::cleanup() {
    TfrmSelWinCert::setShowHook({});
    QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join('\n')));
    QCOMPARE(questions_.unusedAnswers(), 0);
    QCOMPARE(actions_.size(), 0);
    scope_.reset();
}

void TestSelWinCert::script(const QList<UserAction> &actions) {
    actions_ = actions;
    TfrmSelWinCert::setShowHook([this](TfrmSelWinCert &window) {
        auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lvCerificates"));
        QList<QStringList> rows;
        for (int row = 0; row < list->topLevelItemCount(); ++row) rows << RowTexts(list, row);
        windows_ << rows;
        if (actions_.isEmpty()) {
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
            QFAIL("a window without a scripted action");
        }
        const UserAction action = actions_.takeFirst();
        if (action.row >= 0) {
            const QRect rect = list->visualItemRect(list->topLevelItem(action.row));
            if (action.button == UserAction::DoubleClick) {
                // The press that a real double click starts with, then the double click.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                // A window the double click did not close must not hang the test.
                if (window.isVisible())
                    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
                return;
            }
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        }
        if (action.tick) QTest::mouseClick(window.findChild<QCheckBox *>(QStringLiteral("CheckBox1")), Qt::LeftButton);
        const char *button = action.button == UserAction::Cancel ? "btnCancel" : "btnOK";
        QTest::mouseClick(window.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    });
}

QString TestSelWinCert::put(const QString &name, const TestCertificate &certificate,
                            const testsupport::Pkcs12Options &options) {
    // The keyring keeps passwords by file name: names of this test's own.
    const QString fileName = prefix_ + QLatin1Char('-') + name;
    const QString error =
        testsupport::WritePkcs12(home_ + QStringLiteral("/Certificados/") + fileName, certificate, name, options);
    if (!error.isEmpty()) QVNFE_FAIL_TEST(error);
    return fileName;
}

CertificateChoice TestSelWinCert::choose() {
    CertificateStore store;
    SelWinCertChooser chooser(nullptr, fixedClock(now_));
    return chooseCertificate(store, chooser);
}

void TestSelWinCert::windowShowsTheStore() {
    put(QStringLiteral("a.pfx"), nameless_);
    testsupport::Pkcs12Options withoutKey;
    withoutKey.withKey = false;
    put(QStringLiteral("b.pfx"), company_, withoutKey);
    const QString locked = put(QStringLiteral("c.pfx"), other_);
    questions_.answerPassword(QStringLiteral("a.pfx"));
    questions_.answerPassword(QStringLiteral("b.pfx"));
    questions_.answerPassword(std::nullopt);
    CertificateStore store;
    SelWinCertChooser passwords;
    store.refresh(&passwords);

    TfrmSelWinCert window;
    window.UpdateCertificates(store.certificates());
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Selecione um Certificado..."));
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
    QCOMPARE(pages->tabText(0), QStringLiteral("Lista de Certificados"));
    auto *box = window.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    QCOMPARE(box->text(), QStringLiteral("Usar este certificado como padrão e não perguntar novamente"));
    QVERIFY(box->toolTip().contains(QStringLiteral("DefCertificado.res")));
    QVERIFY(!box->isChecked());
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnOK"))->text(), QStringLiteral("&OK"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(), QStringLiteral("&Cancelar"));
    QVERIFY(window.findChild<QPushButton *>(QStringLiteral("btnOK"))->font().bold());
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("Panel1")));

    auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lvCerificates"));
    const QStringList headers{"Certificado ID", "Empresa Certificada", "Empresa Certificadora",
                              "Válido De",      "Válido Até",          "Chave Privada"};
    const QList<int> widths{92, 166, 162, 80, 80, 82};
    for (int column = 0; column < 6; ++column) {
        QCOMPARE(list->headerItem()->text(column), headers[column]);
        QCOMPARE(list->header()->sectionSize(column), widths[column]);
    }
    QCOMPARE(list->topLevelItemCount(), 3);
    // Midnight shows the date alone.
    QCOMPARE(RowTexts(list, 0), QStringList({"01 A3 0F", "Comércio Sem Nome S.A.", "Qv-NFe Teste AC Raiz", "05/01/2015",
                                             "30/06/2099 13:45:10", "Sim"}));
    QCOMPARE(RowTexts(list, 1).mid(1, 2), QStringList({"EMPRESA TESTE LTDA:12345678000195", "Qv-NFe Teste AC Raiz"}));
    QCOMPARE(RowTexts(list, 1).last(), QStringLiteral("Não"));
    // Its password was not given: listed by its file name, and cannot be chosen.
    QCOMPARE(RowTexts(list, 2), QStringList({"", locked, "", "", "", ""}));

    QCOMPARE(window.Certificate(), nullptr);
    list->setCurrentItem(list->topLevelItem(1));
    QCOMPARE(window.SelectedRow(), 1);
    QCOMPARE(window.Certificate()->fingerprint, company_.sha256());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(2)).center());
    QVERIFY(window.SelectedRow() != 2);
    list->clearSelection();
    QCOMPARE(window.Certificate(), nullptr);
}

void TestSelWinCert::expiryWarnings_data() {
    QTest::addColumn<qint64>("secondsLeft");
    QTest::addColumn<QString>("message");  // empty: none

    const qint64 day = 24 * 60 * 60;
    QTest::newRow("a year") << 365 * day << "";
    QTest::newRow("15 days") << 15 * day << "";
    QTest::newRow("14 days and some hours")
        << 14 * day + 5 * 3600 << "ATENÇÃO: O certificado selecionado expira em 14. Verifique a data de validade.";
    QTest::newRow("9 days") << 9 * day + 60
                            << "ATENÇÃO: O certificado selecionado expira em 9. Verifique a data de validade.";
    QTest::newRow("between one and two days")
        << day + 12 * 3600 << "ATENÇÃO: O certificado selecionado expira em 1. Verifique a data de validade.";
    QTest::newRow("hours") << qint64(3 * 3600)
                           << "ATENÇÃO: O certificado selecionado expira em 0. Verifique a data de validade.";
    QTest::newRow("expired yesterday") << -day
                                       << "ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade.";
    QTest::newRow("expired a second ago")
        << qint64(-1) << "ATENÇÃO: O certificado selecionado expirou. Verifique a data de validade.";
}

void TestSelWinCert::expiryWarnings() {
    QFETCH(qint64, secondsLeft);
    QFETCH(QString, message);
    script({{0, false, UserAction::Ok}});
    SelWinCertChooser chooser(nullptr, fixedClock(now_));
    const CertificateChooser::Answer answer =
        chooser.selectCertificate({Info(QStringLiteral("EMPRESA"), now_.addSecs(secondsLeft))});
    // The certificate is used whatever its date.
    QVERIFY(answer.accepted);
    QCOMPARE(answer.row, 0);
    QCOMPARE(questions_.texts(), message.isEmpty() ? QStringList() : QStringList{message});

    // Cancel checks nothing.
    questions_.clear();
    script({{0, false, UserAction::Cancel}});
    QVERIFY(!chooser.selectCertificate({Info(QStringLiteral("EMPRESA"), now_.addSecs(secondsLeft))}).accepted);
    QVERIFY(questions_.asked().isEmpty());
}

void TestSelWinCert::okWithoutARowWarnsAndChoosesNothing() {
    script({{-1, true, UserAction::Ok}, {-1, false, UserAction::Ok}});
    // An empty store.
    const CertificateChoice choice = choose();
    QCOMPARE(choice.outcome, CertificateChoice::Outcome::Cancelled);
    QCOMPARE(choice.reason, QStringLiteral("Nenhum certificado selecionado."));
    QCOMPARE(windows_.size(), 1);
    QVERIFY(windows_[0].isEmpty());
    QCOMPARE(questions_.texts(), QStringList({"Erro ao testar data de validade do certificado selecionado."}));
    QVERIFY(!QFile::exists(defaultCertificateFile()));

    // Rows, none clicked.
    SelWinCertChooser chooser(nullptr, fixedClock(now_));
    const CertificateChooser::Answer answer = chooser.selectCertificate({Info(QStringLiteral("A"), now_.addYears(1))});
    QVERIFY(answer.accepted);
    QCOMPARE(answer.row, -1);
}

void TestSelWinCert::doubleClickChoosesTheRow() {
    script({{1, false, UserAction::DoubleClick}});
    SelWinCertChooser chooser(nullptr, fixedClock(now_));
    const CertificateChooser::Answer answer = chooser.selectCertificate(
        {Info(QStringLiteral("A"), now_.addYears(1)), Info(QStringLiteral("B"), now_.addDays(2).addSecs(5))});
    QVERIFY(answer.accepted);
    QCOMPARE(answer.row, 1);
    QVERIFY(!answer.remember);
    // The close with OK runs the expiry check.
    QCOMPARE(questions_.texts(),
             QStringList({"ATENÇÃO: O certificado selecionado expira em 2. Verifique a data de validade."}));
}

void TestSelWinCert::rememberedOnOkOnly() {
    const QString file = put(QStringLiteral("logo.pfx"), soon_);
    questions_.answerPassword(QStringLiteral("logo.pfx"));

    // Cancel with the box ticked and a row selected remembers nothing.
    script({{0, true, UserAction::Cancel}});
    QCOMPARE(choose().outcome, CertificateChoice::Outcome::Cancelled);
    QVERIFY(!QFile::exists(defaultCertificateFile()));

    // OK with the box ticked: chosen, warned, remembered by fingerprint.
    script({{0, true, UserAction::Ok}});
    CertificateChoice choice = choose();
    QVERIFY2(choice, qPrintable(choice.reason));
    QCOMPARE(choice.row, 0);
    QCOMPARE(choice.certificate->info.fileName, file);
    QVERIFY(choice.certificate->privateKey);
    QCOMPARE(questions_.texts().last(),
             QStringLiteral("ATENÇÃO: O certificado selecionado expira em 3. Verifique a data de validade."));
    QCOMPARE(ReadAll(defaultCertificateFile()), soon_.sha256().toHex().toUpper() + '\n');

    // From now on no window and no expiry check.
    const qsizetype messages = questions_.asked().size();
    choice = choose();
    QVERIFY2(choice, qPrintable(choice.reason));
    QCOMPARE(choice.certificate->info.fingerprint, soon_.sha256());
    QCOMPARE(windows_.size(), 2);
    QCOMPARE(questions_.asked().size(), messages);
}

void TestSelWinCert::defaultFile_data() {
    QTest::addColumn<QByteArray>("content");  // "FP<n>": the fingerprint of certificate n
    QTest::addColumn<CertificateChoice::Outcome>("outcome");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("reason");  // part of the reason

    QTest::newRow("the third certificate") << QByteArray("FP2\n") << CertificateChoice::Outcome::Chosen << 2 << "";
    QTest::newRow("lower case, CRLF, more lines")
        << QByteArray("fp1\r\nnada\r\n") << CertificateChoice::Outcome::Chosen << 1 << "";
    QTest::newRow("unknown fingerprint") << QByteArray("FP9\n") << CertificateChoice::Outcome::Failed << -1
                                         << "não está mais entre os certificados instalados";
    QTest::newRow("a row index of the Windows program")
        << QByteArray("2\r\n") << CertificateChoice::Outcome::Failed << -1 << "não indica um certificado válido";
    QTest::newRow("garbage") << QByteArray("\x01\xFFlixo") << CertificateChoice::Outcome::Failed << -1
                             << "não indica um certificado válido";
    QTest::newRow("empty") << QByteArray() << CertificateChoice::Outcome::Failed << -1
                           << "não indica um certificado válido";
}

void TestSelWinCert::defaultFile() {
    QFETCH(QByteArray, content);
    QFETCH(CertificateChoice::Outcome, outcome);
    QFETCH(int, row);
    QFETCH(QString, reason);
    const QList<TestCertificate> certificates{company_, nameless_, other_};
    for (int i = 0; i < certificates.size(); ++i) {
        const QString name = QStringLiteral("%1.pfx").arg(i);
        put(name, certificates[i]);
        questions_.answerPassword(name);
    }
    // The store knows the certificates already, as it does once a window has been shown.
    SelWinCertChooser passwords;
    CertificateStore().refresh(&passwords);
    content.replace("FP9", QByteArray(32, '\x09').toHex());
    for (int i = 0; i < certificates.size(); ++i) {
        content.replace("FP" + QByteArray::number(i), certificates[i].sha256().toHex().toUpper());
        content.replace("fp" + QByteArray::number(i), certificates[i].sha256().toHex());
    }
    WriteAll(defaultCertificateFile(), content);
    script({});

    const qsizetype asked = questions_.asked().size();
    const CertificateChoice choice = choose();
    QCOMPARE(choice.outcome, outcome);
    QCOMPARE(choice.row, row);
    QVERIFY2(choice.reason.contains(reason), qPrintable(choice.reason));
    if (row >= 0) QCOMPARE(choice.certificate->info.fingerprint, certificates[row].sha256());
    // Never a window, never a question; the file stays as it was.
    QVERIFY(windows_.isEmpty());
    QCOMPARE(questions_.asked().size(), asked);
    QCOMPARE(ReadAll(defaultCertificateFile()), content);
}

void TestSelWinCert::documentSignedThroughTheWindow() {
    put(QStringLiteral("empresa.pfx"), company_);
    questions_.answerPassword(QStringLiteral("empresa.pfx"));
    SelWinCertChooser chooser(nullptr, fixedClock(now_));
    ScopedCertificateChooser installed(chooser);
    script({{0, false, UserAction::Ok}});

    const QString path = home_ + QStringLiteral("/evento.xml");
    WriteAll(path, R"(<?xml version="1.0" encoding="UTF-8"?>)"
                   "\n"
                   R"(<evento xmlns="http://www.portalfiscal.inf.br/nfe" versao="1.00">)"
                   R"(<infEvento Id="ID1101113515031234567800019055001000000123100000123401">)"
                   R"(<tpEvento>110111</tpEvento></infEvento></evento>)");
    QCOMPARE(AssinarArquivoXML(path), 1);
    QCOMPARE(windows_.size(), 1);

    const QString caPem = home_ + QStringLiteral("/ca.pem");
    QVERIFY(ca_->certificate().writeCertificatePem(caPem));
    QProcess xmlsec;
    xmlsec.start(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), caPem,
                                             QStringLiteral("--id-attr:Id"), QStringLiteral("infEvento"), path});
    QVERIFY(xmlsec.waitForFinished(60000));
    QVERIFY2(xmlsec.exitCode() == 0, xmlsec.readAllStandardError().constData());
}

QTEST_MAIN(TestSelWinCert)
#include "test_sel_win_cert.moc"
