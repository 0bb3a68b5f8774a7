#include "engine/invoice/tax_situations.h"

#include <QStringList>

std::optional<GrupoICMS> GrupoDoICMS(const QString &situacao) {
    const QString codigo = situacao.trimmed();
    if (codigo == QLatin1String("00")) return GrupoICMS::ICMS00;
    if (codigo == QLatin1String("10")) return GrupoICMS::ICMS10;
    if (codigo == QLatin1String("101")) return GrupoICMS::ICMSSN101;
    if (codigo == QLatin1String("102") || codigo == QLatin1String("400")) return GrupoICMS::ICMSSN102;
    if (codigo == QLatin1String("202")) return GrupoICMS::ICMSSN202;
    if (codigo == QLatin1String("900")) return GrupoICMS::ICMSSN900;
    return std::nullopt;
}

ColunasICMS ColunasDoICMS(GrupoICMS grupo) {
    switch (grupo) {
        case GrupoICMS::ICMS00:
            return {"BASE_ICMS", "VALOR_ICMS", nullptr, nullptr};
        case GrupoICMS::ICMS10:
            return {"BASE_ICMS", "VALOR_ICMS", "VALOR_BCST", "VALOR_ICMSST"};
        case GrupoICMS::ICMSSN101:
        case GrupoICMS::ICMSSN102:
            return {};
        case GrupoICMS::ICMSSN202:
            // The ordinary ICMS columns of a 202 item carry its ST values.
            return {nullptr, nullptr, "BASE_ICMS", "VALOR_ICMS"};
        case GrupoICMS::ICMSSN900:
            return {"BASE_ICMS", "VALOR_ICMS", "ICMSSN_VBCST", "ICMSSN_VICMSST"};
    }
    return {};
}

std::optional<GrupoIPI> GrupoDoIPI(const QString &situacao) {
    static const QStringList tributadas = {QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("50"),
                                           QStringLiteral("99")};
    static const QStringList naoTributadas = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                              QStringLiteral("04"), QStringLiteral("51"), QStringLiteral("54"),
                                              QStringLiteral("55")};
    const QString codigo = situacao.trimmed();
    if (codigo.isEmpty()) return GrupoIPI::Nenhum;
    if (tributadas.contains(codigo)) return GrupoIPI::Tributado;
    if (naoTributadas.contains(codigo)) return GrupoIPI::NaoTributado;
    return std::nullopt;
}

GrupoContribuicao GrupoDaContribuicao(const QString &situacao) {
    const QString codigo = situacao.trimmed();
    if (codigo == QLatin1String("01") || codigo == QLatin1String("1")) return GrupoContribuicao::Aliquota;
    if (codigo == QLatin1String("49") || codigo == QLatin1String("98") || codigo == QLatin1String("99")) {
        return GrupoContribuicao::Outras;
    }
    return GrupoContribuicao::Nenhum;
}
