// The main() of a window test whose layout depends on the screen: the offscreen platform gets one
// screen of a fixed size (96 dpi, device pixel ratio 1) before the application starts, so the pages
// are laid out alike on every machine.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace testsupport {

// Runs `Test` in an `Application` made on that screen; 1 when the screen's configuration cannot be
// written.
template <typename Application, typename Test>
int RunOnFixedScreen(int argc, char **argv, const QSize &screen) {
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    const QByteArray json = QStringLiteral(R"({"screens": [{"name": "fixed", "x": 0, "y": 0, "width": %1,
        "height": %2, "logicalDpi": 96, "logicalBpp": 32, "dpr": 1}]})")
                                .arg(screen.width())
                                .arg(screen.height())
                                .toUtf8();
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) {
        std::fprintf(stderr, "the offscreen screen's configuration cannot be written to %s\n", qPrintable(config));
        return 1;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    Application app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace testsupport
