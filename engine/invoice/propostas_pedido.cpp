#include "engine/invoice/propostas_pedido.h"

#include "engine/invoice/rateio_frete.h"
#include "engine/invoice/tax_situations.h"

namespace {

using Coluna = std::optional<Decimal> ItemPedido::*;
using Proposta = std::optional<Decimal> BasesPropostas::*;

// The column that keeps each proposal of a row, beside its base: a base the clerk typed leaves its
// values to be worked out from it. The ST and the Simples Nacional credit live where the item's
// situation keeps them and are handled apart.
struct ColunaProposta {
    Proposta proposta;
    Coluna coluna;
    const char *nome;
};
// The bases the clerk may type over, the others then worked out from them (EntradaBases).
struct BaseDigitavel {
    ColunaProposta coluna;
    std::optional<Decimal> EntradaBases::*digitada;
};
const BaseDigitavel kBasesDigitaveis[] = {
    {{&BasesPropostas::baseICMS, &ItemPedido::BASE_ICMS, "vBC"}, &EntradaBases::baseICMSDigitada},
    {{&BasesPropostas::baseFCP, &ItemPedido::BASE_FCP, "vBCFCP"}, &EntradaBases::baseFCPDigitada},
    {{&BasesPropostas::baseFCPST, &ItemPedido::BASE_FCPST, "vBCFCPST"}, &EntradaBases::baseFCPSTDigitada},
    {{&BasesPropostas::baseIBSCBS, &ItemPedido::IBSCBS_VBC, "vBC do IBS/CBS"}, &EntradaBases::baseIBSCBSDigitada},
};
const ColunaProposta kBases[] = {
    {&BasesPropostas::baseIPI, &ItemPedido::BASE_IPI, "vBC do IPI"},
    {&BasesPropostas::basePIS, &ItemPedido::VALOR_BC_PIS, "vBC do PIS"},
    {&BasesPropostas::quantidadePIS, &ItemPedido::QTD_BC_PIS, "qBCProd do PIS"},
    {&BasesPropostas::baseCOFINS, &ItemPedido::VALOR_BC_COFINS, "vBC da COFINS"},
    {&BasesPropostas::quantidadeCOFINS, &ItemPedido::QTD_BC_COFINS, "qBCProd da COFINS"},
    {&BasesPropostas::baseUFDestino, &ItemPedido::BASE_ICMS_UFDEST, "vBCUFDest"},
};
const ColunaProposta kValores[] = {
    {&BasesPropostas::valorICMS, &ItemPedido::VALOR_ICMS, "vICMS"},
    {&BasesPropostas::valorICMSOperacao, &ItemPedido::VALOR_ICMS_OP, "vICMSOp"},
    {&BasesPropostas::valorICMSDiferido, &ItemPedido::VALOR_ICMS_DIF, "vICMSDif"},
    {&BasesPropostas::valorFCP, &ItemPedido::VALOR_FCP, "vFCP"},
    {&BasesPropostas::valorFCPST, &ItemPedido::VALOR_FCPST, "vFCPST"},
    {&BasesPropostas::valorIPI, &ItemPedido::VALOR_IPI, "vIPI"},
    {&BasesPropostas::valorPIS, &ItemPedido::VALOR_PIS, "vPIS"},
    {&BasesPropostas::valorCOFINS, &ItemPedido::VALOR_COFINS, "vCOFINS"},
    {&BasesPropostas::valorUFDestino, &ItemPedido::VALOR_ICMS_UFDEST, "vICMSUFDest"},
    {&BasesPropostas::valorFCPUFDestino, &ItemPedido::VALOR_FCP_UFDEST, "vFCPUFDest"},
    {&BasesPropostas::valorUFRemetente, &ItemPedido::VALOR_ICMS_UFREMET, "vICMSUFRemet"},
    {&BasesPropostas::valorIBSUF, &ItemPedido::IBSUF_VALOR, "vIBSUF"},
    {&BasesPropostas::valorIBSMun, &ItemPedido::IBSMUN_VALOR, "vIBSMun"},
    {&BasesPropostas::valorCBS, &ItemPedido::CBS_VALOR, "vCBS"},
    {&BasesPropostas::diferidoIBSUF, &ItemPedido::IBSUF_VDIF, "vDif do IBS da UF"},
    {&BasesPropostas::diferidoIBSMun, &ItemPedido::IBSMUN_VDIF, "vDif do IBS do município"},
    {&BasesPropostas::diferidoCBS, &ItemPedido::CBS_VDIF, "vDif da CBS"},
};

Decimal Valor(const std::optional<Decimal> &v) { return v.value_or(Decimal()); }

// A row's value is what was proposed for it where it is empty or equal to that proposal.
bool ComoProposto(const std::optional<Decimal> &linha, const std::optional<Decimal> &proposto) {
    return !linha || !proposto || *linha == *proposto;
}

// One row proposed again: its proposals with the share it had tell what the clerk typed. A base
// typed over its proposal stays (its values worked out from it) unless the clerk asks for it to be
// worked out again.
class Reproposta {
public:
    Reproposta(ItemPedido &item, const EntradaBases &entrada, const Decimal &freteAntes, const Decimal &frete,
               bool recalcular)
        : item_(item), recalcular_(recalcular) {
        EntradaBases antes = entrada;
        antes.frete = freteAntes;
        EntradaBases agora = entrada;
        agora.frete = frete;
        anteriorSemDigitadas_ = ProporBases(antes);
        novaSemDigitadas_ = ProporBases(agora);
        if (!recalcular_) {
            const ValoresST st = ValoresSTDoItem(item_);
            auto digitada = [&](const std::optional<Decimal> &linha, Proposta proposta,
                                std::optional<Decimal> EntradaBases::*campo) {
                if (ComoProposto(linha, anteriorSemDigitadas_.*proposta)) return;
                antes.*campo = linha;
                agora.*campo = linha;
            };
            for (const BaseDigitavel &b : kBasesDigitaveis) digitada(item_.*b.coluna.coluna, b.coluna.proposta, b.digitada);
            digitada(st.base, &BasesPropostas::baseST, &EntradaBases::baseSTDigitada);
        }
        anterior_ = ProporBases(antes);
        nova_ = ProporBases(agora);
    }

    // Where the proposal changed, a column that still shows the one before takes the new one; the
    // others are named in `digitados` where they differ from it, and take it only when asked to.
    void aplicar(const QString &rotulo, QStringList &digitados) {
        auto decidir = [&](std::optional<Decimal> &linha, const std::optional<Decimal> &anterior,
                           const std::optional<Decimal> &nova, const char *nome) {
            if (!nova || nova == anterior || (linha && *linha == *nova)) return;
            if (ComoProposto(linha, anterior) || recalcular_) {
                linha = nova;
            } else {
                digitados << QStringLiteral("%1: %2").arg(rotulo, QString::fromLatin1(nome));
            }
        };
        for (const BaseDigitavel &b : kBasesDigitaveis) {
            const ColunaProposta &c = b.coluna;
            decidir(item_.*c.coluna, anteriorSemDigitadas_.*c.proposta, novaSemDigitadas_.*c.proposta, c.nome);
        }
        for (const ColunaProposta &c : kBases) decidir(item_.*c.coluna, anterior_.*c.proposta, nova_.*c.proposta, c.nome);
        for (const ColunaProposta &c : kValores)
            decidir(item_.*c.coluna, anterior_.*c.proposta, nova_.*c.proposta, c.nome);
        ValoresST st = ValoresSTDoItem(item_);
        const ValoresST guardado = st;
        decidir(st.base, anteriorSemDigitadas_.baseST, novaSemDigitadas_.baseST, "vBCST");
        decidir(st.valor, anterior_.valorST, nova_.valorST, "vICMSST");
        if (st.base != guardado.base || st.valor != guardado.valor) GuardarValoresST(item_, st);
        const ColunasCredito credito = ColunasCreditoSN(item_);
        decidir(item_.*credito.valor, anterior_.valorCreditoSN, nova_.valorCreditoSN, "vCredICMSSN");
    }

private:
    ItemPedido &item_;
    bool recalcular_;
    BasesPropostas anteriorSemDigitadas_, novaSemDigitadas_, anterior_, nova_;
};

}  // namespace

EntradaBases EntradaDoItem(const ItemPedido &item, const DestinoPropostas &destino) {
    EntradaBases e;
    e.situacaoICMS = item.S_TRIB;
    e.quantidade = Valor(item.QUANTIDADE);
    e.valorProduto = Valor(item.SUBTOTAL);
    e.desconto = Valor(item.VALOR_DESCONTO);
    e.outras = Valor(item.VALOR_OUTROS);
    e.consumidorFinal = destino.consumidorFinal;
    e.contribuicaoSemICMS = destino.contribuicaoSemICMS;
    e.reducaoICMS = Valor(item.PERC_REDBC ? item.PERC_REDBC : item.ICMSSN_PREDBC);
    e.aliquotaICMS = Valor(item.ALIQUOTA_ICMS);
    e.diferimento = Valor(item.PERC_DIF);
    e.aliquotaCreditoSN = Valor(item.*ColunasCreditoSN(item).aliquota);
    const ValoresST st = ValoresSTDoItem(item);
    e.modalidadeST = st.modalidade;
    e.margemST = Valor(st.margem);
    e.reducaoST = Valor(st.reducao);
    e.aliquotaST = Valor(st.aliquota);
    e.pautaST = Valor(item.PAUTA_ST);
    e.aliquotaFCP = Valor(item.PERC_FCP);
    e.aliquotaFCPST = Valor(item.PERC_FCPST);
    e.situacaoIPI = item.CST_IPI;
    e.aliquotaIPI = Valor(item.ALIQUOTA_IPI);
    e.situacaoPIS = item.CST_PIS;
    e.aliquotaPIS = Valor(item.ALIQ_PIS);
    e.aliquotaPISReais = Valor(item.VALOR_ALIQ_PIS);
    e.situacaoCOFINS = item.CST_COFINS;
    e.aliquotaCOFINS = Valor(item.ALIQ_COFINS);
    e.aliquotaCOFINSReais = Valor(item.VALOR_ALIQ_COFINS);
    e.partilhaDestino = destino.partilhaDestino;
    e.aliquotaInterna = Valor(item.PERC_ICMS_UFDEST);
    e.aliquotaInterestadual = Valor(item.PERC_ICMS_INTER);
    e.aliquotaFCPDestino = Valor(item.PERC_FCP_UFDEST);
    e.importacao = Valor(item.VALOR_II);
    // The row keeps the IBS and CBS rates it was proposed with (the year's, or typed): a row with
    // them is taxed at them; one without carries none.
    if (item.CBS_PALIQ && item.IBSUF_PALIQ && item.IBSMUN_PALIQ)
        e.aliquotasIBSCBS = AliquotasIBSCBS{0, *item.CBS_PALIQ, *item.IBSUF_PALIQ, *item.IBSMUN_PALIQ};
    e.reducaoIBSUF = item.IBSUF_PREDALIQ;
    e.reducaoIBSMun = item.IBSMUN_PREDALIQ;
    e.reducaoCBS = item.CBS_PREDALIQ;
    e.diferimentoIBSUF = item.IBSUF_PDIF;
    e.diferimentoIBSMun = item.IBSMUN_PDIF;
    e.diferimentoCBS = item.CBS_PDIF;
    return e;
}

QList<BasesPropostas> ProporBasesDoPedido(QList<EntradaBases> itens, const Decimal &frete) {
    // The freight the seller charges belongs to the ICMS base of the goods it carries (LC 87/96
    // art. 13 § 1º, II, "b"), each item its share: the very share its det's vFrete carries.
    QList<Decimal> valores;
    for (const EntradaBases &e : itens) valores << e.valorProduto;
    const QList<Decimal> fretes = RateioFrete(frete, valores);
    QList<BasesPropostas> propostas;
    for (qsizetype i = 0; i < itens.size(); ++i) {
        itens[i].frete = fretes[i];
        propostas << ProporBases(itens[i]);
    }
    return propostas;
}

QList<Decimal> FretesDasLinhas(const QList<ItemPedido> &itens, const Decimal &frete) {
    QList<Decimal> valores;
    for (const ItemPedido &item : itens) valores << Valor(item.SUBTOTAL);
    return RateioFrete(frete, valores);
}

PedidoReproposto ProporNovamente(QList<ItemPedido> itens, const QList<std::optional<Decimal>> &fretesAntes,
                                 const Decimal &frete, const DestinoPropostas &destino, bool recalcularDigitados) {
    PedidoReproposto r;
    r.fretes = FretesDasLinhas(itens, frete);
    for (qsizetype i = 0; i < itens.size(); ++i) {
        const Decimal antes = fretesAntes.value(i).value_or(r.fretes[i]);
        Reproposta(itens[i], EntradaDoItem(itens[i], destino), antes, r.fretes[i], recalcularDigitados)
            .aplicar(QStringLiteral("Item %1").arg(i + 1), r.digitados);
    }
    r.itens = std::move(itens);
    return r;
}

EntradaBases EntradaDoEditor(const ValoresItem &v, const DestinoPropostas &destino) {
    EntradaBases e;
    e.situacaoICMS = v.SituacaoICMS;
    e.quantidade = v.Quantidade;
    e.valorProduto = (v.Preco ? PrecoUnitario::vezes(v.Quantidade, *v.Preco, 2)
                              : Decimal::product(v.Quantidade, v.Valor_Produto, 2))
                         .value_or(Decimal());
    e.desconto = v.Valor_Desc;
    e.outras = v.Valor_Outros;
    e.consumidorFinal = destino.consumidorFinal;
    e.contribuicaoSemICMS = destino.contribuicaoSemICMS;
    e.reducaoICMS = v.Perc_RedBC;
    e.aliquotaICMS = v.Aliquota_ICMS;
    e.diferimento = v.Perc_Dif;
    e.aliquotaCreditoSN = v.Perc_CredSN;
    e.modalidadeST = v.ModalidadeST;
    e.margemST = v.MargemST;
    e.reducaoST = v.ReducaoST;
    e.aliquotaST = v.Aliquota_ICMSST;
    e.pautaST = v.Pauta_ST;
    e.aliquotaFCP = v.Perc_FCP;
    e.aliquotaFCPST = v.Perc_FCPST;
    e.situacaoIPI = v.SituacaoIPI;
    e.aliquotaIPI = v.Aliquota_IPI;
    e.situacaoPIS = v.SituacaoPIS;
    e.aliquotaPIS = v.Aliquota_PIS;
    e.aliquotaPISReais = v.Valor_Aliq_PIS;
    e.situacaoCOFINS = v.SituacaoCOFINS;
    e.aliquotaCOFINS = v.Aliquota_COFINS;
    e.aliquotaCOFINSReais = v.Valor_Aliq_COFINS;
    e.partilhaDestino = destino.partilhaDestino;
    e.aliquotaInterna = v.Perc_ICMS_UFDest;
    e.aliquotaInterestadual = v.Perc_ICMS_Inter;
    e.aliquotaFCPDestino = v.Perc_FCP_UFDest;
    e.importacao = v.Valor_II;
    e.aliquotasIBSCBS = v.Aliquotas_IBSCBS;
    e.reducaoIBSUF = v.Reducao_IBSUF;
    e.reducaoIBSMun = v.Reducao_IBSMun;
    e.reducaoCBS = v.Reducao_CBS;
    e.diferimentoIBSUF = v.Diferimento_IBSUF;
    e.diferimentoIBSMun = v.Diferimento_IBSMun;
    e.diferimentoCBS = v.Diferimento_CBS;
    e.baseIBSCBSDigitada = v.Base_IBSCBS_Digitada;
    return e;
}

BasesPropostas ProporItemDoEditor(const ValoresItem &item, const QList<ItemPedido> &pedido, const Decimal &frete,
                                  const DestinoPropostas &destino) {
    QList<EntradaBases> entradas{EntradaDoEditor(item, destino)};
    for (const ItemPedido &linha : pedido) entradas << EntradaDoItem(linha, destino);
    return ProporBasesDoPedido(entradas, frete).constFirst();
}

CalculoDoEditor CalcularItemDoEditor(CampoItem campo, ValoresItem &item, bool alterado,
                                     const QList<ItemPedido> &pedido, const Decimal &frete,
                                     const DestinoPropostas &destino) {
    CalculoDoEditor calculo;
    calculo.marcas = Calcula_TotalItem(campo, item, alterado);
    calculo.propostas = ProporItemDoEditor(item, pedido, frete, destino);
    return calculo;
}
