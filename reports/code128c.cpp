#include "reports/code128c.h"

#include "reports/erro_relatorio.h"

#include <QPainter>

namespace {

// Widths (bar, space, bar, space, bar, space) of the symbols 0 to 106; 106, the stop, has a
// seventh element, its final bar.
const char *const kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211",  "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",  "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113",  "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113",  "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",  "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112",  "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112",  "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113",  "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int kCodeC = 99;    // in set B: go on in set C
constexpr int kCodeB = 100;   // in set C: go on in set B
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;

bool Digit(QChar c) { return c >= u'0' && c <= u'9'; }

// How many digits follow from `from` on.
qsizetype DigitRun(const QString &text, qsizetype from) {
    qsizetype end = from;
    while (end < text.size() && Digit(text[end])) ++end;
    return end - from;
}

// Set C pays only for a run of at least four digits, or two that end the text.
bool WorthSetC(const QString &text, qsizetype from) {
    const qsizetype run = DigitRun(text, from);
    return run >= 4 || (run >= 2 && from + run == text.size());
}

}  // namespace

QString Code128C::refusal(const QString &digits) {
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return QStringLiteral("Código 128: número par de caracteres esperado, recebido \"%1\"").arg(digits);
    for (const QChar c : digits) {
        if (!Digit(c) && (c < u'A' || c > u'Z'))
            return QStringLiteral("Código 128: só dígitos e letras maiúsculas são aceitos, recebido \"%1\"")
                .arg(digits);
    }
    return {};
}

QList<int> Code128C::symbols(const QString &digits) {
    if (const QString why = refusal(digits); !why.isEmpty()) throw ErroRelatorio(why);
    bool setC = WorthSetC(digits, 0);
    QList<int> out{setC ? kStartC : kStartB};
    qsizetype i = 0;
    while (i < digits.size()) {
        if (setC) {
            if (DigitRun(digits, i) >= 2) {
                out.append((digits[i].unicode() - u'0') * 10 + (digits[i + 1].unicode() - u'0'));
                i += 2;
                continue;
            }
            out.append(kCodeB);
            setC = false;
        }
        // An odd run of digits gives its first digit to set B, so that the rest go in pairs.
        const qsizetype run = DigitRun(digits, i);
        if (WorthSetC(digits, i) && run % 2 == 0) {
            out.append(kCodeC);
            setC = true;
            continue;
        }
        out.append(digits[i].unicode() - 32);
        ++i;
    }
    int sum = out.first();
    for (qsizetype k = 1; k < out.size(); ++k) sum += out[k] * int(k);
    out.append(sum % 103);
    out.append(kStop);
    return out;
}

QList<int> Code128C::widths(const QString &digits) {
    QList<int> out;
    for (const int symbol : symbols(digits)) {
        for (const char *w = kPatterns[symbol]; *w; ++w) out.append(*w - '0');
    }
    return out;
}

int Code128C::moduleCount(const QString &digits) {
    if (!refusal(digits).isEmpty()) return 0;
    int total = 2 * kQuietZone;
    for (const int m : widths(digits)) total += m;
    return total;
}

void Code128C::draw(QPainter &painter, const QRectF &rect, const QString &digits) {
    const QList<int> w = widths(digits);
    const double module = rect.width() / moduleCount(digits);
    double x = rect.left() + kQuietZone * module;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int i = 0; i < w.size(); ++i) {
        const double width = w[i] * module;
        if (i % 2 == 0) painter.drawRect(QRectF(x, rect.top(), width, rect.height()));
        x += width;
    }
    painter.restore();
}
