// Texts as line lists, the way the Windows string lists read and write them.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Each line ends with CR LF, LF or CR; the last may end without one.
inline QStringList splitLines(const QString &text) {
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The lines joined again, each one (the last included) ending with CR LF.
inline QString joinLines(const QStringList &lines) {
    QString text;
    for (const QString &line : lines) text += line + QStringLiteral("\r\n");
    return text;
}
