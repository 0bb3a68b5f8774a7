// Passwords of the program, kept in the user's keyring (Secret Service) and never in a file.
//
// Where no keyring answers (no Secret Service on the session bus, access refused), a password that
// is written or asked for is kept in memory for the rest of the run only, shared by every
// SecretStore of the process, and asked for again in the next run.
#pragma once

#include <QString>

#include <optional>

class SecretStore {
public:
    enum class Status { Found, NotStored, NoKeyring };
    struct Lookup {
        Status status;
        QString value;  // with Found only
    };

    // `service` groups the program's entries in the keyring.
    explicit SecretStore(const QString &service = defaultService());
    static QString defaultService();

    // A secret kept for this run comes first; otherwise the keyring's answer.
    Lookup read(const QString &key) const;
    // True when the keyring took the secret; false when no keyring answered and the secret is kept
    // in memory for this run.
    bool write(const QString &key, const QString &value);
    // Removes the secret from the keyring and from this run's memory; false when no keyring answered.
    bool remove(const QString &key);

    // The secret under `key` for a caller that needs it now: the stored one; `defaultValue` when the
    // keyring answers and holds none; where no keyring answers and none is kept for this run, the
    // user is asked through UserQuestions (`question` as text) and the answer is kept for the run.
    // Nothing when the user declines.
    std::optional<QString> password(const QString &key, const QString &question, const QString &defaultValue);

    // Whether the last keyring call of this object got an answer.
    bool keyringAnswered() const { return keyringAnswered_; }

private:
    QString service_;
    mutable bool keyringAnswered_ = false;
};
