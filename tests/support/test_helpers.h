// Small helpers shared by the test cases.
#pragma once

#include "common/qvnfe_error.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>

// Fails the running test with `message` and lets the program go on with the next test (qFatal would
// end them all). A helper that cannot give its value calls it and returns an empty one; the test's
// own checks then stop at that value.
#define QVNFE_FAIL_TEST(message) QTest::qFail(qPrintable(message), __FILE__, __LINE__)

// Checks a call that throws a kind of QvNFeError when it fails: QVERIFY_RUNS(LerPedido(dm, 1, p)).
// A failure shows the kind's message.
#define QVERIFY_RUNS(call)                                           \
    do {                                                             \
        QString reason_;                                             \
        const bool ran_ = ranThrough([&] { call; }, &reason_);       \
        QVERIFY2(ran_, qPrintable(reason_));                         \
    } while (false)

// Checks that a call throws `Kind`, keeping its message in `reason` for the checks that follow.
#define QVERIFY_REFUSED(Kind, reason, call)                          \
    do {                                                             \
        (reason) = reasonOf<Kind>([&] { call; });                    \
        QVERIFY2(!(reason).isEmpty(), "no " #Kind " was thrown");    \
    } while (false)

// For helpers that cannot return at a QVERIFY: the running test fails with the message of the kind
// of QvNFeError that the call throws.
#define QVNFE_RUN_OR_FAIL(call)                                      \
    do {                                                             \
        const std::optional<QString> failure_ = failureOf([&] { call; }); \
        if (failure_) QVNFE_FAIL_TEST(*failure_);                    \
    } while (false)

namespace testsupport {

// The whole content of a file; empty when it cannot be read.
inline QByteArray ReadAll(const QString &fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces a file's content; fails the running test when the file cannot be written.
inline void WriteAll(const QString &fileName, const QByteArray &bytes) {
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The message of the error of type E that `action` raises, or "<no error>".
template <class E>
QString ErrorOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const E &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

// Writes past `limit` bytes fail (EFBIG) while the guard lives: a full disk that also stops root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit reduced = previous_;
        reduced.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &reduced);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit previous_{};
};

}  // namespace testsupport
