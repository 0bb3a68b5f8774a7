// The monthly audit log: file name from the clock, header once per file, entry and continuation
// lines with CR LF, and a failure that stays with the user and never reaches the caller.
#include "engine/audit_log.h"
#include "tests/support/scripted_questions.h"

#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::ReadAll;

// Expected header bytes, written once at the top of each new monthly file before its first entry;
// every line ends in CR LF.
const QByteArray kHeader =
    ".LOG\r\nVelto Software\r\nTeleFax: \r\nE-Mail : \r\nSite   : \r\nArquivo de LOG - Auditoria\r\n \r\n";

}  // namespace

class TestAuditLog : public QObject {
    Q_OBJECT

private slots:
    // Gives each test a fresh temporary application folder, so no log file carries over between
    // tests.
    void init() {
        dir_.emplace();
        QVERIFY(dir_->isValid());
    }
    void cleanup() { dir_.reset(); }

    void headerOnceAMonth() {
        // Both calls use the same January clock, so both lines land in the same file.
        const Clock january = fixedClock(QDateTime(QDate(2024, 1, 15), QTime(14, 30, 5)));
        GravarLog(QStringLiteral("Erro :: Tentativa de Abertura de mais de uma Instância \"Qv-NFe v1.0\"."), true,
                  january);
        // Passing false writes a continuation line: spaces replace the date and time, so the dash
        // lines up under the entry above.
        GravarLog(QStringLiteral("Msg  :: O Aplicativo \"Qv-NFe v1.0\" já está sendo executado."), false, january);
        // At exactly 00:00:00 the entry carries only the date, as the expected "31/01/2024 -
        // meia-noite" line shows.
        GravarLog(QStringLiteral("meia-noite"), true, fixedClock(QDateTime(QDate(2024, 1, 31), QTime(0, 0))));

        const QString file = dir_->filePath(QStringLiteral("VeltoLog012024.log"));
        // The name holds the month, then the four-digit year: 15 January 2024 gives 012024.
        QCOMPARE(auditLogFileName(january), file);
        const QByteArray expected =
            kHeader + QStringLiteral(
                          "15/01/2024 14:30:05 - Erro :: Tentativa de Abertura de mais de uma Instância "
                          "\"Qv-NFe v1.0\".\r\n"
                          "                  - Msg  :: O Aplicativo \"Qv-NFe v1.0\" já está sendo "
                          "executado.\r\n"
                          "31/01/2024 - meia-noite\r\n")
                          .toUtf8();
        QCOMPARE(ReadAll(file), expected);

        // A February clock starts a new file with its own header instead of appending to
        // January's.
        GravarLog(QStringLiteral("fevereiro"), true, fixedClock(QDateTime(QDate(2024, 2, 1), QTime(8, 0))));
        QCOMPARE(ReadAll(dir_->filePath(QStringLiteral("VeltoLog022024.log"))),
                 kHeader + "01/02/2024 08:00:00 - fevereiro\r\n");
        // The January file is left byte for byte as it was.
        QCOMPARE(ReadAll(file), expected);
    }

    // A folder that cannot be written, even by root: the application folder below a regular file.
    void unwritableFolderOnlyTellsTheUser() {
        QFile blocker(dir_->filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The application folder lies below a regular file, so it can never be created and the
        // write fails.
        qputenv("QVNFE_HOME", dir_->filePath(QStringLiteral("file/Qv-NFe")).toUtf8());
        ScriptedQuestions questions;
        // The error message is recorded by the scripted questions only while this scope is alive
        // around GravarLog.
        ScopedUserQuestions scope(questions);
        const Clock clock = fixedClock(QDateTime(QDate(2024, 3, 2), QTime(10, 0)));

        GravarLog(QStringLiteral("Erro :: algo"), true, clock);

        // The failure reaches the test only as this single Inform message.
        QCOMPARE(questions.asked().size(), 1);
        const ScriptedQuestions::Asked &told = questions.asked().first();
        QCOMPARE(told.kind, ScriptedQuestions::Kind::Inform);
        QCOMPARE(told.icon, UserQuestions::Icon::Error);
        QCOMPARE(told.caption, QStringLiteral("Atenção!"));
        QCOMPARE(told.text, QStringLiteral("Erro ao tentar gravar registro de LOG no arquivo: \n") +
                                dir_->filePath(QStringLiteral("file/Qv-NFe/VeltoLog032024.log")));
        // The blocking file stays empty, so nothing was written into it in place of the log.
        QCOMPARE(ReadAll(blocker.fileName()), QByteArray());
    }

private:
    // Held in an optional so that init and cleanup can create and destroy the folder around every
    // test.
    std::optional<testsupport::TemporaryAppFolder> dir_;
};

QTEST_GUILESS_MAIN(TestAuditLog)
#include "test_audit_log.moc"
