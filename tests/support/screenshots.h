// Pictures of the windows that tests visit, saved into the build folder's screenshots/ so that
// anyone can look at the pages without a display.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

namespace testsupport {

// Saves `widget`'s picture (QWidget::grab()) as screenshots/<name>.png; the path, or empty.
inline QString SaveScreenshot(QWidget *widget, const QString &name) {
#ifdef QVNFE_SCREENSHOT_DIR
    const QString folder = QStringLiteral(QVNFE_SCREENSHOT_DIR);
#else
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
#endif
    QDir().mkpath(folder);
    // Pending layout requests first, or a page just selected is drawn with stale geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Data tags make names too: keep the file names free of blanks and punctuation.
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    const QString path = folder + QLatin1Char('/') + file + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}

}  // namespace testsupport
