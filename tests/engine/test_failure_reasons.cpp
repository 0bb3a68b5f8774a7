// A failure is told from success by what was thrown, never by its text: a kind built from an empty
// text (a driver that gave no reason) still fails, with a text that says what failed.
#include "common/file_error.h"
#include "engine/database/database_error.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

class TestFailureReasons : public QObject {
    Q_OBJECT

private slots:
    void emptyTextIsStillAFailure_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("QvNFeError, empty") << "QvNFeError" << "";
        QTest::newRow("FileError, empty") << "FileError" << "";
        QTest::newRow("DatabaseError, blanks") << "DatabaseError" << " \r\n";
    }
    void emptyTextIsStillAFailure() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        const auto fail = [&] {
            if (kind == QLatin1String("FileError")) throw FileError(text);
            if (kind == QLatin1String("DatabaseError")) throw DatabaseError(text);
            throw QvNFeError(text);
        };
        QString error;
        QVERIFY(!ranThrough(fail, &error));
        QVERIFY(!error.trimmed().isEmpty());
        QVERIFY(!reasonOf(fail).trimmed().isEmpty());
        QVERIFY(ranThrough([] {}));
        QVERIFY(reasonOf([] {}).isEmpty());
    }

    // The driver's reason as it stands; none, and the failure names the statement.
    void driverWithoutReason() {
        const QString statement = QStringLiteral("update PEDIDOS set STATUS = :status where COD_PEDIDOS = :id");
        QCOMPARE(DatabaseError::fromDriver(QStringLiteral(" lock conflict\n"), statement).message(),
                 QStringLiteral("lock conflict"));
        const QString named = DatabaseError::fromDriver(QString(), statement).message();
        QVERIFY2(named.contains(statement), qPrintable(named));
        const QString cut = DatabaseError::fromDriver(QString(), QString(5000, QLatin1Char('x'))).message();
        QVERIFY2(cut.size() < 300 && cut.contains(QStringLiteral("xxxx")), qPrintable(cut));
    }

    // The tests' own check takes an empty-text failure as the failure it is.
    void runsCheckSeesAnEmptyTextFailure() {
        QEXPECT_FAIL("", "a DatabaseError without a text is a failure", Abort);
        QVERIFY_RUNS(throw DatabaseError(QString()));
    }
};

QTEST_GUILESS_MAIN(TestFailureReasons)
#include "test_failure_reasons.moc"
