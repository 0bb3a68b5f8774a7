// The application folder's access rights on a real folder: an existing folder left open by an
// older start is closed at start-up, with the data files in it; what belongs to someone else is
// left alone and reported.
#include "common/app_folder.h"
#include "common/ini_file.h"

#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t ModeOf(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

void MakeFile(const QString &path, mode_t mode) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    testsupport::WriteAll(path, "x");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

}  // namespace

class TestAppFolder : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_.emplace(QStringLiteral("Qv-NFe"));
        QVERIFY(dir_->isValid());
        home_ = dir_->path();
        QVERIFY(QDir().mkpath(home_));
        QCOMPARE(::chmod(QFile::encodeName(home_).constData(), 0755), 0);
    }
    void cleanup() { dir_.reset(); }

    void restrictsAnExistingFolder_data() {
        QTest::addColumn<QString>("path");  // relative to the application folder
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("configuration") << "QvNFeConfig.ini" << 0644 << 0600;
        QTest::newRow("proxy") << "proxy_config.res" << 0664 << 0600;
        QTest::newRow("certificate choice") << "DefCertificado.res" << 0644 << 0600;
        QTest::newRow("audit log") << "VeltoLog012024.log" << 0666 << 0600;
        QTest::newRow("exception picture") << "logs/20240101.jpg" << 0644 << 0600;
        QTest::newRow("database") << "Banco/QvAutoIB.GDB" << 0660 << 0600;
        QTest::newRow("certificate") << "Certificados/empresa.pfx" << 0644 << 0600;
        // The owner's own bits are the owner's: a file made read-only stays so.
        QTest::newRow("already closed, read-only") << "QvNFeConfig.ini" << 0400 << 0400;
        QTest::newRow("read-only database") << "Banco/QvAutoIB.GDB" << 0444 << 0400;
        QTest::newRow("executable picture") << "logs/20240101.jpg" << 0755 << 0700;
        QTest::newRow("other files are the folder's business") << "Scripts/x.sql" << 0644 << 0644;
    }
    void restrictsAnExistingFolder() {
        QFETCH(QString, path);
        QFETCH(int, before);
        QFETCH(int, after);
        const QString file = home_ + QLatin1Char('/') + path;
        MakeFile(file, mode_t(before));
        const QString outside = QDir(dir_->rootPath()).filePath(QStringLiteral("elsewhere/Base.GDB"));
        MakeFile(outside, 0644);

        QCOMPARE(AppFolder::restrictAccess({outside}), QStringList());
        QCOMPARE(ModeOf(home_), mode_t(0700));
        QCOMPARE(ModeOf(file), mode_t(after));
        QCOMPARE(ModeOf(outside), mode_t(0600));
        if (path.contains(QLatin1Char('/')) && (after & 077) == 0) {
            QCOMPARE(ModeOf(QFileInfo(file).absolutePath()), mode_t(0700));
        }
    }

    // A later save replaces the file by renaming a new one over it: the new one keeps the mode.
    void aSaveKeepsTheMode() {
        const QString file = home_ + QStringLiteral("/QvNFeConfig.ini");
        MakeFile(file, 0644);
        QCOMPARE(AppFolder::restrictAccess(), QStringList());
        IniFile ini(file);
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
        QVERIFY(ini.save());
        QCOMPARE(ModeOf(file), mode_t(0600));
    }

    void somebodyElsesFileIsReported() {
        if (::geteuid() != 0) QSKIP("giving a file to another user needs root");
        const QString file = home_ + QStringLiteral("/proxy_config.res");
        MakeFile(file, 0644);
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        const QStringList problems = AppFolder::restrictAccess();
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(file + QLatin1Char(':')), qPrintable(problems.first()));
        QCOMPARE(ModeOf(file), mode_t(0644));
        QCOMPARE(ModeOf(home_), mode_t(0700));
    }

    void installedProgram() {
        const QString build = home_ + QStringLiteral("/Atualizacao/1.0.1");
        MakeFile(build + QStringLiteral("/qvnfe"), 0755);
        MakeFile(build + QStringLiteral("/lib/libx.so"), 0755);
        MakeFile(build + QStringLiteral("/MANIFEST"), 0644);
        QCOMPARE(AppFolder::restrictInstalledProgram(build), QStringList());
        QCOMPARE(ModeOf(build), mode_t(0700));
        QCOMPARE(ModeOf(build + QStringLiteral("/lib")), mode_t(0700));
        QCOMPARE(ModeOf(build + QStringLiteral("/qvnfe")), mode_t(0700));
        QCOMPARE(ModeOf(build + QStringLiteral("/lib/libx.so")), mode_t(0700));
        QCOMPARE(ModeOf(build + QStringLiteral("/MANIFEST")), mode_t(0600));

        const QString single = QDir(dir_->rootPath()).filePath(QStringLiteral("qvnfe-single"));
        MakeFile(single, 0755);
        QCOMPARE(AppFolder::restrictInstalledProgram(single), QStringList());
        QCOMPARE(ModeOf(single), mode_t(0700));
    }

private:
    std::optional<testsupport::TemporaryAppFolder> dir_;
    QString home_;
};

QTEST_GUILESS_MAIN(TestAppFolder)
#include "test_app_folder.moc"
