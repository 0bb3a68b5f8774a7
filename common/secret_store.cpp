#include "common/secret_store.h"

#include "common/user_questions.h"

#include <QDebug>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// A keyring that waits for the user to unlock it may take a while; one that never answers must not
// hold the program forever.
constexpr int kKeyringWaitMs = 120000;

struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString text;
};

// Runs a keychain job to its end. The job deletes itself when it finishes, also after a time-out.
JobOutcome RunJob(QKeychain::Job *job) {
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [outcome, &loop](QKeychain::Job *done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->errorText = done->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done)) outcome->text = read->textData();
        loop.quit();
    });
    QTimer::singleShot(kKeyringWaitMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    if (!outcome->finished) loop.exec();
    if (!outcome->finished) outcome->errorText = QStringLiteral("the keyring did not answer in time");
    return *outcome;
}

bool KeyringAnswered(const JobOutcome &outcome) {
    if (!outcome.finished) return false;
    if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound) return true;
    qWarning().noquote() << "Keyring not available:" << outcome.errorText;
    return false;
}

// Secrets that no keyring could take, for this run only.
QMutex gRunSecretsMutex;
QHash<QString, QString> gRunSecrets;

QString RunSecretKey(const QString &service, const QString &key) { return service + QChar(0) + key; }

std::optional<QString> RunSecret(const QString &service, const QString &key) {
    QMutexLocker lock(&gRunSecretsMutex);
    const auto it = gRunSecrets.constFind(RunSecretKey(service, key));
    if (it == gRunSecrets.constEnd()) return std::nullopt;
    return *it;
}

void KeepRunSecret(const QString &service, const QString &key, const QString &value) {
    QMutexLocker lock(&gRunSecretsMutex);
    gRunSecrets.insert(RunSecretKey(service, key), value);
}

void ForgetRunSecret(const QString &service, const QString &key) {
    QMutexLocker lock(&gRunSecretsMutex);
    gRunSecrets.remove(RunSecretKey(service, key));
}

}  // namespace

SecretStore::SecretStore(const QString &service) : service_(service) {}

QString SecretStore::defaultService() { return QStringLiteral("Qv-NFe"); }

SecretStore::Lookup SecretStore::read(const QString &key) const {
    if (const auto kept = RunSecret(service_, key)) return {Status::Found, *kept};
    auto *job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const JobOutcome outcome = RunJob(job);
    keyringAnswered_ = KeyringAnswered(outcome);
    if (!keyringAnswered_) return {Status::NoKeyring, {}};
    if (outcome.error == QKeychain::EntryNotFound) return {Status::NotStored, {}};
    return {Status::Found, outcome.text};
}

bool SecretStore::write(const QString &key, const QString &value) {
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    const JobOutcome outcome = RunJob(job);
    keyringAnswered_ = KeyringAnswered(outcome) && outcome.error == QKeychain::NoError;
    if (keyringAnswered_) {
        ForgetRunSecret(service_, key);
    } else {
        KeepRunSecret(service_, key, value);
    }
    return keyringAnswered_;
}

bool SecretStore::remove(const QString &key) {
    ForgetRunSecret(service_, key);
    auto *job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    keyringAnswered_ = KeyringAnswered(RunJob(job));
    return keyringAnswered_;
}

std::optional<QString> SecretStore::password(const QString &key, const QString &question, const QString &defaultValue) {
    const Lookup stored = read(key);
    switch (stored.status) {
        case Status::Found:
            return stored.value;
        case Status::NotStored:
            return defaultValue;
        case Status::NoKeyring:
            break;
    }
    const std::optional<QString> answer = UserQuestions::current().askPassword(question);
    if (answer) KeepRunSecret(service_, key, *answer);
    return answer;
}
