#include "engine/invoice/bases_propostas.h"

#include "engine/invoice/campos_icms.h"
#include "engine/invoice/tax_groups.h"
#include "engine/invoice/tax_situations.h"

#include <algorithm>

// Every amount is worked out exactly from the item's values and rounded to the cent once, half away
// from zero as every value of the document is; a value is worked out from its rounded base, as the
// document shows both and the authority checks one against the other.

namespace {

__extension__ using Largo = __int128;

// Units of Decimal in 100 %: a rate of 18 is 180 000 units.
constexpr Largo kCemPorCento = 100 * 10000;
// Units of Decimal in a cent.
constexpr Largo kCentavo = 100;

// numerador ÷ denominador (denominador > 0) as a Decimal of whole cents, where the fraction gives
// Decimal units.
Decimal EmCentavos(Largo numerador, Largo denominador) {
    const Largo d = denominador * kCentavo;
    const Largo metade = d / 2;
    const Largo centavos = numerador >= 0 ? (numerador + metade) / d : -((-numerador + metade) / d);
    return Decimal::fromUnits(qint64(centavos * kCentavo));
}

Decimal NaoNegativo(Decimal valor) { return std::max(valor, Decimal()); }

// base × taxa %, in cents.
Decimal Aplicar(Decimal base, Decimal taxa) { return EmCentavos(Largo(base.units()) * taxa.units(), kCemPorCento); }

// The base less `reducao` % of it, in cents.
Decimal Reduzir(Decimal base, Decimal reducao) {
    return EmCentavos(Largo(base.units()) * (kCemPorCento - reducao.units()), kCemPorCento);
}

struct ICMSProprio {
    Decimal base, valor, fcp;
};

// The rate less `reducao` % of it (gRed's pAliqEfet), to the four decimals the layout gives it.
Decimal Efetiva(Decimal aliquota, Decimal reducao) {
    const Largo numerador = Largo(aliquota.units()) * (kCemPorCento - reducao.units());
    const Largo metade = kCemPorCento / 2;
    return Decimal::fromUnits(qint64(numerador >= 0 ? (numerador + metade) / kCemPorCento
                                                    : -((-numerador + metade) / kCemPorCento)));
}

// One of gIBSUF, gIBSMun and gCBS: its rate, gRed where the situation reduces, gDif where it defers,
// and its value over the base at the effective rate.
struct TributoIBSCBS {
    std::optional<Decimal> BasesPropostas::*aliquota, BasesPropostas::*reducao, BasesPropostas::*efetiva,
        BasesPropostas::*diferido, BasesPropostas::*valor;
    Decimal AliquotasIBSCBS::*taxa;
    std::optional<Decimal> EntradaBases::*reducaoDada, EntradaBases::*diferimentoDado;
};
const TributoIBSCBS kTributosIBSCBS[] = {
    {&BasesPropostas::aliquotaIBSUF, &BasesPropostas::reducaoIBSUF, &BasesPropostas::efetivaIBSUF,
     &BasesPropostas::diferidoIBSUF, &BasesPropostas::valorIBSUF, &AliquotasIBSCBS::pIBSUF,
     &EntradaBases::reducaoIBSUF, &EntradaBases::diferimentoIBSUF},
    {&BasesPropostas::aliquotaIBSMun, &BasesPropostas::reducaoIBSMun, &BasesPropostas::efetivaIBSMun,
     &BasesPropostas::diferidoIBSMun, &BasesPropostas::valorIBSMun, &AliquotasIBSCBS::pIBSMun,
     &EntradaBases::reducaoIBSMun, &EntradaBases::diferimentoIBSMun},
    {&BasesPropostas::aliquotaCBS, &BasesPropostas::reducaoCBS, &BasesPropostas::efetivaCBS,
     &BasesPropostas::diferidoCBS, &BasesPropostas::valorCBS, &AliquotasIBSCBS::pCBS, &EntradaBases::reducaoCBS,
     &EntradaBases::diferimentoCBS},
};

// IBS and CBS of an item whose situation taxes (gIBSCBS), over the other proposals of the item.
void ProporIBSCBS(const EntradaBases &e, BasesPropostas &p) {
    // The base is the value of the operation less the taxes the authority's rule names: technical
    // note 2025.002-RTC, field UB16 (vBC) and its validation rule, vBC = vProd + vServ + vFrete +
    // vSeg + vOutro + vII - vDesc - vPIS - vCOFINS - vICMS - vICMSUFDest - vFCP - vFCPUFDest -
    // vICMSMono - vISSQN (Lei Complementar 214/2025 art. 12 § 2º leaves those taxes out of the
    // base while they last, the IPI and the ST withheld for others too). The items here are goods
    // (no vServ, no ISSQN, no monophasic ICMS), and the insurance of the order is not shared into
    // the items' dets, so only the freight share enters beside vOutro. 2026, the test year, takes
    // the same base.
    const Decimal deduzidos = p.valorPIS.value_or(Decimal()) + p.valorCOFINS.value_or(Decimal()) +
                              p.valorICMS.value_or(Decimal()) + p.valorUFDestino.value_or(Decimal()) +
                              p.valorFCP.value_or(Decimal()) + p.valorFCPUFDestino.value_or(Decimal());
    const Decimal operacao = e.valorProduto + e.frete + e.seguro + e.outras + e.importacao - e.desconto;
    const Decimal base = e.baseIBSCBSDigitada.value_or(NaoNegativo(operacao - deduzidos));
    p.baseIBSCBS = base;
    // gRed: the classification's reduction gives the effective rate, rate × (1 − pRedAliq/100);
    // each tax is the base at the effective rate (the rate itself where nothing is reduced),
    // rounded to the cent.
    Decimal ibs;
    for (const TributoIBSCBS &t : kTributosIBSCBS) {
        const Decimal aliquota = (*e.aliquotasIBSCBS).*t.taxa;
        const std::optional<Decimal> reducao = e.*t.reducaoDada;
        const Decimal efetiva = reducao ? Efetiva(aliquota, *reducao) : aliquota;
        p.*t.aliquota = aliquota;
        if (reducao) {
            p.*t.reducao = *reducao;
            p.*t.efetiva = efetiva;
        }
        Decimal valor = Aplicar(base, efetiva);
        // gDif (situations 510 and 515; NT 2025.002-RTC, gDif of gIBSUF UB17, gIBSMun UB36 and gCBS):
        // vDif is the tax before the deferral, the base at the effective rate, times pDif/100, rounded
        // once to the cent; the group's value (vIBSUF, vIBSMun, vCBS) is that tax less vDif.
        if (const std::optional<Decimal> pDif = e.*t.diferimentoDado) {
            const Decimal diferido =
                EmCentavos(Largo(base.units()) * efetiva.units() * pDif->units(), kCemPorCento * kCemPorCento);
            p.*t.diferido = diferido;
            valor = valor - diferido;
        }
        p.*t.valor = valor;
        if (t.taxa != &AliquotasIBSCBS::pCBS) ibs = ibs + valor;
    }
    p.valorIBS = ibs;
}

}  // namespace

BasesPropostas ProporBases(const EntradaBases &e) {
    BasesPropostas p;
    const QString &cst = e.situacaoICMS;

    // The value of the operation: the goods less the unconditional discount, plus what the buyer
    // pays besides them (freight, insurance, other expenses): the ICMS base of LC 87/96 art. 13
    // § 1º, and the same sum the Manual de Orientação do Contribuinte adds up into vNF.
    const Decimal operacao = NaoNegativo(e.valorProduto - e.desconto + e.frete + e.seguro + e.outras);

    // IPI: over the value of the operation, freight and the other charges to the buyer included
    // (RIPI, Decreto 7.212/2010 art. 190 § 1º) and the unconditional discount left out (STF, RE
    // 567.935); only the situations of the IPITrib group (00, 49, 50, 99) are taxed, the others
    // carry no base.
    Decimal ipi;
    if (GrupoDoIPI(e.situacaoIPI) == GrupoIPI::Tributado) {
        p.baseIPI = operacao;
        ipi = Aplicar(operacao, e.aliquotaIPI);
        p.valorIPI = ipi;
    }

    // The ICMS fields the situation's group holds in any layout (the FCP too); none before one is
    // chosen.
    const QList<CampoICMS> campos = cst.trimmed().isEmpty() ? QList<CampoICMS>{} : CamposDoICMSNosLeiautes(cst);
    const GrupoImposto *grupoICMS = GrupoDaSituacao(Tributo::ICMS, cst);
    const auto proposto = [](Quando quando, const Decimal &digitado) {
        return quando == Quando::Sempre || (quando == Quando::SeDigitado && !digitado.isZero());
    };

    // ICMS: the value of the operation, plus the IPI when the buyer is a final consumer (the IPI
    // stays out only between contributors, for resale or industrialisation: LC 87/96 art. 13 § 2),
    // less the reduction of the situations that have one (pRedBC of 20, 51, 70, 90, 900).
    const Decimal baseBruta = operacao + (e.consumidorFinal ? ipi : Decimal());
    const Decimal basePropria = campos.contains(CampoICMS::ReducaoBC) ? Reduzir(baseBruta, e.reducaoICMS) : baseBruta;
    const bool temICMSProprio = campos.contains(CampoICMS::BaseICMS);
    const bool temFCPProprio = campos.contains(CampoICMS::AliquotaFCP);
    const bool temBaseFCP = campos.contains(CampoICMS::BaseFCP);  // ICMS00 holds no vBCFCP

    ICMSProprio proprio;
    if (temICMSProprio) {
        proprio.base = e.baseICMSDigitada.value_or(basePropria);
        proprio.valor = Aplicar(proprio.base, e.aliquotaICMS);
        p.baseICMS = proprio.base;
        // The deferral (51, and 90 when a deferral is typed) shows the operation's ICMS, the
        // deferred part (pDif of it) and the rest, which is what is charged now (Manual de
        // Orientação do Contribuinte, groups ICMS51 and ICMS90: vICMS = vICMSOp − vICMSDif).
        if (grupoICMS && proposto(grupoICMS->diferimento, e.diferimento)) {
            const Decimal diferido = Aplicar(proprio.valor, e.diferimento);
            p.valorICMSOperacao = proprio.valor;
            p.valorICMSDiferido = diferido;
            proprio.valor = proprio.valor - diferido;
        }
        p.valorICMS = proprio.valor;
    } else if (grupoICMS && grupoICMS->stDeduzOperacaoPropria) {
        // The Simples Nacional shows no own ICMS, but the substitution deducts what the own
        // operation would pay at the interstate or internal rate.
        proprio.valor = Aplicar(baseBruta, e.aliquotaICMS);
    }

    // The credit a buyer of a Simples Nacional business may take (LC 123/2006 art. 23 §§ 1º-2º,
    // Resolução CGSN 140/2018 art. 60): the issuer's effective ICMS rate in the Simples over the
    // value of the operation. 900 shows it only where a rate is typed.
    if (grupoICMS && proposto(grupoICMS->creditoSN, e.aliquotaCreditoSN)) {
        p.valorCreditoSN = Aplicar(operacao, e.aliquotaCreditoSN);
    }

    // FCP (NT 2016.002): over the ICMS base unless one of its own is typed, at its own rate; left
    // out when no rate is typed.
    if (temFCPProprio && !e.aliquotaFCP.isZero()) {
        const Decimal baseFCP = temBaseFCP ? e.baseFCPDigitada.value_or(proprio.base) : proprio.base;
        if (temBaseFCP) p.baseFCP = baseFCP;
        proprio.fcp = Aplicar(baseFCP, e.aliquotaFCP);
        p.valorFCP = proprio.fcp;
    }

    // ICMS ST, by the base mode (modBCST): 4 the value of the operation with the IPI, raised by the
    // added-value margin (MVA); 0 to 3 and 5 the price the list or the state fixes per unit
    // (preço tabelado, listas negativa/positiva/neutra, pauta) times the quantity; 6 the value of
    // the operation, as the layout's modBCST lists them. Then the ST reduction (pRedBCST). The tax
    // withheld is the ST rate over that base less the ICMS of the own operation (none for 30, whose
    // own operation is exempt), never below zero.
    if (campos.contains(CampoICMS::GrupoST) && e.modalidadeST >= 0 && e.modalidadeST <= 6) {
        const Decimal operacaoComIPI = operacao + ipi;
        Decimal baseST;
        if (e.modalidadeST == 4) {
            baseST = EmCentavos(Largo(operacaoComIPI.units()) * (kCemPorCento + e.margemST.units()) *
                                    (kCemPorCento - e.reducaoST.units()),
                                kCemPorCento * kCemPorCento);
        } else if (e.modalidadeST == 6) {
            baseST = Reduzir(operacaoComIPI, e.reducaoST);
        } else {
            // quantity × unit price, both in Decimal units, then the reduction.
            baseST = EmCentavos(Largo(e.quantidade.units()) * e.pautaST.units() * (kCemPorCento - e.reducaoST.units()),
                                Largo(10000) * kCemPorCento);
        }
        if (e.baseSTDigitada) baseST = *e.baseSTDigitada;
        p.baseST = baseST;
        p.valorST = NaoNegativo(Aplicar(baseST, e.aliquotaST) - proprio.valor);
        // FCP ST: over the ST base, less the FCP the own operation already shows, the same way the
        // ST deducts the own ICMS (NT 2016.002, groups ICMS10, ICMS70 and ICMS90 hold both).
        if (!e.aliquotaFCPST.isZero()) {
            const Decimal baseFCPST = e.baseFCPSTDigitada.value_or(baseST);
            p.baseFCPST = baseFCPST;
            p.valorFCPST = NaoNegativo(Aplicar(baseFCPST, e.aliquotaFCPST) - proprio.fcp);
        }
    }

    // PIS and COFINS. The document's vBC is the contribution's base for the item's revenue: the
    // value of the operation, freight, insurance and other expenses billed to the buyer included, as
    // they are revenue of the seller (Lei 10.637/2002 art. 1º and Lei 10.833/2003 art. 1º: the total
    // of the revenues; Solução de Consulta COSIT 130/2018 keeps the freight charged in the invoice in
    // the base). Under the issuer's convention without the ICMS, the ICMS the invoice shows for the
    // item is left out, its FCP included (an addition to the ICMS rate): since the STF's judgment of
    // RE 574.706 (final in 2021, PGFN Parecer SEI 7698/2021) that ICMS is no revenue of the seller.
    // Only the ICMS shown: a Simples Nacional item whose own ICMS is merely deducted from its ST
    // shows none, and the deferred part of 51 is not charged. 01/02 by rate, 03 by quantity
    // (vAliqProd per unit), 04 to 09 carry no value, 49 to 99 by quantity where an amount per unit
    // is typed, by rate otherwise (the document's PISOutr/COFINSOutr holds either).
    const Decimal icmsNaNota = p.valorICMS.value_or(Decimal()) + p.valorFCP.value_or(Decimal());
    const Decimal baseContribuicao = NaoNegativo(operacao - (e.contribuicaoSemICMS ? icmsNaNota : Decimal()));
    const auto contribuicao = [&](const QString &situacao, Decimal aliquota, Decimal aliquotaReais,
                                  std::optional<Decimal> &base, std::optional<Decimal> &quantidade,
                                  std::optional<Decimal> &valor) {
        const GrupoContribuicao grupo = GrupoDaContribuicao(situacao);
        if (grupo == GrupoContribuicao::Quantidade || (grupo == GrupoContribuicao::Outras && !aliquotaReais.isZero())) {
            quantidade = e.quantidade;
            valor = EmCentavos(Largo(e.quantidade.units()) * aliquotaReais.units(), 10000);
        } else if (grupo == GrupoContribuicao::Aliquota || grupo == GrupoContribuicao::Outras) {
            base = baseContribuicao;
            valor = Aplicar(baseContribuicao, aliquota);
        }
    };
    contribuicao(e.situacaoPIS, e.aliquotaPIS, e.aliquotaPISReais, p.basePIS, p.quantidadePIS, p.valorPIS);
    contribuicao(e.situacaoCOFINS, e.aliquotaCOFINS, e.aliquotaCOFINSReais, p.baseCOFINS, p.quantidadeCOFINS,
                 p.valorCOFINS);

    // ICMSUFDest (NT 2015.003, EC 87/2015): an interstate sale to a final consumer who pays no
    // ICMS. The base is the operation's ICMS base; the destination's share is its internal rate
    // less the interstate one over that base, all of it to the destination since 2019
    // (pICMSInterPart 100), none left to the sender; the destination's FCP at its own rate.
    if (e.partilhaDestino) {
        const Decimal base = p.baseICMS.value_or(baseBruta);
        p.baseUFDestino = base;
        p.valorUFDestino = NaoNegativo(Aplicar(base, e.aliquotaInterna - e.aliquotaInterestadual));
        p.valorFCPUFDestino = Aplicar(base, e.aliquotaFCPDestino);
        p.valorUFRemetente = Decimal();
    }

    if (e.aliquotasIBSCBS) ProporIBSCBS(e, p);
    return p;
}
