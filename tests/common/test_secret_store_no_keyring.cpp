// The secret store where no keyring answers: this process's session bus points at nothing. A
// password written or asked for is kept in memory for the run, by every store of the process.
#include "common/secret_store.h"
#include "tests/support/scripted_questions.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSecretStoreNoKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Before anything in the process connects to a bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.filePath(QStringLiteral("no-bus")).toUtf8());
    }

    void nothingAnswers() {
        SecretStore store(QStringLiteral("Qv-NFe no keyring"));
        QCOMPARE(store.read(QStringLiteral("never")).status, SecretStore::Status::NoKeyring);
        QVERIFY(!store.keyringAnswered());
    }

    void writtenSecretIsKeptForTheRun() {
        SecretStore store(QStringLiteral("Qv-NFe no keyring"));
        QVERIFY(!store.write(QStringLiteral("IBDB/Password"), QStringLiteral("s3nha")));

        const SecretStore::Lookup later =
            SecretStore(QStringLiteral("Qv-NFe no keyring")).read(QStringLiteral("IBDB/Password"));
        QCOMPARE(later.status, SecretStore::Status::Found);
        QCOMPARE(later.value, QStringLiteral("s3nha"));
        QCOMPARE(SecretStore(QStringLiteral("other service")).read(QStringLiteral("IBDB/Password")).status,
                 SecretStore::Status::NoKeyring);

        QVERIFY(!store.remove(QStringLiteral("IBDB/Password")));
        QCOMPARE(store.read(QStringLiteral("IBDB/Password")).status, SecretStore::Status::NoKeyring);
    }

    // Asked once; the answer serves the rest of the run. A declined question is asked again.
    void passwordIsAskedOncePerRun() {
        ScriptedQuestions questions;
        ScopedUserQuestions scope(questions);
        SecretStore store(QStringLiteral("Qv-NFe asked"));

        questions.answerPassword(std::nullopt);
        QCOMPARE(store.password(QStringLiteral("k"), QStringLiteral("Informe a senha:"), QStringLiteral("padrao")),
                 std::optional<QString>());
        questions.answerPassword(QStringLiteral("digitada"));
        QCOMPARE(store.password(QStringLiteral("k"), QStringLiteral("Informe a senha:"), QStringLiteral("padrao")),
                 std::optional<QString>(QStringLiteral("digitada")));
        QCOMPARE(
            SecretStore(QStringLiteral("Qv-NFe asked")).password(QStringLiteral("k"), QStringLiteral("x"), QString()),
            std::optional<QString>(QStringLiteral("digitada")));

        QCOMPARE(questions.texts(), QStringList({"Informe a senha:", "Informe a senha:"}));
        QCOMPARE(questions.asked().at(0).kind, ScriptedQuestions::Kind::Password);
        QVERIFY(questions.problems().isEmpty());
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestSecretStoreNoKeyring)
#include "test_secret_store_no_keyring.moc"
