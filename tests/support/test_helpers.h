// Small helpers shared by the test cases.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <functional>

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

}  // namespace testsupport
