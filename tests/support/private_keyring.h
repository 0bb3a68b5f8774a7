// Passwords in tests: the private test keyring of scripts/with-test-keyring.sh when it runs (it
// sets QVNFE_TEST_KEYRING), else no keyring at all, so that no test ever writes into a user's own
// keyring; the program then keeps passwords in memory for the run.
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Call before anything in the process connects to a bus. `scratchDir` is a folder of the test's
// own. True when the private keyring answers.
inline bool UsePrivateKeyringOrNone(const QString &scratchDir) {
    if (qEnvironmentVariable("QVNFE_TEST_KEYRING") == QLatin1String("1")) return true;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (scratchDir + QStringLiteral("/no-bus")).toUtf8());
    return false;
}

}  // namespace testsupport
