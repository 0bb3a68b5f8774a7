#include "engine/database/decimal.h"

namespace {

constexpr qint64 kPowers[] = {1, 10, 100, 1000, 10000};
constexpr quint64 kMaxMagnitude = quint64(Decimal::kMaxUnits);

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

qint64 Decimal::scaled(int decimals) const {
    if (decimals > kScale) decimals = kScale;
    if (decimals < 0) decimals = 0;
    const qint64 step = kPowers[kScale - decimals];
    // Rounded away from zero on the magnitude, which the division keeps within range.
    const quint64 magnitude = units_ < 0 ? quint64(0) - quint64(units_) : quint64(units_);
    const quint64 whole = magnitude / quint64(step) + ((magnitude % quint64(step)) * 2 >= quint64(step) ? 1 : 0);
    return units_ < 0 ? -qint64(whole) : qint64(whole);
}

std::optional<Decimal> Decimal::rounded(int decimals) const {
    if (decimals > kScale) decimals = kScale;
    if (decimals < 0) decimals = 0;
    const qint64 whole = scaled(decimals);
    const qint64 step = kPowers[kScale - decimals];
    if (whole > kMaxUnits / step || whole < -(kMaxUnits / step)) return std::nullopt;
    return fromUnits(whole * step);
}

QString Decimal::toString(int decimals) const {
    if (decimals < 0) decimals = 0;
    if (decimals > kScale) decimals = kScale;
    const qint64 scaledUnits = scaled(decimals);
    const quint64 magnitude = scaledUnits < 0 ? quint64(0) - quint64(scaledUnits) : quint64(scaledUnits);
    const quint64 step = quint64(kPowers[decimals]);
    // Written from the right: the decimals, the point, the whole part, the sign.
    char text[32];
    char *const end = text + sizeof text;
    char *p = end;
    quint64 fraction = magnitude % step;
    for (int i = 0; i < decimals; ++i, fraction /= 10) *--p = char('0' + fraction % 10);
    if (decimals > 0) *--p = '.';
    quint64 whole = magnitude / step;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (scaledUnits < 0) *--p = '-';
    return QString::fromLatin1(p, end - p);
}

QString Decimal::toString() const {
    int decimals = kScale;
    while (decimals > 0 && units_ % kPowers[kScale - decimals + 1] == 0) --decimals;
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
    if (units > Wide(Decimal::kMaxUnits) || units < -Wide(Decimal::kMaxUnits)) return std::nullopt;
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
