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
const QByteArray kContent = [] {
    QByteArray content(64 * 1024, 'x');
    for (qsizetype i = 0; i < content.size(); i += 100) content[i] = char('a' + i % 26);
    return content;
}();

}  // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    void writesOrKeepsThePrevious_data() {
        QTest::addColumn<QString>("target");  // inside the folder
        QTest::addColumn<qint64>("room");     // bytes a file may hold; 0: no limit
        QTest::addColumn<bool>("inPieces");  // the content handed over as pieces to be written in turn
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << "file.txt" << qint64(0) << false << true;
        QTest::newRow("written in pieces") << "file.txt" << qint64(0) << true << true;
        QTest::newRow("disk full half-way") << "file.txt" << qint64(kContent.size() / 2) << false << false;
        QTest::newRow("disk full in the last piece") << "file.txt" << qint64(kContent.size() - 1) << true << false;
        // Below a regular file: no folder can be made there, even by root.
        QTest::newRow("folder cannot exist") << "file.txt/inner.txt" << qint64(0) << false << false;
    }
    void writesOrKeepsThePrevious() {
        QFETCH(QString, target);
        QFETCH(qint64, room);
        QFETCH(bool, inPieces);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString previous = dir.filePath(QStringLiteral("file.txt"));
        WriteAll(previous, kPrevious);

        QString error;
        bool result = false;
        {
            std::optional<testsupport::FileSizeLimit> limit;
            if (room > 0) limit.emplace(rlim_t(room));
            error = reasonOf<FileError>([&] {
                if (!inPieces) return writeFileAtomically(dir.filePath(target), kContent);
                const QByteArrayView all(kContent);
                writeFileAtomically(dir.filePath(target), {all.first(1000), {}, all.sliced(1000)});
            });
            result = error.isEmpty();
        }
        QCOMPARE(result, written);
        QCOMPARE(ReadAll(previous), written ? kContent : kPrevious);
        QCOMPARE(error.isEmpty(), written);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.txt")});
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "test_atomic_file.moc"
