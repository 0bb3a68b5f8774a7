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
            return {&ItemPedido::BASE_ICMS, &ItemPedido::VALOR_ICMS, nullptr, nullptr};
        case GrupoICMS::ICMS10:
            return {&ItemPedido::BASE_ICMS, &ItemPedido::VALOR_ICMS, &ItemPedido::VALOR_BCST,
                    &ItemPedido::VALOR_ICMSST};
        case GrupoICMS::ICMSSN101:
        case GrupoICMS::ICMSSN102:
            return {};
        case GrupoICMS::ICMSSN202:
            // The ordinary ICMS columns of a 202 item carry its ST values.
            return {nullptr, nullptr, &ItemPedido::BASE_ICMS, &ItemPedido::VALOR_ICMS};
        case GrupoICMS::ICMSSN900:
            return {&ItemPedido::BASE_ICMS, &ItemPedido::VALOR_ICMS, &ItemPedido::ICMSSN_VBCST,
                    &ItemPedido::ICMSSN_VICMSST};
    }
    return {};
}

bool EditorMostraST(const QString &situacao) {
    const std::optional<GrupoICMS> grupo = GrupoDoICMS(situacao);
    return grupo == GrupoICMS::ICMS10 || grupo == GrupoICMS::ICMSSN202;
}

bool TemICMSProprio(const QString &situacao) { return GrupoDoICMS(situacao) != GrupoICMS::ICMSSN202; }

namespace {

std::optional<Decimal> Primeiro(const std::optional<Decimal> &a, const std::optional<Decimal> &b) { return a ? a : b; }

}  // namespace

ValoresST ValoresSTDoItem(const ItemPedido &item) {
    const std::optional<GrupoICMS> grupo = GrupoDoICMS(item.S_TRIB);
    if (grupo == GrupoICMS::ICMS10) {
        return {.modalidade = item.MODBCST.value_or(item.ICMSSN_MODBCST.value_or(0)),
                .reducao = Primeiro(item.PERC_REDBCST, item.ICMSSN_PREDBCST),
                .margem = Primeiro(item.PERC_MVAST, item.ICMSSN_PMVAST),
                .base = Primeiro(item.VALOR_BCST, item.ICMSSN_VBCST),
                .aliquota = Primeiro(item.ALIQ_ICMSST, item.ICMSSN_PICMSST),
                .valor = Primeiro(item.VALOR_ICMSST, item.ICMSSN_VICMSST)};
    }
    if (grupo == GrupoICMS::ICMSSN202) {
        const QString modalidade = item.MODBC_ICMS.trimmed();
        return {.modalidade = modalidade.isEmpty() ? item.ICMSSN_MODBCST.value_or(0) : modalidade.toInt(),
                .reducao = item.ICMSSN_PREDBCST,
                .margem = item.ICMSSN_PMVAST,
                .base = Primeiro(item.BASE_ICMS, item.ICMSSN_VBCST),
                .aliquota = Primeiro(item.ALIQUOTA_ICMS, item.ICMSSN_PICMSST),
                .valor = Primeiro(item.VALOR_ICMS, item.ICMSSN_VICMSST)};
    }
    return {.modalidade = item.ICMSSN_MODBCST.value_or(0),
            .reducao = item.ICMSSN_PREDBCST,
            .margem = item.ICMSSN_PMVAST,
            .base = item.ICMSSN_VBCST,
            .aliquota = item.ICMSSN_PICMSST,
            .valor = item.ICMSSN_VICMSST};
}

void GuardarValoresST(ItemPedido &item, const ValoresST &st) {
    item.ICMSSN_MODBCST = st.modalidade;
    item.ICMSSN_PREDBCST = st.reducao;
    item.ICMSSN_PMVAST = st.margem;
    item.ICMSSN_VBCST = st.base;
    item.ICMSSN_PICMSST = st.aliquota;
    item.ICMSSN_VICMSST = st.valor;
    const std::optional<GrupoICMS> grupo = GrupoDoICMS(item.S_TRIB);
    const bool icms10 = grupo == GrupoICMS::ICMS10;
    item.MODBCST = icms10 && st.modalidade >= 0 ? std::optional<int>(st.modalidade) : std::nullopt;
    item.PERC_REDBCST = icms10 ? st.reducao : std::nullopt;
    item.PERC_MVAST = icms10 ? st.margem : std::nullopt;
    item.VALOR_BCST = icms10 ? st.base : std::nullopt;
    item.ALIQ_ICMSST = icms10 ? st.aliquota : std::nullopt;
    item.VALOR_ICMSST = icms10 ? st.valor : std::nullopt;
    if (grupo == GrupoICMS::ICMSSN202) {
        item.MODBC_ICMS = QString::number(st.modalidade);
        item.BASE_ICMS = st.base;
        item.ALIQUOTA_ICMS = st.aliquota;
        item.VALOR_ICMS = st.valor;
    }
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
