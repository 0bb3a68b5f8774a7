// The secret store against a real Secret Service: the private gnome-keyring that
// scripts/with-test-keyring.sh starts (it sets QVNFE_TEST_KEYRING). Outside it the cases are
// skipped, so that no test ever writes into a user's own keyring.
#include "common/secret_store.h"
#include "tests/support/scripted_questions.h"

#include <QProcess>
#include <QUuid>
#include <QtTest>

namespace {

// secret-tool talks to the Secret Service itself, so what it sees is what the keyring holds.
QString KeyringLookup(const QString &service, const QString &key) {
    // Runs secret-tool with the same user and server attributes the store files under, and returns
    // whatever it prints. An absent entry yields an empty string, which the removal test relies
    // on.
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"), service});
    // Waits up to sixty seconds, since the private keyring may be slow to answer the first
    // request.
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Plants an entry outside SecretStore, so a read can be shown to find what another client wrote.
// It returns true only if secret-tool finished in time and exited with 0.
bool KeyringStore(const QString &service, const QString &key, const QString &value) {
    QProcess tool;
    // The attributes under which QtKeychain files its entries.
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label=test"), QStringLiteral("xdg:schema"),
                QStringLiteral("org.qt.keychain"), QStringLiteral("user"), key, QStringLiteral("server"), service,
                QStringLiteral("type"), QStringLiteral("plaintext")});
    // secret-tool takes the secret on standard input. Closing the write channel ends that input,
    // so the tool can finish instead of waiting for more.
    tool.write(value.toUtf8());
    tool.closeWriteChannel();
    return tool.waitForFinished(60000) && tool.exitCode() == 0;
}

}  // namespace

class TestSecretStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Only the exact value "1" runs the cases. An unset or different variable skips them all,
        // so nothing is written to a user's own keyring.
        if (qEnvironmentVariable("QVNFE_TEST_KEYRING") != QLatin1String("1")) {
            QSKIP("needs the private test keyring: run through scripts/run-tests.sh or scripts/with-test-keyring.sh");
        }
    }

    // Each case gets a fresh service name from a new UUID, so entries left by one case are never
    // seen by another.
    void init() { service_ = QStringLiteral("Qv-NFe test ") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

    void writtenSecretLivesInTheKeyring_data() {
        QTest::addColumn<QString>("secret");
        QTest::newRow("plain") << "qorvanite";
        // Non-ASCII letters, quotes, a backslash and separators check that the value survives the
        // UTF-8 round trip through the keyring unchanged.
        QTest::newRow("accents and signs") << QStringLiteral("çãõ é#=;\\ \"x\"");
    }
    void writtenSecretLivesInTheKeyring() {
        QFETCH(QString, secret);
        SecretStore store(service_);
        QVERIFY(store.write(QStringLiteral("IBDB/Password"), secret));
        QVERIFY(store.keyringAnswered());
        QCOMPARE(KeyringLookup(service_, QStringLiteral("IBDB/Password")), secret);

        // A second store does the read, so the value must come from the keyring and not from
        // anything the writing store kept.
        const SecretStore::Lookup read = SecretStore(service_).read(QStringLiteral("IBDB/Password"));
        QCOMPARE(read.status, SecretStore::Status::Found);
        QCOMPARE(read.value, secret);
    }

    void readsWhatTheKeyringHolds() {
        QVERIFY(KeyringStore(service_, QStringLiteral("proxy"), QStringLiteral("de fora")));
        const SecretStore::Lookup read = SecretStore(service_).read(QStringLiteral("proxy"));
        QCOMPARE(read.status, SecretStore::Status::Found);
        QCOMPARE(read.value, QStringLiteral("de fora"));
    }

    void missingAndRemovedSecrets() {
        SecretStore store(service_);
        // A key that is absent while the keyring answers is NotStored, not NoKeyring, and
        // keyringAnswered() stays true.
        QCOMPARE(store.read(QStringLiteral("nothing")).status, SecretStore::Status::NotStored);
        QVERIFY(store.keyringAnswered());

        QVERIFY(store.write(QStringLiteral("k"), QStringLiteral("v")));
        QVERIFY(store.remove(QStringLiteral("k")));
        QCOMPARE(store.read(QStringLiteral("k")).status, SecretStore::Status::NotStored);
        QCOMPARE(KeyringLookup(service_, QStringLiteral("k")), QString());
    }

    // With a keyring the user is never asked: a stored secret or the caller's default.
    void passwordNeverAsksWhenTheKeyringAnswers() {
        ScriptedQuestions questions;
        ScopedUserQuestions scope(questions);
        SecretStore store(service_);
        // Nothing is stored yet, so the caller's default comes back. After the write, the stored
        // value wins over that default.
        QCOMPARE(store.password(QStringLiteral("k"), QStringLiteral("Senha?"), QStringLiteral("padrao")),
                 std::optional<QString>(QStringLiteral("padrao")));
        QVERIFY(store.write(QStringLiteral("k"), QStringLiteral("guardada")));
        QCOMPARE(store.password(QStringLiteral("k"), QStringLiteral("Senha?"), QStringLiteral("padrao")),
                 std::optional<QString>(QStringLiteral("guardada")));
        QVERIFY(questions.asked().isEmpty());
    }

    void servicesAreSeparate() {
        SecretStore one(service_);
        SecretStore other(service_ + QStringLiteral(" other"));
        QVERIFY(one.write(QStringLiteral("k"), QStringLiteral("one")));
        // A different service name is a separate namespace, so the same key written under the
        // first service is NotStored here.
        QCOMPARE(other.read(QStringLiteral("k")).status, SecretStore::Status::NotStored);
    }

private:
    QString service_;
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "test_secret_store.moc"
