#include "engine/invoice/item_field_rules.h"

#include "engine/invoice/campos_icms.h"
#include "engine/invoice/cest.h"
#include "engine/invoice/tax_groups.h"

#include <QRegularExpression>

QList<CampoItemRecusado> CamposRecusadosDoItem(const ValoresItem &item) {
    const QString maiorQueZero = QStringLiteral("o valor deve ser maior que zero.");
    QList<CampoItemRecusado> recusados;
    if (item.Quantidade < Decimal()) recusados.append({CampoItem::Quantidade, maiorQueZero});
    if (item.Valor_Produto < Decimal()) recusados.append({CampoItem::Valor_Produto, maiorQueZero});
    return recusados;
}

namespace {

using Coluna = std::optional<Decimal> ItemPedido::*;

// The tax values the editor types, in its order; `taxa` a percentage of a base.
struct ColunaFiscal {
    Coluna coluna;
    bool taxa;
};
const ColunaFiscal kColunasFiscais[] = {
    {&ItemPedido::BASE_ICMS, false},         {&ItemPedido::ALIQUOTA_ICMS, true},
    {&ItemPedido::VALOR_ICMS, false},        {&ItemPedido::PERC_REDBC, true},
    {&ItemPedido::VALOR_ICMS_DESON, false},  {&ItemPedido::PERC_DIF, true},
    {&ItemPedido::VALOR_ICMS_OP, false},     {&ItemPedido::VALOR_ICMS_DIF, false},
    {&ItemPedido::VALOR_BCST_RET, false},    {&ItemPedido::PERC_ST_RET, true},
    {&ItemPedido::VALOR_ICMS_SUBSTITUTO, false}, {&ItemPedido::VALOR_ICMSST_RET, false},
    {&ItemPedido::ICMSSN_PREDBCST, true},    {&ItemPedido::ICMSSN_PMVAST, false},
    {&ItemPedido::ICMSSN_VBCST, false},      {&ItemPedido::ICMSSN_PICMSST, true},
    {&ItemPedido::ICMSSN_VICMSST, false},    {&ItemPedido::PAUTA_ST, false},
    {&ItemPedido::BASE_FCP, false},          {&ItemPedido::PERC_FCP, true},
    {&ItemPedido::VALOR_FCP, false},         {&ItemPedido::BASE_FCPST, false},
    {&ItemPedido::PERC_FCPST, true},         {&ItemPedido::VALOR_FCPST, false},
    {&ItemPedido::BASE_FCPST_RET, false},    {&ItemPedido::PERC_FCPST_RET, true},
    {&ItemPedido::VALOR_FCPST_RET, false},   {&ItemPedido::BASE_ICMS_UFDEST, false},
    {&ItemPedido::PERC_ICMS_UFDEST, true},   {&ItemPedido::PERC_ICMS_INTER, true},
    {&ItemPedido::PERC_FCP_UFDEST, true},    {&ItemPedido::VALOR_ICMS_UFDEST, false},
    {&ItemPedido::VALOR_ICMS_UFREMET, false}, {&ItemPedido::VALOR_FCP_UFDEST, false},
    {&ItemPedido::BASE_IPI, false},          {&ItemPedido::ALIQUOTA_IPI, true},
    {&ItemPedido::VALOR_IPI, false},         {&ItemPedido::VALOR_BC_PIS, false},
    {&ItemPedido::ALIQ_PIS, true},           {&ItemPedido::VALOR_PIS, false},
    {&ItemPedido::QTD_BC_PIS, false},        {&ItemPedido::VALOR_ALIQ_PIS, false},
    {&ItemPedido::VALOR_BC_COFINS, false},   {&ItemPedido::ALIQ_COFINS, true},
    {&ItemPedido::VALOR_COFINS, false},      {&ItemPedido::QTD_BC_COFINS, false},
    {&ItemPedido::VALOR_ALIQ_COFINS, false},  {&ItemPedido::ICMSSN_PCREDSN, true},
    {&ItemPedido::ICMSSN_VCREDICMSSN, false},
};

// The ICMS bases and the field of the situation's group that holds each.
struct BaseDoICMS {
    Coluna coluna;
    CampoICMS campo;
};
const BaseDoICMS kBases[] = {
    {&ItemPedido::BASE_FCP, CampoICMS::BaseFCP},
    {&ItemPedido::BASE_FCPST, CampoICMS::BaseFCPST},
    {&ItemPedido::VALOR_BCST_RET, CampoICMS::BaseSTRetido},
    {&ItemPedido::BASE_FCPST_RET, CampoICMS::BaseFCPSTRetido},
};

}  // namespace

QString PadraoCBenef() { return QStringLiteral("([!-\\x{FF}]{8}|[!-\\x{FF}]{10}|SEM CBENEF)?"); }

bool SemBaseICMS(const QString &situacao) {
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, situacao);
    return grupo && grupo->semBaseICMS;
}

QString RecusaValorFiscal(const std::optional<Decimal> &valor, bool taxa) {
    const Decimal v = valor.value_or(Decimal());
    if (v < Decimal()) return QStringLiteral("o valor não pode ser negativo.");
    if (taxa && Decimal::fromInteger(100) < v) return QStringLiteral("a alíquota não pode passar de 100 %.");
    return {};
}

QString RecusaCBenef(const QString &codigo) {
    // The document carries the code without the blanks around.
    static const QRegularExpression kBeneficio(QRegularExpression::anchoredPattern(PadraoCBenef()));
    if (kBeneficio.match(codigo.trimmed()).hasMatch()) return {};
    return QStringLiteral("o código tem 8 ou 10 caracteres, sem espaços, ou é SEM CBENEF.");
}

QList<ColunaItemRecusada> CamposRecusadosDoItem(const ItemPedido &item, Leiaute leiaute) {
    QList<ColunaItemRecusada> recusados;
    const QList<CampoICMS> campos = CamposDoICMS(item.S_TRIB, leiaute);
    for (const ColunaFiscal &c : kColunasFiscais) {
        const Decimal valor = (item.*c.coluna).value_or(Decimal());
        const QString recusa = RecusaValorFiscal(item.*c.coluna, c.taxa);
        if (!recusa.isEmpty()) {
            recusados.append({c.coluna, recusa});
        } else if (!valor.isZero()) {
            const QString semBase = QStringLiteral("a situação tributária %1 não tem esta base.").arg(item.S_TRIB.trimmed());
            if (c.coluna == &ItemPedido::BASE_ICMS && SemBaseICMS(item.S_TRIB)) recusados.append({c.coluna, semBase});
            for (const BaseDoICMS &b : kBases) {
                if (b.coluna == c.coluna && !campos.contains(b.campo)) recusados.append({c.coluna, semBase});
            }
        }
    }
    // The members the table of groups alone carries, each in its column.
    for (const MembroGrupo &m : MembrosDoEditor()) {
        const QString recusa = RecusaValorFiscal(item.*m.coluna, m.taxa);
        if (!recusa.isEmpty()) recusados.append({m.coluna, recusa});
    }
    // Only 4.00 writes the benefit code, but the item keeps it for whichever layout issues the order
    // later.
    if (const QString recusa = RecusaCBenef(item.CBENEF); !recusa.isEmpty()) {
        recusados.append({.coluna = nullptr, .motivo = recusa, .texto = &ItemPedido::CBENEF});
    }
    const QString cest = RecusaCEST(item, leiaute);
    if (!cest.isEmpty()) recusados.append({.coluna = nullptr, .motivo = cest, .texto = &ItemPedido::CEST});
    return recusados;
}
