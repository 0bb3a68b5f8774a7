// A unit price as the document writes it (vUnCom, vUnTrib: the layout's TDec_1110v, up to ten
// decimals), kept exactly: a signed count of 10^-10 in 64 bits, the range of the NUMERIC(18,10)
// columns that store it. A price of more than four decimals rounded to Decimal's four would change
// the product's value (qCom × vUnCom) of a document issued again.
#pragma once

#include "engine/database/decimal.h"

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

class PrecoUnitario {
public:
    static constexpr int kCasas = 10;
    // What the columns take: below 900 million, so that the upgrade's copy of a wider old price
    // and a typed one are refused alike.
    static constexpr qint64 kMaxUnidades = 8'999'999'999'999'999'999;

    constexpr PrecoUnitario() = default;
    // "5.1231600", "5,12316": an optional sign, digits and one separator; nothing for an empty or
    // malformed text, more than ten decimals, or a value beyond the columns' range.
    static std::optional<PrecoUnitario> parse(QStringView texto);
    // The amount of Decimal's four places; nothing beyond the range.
    static std::optional<PrecoUnitario> deDecimal(const Decimal &valor);

    constexpr qint64 unidades() const { return unidades_; }
    // The decimals the value needs (0 to 10).
    int casas() const;
    // Point as separator; as many decimals as the value needs, and never fewer than `minimo`.
    QString toString(int minimo = 0) const;
    // Rounded half away from zero to four places, for what keeps Decimal's.
    Decimal arredondado() const;
    // quantidade × preço rounded once, half away from zero, to `casas` places (0 to 4); nothing
    // when it does not fit Decimal.
    static std::optional<Decimal> vezes(const Decimal &quantidade, const PrecoUnitario &preco, int casas);

    constexpr auto operator<=>(const PrecoUnitario &) const = default;

private:
    qint64 unidades_ = 0;
};

Q_DECLARE_METATYPE(PrecoUnitario)
