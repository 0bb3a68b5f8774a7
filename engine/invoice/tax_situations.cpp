/*
 * Answers the editor's, proposals' and generation's questions about an item's situation by finding
 * its group in the tax groups' table and reading the group's fields: the ICMS group and its value
 * columns, whether the FCP parts go into the document, where the Simples Nacional credit and the
 * ST values are kept, and which PIS and COFINS fields apply. ValoresSTDoItem and GuardarValoresST
 * work as a pair: the ST is always kept in the ICMSSN_ columns and is also copied to MODBCST ..
 * VALOR_ICMSST or to the item's own ICMS columns, as the group's ColunasST says. Reading prefers
 * those columns and falls back on the ICMSSN_ ones.
 */
#include "engine/invoice/tax_situations.h"

#include "engine/invoice/tax_groups.h"

namespace {

// The groups whose ST the document reads from MODBCST .. VALOR_ICMSST.
bool STNasColunasDo10(const GrupoImposto *grupo) { return grupo && grupo->st == ColunasST::Do10; }

const GrupoImposto *GrupoDoItem(const QString &situacao) { return GrupoDaSituacao(Tributo::ICMS, situacao); }

// The first value kept, so a zero kept in `a` still wins over `b`.
std::optional<Decimal> Primeiro(const std::optional<Decimal> &a, const std::optional<Decimal> &b) { return a ? a : b; }

}  // namespace

std::optional<GrupoICMS> GrupoDoICMS(const QString &situacao) {
    const GrupoImposto *grupo = GrupoDoItem(situacao);
    return grupo ? grupo->icms : std::nullopt;
}

ColunasICMS ColunasDoICMS(GrupoICMS grupo) {
    for (const GrupoImposto &g : GruposImposto()) {
        if (g.icms != grupo) continue;
        // A member the group lacks gives a null column, which callers test before use.
        return {.vBC = g.coluna("vBC"),
                .vICMS = g.coluna("vICMS"),
                .vBCST = g.coluna("vBCST"),
                .vICMSST = g.coluna("vICMSST"),
                .vICMSDeson = g.coluna("vICMSDeson"),
                .vFCP = g.coluna("vFCP"),
                .vFCPST = g.coluna("vFCPST"),
                .vFCPSTRet = g.coluna("vFCPSTRet")};
    }
    // No row has that ICMS identity: every column is left null.
    return {};
}

bool FCPNoDocumento(const std::optional<Decimal> &taxa, Leiaute leiaute) {
    // Only layouts whose record carries FCP, and only a rate that is not zero at two decimals; no
    // rate at all leaves it out too.
    return RegistroDoLeiaute(leiaute).fcp && taxa && taxa->scaled(2) != 0;
}

ColunasCredito ColunasCreditoSN(const ItemPedido &item) {
    // A 101 row whose credit columns are both empty keeps its credit in the own ICMS rate and
    // value columns instead.
    const bool guardadoAntes = !item.ICMSSN_PCREDSN && !item.ICMSSN_VCREDICMSSN &&
                               GrupoDoICMS(item.S_TRIB) == GrupoICMS::ICMSSN101;
    if (guardadoAntes) return {&ItemPedido::ALIQUOTA_ICMS, &ItemPedido::VALOR_ICMS};
    return {&ItemPedido::ICMSSN_PCREDSN, &ItemPedido::ICMSSN_VCREDICMSSN};
}

bool TemICMSUFDest(const ItemPedido &item) {
    return item.BASE_ICMS_UFDEST.has_value() && !item.BASE_ICMS_UFDEST->isZero();
}

bool FCPUFDestNoDocumento(const ItemPedido &item, Leiaute leiaute) {
    // Without a base for the destination state, there is no FCP there; with one, a layout whose
    // group requires pFCPUFDest always writes it, and any other layout writes it only for a rate
    // not zero.
    return TemICMSUFDest(item) && (FCPUFDestExigido(leiaute) || FCPNoDocumento(item.PERC_FCP_UFDEST, leiaute));
}

bool FCPUFDestExigido(Leiaute leiaute) {
    const GrupoImposto *grupo = GrupoDeNome(QStringLiteral("ICMSUFDest"));
    const MembroGrupo *fcp = grupo ? grupo->membro("pFCPUFDest", leiaute) : nullptr;
    // Required means the member is in the layout and its layout bit is not set in `opcional`.
    return fcp && !(fcp->opcional & BitDoLeiaute(leiaute));
}

bool EditorMostraST(const QString &situacao) {
    const GrupoImposto *grupo = GrupoDoItem(situacao);
    return grupo && (grupo->st == ColunasST::Do10 || grupo->st == ColunasST::DoProprio);
}

bool TemICMSProprio(const QString &situacao) {
    const GrupoImposto *grupo = GrupoDoItem(situacao);
    // A blank or unknown situation has no group and counts as having its own ICMS.
    return !grupo || grupo->icmsProprio;
}

ValoresST ValoresSTDoItem(const ItemPedido &item) {
    const GrupoImposto *grupo = GrupoDoItem(item.S_TRIB);
    if (STNasColunasDo10(grupo)) {
        return {.modalidade = item.MODBCST.value_or(item.ICMSSN_MODBCST.value_or(0)),
                .reducao = Primeiro(item.PERC_REDBCST, item.ICMSSN_PREDBCST),
                .margem = Primeiro(item.PERC_MVAST, item.ICMSSN_PMVAST),
                .base = Primeiro(item.VALOR_BCST, item.ICMSSN_VBCST),
                .aliquota = Primeiro(item.ALIQ_ICMSST, item.ICMSSN_PICMSST),
                .valor = Primeiro(item.VALOR_ICMSST, item.ICMSSN_VICMSST)};
    }
    if (grupo && grupo->st == ColunasST::DoProprio) {
        const QString modalidade = item.MODBC_ICMS.trimmed();
        // The own base mode is kept as text; an empty one falls back on the ICMSSN_ mode.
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
    // The ICMSSN_ columns always get the values, whatever the group, so ValoresSTDoItem can fall
    // back on them.
    item.ICMSSN_MODBCST = st.modalidade;
    item.ICMSSN_PREDBCST = st.reducao;
    item.ICMSSN_PMVAST = st.margem;
    item.ICMSSN_VBCST = st.base;
    item.ICMSSN_PICMSST = st.aliquota;
    item.ICMSSN_VICMSST = st.valor;
    const GrupoImposto *grupo = GrupoDoItem(item.S_TRIB);
    const bool colunasDo10 = STNasColunasDo10(grupo);
    // A negative mode, such as -1, leaves MODBCST empty, and every other group clears these
    // columns.
    item.MODBCST = colunasDo10 && st.modalidade >= 0 ? std::optional<int>(st.modalidade) : std::nullopt;
    item.PERC_REDBCST = colunasDo10 ? st.reducao : std::nullopt;
    item.PERC_MVAST = colunasDo10 ? st.margem : std::nullopt;
    item.VALOR_BCST = colunasDo10 ? st.base : std::nullopt;
    item.ALIQ_ICMSST = colunasDo10 ? st.aliquota : std::nullopt;
    item.VALOR_ICMSST = colunasDo10 ? st.valor : std::nullopt;
    // 202 and 203 keep their ST in the own ICMS columns, so the ST overwrites the own base mode,
    // base, rate and value.
    if (grupo && grupo->st == ColunasST::DoProprio) {
        item.MODBC_ICMS = QString::number(st.modalidade);
        item.BASE_ICMS = st.base;
        item.ALIQUOTA_ICMS = st.aliquota;
        item.VALOR_ICMS = st.valor;
    }
}

std::optional<GrupoIPI> GrupoDoIPI(const QString &situacao) {
    // A blank code means no IPI group; an unknown code gives nothing, so the two cases stay apart.
    if (situacao.trimmed().isEmpty()) return GrupoIPI::Nenhum;
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::IPI, situacao);
    return grupo ? std::optional<GrupoIPI>(grupo->ipi) : std::nullopt;
}

GrupoContribuicao GrupoDaContribuicao(const QString &situacao) {
    if (situacao.trimmed().isEmpty()) return GrupoContribuicao::Nenhum;
    // PIS's groups serve COFINS too; a code no group writes is refused.
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::PIS, situacao);
    return grupo ? grupo->contribuicao : GrupoContribuicao::Recusada;
}

CamposContribuicao CamposDaContribuicao(const QString &situacao) {
    const GrupoImposto *grupo = situacao.trimmed().isEmpty() ? nullptr : GrupoDaSituacao(Tributo::PIS, situacao);
    // Before a situation is chosen, and for a code no group carries, the rate and the value.
    if (!grupo) return {.aliquota = true, .quantidade = false, .valor = true};
    // Each field is shown only where the group has a column for its member, e.g. the quantity only
    // in a group with qBCProd.
    return {.aliquota = grupo->coluna("vBC") != nullptr,
            .quantidade = grupo->coluna("qBCProd") != nullptr,
            .valor = grupo->coluna("vPIS") != nullptr};
}
