// A program version: four numbers joined by points ("3.1.0.7"), compared number by number, so
// 3.1.1.0 is above 3.1.0.10 and 3.10.0.1 above 3.9.9.9.
#pragma once

#include <QString>

#include <array>
#include <compare>

struct VersaoPrograma {
    std::array<int, 4> numeros{};
    bool valida = false;

    // Exactly four numbers of decimal digits (at most six each), nothing around them; anything
    // else gives an invalid version.
    static VersaoPrograma ler(const QString &texto);
    // "3.1.0.7"; empty for an invalid version.
    QString texto() const;

    bool operator==(const VersaoPrograma &) const = default;
};

// Whether `candidata` is a valid version above the valid version `atual`. An invalid version on
// either side is never newer: nothing is installed on a version that cannot be read.
bool maisNova(const VersaoPrograma &candidata, const VersaoPrograma &atual);
