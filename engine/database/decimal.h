// An exact decimal amount: a signed count of ten-thousandths in 64 bits.
//
// Every amount, quantity, price and rate of the database fits four decimals (the widest column is
// NUMERIC(18,4)), so one fixed scale serves them all and sums stay exact. Rounding is always half
// away from zero, the rule of the fiscal documents.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

class Decimal {
public:
    static constexpr int kScale = 4;
    // The widest column's range, NUMERIC(18,4): what parse, product and quotient give and rounded
    // keeps to. Beyond it they refuse (nothing) rather than overflow.
    static constexpr qint64 kMaxUnits = 999'999'999'999'999'999;

    constexpr Decimal() = default;
    static constexpr Decimal fromUnits(qint64 units) {
        Decimal d;
        d.units_ = units;
        return d;
    }
    static constexpr Decimal fromInteger(qint64 value) { return fromUnits(value * 10000); }

    // Reads "-1234.5", "1234,50", "+.5": an optional sign, digits and at most one decimal separator
    // ('.' or ','), no thousands separators, blanks around it ignored. Digits beyond `decimals`
    // (at most kScale) are rounded half away from zero. Nothing for an empty or malformed text or
    // a value beyond kMaxUnits.
    static std::optional<Decimal> parse(QStringView text, int decimals = kScale);

    constexpr qint64 units() const { return units_; }
    constexpr bool isZero() const { return units_ == 0; }

    // The value rounded half away from zero to `decimals` places (0 to kScale); nothing when the
    // rounded value lies beyond kMaxUnits.
    std::optional<Decimal> rounded(int decimals) const;
    // The value as a count of 10^-decimals (0 to kScale), rounded half away from zero. It only
    // divides, so it always fits.
    qint64 scaled(int decimals) const;

    // Point as decimal separator, no thousands separator. Without `decimals`: as few decimals as
    // the value needs ("10.125", "10", "-0.5"); with it: rounded to exactly that many places.
    QString toString() const;
    QString toString(int decimals) const;

    double toDouble() const { return double(units_) / 10000.0; }

    // a × b and a ÷ b rounded once, half away from zero, to `decimals` places (0 to kScale), through
    // a 128-bit intermediate. Nothing when the result lies beyond kMaxUnits, or for a divisor of zero.
    static std::optional<Decimal> product(Decimal a, Decimal b, int decimals = kScale);
    static std::optional<Decimal> quotient(Decimal a, Decimal b, int decimals = kScale);

    constexpr auto operator<=>(const Decimal &) const = default;
    constexpr Decimal operator-() const { return fromUnits(-units_); }
    constexpr Decimal operator+(Decimal other) const { return fromUnits(units_ + other.units_); }
    constexpr Decimal operator-(Decimal other) const { return fromUnits(units_ - other.units_); }

private:
    qint64 units_ = 0;
};

Q_DECLARE_METATYPE(Decimal)
