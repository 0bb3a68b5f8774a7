#include "engine/invoice/invoice_totals.h"

#include "engine/invoice/campos_icms.h"
#include "engine/invoice/tax_groups.h"
#include "engine/invoice/tax_situations.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <initializer_list>
#include <limits>
#include <variant>

namespace {

__extension__ using Largo = __int128;

constexpr qint64 kPotencias[] = {1, 10, 100, 1000, 10000};

bool Multiplicar(Largo &valor, Largo fator) { return !__builtin_mul_overflow(valor, fator, &valor); }

// (n1 × n2 × ...) ÷ (d1 × d2 × ...) rounded once, half away from zero, to `casas` places, through a
// 128-bit intermediate. Nothing for a divisor of zero or a result that does not fit.
std::optional<Decimal> Razao(std::initializer_list<Decimal> numerador, std::initializer_list<Decimal> denominador,
                             int casas) {
    Largo n = 1;
    Largo d = 1;
    for (const Decimal &fator : numerador) {
        if (!Multiplicar(n, fator.units())) return std::nullopt;
    }
    for (const Decimal &fator : denominador) {
        if (!Multiplicar(d, fator.units())) return std::nullopt;
    }
    if (d == 0) return std::nullopt;
    // Every factor is a count of ten-thousandths; the result is wanted in units of 10^-casas.
    int expoente = Decimal::kScale * int(denominador.size()) - Decimal::kScale * int(numerador.size()) + casas;
    for (; expoente > 0; --expoente) {
        if (!Multiplicar(n, 10)) return std::nullopt;
    }
    for (; expoente < 0; ++expoente) {
        if (!Multiplicar(d, 10)) return std::nullopt;
    }
    const bool negativo = (n < 0) != (d < 0);
    const Largo absN = n < 0 ? -n : n;
    const Largo absD = d < 0 ? -d : d;
    Largo quociente = absN / absD;
    const Largo resto = absN % absD;
    if (resto >= absD - resto) ++quociente;
    if (!Multiplicar(quociente, kPotencias[Decimal::kScale - casas])) return std::nullopt;
    if (quociente > std::numeric_limits<qint64>::max()) return std::nullopt;
    return Decimal::fromUnits(negativo ? -qint64(quociente) : qint64(quociente));
}

const Decimal kCem = Decimal::fromInteger(100);

void Atribuir(Decimal &campo, const std::optional<Decimal> &valor) {
    if (valor) campo = *valor;
}

// The unit price after the percentage discount.
void UnitarioComDesconto(ValoresItem &v) {
    Atribuir(v.Valor_unit_com, Razao({v.Valor_Produto, kCem - v.Perc_Desc}, {kCem}, 2));
}

// The discount percentage from the amount, over quantity × unit price; skipped without either.
void PercentualDoDesconto(ValoresItem &v) {
    Atribuir(v.Perc_Desc, Razao({v.Valor_Desc, kCem}, {v.Valor_Produto, v.Quantidade}, 2));
}

// A 202 item's own ICMS fields carry its ST: its rate is not worked out from the ICMS's.
bool SituacaoST(const ValoresItem &v) {
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, v.SituacaoICMS);
    return grupo && grupo->st == ColunasST::DoProprio;
}

MarcaRotulo Marca(bool calculado) { return calculado ? MarcaRotulo::Calculado : MarcaRotulo::Digitado; }

// An item's amount as the document writes it: rounded to the cent, NULL as 0.
// To the cent; a count of cents times 100 always fits, and the sums check their own range.
Decimal Centavos(const std::optional<Decimal> &valor) {
    return valor ? Decimal::fromUnits(valor->scaled(2) * 100) : Decimal();
}

// The item's amount in `coluna`, to the cent; nothing where the group has no such column.
Decimal Coluna(const ItemPedido &item, ColunasICMS::Coluna coluna) {
    return coluna ? Centavos(item.*coluna) : Decimal();
}

// The PIS or COFINS groups that carry a value (by rate, by quantity, other operations).
bool ContribuicaoComValor(const QString &situacao) {
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::PIS, situacao);
    return grupo && grupo->coluna("vPIS");
}

// An entry of goods from abroad: the CFOPs of group 3.
bool OperacaoDeImportacao(const QString &cfop) { return cfop.trimmed().startsWith(QLatin1Char('3')); }

// A sum that remembers when it no longer fits (in 64 bits, then in the widest column).
class Soma {
public:
    void operator+=(Decimal valor) { cabe_ = cabe_ && !__builtin_add_overflow(unidades_, valor.units(), &unidades_); }
    void operator-=(Decimal valor) { cabe_ = cabe_ && !__builtin_sub_overflow(unidades_, valor.units(), &unidades_); }
    Decimal valor() const { return Decimal::fromUnits(unidades_); }
    bool cabe() const { return cabe_ && unidades_ <= Decimal::kMaxUnits && unidades_ >= -Decimal::kMaxUnits; }

private:
    qint64 unidades_ = 0;
    bool cabe_ = true;
};

}  // namespace

MarcasItem Calcula_TotalItem(CampoItem Sender, ValoresItem &v, bool SenderAlterado) {
    MarcasItem marcas;
    const auto marcarSubtotal = [&] { marcas.Subtotal = Marca(!v.Subtotal.isZero()); };
    const bool valorParaTaxa = Sender == CampoItem::Valor_Desc || Sender == CampoItem::Valor_ICMS ||
                               Sender == CampoItem::Valor_PIS || Sender == CampoItem::Valor_COFINS;
    if (valorParaTaxa && !SenderAlterado) Sender = CampoItem::Outro;
    switch (Sender) {
        case CampoItem::Quantidade:
        case CampoItem::Valor_Produto:
            if (v.Perc_Desc.isZero()) {
                Atribuir(v.Valor_unit_com, v.Valor_Produto.rounded(2));
            } else {
                PercentualDoDesconto(v);
                UnitarioComDesconto(v);
            }
            marcarSubtotal();
            break;
        case CampoItem::Perc_Desc:
            Atribuir(v.Valor_Desc, Razao({v.Valor_Produto, v.Quantidade, v.Perc_Desc}, {kCem}, 2));
            UnitarioComDesconto(v);
            marcarSubtotal();
            break;
        case CampoItem::Valor_Desc:
            PercentualDoDesconto(v);
            UnitarioComDesconto(v);
            break;
        case CampoItem::Valor_ICMS:
            if (!SituacaoST(v)) Atribuir(v.Aliquota_ICMS, Razao({v.Valor_ICMS, kCem}, {v.Base_ICMS}, 2));
            marcas.Valor_ICMS = MarcaRotulo::Digitado;
            break;
        case CampoItem::Aliquota_ICMS:
            if (!SituacaoST(v)) Atribuir(v.Valor_ICMS, Razao({v.Aliquota_ICMS, v.Base_ICMS}, {kCem}, 2));
            marcas.Valor_ICMS = Marca(!v.Aliquota_ICMS.isZero());
            break;
        case CampoItem::Aliquota_PIS:
            Atribuir(v.Valor_PIS, Razao({v.Aliquota_PIS, v.Base_PIS}, {kCem}, 2));
            marcas.Valor_PIS = Marca(!v.Valor_PIS.isZero());
            break;
        case CampoItem::Valor_PIS:
            Atribuir(v.Aliquota_PIS, Razao({v.Valor_PIS, kCem}, {v.Base_PIS}, 2));
            marcas.Valor_PIS = MarcaRotulo::Digitado;
            break;
        case CampoItem::Aliquota_COFINS:
            Atribuir(v.Valor_COFINS, Razao({v.Aliquota_COFINS, v.Base_COFINS}, {kCem}, 2));
            marcas.Valor_COFINS = Marca(!v.Valor_COFINS.isZero());
            break;
        case CampoItem::Valor_COFINS:
            Atribuir(v.Aliquota_COFINS, Razao({v.Valor_COFINS, kCem}, {v.Base_COFINS}, 2));
            marcas.Valor_COFINS = MarcaRotulo::Digitado;
            break;
        case CampoItem::Outro:
            break;
    }
    Atribuir(v.Subtotal, v.Preco ? PrecoUnitario::vezes(v.Quantidade, *v.Preco, 2)
                                 : Decimal::product(v.Quantidade, v.Valor_Produto, 2));
    return marcas;
}

TotaisNota CalculodeImposto(const QList<ItemPedido> &itens, const CabecalhoTotais &cabecalho) {
    Soma baseICMS, valorICMS, desonerado, deduzido, baseST, valorST, fcp, fcpST, fcpSTRet, fcpUFDest, icmsUFDest,
        icmsUFRemet, pis, cofins, baseIPI, valorIPI, ii, iiNaNota, desconto, produtos, outros, tributos;
    const Leiaute leiaute = cabecalho.leiaute;
    for (const ItemPedido &item : itens) {
        if (const auto grupo = GrupoDoICMS(item.S_TRIB)) {
            const ColunasICMS colunas = ColunasDoICMS(*grupo);
            baseICMS += Coluna(item, colunas.vBC);
            valorICMS += Coluna(item, colunas.vICMS);
            const Decimal desoneracao = Coluna(item, colunas.vICMSDeson);
            desonerado += desoneracao;
            if (DesoneracaoDeduzida(item, leiaute)) deduzido += desoneracao;
            baseST += Coluna(item, colunas.vBCST);
            valorST += Coluna(item, colunas.vICMSST);
            if (FCPNoDocumento(item.PERC_FCP, leiaute)) fcp += Coluna(item, colunas.vFCP);
            if (FCPNoDocumento(item.PERC_FCPST, leiaute)) fcpST += Coluna(item, colunas.vFCPST);
            if (FCPNoDocumento(item.PERC_FCPST_RET, leiaute)) fcpSTRet += Coluna(item, colunas.vFCPSTRet);
        }
        if (TemICMSUFDest(item)) {
            if (FCPUFDestNoDocumento(item, leiaute)) fcpUFDest += Centavos(item.VALOR_FCP_UFDEST);
            icmsUFDest += Centavos(item.VALOR_ICMS_UFDEST);
            icmsUFRemet += Centavos(item.VALOR_ICMS_UFREMET);
        }
        if (GrupoDoIPI(item.CST_IPI) == GrupoIPI::Tributado) {
            baseIPI += Centavos(item.BASE_IPI);
            valorIPI += Centavos(item.VALOR_IPI);
        }
        if (ContribuicaoComValor(item.CST_PIS)) pis += Centavos(item.VALOR_PIS);
        if (ContribuicaoComValor(item.CST_COFINS)) cofins += Centavos(item.VALOR_COFINS);
        ii += Centavos(item.VALOR_II);
        if (!OperacaoDeImportacao(item.CFOP)) iiNaNota += Centavos(item.VALOR_II);
        desconto += Centavos(item.VALOR_DESCONTO);
        // An item marked out of the total (IND_TOT 0) is not among the products of the total.
        if (item.IND_TOT.value_or(1) != 0) produtos += Centavos(item.SUBTOTAL);
        outros += Centavos(item.VALOR_OUTROS);
        tributos += Centavos(item.VTOTTRIB);
    }

    // The authority's rule for vNF: the relieved ICMS is subtracted (in 4.00 that of the items whose
    // indDeduzDeson says so), the FCP of the ST added in 4.00 (3.10 has none); the FCP of the
    // ICMS itself, the ST charged before and the destination state's share do not enter. The rule is
    // not checked for an import (CFOP 3xxx), whose products' value already holds its II: the II
    // enters for the other items alone.
    Soma nota;
    nota += produtos.valor();
    nota -= desconto.valor();
    nota -= deduzido.valor();
    nota += valorST.valor();
    nota += fcpST.valor();
    nota += Centavos(cabecalho.VALOR_FRETE);
    nota += Centavos(cabecalho.VALOR_SEGURO);
    nota += outros.valor();
    nota += iiNaNota.valor();
    nota += valorIPI.valor();

    TotaisNota totais;
    for (const Soma *soma : {&baseICMS, &valorICMS, &desonerado, &deduzido, &baseST, &valorST, &fcp, &fcpST, &fcpSTRet,
                             &fcpUFDest, &icmsUFDest, &icmsUFRemet, &pis, &cofins, &baseIPI, &valorIPI, &ii,
                             &desconto, &produtos, &outros, &tributos, &nota}) {
        if (!soma->cabe()) {
            totais.error = QStringLiteral("Os valores dos itens são grandes demais para os totais da nota.");
            return totais;
        }
    }
    totais.BASE_ICMS = baseICMS.valor();
    totais.VALOR_ICMS = valorICMS.valor();
    totais.VALOR_ICMS_DESONERADO = desonerado.valor();
    totais.BASE_ICMS_SUBST = baseST.valor();
    totais.VALOR_ICMS_SUBST = valorST.valor();
    totais.VALOR_FCP = fcp.valor();
    totais.VALOR_FCPST = fcpST.valor();
    totais.VALOR_FCPST_RET = fcpSTRet.valor();
    totais.VALOR_FCP_UFDEST = fcpUFDest.valor();
    totais.VALOR_ICMS_UFDEST = icmsUFDest.valor();
    totais.VALOR_ICMS_UFREMET = icmsUFRemet.valor();
    totais.VALOR_PIS = pis.valor();
    totais.VALOR_COFINS = cofins.valor();
    totais.BASE_IPI = baseIPI.valor();
    totais.VALOR_IPI = valorIPI.valor();
    totais.VALOR_TOTAL_II = ii.valor();
    totais.DESCONTO = desconto.valor();
    totais.VALOR_TOTALPRODUTO = produtos.valor();
    totais.VALOR_TOTAL_OUTROS = outros.valor();
    totais.VTOTTRIB = tributos.valor();
    totais.VALOR_TOTALNF = nota.valor();
    return totais;
}

TotaisNota Resumo(const QList<ItemPedido> &itens, const CabecalhoTotais &cabecalho) {
    return CalculodeImposto(itens, cabecalho);
}

void AplicarTotais(const TotaisNota &totais, Pedido &pedido) {
    pedido.BASE_ICMS = totais.BASE_ICMS;
    pedido.VALOR_ICMS = totais.VALOR_ICMS;
    pedido.VALOR_ICMS_DESONERADO = totais.VALOR_ICMS_DESONERADO;
    pedido.VALOR_FCP = totais.VALOR_FCP;
    pedido.VALOR_FCPST = totais.VALOR_FCPST;
    pedido.VALOR_FCPST_RET = totais.VALOR_FCPST_RET;
    pedido.VALOR_FCP_UFDEST = totais.VALOR_FCP_UFDEST;
    pedido.VALOR_ICMS_UFDEST = totais.VALOR_ICMS_UFDEST;
    pedido.VALOR_ICMS_UFREMET = totais.VALOR_ICMS_UFREMET;
    pedido.BASE_ICMS_SUBST = totais.BASE_ICMS_SUBST;
    pedido.VALOR_ICMS_SUBST = totais.VALOR_ICMS_SUBST;
    pedido.VALOR_PIS = totais.VALOR_PIS;
    pedido.VALOR_COFINS = totais.VALOR_COFINS;
    pedido.BASE_IPI = totais.BASE_IPI;
    pedido.VALOR_IPI = totais.VALOR_IPI;
    pedido.VALOR_TOTAL_II = totais.VALOR_TOTAL_II;
    pedido.DESCONTO = totais.DESCONTO;
    pedido.VALOR_TOTALPRODUTO = totais.VALOR_TOTALPRODUTO;
    pedido.VALOR_TOTAL_OUTROS = totais.VALOR_TOTAL_OUTROS;
    pedido.VTOTTRIB = totais.VTOTTRIB;
    pedido.VALOR_TOTALNF = totais.VALOR_TOTALNF;
}

const QList<CampoTotal> &CamposDosTotais() {
    static const QList<CampoTotal> campos = {
        {"vBC", "Base Cálc. ICMS", &TotaisNota::BASE_ICMS},
        {"vICMS", "Total ICMS", &TotaisNota::VALOR_ICMS},
        {"vICMSDeson", "ICMS Desonerado", &TotaisNota::VALOR_ICMS_DESONERADO},
        {"vFCPUFDest", "FCP da UF de destino", &TotaisNota::VALOR_FCP_UFDEST},
        {"vICMSUFDest", "ICMS da UF de destino", &TotaisNota::VALOR_ICMS_UFDEST},
        {"vICMSUFRemet", "ICMS da UF do remetente", &TotaisNota::VALOR_ICMS_UFREMET},
        {"vFCP", "Total FCP", &TotaisNota::VALOR_FCP},
        {"vBCST", "Base ICMS Subst.", &TotaisNota::BASE_ICMS_SUBST},
        {"vST", "ICMS Subst.", &TotaisNota::VALOR_ICMS_SUBST},
        {"vFCPST", "Total FCP ST", &TotaisNota::VALOR_FCPST},
        {"vFCPSTRet", "FCP ST retido anteriormente", &TotaisNota::VALOR_FCPST_RET},
        {"vProd", "Valor Total Produtos", &TotaisNota::VALOR_TOTALPRODUTO},
        {"vDesc", "Valor Total Desconto", &TotaisNota::DESCONTO},
        {"vII", "Valor Total II", &TotaisNota::VALOR_TOTAL_II},
        {"vIPI", "Total do IPI", &TotaisNota::VALOR_IPI},
        {"vPIS", "Total PIS", &TotaisNota::VALOR_PIS},
        {"vCOFINS", "Total COFINS", &TotaisNota::VALOR_COFINS},
        {"vOutro", "Valor Total Outros", &TotaisNota::VALOR_TOTAL_OUTROS},
        {"vNF", "Valor Total Nota", &TotaisNota::VALOR_TOTALNF},
        {"vTotTrib", "Total dos Tributos", &TotaisNota::VTOTTRIB},
    };
    return campos;
}

QList<DiferencaTotal> DiferencasDosTotais(const TotaisNota &documento, const TotaisNota &calculado) {
    QList<DiferencaTotal> diferencas;
    for (const CampoTotal &campo : CamposDosTotais()) {
        if (documento.*campo.membro != calculado.*campo.membro) {
            diferencas.append({QLatin1String(campo.elemento), QString::fromUtf8(campo.rotulo),
                               documento.*campo.membro, calculado.*campo.membro});
        }
    }
    return diferencas;
}

QString TextoDiferencasDosTotais(const QList<DiferencaTotal> &diferencas) {
    const auto valor = [](const Decimal &d) { return d.toString(2).replace(QLatin1Char('.'), QLatin1Char(',')); };
    QStringList linhas;
    for (const DiferencaTotal &d : diferencas) {
        linhas << QStringLiteral("%1 (%2): na nota %3; calculado pelos itens %4")
                      .arg(d.rotulo, d.elemento, valor(d.documento), valor(d.calculado));
    }
    return QStringLiteral("Os totais da nota importada foram mantidos como a nota os traz, autorizados pela SEFAZ. "
                          "O cálculo do sistema sobre os mesmos itens dá outros valores em:\n") +
           linhas.join(QLatin1Char('\n')) +
           QStringLiteral("\nSe um item for alterado, incluído ou excluído, os totais passam a ser os calculados.");
}

TotaisNota TotaisDoPedido(const Pedido &pedido) {
    const auto v = [](const std::optional<Decimal> &d) { return d.value_or(Decimal()); };
    TotaisNota t;
    t.BASE_ICMS = v(pedido.BASE_ICMS);
    t.VALOR_ICMS = v(pedido.VALOR_ICMS);
    t.VALOR_ICMS_DESONERADO = v(pedido.VALOR_ICMS_DESONERADO);
    t.VALOR_FCP = v(pedido.VALOR_FCP);
    t.VALOR_FCPST = v(pedido.VALOR_FCPST);
    t.VALOR_FCPST_RET = v(pedido.VALOR_FCPST_RET);
    t.VALOR_FCP_UFDEST = v(pedido.VALOR_FCP_UFDEST);
    t.VALOR_ICMS_UFDEST = v(pedido.VALOR_ICMS_UFDEST);
    t.VALOR_ICMS_UFREMET = v(pedido.VALOR_ICMS_UFREMET);
    t.BASE_ICMS_SUBST = v(pedido.BASE_ICMS_SUBST);
    t.VALOR_ICMS_SUBST = v(pedido.VALOR_ICMS_SUBST);
    t.VALOR_PIS = v(pedido.VALOR_PIS);
    t.VALOR_COFINS = v(pedido.VALOR_COFINS);
    t.BASE_IPI = v(pedido.BASE_IPI);
    t.VALOR_IPI = v(pedido.VALOR_IPI);
    t.VALOR_TOTAL_II = v(pedido.VALOR_TOTAL_II);
    t.DESCONTO = v(pedido.DESCONTO);
    t.VALOR_TOTALPRODUTO = v(pedido.VALOR_TOTALPRODUTO);
    t.VALOR_TOTAL_OUTROS = v(pedido.VALOR_TOTAL_OUTROS);
    t.VTOTTRIB = v(pedido.VTOTTRIB);
    t.VALOR_TOTALNF = v(pedido.VALOR_TOTALNF);
    return t;
}

Decimal ValorLiquidoFatura(const Decimal &original, const Decimal &desconto) { return original - desconto; }
