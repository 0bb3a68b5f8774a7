// Code 128, code set C: the access key's bar code. Start C, one symbol per pair of digits, the
// modulo-103 check symbol and the stop; drawn as filled rectangles between quiet zones.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

class Code128C {
public:
    // Quiet zone on each side, in modules.
    static constexpr int kQuietZone = 10;

    // The symbol values (start, data, check, stop) of `digits`; nothing unless it is a non-empty,
    // even count of digits 0-9.
    static QList<int> symbols(const QString &digits, QString *error = nullptr);
    // Bar and space widths in modules, alternating from a bar, of the whole symbol sequence
    // (without quiet zones). Empty when `digits` is refused.
    static QList<int> widths(const QString &digits, QString *error = nullptr);
    // Total modules including the quiet zones; 0 when refused.
    static int moduleCount(const QString &digits);
    // Draws the bars of `digits` filling `rect` (quiet zones included in it). False when refused.
    static bool draw(QPainter &painter, const QRectF &rect, const QString &digits, QString *error = nullptr);
};
