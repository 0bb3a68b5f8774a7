#include "engine/database/decimal.h"

#include <limits>

namespace {

constexpr qint64 kPowers[] = {1, 10, 100, 1000, 10000};
constexpr quint64 kMaxMagnitude = quint64(std::numeric_limits<qint64>::max());

// magnitude * factor + add, or false when it would leave the 64-bit range.
bool Accumulate(quint64 &magnitude, quint64 factor, quint64 add) {
    if (magnitude > (kMaxMagnitude - add) / factor) return false;
    magnitude = magnitude * factor + add;
    return true;
}

}  // namespace

std::optional<Decimal> Decimal::parse(QStringView text, int decimals) {
    if (decimals < 0 || decimals > kScale) return std::nullopt;
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    quint64 magnitude = 0;  // in units of 10^-decimals
    int fractionDigits = 0;
    bool separatorSeen = false;
    bool anyDigit = false;
    bool roundUp = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' || c == u',') {
            if (separatorSeen) return std::nullopt;
            separatorSeen = true;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        anyDigit = true;
        const int digit = c.unicode() - u'0';
        if (separatorSeen && fractionDigits >= decimals) {
            // Only the first digit past the kept places decides the rounding.
            if (fractionDigits == decimals) roundUp = digit >= 5;
            ++fractionDigits;
            continue;
        }
        if (!Accumulate(magnitude, 10, quint64(digit))) return std::nullopt;
        if (separatorSeen) ++fractionDigits;
    }
    if (!anyDigit) return std::nullopt;
    if (roundUp && !Accumulate(magnitude, 1, 1)) return std::nullopt;
    const int kept = fractionDigits < decimals ? fractionDigits : decimals;
    if (!Accumulate(magnitude, quint64(kPowers[kScale - kept]), 0)) return std::nullopt;
    const qint64 units = qint64(magnitude);
    return fromUnits(negative ? -units : units);
}

Decimal Decimal::rounded(int decimals) const {
    if (decimals >= kScale) return *this;
    if (decimals < 0) decimals = 0;
    const qint64 step = kPowers[kScale - decimals];
    qint64 whole = units_ / step;
    const qint64 rest = units_ % step;
    if ((rest < 0 ? -rest : rest) * 2 >= step) whole += units_ < 0 ? -1 : 1;
    return fromUnits(whole * step);
}

QString Decimal::toString(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > kScale) decimals = kScale;
    const qint64 units = rounded(decimals).units_;
    const quint64 magnitude = units < 0 ? quint64(0) - quint64(units) : quint64(units);
    // Written from the right: the kept decimals (the rest are zeros after rounding), the point,
    // the whole part, the sign.
    char text[32];
    char *const end = text + sizeof text;
    char *p = end;
    quint64 fraction = magnitude % 10000 / quint64(kPowers[kScale - decimals]);
    for (int i = 0; i < decimals; ++i, fraction /= 10) *--p = char('0' + fraction % 10);
    if (decimals > 0) *--p = '.';
    quint64 whole = magnitude / 10000;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (units < 0) *--p = '-';
    return QString::fromLatin1(p, end - p);
}

QString Decimal::toString() const {
    int decimals = kScale;
    while (decimals > 0 && rounded(decimals - 1) == *this) --decimals;
    return toString(decimals);
}

namespace {

__extension__ using Wide = __int128;

// n ÷ d rounded half away from zero (d > 0).
Wide DivideRounded(Wide n, Wide d) {
    const bool negative = n < 0;
    const Wide magnitude = negative ? -n : n;
    const Wide q = (magnitude + d / 2) / d;
    return negative ? -q : q;
}

std::optional<Decimal> Fit(Wide units) {
    if (units > Wide(std::numeric_limits<qint64>::max()) || units < -Wide(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    return Decimal::fromUnits(qint64(units));
}

}  // namespace

std::optional<Decimal> Decimal::product(Decimal a, Decimal b, int decimals) {
    if (decimals < 0 || decimals > kScale) return std::nullopt;
    // a·b is in units of 10^-8; kept to `decimals` places, then back to 10^-4.
    const Wide keep = kPowers[kScale] * kPowers[kScale - decimals];
    return Fit(DivideRounded(Wide(a.units()) * Wide(b.units()), keep) * kPowers[kScale - decimals]);
}

std::optional<Decimal> Decimal::quotient(Decimal a, Decimal b, int decimals) {
    if (decimals < 0 || decimals > kScale || b.isZero()) return std::nullopt;
    Wide n = Wide(a.units()) * kPowers[decimals];
    Wide d = b.units();
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return Fit(DivideRounded(n, d) * kPowers[kScale - decimals]);
}
