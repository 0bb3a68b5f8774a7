// The two layouts of the NF-e that the program writes and reads: 3.10, as the program was first
// built, and 4.00, the one every authority takes today. The configuration names one by its version
// text ([NFe] VersaoXML); a document carries its own in infNFe/@versao.
#pragma once

#include <QString>

#include <optional>

enum class Leiaute { V310, V400 };

// "3.10" or "4.00" (blanks around it ignored); nothing for any other text.
inline std::optional<Leiaute> LeiauteDaVersao(const QString &versao) {
    const QString v = versao.trimmed();
    if (v == QLatin1String("3.10")) return Leiaute::V310;
    if (v == QLatin1String("4.00")) return Leiaute::V400;
    return std::nullopt;
}

inline QString VersaoDoLeiaute(Leiaute leiaute) {
    return leiaute == Leiaute::V400 ? QStringLiteral("4.00") : QStringLiteral("3.10");
}
