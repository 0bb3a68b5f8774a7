// The transaction scope on a real embedded database: what a second connection sees after a commit,
// after leaving the scope without one, and after an exception left it. And a program started while
// connected does not inherit the database file (its lock would keep the next start out).
#include "engine/database/dm1.h"
#include "tests/support/test_database.h"

#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <stdexcept>

class TestTransactionScope : public QObject {
    Q_OBJECT

    testsupport::TestDatabase db_;
    std::unique_ptr<Database> other_;
    int nextKey_ = 100;

    TDM1 &dm() { return db_.Dm(); }

    // Inserts a customer row in the shared transaction, without committing it.
    int InsertRow() {
        const int key = nextKey_++;
        try {
            executeSql(dm(), QStringLiteral("insert into CADASTRO (CODCLI, NOME) values (:K, 'Escopo')"),
                       {{QStringLiteral("K"), key}}, SqlCommit::Later);
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
        }
        return key;
    }

    // Whether the row is there for a second connection, which sees committed work only.
    bool Committed(int key) {
        QSqlQuery query(other_->handle());
        other_->handle().transaction();
        query.prepare(QStringLiteral("select count(*) from CADASTRO where CODCLI = ?"));
        query.addBindValue(key);
        if (!query.exec() || !query.next()) QVNFE_FAIL_TEST(query.lastError().text());
        const bool found = query.value(0).toInt() == 1;
        query.finish();
        other_->handle().commit();
        return found;
    }

    // Whether the row is there for the program's own connection.
    bool Visible(int key) {
        return !testsupport::RowOf(dm(), QStringLiteral("CADASTRO"), QStringLiteral("CODCLI"), key).isEmpty();
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(db_.Create(&error_));
        DatabaseSettings settings;
        settings.databasePath = db_.Path();
        settings.password = QStringLiteral("masterkey");
        other_ = std::make_unique<Database>(QStringLiteral("second connection"));
        QVERIFY_RUNS(other_->open(settings));
    }
    void cleanupTestCase() { other_.reset(); }

    void programsStartedWhileConnectedDoNotHoldTheDatabase() {
        QVERIFY(dm().IBDatabase1.connected());
        QProcess child;
        child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("readlink /proc/$$/fd/*")});
        QVERIFY(child.waitForFinished(10000));
        const QString held = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(!held.contains(QFileInfo(db_.Path()).fileName()), qPrintable(held));
    }

    void commitRetainsTheSharedTransaction() {
        int key = 0;
        {
            TransactionScope scope(dm());
            key = InsertRow();
            QVERIFY(!Committed(key));
            QVERIFY_RUNS(scope.commit());
            QVERIFY(scope.committed());
        }
        QVERIFY(Committed(key));
        QVERIFY(dm().IBTransaction1.inTransaction());
    }

    void leavingWithoutCommitRollsBack() {
        int key = 0;
        {
            TransactionScope scope(dm());
            key = InsertRow();
            QVERIFY(Visible(key));
        }
        QVERIFY(!Visible(key));
        QVERIFY(!Committed(key));
        QVERIFY(dm().IBTransaction1.inTransaction());
    }

    void anExceptionRollsBack() {
        int key = 0;
        try {
            TransactionScope scope(dm());
            key = InsertRow();
            throw std::runtime_error("failed half-way");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(key > 0);
        QVERIFY(!Visible(key));
        QVERIFY(!Committed(key));
        QVERIFY(dm().IBTransaction1.inTransaction());
    }

    // A statement the database refuses throws out of the scope, which takes back the rows before it.
    void aRefusedStatementRollsBack() {
        int key = 0;
        const auto saveTwice = [&] {
            TransactionScope scope(dm());
            key = InsertRow();
            executeSql(dm(), QStringLiteral("insert into CADASTRO (CODCLI, NOME) values (:K, 'Outra')"),
                       {{QStringLiteral("K"), key}}, SqlCommit::Later);
            scope.commit();
        };
        QString reason;
        QVERIFY_REFUSED(DatabaseError, reason, saveTwice());
        QVERIFY(key > 0);
        QVERIFY(!Visible(key));
        QVERIFY(!Committed(key));
        QVERIFY(dm().IBTransaction1.inTransaction());
    }

    // On a transaction that was not active the scope begins one and leaves none behind.
    void withoutAnActiveTransaction() {
        QVERIFY_RUNS(dm().IBTransaction1.commit());
        int kept = 0;
        {
            TransactionScope scope(dm());
            QVERIFY(dm().IBTransaction1.inTransaction());
            kept = InsertRow();
            QVERIFY_RUNS(scope.commit());
        }
        QVERIFY(!dm().IBTransaction1.inTransaction());
        QVERIFY(Committed(kept));
        int dropped = 0;
        {
            TransactionScope scope(dm());
            dropped = InsertRow();
        }
        QVERIFY(!dm().IBTransaction1.inTransaction());
        QVERIFY(!Committed(dropped));
        QVERIFY_RUNS(dm().IBTransaction1.startTransaction());
    }
};

QTEST_GUILESS_MAIN(TestTransactionScope)
#include "test_transaction_scope.moc"
