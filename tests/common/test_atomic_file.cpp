// Writing a file whole or not at all: a disk that fills up half-way and a folder that cannot be
// written leave the previous file as it was, no temporary file behind, and a reason.
#include "common/atomic_file.h"

#include "tests/support/test_helpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

const QByteArray kPrevious = "the previous good content\n";

}  // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    void writesOrKeepsThePrevious_data() {
        QTest::addColumn<QString>("target");  // inside the folder
        QTest::addColumn<qint64>("room");     // bytes a file may hold; 0: no limit
        QTest::addColumn<bool>("written");
        const QByteArray content(64 * 1024, 'x');
        QTest::newRow("written") << "file.txt" << qint64(0) << true;
        QTest::newRow("disk full half-way") << "file.txt" << qint64(content.size() / 2) << false;
        // Below a regular file: no folder can be made there, even by root.
        QTest::newRow("folder cannot exist") << "file.txt/inner.txt" << qint64(0) << false;
    }
    void writesOrKeepsThePrevious() {
        QFETCH(QString, target);
        QFETCH(qint64, room);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString previous = dir.filePath(QStringLiteral("file.txt"));
        WriteAll(previous, kPrevious);
        const QByteArray content(64 * 1024, 'x');

        QString error;
        bool result = false;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (room > 0) limit.emplace(rlim_t(room));
            error = reasonOf<FileError>([&] { writeFileAtomically(dir.filePath(target), content); });
            result = error.isEmpty();
        }
        QCOMPARE(result, written);
        QCOMPARE(ReadAll(previous), written ? content : kPrevious);
        QCOMPARE(error.isEmpty(), written);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.txt")});
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
