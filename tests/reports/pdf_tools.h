// The PDF checks of the report tests: poppler-utils for pages, text and fonts, zbar for the bar
// code read back from a 300 dpi picture of page 1. Copies of every PDF and picture stay in the build
// folder's reports/ for a reviewer.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QString RunTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode) *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int PdfPages(const QString &pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of `page` (0: all), laid out as on the page.
inline QString PdfText(const QString &pdf, int page = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return RunTool(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

// Font lines of pdffonts (name, type, encoding, emb ...), without its two header lines.
inline QStringList PdfFonts(const QString &pdf) {
    QStringList lines = RunTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(2);
}

inline QString ReviewFolder() {
    QDir().mkpath(QStringLiteral(QVNFE_REPORTS_OUTPUT));
    return QStringLiteral(QVNFE_REPORTS_OUTPUT);
}

// Keeps a copy of `pdf` as `name`.pdf and a 300 dpi PNG of its page 1 as `name`.png in the review
// folder; returns the PNG's path.
inline QString KeepForReview(const QString &pdf, const QString &name) {
    const QString base = ReviewFolder() + QLatin1Char('/') + name;
    QFile::remove(base + QStringLiteral(".pdf"));
    QFile::copy(pdf, base + QStringLiteral(".pdf"));
    QFile::remove(base + QStringLiteral(".png"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    return base + QStringLiteral(".png");
}

// The bar codes zbarimg reads in a picture, one per line, without their symbology.
inline QString ReadBarcodes(const QString &png) {
    return RunTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png}).trimmed();
}

}  // namespace testsupport
