// The exception log: the record of nine lines, the JPEG picture of the main window, two exceptions
// in one second, a blocked logs folder, no main window yet, and an exception raised inside an
// event handler that reaches the application object's notify().
#include "app/application.h"
#include "common/clock.h"
#include "engine/conversion_error.h"
#include "engine/database/dm1.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/exception_log.h"
#include "ui/main_window.h"
#include "ui_main_window.h"

#include <QImageReader>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// An object whose event handler fails.
class Failing : public QObject {
public:
    bool event(QEvent *event) override {
        if (event->type() == QEvent::User) throw ConversionError(QStringLiteral("'X' is not a valid integer value"));
        return QObject::event(event);
    }
};

const QDateTime kMoment(QDate(2024, 3, 7), QTime(14, 5, 9));

// The window over a data module that never connects: the log needs no database.
struct Unconnected {
    testsupport::TemporaryAppFolder home_;
    ScriptedQuestions questions_;
    std::unique_ptr<TDM1> dm_;

    TDM1 &dm() { return *dm_; }
};

}  // namespace

class TestExceptionLog : public testsupport::WindowTest<Unconnected> {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.filePath(QStringLiteral("no-bus")).toUtf8());
    }
    void init() {
        QDir(home_.filePath(QStringLiteral("logs"))).removeRecursively();
        QFile::remove(home_.filePath(QStringLiteral("logs")));
        questions_.clear();
        UserQuestions::setCurrent(&questions_);
    }
    void cleanup() {
        form_.reset();
        UserQuestions::setCurrent(nullptr);
    }

    void recordAndPicture() {
        ShowForm();
        ApplicationEvents1Exception(form_.get(), QStringLiteral("ConversionError"), QStringLiteral("falhou"),
                                    fixedClock(kMoment));
        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("Data/Hora.......: 07/03/2024 14:05:09"));
        QCOMPARE(lines[1], QStringLiteral("Mensagem........: falhou"));
        QCOMPARE(lines[2], QStringLiteral("Classe Exceção..: ConversionError"));
        QVERIFY(lines[3].startsWith(QStringLiteral("Formulário......: ")));
        QCOMPARE(lines[4], QStringLiteral("Unit............: TForm2"));
        QVERIFY(lines[5].startsWith(QStringLiteral("Controle Visual.: ")));
        QCOMPARE(lines[6], QStringLiteral("Usuário.........: ") + ObterNomeUsuario());
        QCOMPARE(lines[7], QStringLiteral("Versão Windows..: ") + QSysInfo::prettyProductName());
        QCOMPARE(lines[8], QString(70, QLatin1Char('-')));
        QVERIFY(testsupport::ReadAll(LogFile()).contains("\r\n"));

        QImageReader picture(home_.filePath(QStringLiteral("logs/imagens/07-03-2024_14-05-09.jpg")));
        QCOMPARE(picture.format(), QByteArray("jpeg"));
        QCOMPARE(picture.size(), form_->size());

        QCOMPARE(questions_.asked().size(), 1);
        const ScriptedQuestions::Asked &warning = questions_.asked().first();
        QCOMPARE(warning.icon, UserQuestions::Icon::Warning);
        QCOMPARE(warning.text.split(QLatin1Char('\r')).size(), 6);
        QVERIFY(warning.text.startsWith(QStringLiteral("Ocorreu um erro na aplicação.\r")));
        QVERIFY(warning.text.endsWith(QStringLiteral("Descrição técnica:\rfalhou")));
    }

    // The same second twice: both records, one picture (the second replaces the first).
    void twoInOneSecond() {
        ShowForm();
        ApplicationEvents1Exception(form_.get(), QStringLiteral("A"), QStringLiteral("um"), fixedClock(kMoment));
        ApplicationEvents1Exception(form_.get(), QStringLiteral("B"), QStringLiteral("dois"), fixedClock(kMoment));
        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 18);
        QCOMPARE(lines[1], QStringLiteral("Mensagem........: um"));
        QCOMPARE(lines[10], QStringLiteral("Mensagem........: dois"));
        QCOMPARE(QDir(home_.filePath(QStringLiteral("logs/imagens"))).entryList(QDir::Files).size(), 1);
    }

    // A message that quotes a file's text keeps the record's nine lines: its control characters are
    // written escaped, so the file cannot forge a line of the log; the user reads it as it is.
    void controlCharactersOfAMessage() {
        ShowForm();
        const QString forged = QStringLiteral(
            "Nota: o campo xNome não aceita \"A\r\nData/Hora.......: 01/01/2000 "
            "00:00:00\nB\x1b[2J\tC\x7f\u2028D\" (texto).");
        ApplicationEvents1Exception(form_.get(), QStringLiteral("EImportacaoXML"), forged, fixedClock(kMoment));
        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[1], QStringLiteral("Mensagem........: Nota: o campo xNome não aceita \"A\\r\\nData/Hora.......: "
                                          "01/01/2000 00:00:00\\nB\\x1B[2J\\tC\\x7F\\u2028D\" (texto)."));
        QCOMPARE(lines[2], QStringLiteral("Classe Exceção..: EImportacaoXML"));
        QVERIFY(questions_.asked().first().text.endsWith(forged));
    }

    // "logs" is a regular file: nothing can be written, the user is still told, nothing raises.
    void blockedLogsFolder() {
        ShowForm();
        testsupport::WriteAll(home_.filePath(QStringLiteral("logs")), "in the way");
        ApplicationEvents1Exception(form_.get(), QStringLiteral("A"), QStringLiteral("bloqueado"), fixedClock(kMoment));
        QCOMPARE(testsupport::ReadAll(home_.filePath(QStringLiteral("logs"))), QByteArray("in the way"));
        QCOMPARE(questions_.asked().size(), 1);
        QVERIFY(questions_.asked().first().text.endsWith(QStringLiteral("bloqueado")));
    }

    // Before the main window exists: the record without a picture.
    void beforeTheMainWindow() {
        QVERIFY(!Form2());
        ApplicationEvents1Exception(nullptr, QStringLiteral("A"), QStringLiteral("cedo"), fixedClock(kMoment));
        QCOMPARE(LogLines().size(), 9);
        QVERIFY(!QFileInfo::exists(home_.filePath(QStringLiteral("logs/imagens/07-03-2024_14-05-09.jpg"))));
    }

    // An exception thrown inside an event handler passes through notify() into the log, and the
    // program goes on.
    void raisedThroughAnEvent() {
        ShowForm();
        Failing failing;
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[1], QStringLiteral("Mensagem........: 'X' is not a valid integer value"));
        QCOMPARE(lines[2], QStringLiteral("Classe Exceção..: ConversionError"));
        QCOMPARE(lines[4], QStringLiteral("Unit............: QObject"));
    }

    // The hidden "Teste Excep." button records the engine's conversion error as the application's
    // handler does, without an exception leaving its slot (under the sanitizers, one thrown through
    // Qt's frames leaks what they hold).
    void testButtonRaisesAConversionError() {
        ShowForm();
        QPushButton *teste = testsupport::WindowForms(*form_)->sBitBtn15;
        teste->show();
        QTest::mouseClick(teste, Qt::LeftButton);
        const QStringList lines = LogLines();
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[2], QStringLiteral("Classe Exceção..: ConversionError"));
        QCOMPARE(lines[4], QStringLiteral("Unit............: QPushButton"));
        QVERIFY(lines[1].contains(QStringLiteral("'A'")));
    }

private:
    void ShowForm() {
        dm_ = std::make_unique<TDM1>(QStringLiteral("exception-log"));
        makeWindow();
        form_->show();
        QTRY_VERIFY(form_->firstActivationDone());
        questions_.clear();
    }
    QString LogFile() const { return home_.filePath(QStringLiteral("logs/LogExcecoes.txt")); }
    QStringList LogLines() const {
        return QString::fromUtf8(testsupport::ReadAll(LogFile())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

int main(int argc, char **argv) {
    QvNFeApplication app(argc, argv);
    TestExceptionLog test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_exception_log.moc"
