#include "engine/invoice/tax_situations.h"

#include <QStringList>

namespace {

struct SituacaoDoICMS {
    const char *codigo;
    GrupoICMS grupo;
};

// Every ICMS situation the document carries, with its group.
constexpr SituacaoDoICMS kSituacoesICMS[] = {
    {"00", GrupoICMS::ICMS00},     {"10", GrupoICMS::ICMS10},     {"20", GrupoICMS::ICMS20},
    {"30", GrupoICMS::ICMS30},     {"40", GrupoICMS::ICMS40},     {"41", GrupoICMS::ICMS40},
    {"50", GrupoICMS::ICMS40},     {"51", GrupoICMS::ICMS51},     {"60", GrupoICMS::ICMS60},
    {"70", GrupoICMS::ICMS70},     {"90", GrupoICMS::ICMS90},     {"101", GrupoICMS::ICMSSN101},
    {"102", GrupoICMS::ICMSSN102}, {"103", GrupoICMS::ICMSSN102}, {"300", GrupoICMS::ICMSSN102},
    {"400", GrupoICMS::ICMSSN102}, {"201", GrupoICMS::ICMSSN201}, {"202", GrupoICMS::ICMSSN202},
    {"203", GrupoICMS::ICMSSN202}, {"500", GrupoICMS::ICMSSN500}, {"900", GrupoICMS::ICMSSN900},
};

using I = ItemPedido;

// The groups whose ST the document reads from MODBCST .. VALOR_ICMSST.
bool STNasColunasDo10(std::optional<GrupoICMS> grupo) {
    return grupo == GrupoICMS::ICMS10 || grupo == GrupoICMS::ICMS30 || grupo == GrupoICMS::ICMS70 ||
           grupo == GrupoICMS::ICMS90 || grupo == GrupoICMS::ICMSSN201;
}

std::optional<Decimal> Primeiro(const std::optional<Decimal> &a, const std::optional<Decimal> &b) { return a ? a : b; }

}  // namespace

std::optional<GrupoICMS> GrupoDoICMS(const QString &situacao) {
    const QString codigo = situacao.trimmed();
    for (const SituacaoDoICMS &s : kSituacoesICMS) {
        if (codigo == QLatin1String(s.codigo)) return s.grupo;
    }
    return std::nullopt;
}

ColunasICMS ColunasDoICMS(GrupoICMS grupo) {
    switch (grupo) {
        case GrupoICMS::ICMS00:
        case GrupoICMS::ICMS51:
            return {.vBC = &I::BASE_ICMS, .vICMS = &I::VALOR_ICMS, .vFCP = &I::VALOR_FCP};
        case GrupoICMS::ICMS10:
            return {.vBC = &I::BASE_ICMS,
                    .vICMS = &I::VALOR_ICMS,
                    .vBCST = &I::VALOR_BCST,
                    .vICMSST = &I::VALOR_ICMSST,
                    .vFCP = &I::VALOR_FCP,
                    .vFCPST = &I::VALOR_FCPST};
        case GrupoICMS::ICMS20:
            return {.vBC = &I::BASE_ICMS,
                    .vICMS = &I::VALOR_ICMS,
                    .vICMSDeson = &I::VALOR_ICMS_DESON,
                    .vFCP = &I::VALOR_FCP};
        case GrupoICMS::ICMS30:
            return {.vBCST = &I::VALOR_BCST,
                    .vICMSST = &I::VALOR_ICMSST,
                    .vICMSDeson = &I::VALOR_ICMS_DESON,
                    .vFCPST = &I::VALOR_FCPST};
        case GrupoICMS::ICMS40:
            return {.vICMSDeson = &I::VALOR_ICMS_DESON};
        case GrupoICMS::ICMS60:
        case GrupoICMS::ICMSSN500:
            return {.vFCPSTRet = &I::VALOR_FCPST_RET};
        case GrupoICMS::ICMS70:
        case GrupoICMS::ICMS90:
            return {.vBC = &I::BASE_ICMS,
                    .vICMS = &I::VALOR_ICMS,
                    .vBCST = &I::VALOR_BCST,
                    .vICMSST = &I::VALOR_ICMSST,
                    .vICMSDeson = &I::VALOR_ICMS_DESON,
                    .vFCP = &I::VALOR_FCP,
                    .vFCPST = &I::VALOR_FCPST};
        case GrupoICMS::ICMSSN101:
        case GrupoICMS::ICMSSN102:
            return {};
        case GrupoICMS::ICMSSN201:
            return {.vBCST = &I::VALOR_BCST, .vICMSST = &I::VALOR_ICMSST, .vFCPST = &I::VALOR_FCPST};
        case GrupoICMS::ICMSSN202:
            // The ordinary ICMS columns of a 202 item carry its ST values.
            return {.vBCST = &I::BASE_ICMS, .vICMSST = &I::VALOR_ICMS, .vFCPST = &I::VALOR_FCPST};
        case GrupoICMS::ICMSSN900:
            return {.vBC = &I::BASE_ICMS,
                    .vICMS = &I::VALOR_ICMS,
                    .vBCST = &I::ICMSSN_VBCST,
                    .vICMSST = &I::ICMSSN_VICMSST,
                    .vFCPST = &I::VALOR_FCPST};
    }
    return {};
}

bool FCPNoDocumento(const std::optional<Decimal> &taxa, Leiaute leiaute) {
    return leiaute == Leiaute::V400 && taxa && taxa->scaled(2) != 0;
}

ColunasCredito ColunasCreditoSN(const ItemPedido &item) {
    const bool guardadoAntes = !item.ICMSSN_PCREDSN && !item.ICMSSN_VCREDICMSSN &&
                               GrupoDoICMS(item.S_TRIB) == GrupoICMS::ICMSSN101;
    if (guardadoAntes) return {&ItemPedido::ALIQUOTA_ICMS, &ItemPedido::VALOR_ICMS};
    return {&ItemPedido::ICMSSN_PCREDSN, &ItemPedido::ICMSSN_VCREDICMSSN};
}

bool TemICMSUFDest(const ItemPedido &item) {
    return item.BASE_ICMS_UFDEST.has_value() && !item.BASE_ICMS_UFDEST->isZero();
}

bool FCPUFDestNoDocumento(const ItemPedido &item, Leiaute leiaute) {
    return TemICMSUFDest(item) && (leiaute == Leiaute::V310 || FCPNoDocumento(item.PERC_FCP_UFDEST, leiaute));
}

bool EditorMostraST(const QString &situacao) {
    const std::optional<GrupoICMS> grupo = GrupoDoICMS(situacao);
    return STNasColunasDo10(grupo) || grupo == GrupoICMS::ICMSSN202;
}

bool TemICMSProprio(const QString &situacao) {
    switch (GrupoDoICMS(situacao).value_or(GrupoICMS::ICMS00)) {
        case GrupoICMS::ICMS30:
        case GrupoICMS::ICMS40:
        case GrupoICMS::ICMS60:
        case GrupoICMS::ICMSSN201:
        case GrupoICMS::ICMSSN202:
        case GrupoICMS::ICMSSN500:
            return false;
        default:
            return true;
    }
}

ValoresST ValoresSTDoItem(const ItemPedido &item) {
    const std::optional<GrupoICMS> grupo = GrupoDoICMS(item.S_TRIB);
    if (STNasColunasDo10(grupo)) {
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
    const bool colunasDo10 = STNasColunasDo10(grupo);
    item.MODBCST = colunasDo10 && st.modalidade >= 0 ? std::optional<int>(st.modalidade) : std::nullopt;
    item.PERC_REDBCST = colunasDo10 ? st.reducao : std::nullopt;
    item.PERC_MVAST = colunasDo10 ? st.margem : std::nullopt;
    item.VALOR_BCST = colunasDo10 ? st.base : std::nullopt;
    item.ALIQ_ICMSST = colunasDo10 ? st.aliquota : std::nullopt;
    item.VALOR_ICMSST = colunasDo10 ? st.valor : std::nullopt;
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
    static const QStringList naoTributadas = {
        QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04"), QStringLiteral("05"),
        QStringLiteral("51"), QStringLiteral("52"), QStringLiteral("53"), QStringLiteral("54"), QStringLiteral("55")};
    const QString codigo = situacao.trimmed();
    if (codigo.isEmpty()) return GrupoIPI::Nenhum;
    if (tributadas.contains(codigo)) return GrupoIPI::Tributado;
    if (naoTributadas.contains(codigo)) return GrupoIPI::NaoTributado;
    return std::nullopt;
}

GrupoContribuicao GrupoDaContribuicao(const QString &situacao) {
    QString codigo = situacao.trimmed();
    if (codigo.isEmpty()) return GrupoContribuicao::Nenhum;
    if (codigo.size() == 1) codigo.prepend(QLatin1Char('0'));
    bool numero = false;
    const int n = codigo.toInt(&numero);
    if (!numero || codigo.size() != 2) return GrupoContribuicao::Recusada;
    if (n == 1 || n == 2) return GrupoContribuicao::Aliquota;
    if (n == 3) return GrupoContribuicao::Quantidade;
    if (n >= 4 && n <= 9) return GrupoContribuicao::NaoTributada;
    if (n == 49 || (n >= 50 && n <= 56) || (n >= 60 && n <= 67) || (n >= 70 && n <= 75) || n == 98 || n == 99)
        return GrupoContribuicao::Outras;
    return GrupoContribuicao::Recusada;
}

CamposContribuicao CamposDaContribuicao(const QString &situacao) {
    switch (GrupoDaContribuicao(situacao)) {
        case GrupoContribuicao::Aliquota:
            return {.aliquota = true, .quantidade = false, .valor = true};
        case GrupoContribuicao::Quantidade:
            return {.aliquota = false, .quantidade = true, .valor = true};
        case GrupoContribuicao::NaoTributada:
            return {};
        case GrupoContribuicao::Outras:
            return {.aliquota = true, .quantidade = true, .valor = true};
        case GrupoContribuicao::Nenhum:
        case GrupoContribuicao::Recusada:
            break;
    }
    return {.aliquota = true, .quantidade = false, .valor = true};
}
