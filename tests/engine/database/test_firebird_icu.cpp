// The embedded engine's search for its ICU library: a connection searches the library path for no
// ICU version that this process does not run with, and the program's dlopen passes every other
// library on to the system's dlopen.
#include "engine/database/firebird_icu.h"
#include "tests/support/test_database.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <link.h>

namespace {

// Set for the child process, which only creates and opens an embedded database.
constexpr char kConnectOnly[] = "QVNFE_TEST_CONNECT_ONLY";

// The file name of the loaded library whose name begins with `prefix`; empty when none is loaded.
QByteArray LoadedLibrary(const char *prefix) {
    struct Search {
        const char *prefix;
        QByteArray found;
    } search{prefix, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const char *slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            const char *name = slash ? slash + 1 : info->dlpi_name;
            if (!name || std::strncmp(name, s->prefix, std::strlen(s->prefix)) != 0) return 0;
            s->found = name;
            return 1;
        },
        &search);
    return search.found;
}

}  // namespace

class TestFirebirdIcu : public QObject {
    Q_OBJECT

private slots:
    // The engine tries the file names of every ICU version from 4.19 up until one opens: before,
    // some 1,900 failed opens in the folders of the library path for each process.
    void connectingSearchesForNoIcuLibrary() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kConnectOnly), QStringLiteral("1"));
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        const QString log = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(child.exitCode() == 0, qPrintable(log.right(2000)));
        const qsizetype engine = log.indexOf(QStringLiteral("libEngine12"));
        QVERIFY2(engine >= 0, "the child did not load the embedded engine");
        // The program's own ICU was found at its start, before the engine.
        const qsizetype searched = log.mid(engine).count(QRegularExpression(QStringLiteral("trying file=\\S*libicu")));
        QVERIFY2(searched == 0, qPrintable(QStringLiteral("%1 ICU files searched for").arg(searched)));
    }

    // Another version fails as a missing library does, with the loader's reason naming it.
    void otherIcuVersionsAreMissing_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("favourite") << QByteArray("libicuuc.so.52");
        QTest::newRow("major only") << QByteArray("libicuuc.so.4");
        QTest::newRow("underscore") << QByteArray("libicui18n.so.4_19");
    }
    void otherIcuVersionsAreMissing() {
        QFETCH(QByteArray, name);
        dlerror();
        QVERIFY(!dlopen(name.constData(), RTLD_NOW));
        const char *reason = dlerror();
        QVERIFY(reason);
        QVERIFY2(QByteArray(reason).contains(name), reason);
    }

    // The ICU this process runs with and every other library open as before.
    void everythingElseOpens() {
        shortenFirebirdIcuSearch();
        const QByteArray icu = LoadedLibrary("libicuuc.so.");
        QVERIFY2(!icu.isEmpty(), "no ICU loaded");
        void *loaded = dlopen(icu.constData(), RTLD_NOW);
        QVERIFY2(loaded, dlerror());
        dlclose(loaded);
        void *other = dlopen("libz.so.1", RTLD_NOW);
        QVERIFY2(other, dlerror());
        dlclose(other);
        QVERIFY(!dlopen("libqvnfe-not-installed.so.1", RTLD_NOW));
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kConnectOnly)) {
        testsupport::TestDatabase database;
        QString error;
        if (!database.Create(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    TestFirebirdIcu test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_firebird_icu.moc"
