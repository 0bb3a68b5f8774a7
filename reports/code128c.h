// Code 128 of the access key: pairs of digits in code set C; the upper-case letters of an
// alphanumeric CNPJ (and a digit that would break a pair) in code set B, switching back to C for
// the digits that follow. Start, data, the modulo-103 check symbol and the stop; drawn as filled
// rectangles between quiet zones.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

class Code128C {
public:
    // Quiet zone on each side, in modules.
    static constexpr int kQuietZone = 10;

    // Why `digits` cannot be drawn (it must be a non-empty, even count of digits 0-9 and upper-case
    // letters A-Z); empty when it can.
    static QString refusal(const QString &digits);
    // The symbol values (start, data, check, stop) of `digits`. Throws ErroRelatorio with the
    // refusal when it is refused, as do widths() and draw().
    static QList<int> symbols(const QString &digits);
    // Bar and space widths in modules, alternating from a bar, of the whole symbol sequence
    // (without quiet zones).
    static QList<int> widths(const QString &digits);
    // Total modules including the quiet zones; 0 when refused.
    static int moduleCount(const QString &digits);
    // Draws the bars of `digits` filling `rect` (quiet zones included in it).
    static void draw(QPainter &painter, const QRectF &rect, const QString &digits);
};
