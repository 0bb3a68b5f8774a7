// The taxes of one item, by the tax situation codes stored with it. Nothing is computed here: the
// groups are chosen by code and filled with the stored values.
#include "engine/generation/generation_stages.h"
#include "engine/invoice/tax_groups.h"
#include "engine/invoice/tax_situations.h"
#include "engine/text_helpers.h"
#include "nfe_model/xml_node.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace {

// A situation code as the layout wants it: the stored text trimmed, with a zero on the left where
// the layout takes two digits ("1" is "01").
QString Situacao(const LinhaItem &item, QString ItemPedido::*coluna) {
    return CompletarZerosEsquerda(item.Limpo(coluna, u'N', 2), 2);
}

// A base mode written only when one is chosen ("-1" stands for none).
bool ModalidadeEscolhida(const LinhaItem &item, const LinhaItem::Membro &coluna) {
    const QString modalidade = item.Texto(coluna).trimmed();
    return !modalidade.isEmpty() && modalidade != QLatin1String("-1");
}

// How a group writes its ST amounts: ICMS10, 30, 70 and ICMSSN201 write NULL as an empty element,
// ICMSSN202 cannot do without them, ICMSSN900 leaves out what is NULL or zero (its base mode too,
// where none is chosen).
enum class PresencaST { Anulavel, Obrigatoria, Opcional };

// The item columns a group reads its ST mode, margin, reduction and rate from; its ST base and value
// come from ColunasICMS, as the totals sum them.
struct FonteST {
    LinhaItem::Membro modBCST;
    LinhaItem::MembroValor pMVAST;
    LinhaItem::MembroValor pRedBCST;
    LinhaItem::MembroValor pICMSST;
    PresencaST presenca;
};
const FonteST kST10{&ItemPedido::MODBCST, &ItemPedido::PERC_MVAST, &ItemPedido::PERC_REDBCST, &ItemPedido::ALIQ_ICMSST,
                    PresencaST::Anulavel};
// The ordinary ICMS columns of a 202 item carry its ST mode and rate.
const FonteST kSTSN202{&ItemPedido::MODBC_ICMS, &ItemPedido::ICMSSN_PMVAST, &ItemPedido::ICMSSN_PREDBCST,
                       &ItemPedido::ALIQUOTA_ICMS, PresencaST::Obrigatoria};
const FonteST kSTSN900{&ItemPedido::ICMSSN_MODBCST, &ItemPedido::ICMSSN_PMVAST, &ItemPedido::ICMSSN_PREDBCST,
                       &ItemPedido::ICMSSN_PICMSST, PresencaST::Opcional};

std::optional<QString> ValorST(const LinhaItem &item, LinhaItem::MembroValor coluna, const char *elemento,
                               PresencaST presenca) {
    switch (presenca) {
        case PresencaST::Anulavel:
            return item.NumeroAnulavel(coluna, elemento);
        case PresencaST::Obrigatoria:
            return item.Numero(coluna, elemento);
        case PresencaST::Opcional:
            return item.NumeroOpcional(coluna, elemento);
    }
    return std::nullopt;
}

bool Preenchido(const LinhaItem &item, LinhaItem::MembroValor coluna, const char *elemento) {
    return item.NumeroOpcional(coluna, elemento).has_value();
}

// The FCP members, each sequence only where its rate is typed (layout 4.00 alone has them); all of a
// sequence's members are then written, an empty one left for the layout check to name.
template <class G>
void EscreverFCP(G &g, const LinhaItem &item, Leiaute leiaute) {
    if (!FCPNoDocumento(item.Valor(&ItemPedido::PERC_FCP, "pFCP"), leiaute)) return;
    // ICMS00 has no base of its own for the FCP: it is the ICMS's.
    if constexpr (requires { g.Set_vBCFCP(QString()); })
        g.Set_vBCFCP(item.NumeroAnulavel(&ItemPedido::BASE_FCP, "vBCFCP"));
    g.Set_pFCP(item.Numero(&ItemPedido::PERC_FCP, "pFCP"));
    g.Set_vFCP(item.NumeroAnulavel(&ItemPedido::VALOR_FCP, "vFCP"));
}

template <class G>
void EscreverFCPST(G &g, const LinhaItem &item, Leiaute leiaute) {
    if (!FCPNoDocumento(item.Valor(&ItemPedido::PERC_FCPST, "pFCPST"), leiaute)) return;
    g.Set_vBCFCPST(item.NumeroAnulavel(&ItemPedido::BASE_FCPST, "vBCFCPST"));
    g.Set_pFCPST(item.Numero(&ItemPedido::PERC_FCPST, "pFCPST"));
    g.Set_vFCPST(item.NumeroAnulavel(&ItemPedido::VALOR_FCPST, "vFCPST"));
}

// The ST elements the groups with ST share, in the layout's order, with the FCP of the ST.
template <class G>
void EscreverST(G &g, const LinhaItem &item, const FonteST &fonte, const ColunasICMS &colunas, Leiaute leiaute) {
    if (fonte.presenca != PresencaST::Opcional || ModalidadeEscolhida(item, fonte.modBCST)) {
        g.Set_modBCST(item.Limpo(fonte.modBCST, u'N', 1));
    }
    if (const auto v = item.NumeroOpcional(fonte.pMVAST, "pMVAST")) g.Set_pMVAST(*v);
    if (const auto v = item.NumeroOpcional(fonte.pRedBCST, "pRedBCST")) g.Set_pRedBCST(*v);
    if (const auto v = ValorST(item, colunas.vBCST, "vBCST", fonte.presenca)) g.Set_vBCST(*v);
    if (const auto v = ValorST(item, fonte.pICMSST, "pICMSST", fonte.presenca)) g.Set_pICMSST(*v);
    if (const auto v = ValorST(item, colunas.vICMSST, "vICMSST", fonte.presenca)) g.Set_vICMSST(*v);
    EscreverFCPST(g, item, leiaute);
}

// The item's own ICMS of 20 and 70: every member required.
template <class G>
void EscreverICMSReduzido(G &g, const LinhaItem &item, const ColunasICMS &colunas) {
    g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
    g.Set_pRedBC(item.NumeroAnulavel(&ItemPedido::PERC_REDBC, "pRedBC"));
    g.Set_vBC(item.NumeroAnulavel(colunas.vBC, "vBC"));
    g.Set_pICMS(item.NumeroAnulavel(&ItemPedido::ALIQUOTA_ICMS, "pICMS"));
    g.Set_vICMS(item.NumeroAnulavel(colunas.vICMS, "vICMS"));
}

// The relief and its reason, where a value is typed. The invoice total subtracts it (vNF), which
// layout 4.00 asks to be said on the item (indDeduzDeson).
template <class G>
void EscreverDesoneracao(G &g, const LinhaItem &item, const ColunasICMS &colunas, Leiaute leiaute) {
    const std::optional<QString> valor = item.NumeroOpcional(colunas.vICMSDeson, "vICMSDeson");
    if (!valor) return;
    g.Set_vICMSDeson(*valor);
    g.Set_motDesICMS(item.Limpo(&ItemPedido::MOT_DES_ICMS, u'N', 2));
    if (leiaute == Leiaute::V400) g.Set_indDeduzDeson(QStringLiteral("1"));
}

// The ICMS charged before by substitution (60, 500), where its base or value is typed, and its FCP.
template <class G>
void EscreverRetido(G &g, const LinhaItem &item, Leiaute leiaute) {
    const bool v400 = leiaute == Leiaute::V400;
    const ItemPedido &r = item.Registro();
    if (r.VALOR_BCST_RET || r.VALOR_ICMSST_RET || (v400 && (r.PERC_ST_RET || r.VALOR_ICMS_SUBSTITUTO))) {
        g.Set_vBCSTRet(item.NumeroAnulavel(&ItemPedido::VALOR_BCST_RET, "vBCSTRet"));
        if (v400) {
            g.Set_pST(item.NumeroAnulavel(&ItemPedido::PERC_ST_RET, "pST"));
            if (const auto v = item.NumeroOpcional(&ItemPedido::VALOR_ICMS_SUBSTITUTO, "vICMSSubstituto"))
                g.Set_vICMSSubstituto(*v);
        }
        g.Set_vICMSSTRet(item.NumeroAnulavel(&ItemPedido::VALOR_ICMSST_RET, "vICMSSTRet"));
    }
    if (!FCPNoDocumento(item.Valor(&ItemPedido::PERC_FCPST_RET, "pFCPSTRet"), leiaute)) return;
    g.Set_vBCFCPSTRet(item.NumeroAnulavel(&ItemPedido::BASE_FCPST_RET, "vBCFCPSTRet"));
    g.Set_pFCPSTRet(item.Numero(&ItemPedido::PERC_FCPST_RET, "pFCPSTRet"));
    g.Set_vFCPSTRet(item.NumeroAnulavel(&ItemPedido::VALOR_FCPST_RET, "vFCPSTRet"));
}

// 51: every member optional, each left out when empty or zero.
void EscreverICMS51(IXMLICMS51 &g, const LinhaItem &item, const ColunasICMS &colunas, Leiaute leiaute) {
    if (ModalidadeEscolhida(item, &ItemPedido::MODBC_ICMS)) g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
    const std::pair<LinhaItem::MembroValor, const char *> membros[] = {
        {&ItemPedido::PERC_REDBC, "pRedBC"}, {colunas.vBC, "vBC"},           {&ItemPedido::ALIQUOTA_ICMS, "pICMS"},
        {&ItemPedido::VALOR_ICMS_OP, "vICMSOp"}, {&ItemPedido::PERC_DIF, "pDif"}, {&ItemPedido::VALOR_ICMS_DIF, "vICMSDif"},
        {colunas.vICMS, "vICMS"}};
    using Setter = void (IXMLICMS51::*)(const QString &);
    const Setter setters[] = {&IXMLICMS51::Set_pRedBC, &IXMLICMS51::Set_vBC,  &IXMLICMS51::Set_pICMS,
                              &IXMLICMS51::Set_vICMSOp, &IXMLICMS51::Set_pDif, &IXMLICMS51::Set_vICMSDif,
                              &IXMLICMS51::Set_vICMS};
    for (std::size_t i = 0; i < std::size(membros); ++i) {
        if (const auto v = item.NumeroOpcional(membros[i].first, membros[i].second)) (g.*setters[i])(*v);
    }
    EscreverFCP(g, item, leiaute);
}

// 90: the item's own ICMS where a base mode is chosen or a value typed, the ST likewise, the relief.
void EscreverICMS90(IXMLICMS90 &g, const LinhaItem &item, const ColunasICMS &colunas, Leiaute leiaute) {
    if (ModalidadeEscolhida(item, &ItemPedido::MODBC_ICMS) || Preenchido(item, colunas.vBC, "vBC") ||
        Preenchido(item, colunas.vICMS, "vICMS")) {
        g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
        g.Set_vBC(item.NumeroAnulavel(colunas.vBC, "vBC"));
        if (const auto v = item.NumeroOpcional(&ItemPedido::PERC_REDBC, "pRedBC")) g.Set_pRedBC(*v);
        g.Set_pICMS(item.NumeroAnulavel(&ItemPedido::ALIQUOTA_ICMS, "pICMS"));
        // The deferral of a 90 came with layout 4.00.
        if (leiaute == Leiaute::V400 && Preenchido(item, &ItemPedido::PERC_DIF, "pDif")) {
            g.Set_vICMSOp(item.NumeroAnulavel(&ItemPedido::VALOR_ICMS_OP, "vICMSOp"));
            g.Set_pDif(item.Numero(&ItemPedido::PERC_DIF, "pDif"));
            g.Set_vICMSDif(item.NumeroAnulavel(&ItemPedido::VALOR_ICMS_DIF, "vICMSDif"));
        }
        g.Set_vICMS(item.NumeroAnulavel(colunas.vICMS, "vICMS"));
        EscreverFCP(g, item, leiaute);
    }
    if (ModalidadeEscolhida(item, kST10.modBCST) || Preenchido(item, colunas.vBCST, "vBCST") ||
        Preenchido(item, colunas.vICMSST, "vICMSST")) {
        EscreverST(g, item, kST10, colunas, leiaute);
    }
    EscreverDesoneracao(g, item, colunas, leiaute);
}

// The members of the group that the table alone carries: each block where any of its values is
// typed, all of its members then (an empty one left for the layout check to name); then the whole
// group in the layout's order, as the table lists it.
void EscreverMembrosDaTabela(TXMLNode &g, const GrupoImposto &grupo, const LinhaItem &item, Leiaute leiaute) {
    const QList<MembroGrupo> membros = grupo.membrosDaTabela(leiaute);
    for (const MembroGrupo &m : membros) {
        const bool bloco = std::any_of(membros.begin(), membros.end(), [&](const MembroGrupo &outro) {
            return outro.bloco == m.bloco && item.NumeroOpcional(outro.coluna, outro.elemento).has_value();
        });
        if (bloco) g.SetChildText(m.elemento, item.NumeroAnulavel(m.coluna, m.elemento));
    }
    QByteArrayList ordem;
    for (const MembroGrupo &m : grupo.membros) {
        if (m.leiautes & BitDoLeiaute(leiaute)) ordem << QByteArray(m.elemento);
    }
    g.OrderChildElements(ordem);
}

void EscreverICMS(IXMLICMS &icms, const LinhaItem &item, Leiaute leiaute) {
    const QString situacao = item.Texto(&ItemPedido::S_TRIB).trimmed();
    const GrupoImposto *linha = GrupoDaSituacao(Tributo::ICMS, situacao);
    if (!linha) {
        item.Falhar(QStringLiteral("a situação tributária do ICMS (S_TRIB) \"%1\" não pode ser escrita na NF-e; "
                                   "as situações aceitas são %2 (regime normal) e %3 (Simples Nacional).")
                        .arg(situacao, ListaDeSituacoes(SituacoesDoTributo(Tributo::ICMS, false), false),
                             ListaDeSituacoes(SituacoesDoTributo(Tributo::ICMS, true), false)));
    }
    const std::optional<GrupoICMS> grupo = linha->icms;
    // The base and value columns come from the same table the invoice totals sum.
    const ColunasICMS colunas = ColunasDoICMS(*grupo);
    const QString origem = item.Limpo(&ItemPedido::ORIGEM_MERCADORIA, u'N', 1);
    const QString cst = item.Limpo(&ItemPedido::S_TRIB, u'N', 2);
    const QString csosn = item.Limpo(&ItemPedido::S_TRIB, u'N', 3);
    switch (*grupo) {
        case GrupoICMS::ICMS00: {
            IXMLICMS00 &g = *icms.Get_ICMS00();
            g.Set_orig(origem);
            g.Set_CST(cst);
            g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
            g.Set_vBC(item.Numero(colunas.vBC, "vBC"));
            g.Set_pICMS(item.Numero(&ItemPedido::ALIQUOTA_ICMS, "pICMS"));
            g.Set_vICMS(item.Numero(colunas.vICMS, "vICMS"));
            EscreverFCP(g, item, leiaute);
            break;
        }
        case GrupoICMS::ICMS10: {
            IXMLICMS10 &g = *icms.Get_ICMS10();
            g.Set_orig(origem);
            g.Set_CST(cst);
            g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
            g.Set_vBC(item.NumeroAnulavel(colunas.vBC, "vBC"));
            g.Set_pICMS(item.NumeroAnulavel(&ItemPedido::ALIQUOTA_ICMS, "pICMS"));
            g.Set_vICMS(item.NumeroAnulavel(colunas.vICMS, "vICMS"));
            EscreverFCP(g, item, leiaute);
            EscreverST(g, item, kST10, colunas, leiaute);
            break;
        }
        case GrupoICMS::ICMS20: {
            IXMLICMS20 &g = *icms.Get_ICMS20();
            g.Set_orig(origem);
            g.Set_CST(cst);
            EscreverICMSReduzido(g, item, colunas);
            EscreverFCP(g, item, leiaute);
            EscreverDesoneracao(g, item, colunas, leiaute);
            break;
        }
        case GrupoICMS::ICMS30: {
            IXMLICMS30 &g = *icms.Get_ICMS30();
            g.Set_orig(origem);
            g.Set_CST(cst);
            EscreverST(g, item, kST10, colunas, leiaute);
            EscreverDesoneracao(g, item, colunas, leiaute);
            break;
        }
        case GrupoICMS::ICMS40: {
            IXMLICMS40 &g = *icms.Get_ICMS40();
            g.Set_orig(origem);
            g.Set_CST(cst);
            EscreverDesoneracao(g, item, colunas, leiaute);
            break;
        }
        case GrupoICMS::ICMS51: {
            IXMLICMS51 &g = *icms.Get_ICMS51();
            g.Set_orig(origem);
            g.Set_CST(cst);
            EscreverICMS51(g, item, colunas, leiaute);
            break;
        }
        case GrupoICMS::ICMS60: {
            IXMLICMS60 &g = *icms.Get_ICMS60();
            g.Set_orig(origem);
            g.Set_CST(cst);
            EscreverRetido(g, item, leiaute);
            break;
        }
        case GrupoICMS::ICMS70: {
            IXMLICMS70 &g = *icms.Get_ICMS70();
            g.Set_orig(origem);
            g.Set_CST(cst);
            EscreverICMSReduzido(g, item, colunas);
            EscreverFCP(g, item, leiaute);
            EscreverST(g, item, kST10, colunas, leiaute);
            EscreverDesoneracao(g, item, colunas, leiaute);
            break;
        }
        case GrupoICMS::ICMS90: {
            IXMLICMS90 &g = *icms.Get_ICMS90();
            g.Set_orig(origem);
            g.Set_CST(cst);
            EscreverICMS90(g, item, colunas, leiaute);
            break;
        }
        case GrupoICMS::ICMSSN101: {
            IXMLICMSSN101 &g = *icms.Get_ICMSSN101();
            g.Set_orig(origem);
            g.Set_CSOSN(csosn);
            const ColunasCredito credito = ColunasCreditoSN(item.Registro());
            g.Set_pCredSN(item.NumeroAnulavel(credito.aliquota, "pCredSN"));
            g.Set_vCredICMSSN(item.NumeroAnulavel(credito.valor, "vCredICMSSN"));
            break;
        }
        case GrupoICMS::ICMSSN102: {
            IXMLICMSSN102 &g = *icms.Get_ICMSSN102();
            g.Set_orig(origem);
            g.Set_CSOSN(csosn);
            break;
        }
        case GrupoICMS::ICMSSN201: {
            IXMLICMSSN201 &g = *icms.Get_ICMSSN201();
            g.Set_orig(origem);
            g.Set_CSOSN(csosn);
            EscreverST(g, item, kST10, colunas, leiaute);
            g.Set_pCredSN(item.NumeroAnulavel(&ItemPedido::ICMSSN_PCREDSN, "pCredSN"));
            g.Set_vCredICMSSN(item.NumeroAnulavel(&ItemPedido::ICMSSN_VCREDICMSSN, "vCredICMSSN"));
            break;
        }
        case GrupoICMS::ICMSSN202: {
            IXMLICMSSN202 &g = *icms.Get_ICMSSN202();
            g.Set_orig(origem);
            g.Set_CSOSN(csosn);
            EscreverST(g, item, kSTSN202, colunas, leiaute);
            break;
        }
        case GrupoICMS::ICMSSN500: {
            IXMLICMSSN500 &g = *icms.Get_ICMSSN500();
            g.Set_orig(origem);
            g.Set_CSOSN(csosn);
            EscreverRetido(g, item, leiaute);
            break;
        }
        case GrupoICMS::ICMSSN900: {
            IXMLICMSSN900 &g = *icms.Get_ICMSSN900();
            g.Set_orig(origem);
            g.Set_CSOSN(csosn);
            if (ModalidadeEscolhida(item, &ItemPedido::MODBC_ICMS))
                g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
            g.Set_vBC(item.Numero(colunas.vBC, "vBC"));
            if (const auto v = item.NumeroOpcional(&ItemPedido::ICMSSN_PREDBC, "pRedBC")) g.Set_pRedBC(*v);
            g.Set_pICMS(item.Numero(&ItemPedido::ALIQUOTA_ICMS, "pICMS"));
            g.Set_vICMS(item.Numero(colunas.vICMS, "vICMS"));
            EscreverST(g, item, kSTSN900, colunas, leiaute);
            if (const auto v = item.NumeroOpcional(&ItemPedido::ICMSSN_PCREDSN, "pCredSN")) g.Set_pCredSN(*v);
            if (const auto v = item.NumeroOpcional(&ItemPedido::ICMSSN_VCREDICMSSN, "vCredICMSSN"))
                g.Set_vCredICMSSN(*v);
            break;
        }
    }
    EscreverMembrosDaTabela(*dynamic_cast<TXMLNode &>(icms).ChildObject(linha->nome), *linha, item, leiaute);
}

// The sale to a final consumer in another state who pays no ICMS: the destination state's share,
// where its base is typed. Layout 3.10 takes the FCP members always (zero when none), 4.00 only
// where the FCP's rate is typed.
void EscreverICMSUFDest(IXMLImposto &imposto, const LinhaItem &item, Leiaute leiaute) {
    if (!TemICMSUFDest(item.Registro())) return;
    IXMLICMSUFDest &g = *imposto.Get_ICMSUFDest();
    const bool fcp = FCPUFDestNoDocumento(item.Registro(), leiaute);
    const bool v310 = leiaute == Leiaute::V310;
    g.Set_vBCUFDest(item.Numero(&ItemPedido::BASE_ICMS_UFDEST, "vBCUFDest"));
    // The FCP's base is the share's own unless one of its own is kept (the editor keeps none).
    const auto baseFCP = item.Nulo(&ItemPedido::BASE_FCP_UFDEST) ? &ItemPedido::BASE_ICMS_UFDEST
                                                                 : &ItemPedido::BASE_FCP_UFDEST;
    if (fcp && !v310) g.Set_vBCFCPUFDest(item.NumeroAnulavel(baseFCP, "vBCFCPUFDest"));
    if (fcp) g.Set_pFCPUFDest(item.NumeroOuZero(&ItemPedido::PERC_FCP_UFDEST, "pFCPUFDest"));
    g.Set_pICMSUFDest(item.NumeroAnulavel(&ItemPedido::PERC_ICMS_UFDEST, "pICMSUFDest"));
    g.Set_pICMSInter(item.NumeroAnulavel(&ItemPedido::PERC_ICMS_INTER, "pICMSInter"));
    // All of the share goes to the destination since 2019 (ADCT art. 99, EC 87/2015): 100 % where
    // the item keeps no other part.
    const QString parte = item.NumeroAnulavel(&ItemPedido::PERC_ICMS_INTER_PART, "pICMSInterPart");
    g.Set_pICMSInterPart(parte.isEmpty() ? QStringLiteral("100.00") : parte);
    if (fcp) {
        g.Set_vFCPUFDest(v310 ? item.NumeroOuZero(&ItemPedido::VALOR_FCP_UFDEST, "vFCPUFDest")
                              : item.NumeroAnulavel(&ItemPedido::VALOR_FCP_UFDEST, "vFCPUFDest"));
    }
    g.Set_vICMSUFDest(item.NumeroAnulavel(&ItemPedido::VALOR_ICMS_UFDEST, "vICMSUFDest"));
    g.Set_vICMSUFRemet(item.NumeroAnulavel(&ItemPedido::VALOR_ICMS_UFREMET, "vICMSUFRemet"));
}

void EscreverIPI(IXMLImposto &imposto, const LinhaItem &item, Leiaute leiaute) {
    const QString situacao = item.Texto(&ItemPedido::CST_IPI).trimmed();
    const std::optional<GrupoIPI> grupo = GrupoDoIPI(situacao);
    if (!grupo) {
        const auto situacoes = [](const char *nome) {
            const GrupoImposto *g = GrupoDeNome(QLatin1String(nome));
            return ListaDeSituacoes(g ? g->situacoes : QStringList(), true);
        };
        item.Falhar(QStringLiteral("a situação tributária do IPI (CST_IPI) \"%1\" não pode ser escrita na NF-e; "
                                   "as situações aceitas são %2 (IPI tributado) e %3 (IPI não tributado).")
                        .arg(situacao, situacoes("IPITrib"), situacoes("IPINT")));
    }
    if (*grupo == GrupoIPI::Nenhum) return;
    IXMLTIpi &ipi = *imposto.Get_IPI();
    // Layout 4.00 has no class of the framework (clEnq) any more.
    if (leiaute == Leiaute::V310 && !item.Texto(&ItemPedido::CLASSE_ENQ_IPI).isEmpty())
        ipi.Set_clEnq(item.Limpo(&ItemPedido::CLASSE_ENQ_IPI, u'C', 5));
    if (!item.Texto(&ItemPedido::COD_ENQ_IPI).isEmpty()) ipi.Set_cEnq(item.Limpo(&ItemPedido::COD_ENQ_IPI, u'C', 3));
    if (*grupo == GrupoIPI::Tributado) {
        IXMLIPITrib &g = *ipi.Get_IPITrib();
        g.Set_CST(situacao);
        g.Set_vBC(item.NumeroAnulavel(&ItemPedido::BASE_IPI, "vBC"));
        g.Set_pIPI(item.NumeroAnulavel(&ItemPedido::ALIQUOTA_IPI, "pIPI"));
        g.Set_vIPI(item.NumeroAnulavel(&ItemPedido::VALOR_IPI, "vIPI"));
    } else {
        ipi.Get_IPINT()->Set_CST(situacao);
    }
}

void EscreverII(IXMLII &ii, const LinhaItem &item) {
    ii.Set_vBC(item.NumeroAnulavel(&ItemPedido::BASE_II, "vBC"));
    ii.Set_vDespAdu(item.NumeroAnulavel(&ItemPedido::VALOR_DESP_ADU, "vDespAdu"));
    ii.Set_vII(item.NumeroAnulavel(&ItemPedido::VALOR_II, "vII"));
    ii.Set_vIOF(item.NumeroAnulavel(&ItemPedido::VALOR_IOF, "vIOF"));
}

// The columns and elements of PIS or of COFINS: the groups hold the same members under their own
// names.
struct Contribuicao {
    const char *nome;  // "PIS", "COFINS"
    QString ItemPedido::*cst;
    LinhaItem::MembroValor base, aliquota, valor, quantidade, valorPorUnidade;
    const char *elementoAliquota;  // "pPIS"
    const char *elementoValor;     // "vPIS"
};
const Contribuicao kPIS{"PIS",
                        &ItemPedido::CST_PIS,
                        &ItemPedido::VALOR_BC_PIS,
                        &ItemPedido::ALIQ_PIS,
                        &ItemPedido::VALOR_PIS,
                        &ItemPedido::QTD_BC_PIS,
                        &ItemPedido::VALOR_ALIQ_PIS,
                        "pPIS",
                        "vPIS"};
const Contribuicao kCOFINS{"COFINS",
                           &ItemPedido::CST_COFINS,
                           &ItemPedido::VALOR_BC_COFINS,
                           &ItemPedido::ALIQ_COFINS,
                           &ItemPedido::VALOR_COFINS,
                           &ItemPedido::QTD_BC_COFINS,
                           &ItemPedido::VALOR_ALIQ_COFINS,
                           "pCOFINS",
                           "vCOFINS"};

// Writes one of the four groups of PIS (or COFINS) through setters named after its members;
// quantities and amounts per unit take four decimals.
struct EscritaContribuicao {
    std::function<void(const QString &)> CST, vBC, aliquota, qBCProd, vAliqProd, valor;
};

void PorValor(const EscritaContribuicao &e, const LinhaItem &item, const Contribuicao &c) {
    e.vBC(item.Numero(c.base, "vBC"));
    e.aliquota(item.Numero(c.aliquota, c.elementoAliquota));
}

void PorQuantidade(const EscritaContribuicao &e, const LinhaItem &item, const Contribuicao &c) {
    e.qBCProd(item.NumeroAnulavel(c.quantidade, "qBCProd", 4));
    e.vAliqProd(item.NumeroAnulavel(c.valorPorUnidade, "vAliqProd", 4));
}

template <class G>
EscritaContribuicao Escrita(G &g) {
    EscritaContribuicao e;
    e.CST = [&g](const QString &v) { g.Set_CST(v); };
    if constexpr (requires { g.Set_vBC(QString()); }) e.vBC = [&g](const QString &v) { g.Set_vBC(v); };
    if constexpr (requires { g.Set_pPIS(QString()); }) e.aliquota = [&g](const QString &v) { g.Set_pPIS(v); };
    if constexpr (requires { g.Set_pCOFINS(QString()); }) e.aliquota = [&g](const QString &v) { g.Set_pCOFINS(v); };
    if constexpr (requires { g.Set_qBCProd(QString()); }) {
        e.qBCProd = [&g](const QString &v) { g.Set_qBCProd(v); };
        e.vAliqProd = [&g](const QString &v) { g.Set_vAliqProd(v); };
    }
    if constexpr (requires { g.Set_vPIS(QString()); }) e.valor = [&g](const QString &v) { g.Set_vPIS(v); };
    if constexpr (requires { g.Set_vCOFINS(QString()); }) e.valor = [&g](const QString &v) { g.Set_vCOFINS(v); };
    return e;
}

template <class Aliq, class Qtde, class NT, class Outr>
void EscreverContribuicao(Aliq aliq, Qtde qtde, NT nt, Outr outr, const LinhaItem &item, const Contribuicao &c) {
    const QString situacao = item.Texto(c.cst).trimmed();
    const GrupoContribuicao grupo = GrupoDaContribuicao(situacao);
    EscritaContribuicao e;
    switch (grupo) {
        case GrupoContribuicao::Nenhum:
            return;
        case GrupoContribuicao::Recusada:
            item.Falhar(QStringLiteral("a situação tributária do %1 (%2) \"%3\" não pode ser escrita na NF-e; as "
                                       "situações aceitas são %4.")
                            .arg(QLatin1String(c.nome), item.Coluna(c.cst), situacao,
                                 ListaDeSituacoes(SituacoesDoTributo(Tributo::PIS), true)));
        case GrupoContribuicao::Aliquota:
            e = Escrita(*aliq());
            e.CST(Situacao(item, c.cst));
            PorValor(e, item, c);
            break;
        case GrupoContribuicao::Quantidade:
            e = Escrita(*qtde());
            e.CST(Situacao(item, c.cst));
            PorQuantidade(e, item, c);
            break;
        case GrupoContribuicao::NaoTributada:
            Escrita(*nt()).CST(Situacao(item, c.cst));
            return;
        case GrupoContribuicao::Outras:
            e = Escrita(*outr());
            e.CST(Situacao(item, c.cst));
            // By quantity where one is typed, by value otherwise; a zero quantity is none typed (the
            // editor keeps zero in a field left empty).
            if (const std::optional<Decimal> &quantidade = item.Registro().*c.quantidade;
                quantidade && !quantidade->isZero()) {
                PorQuantidade(e, item, c);
            } else {
                PorValor(e, item, c);
            }
            break;
    }
    e.valor(item.Numero(c.valor, c.elementoValor));
}

void EscreverPIS(IXMLImposto &imposto, const LinhaItem &item) {
    const auto pis = [&imposto] { return imposto.Get_PIS(); };
    EscreverContribuicao([&] { return pis()->Get_PISAliq(); }, [&] { return pis()->Get_PISQtde(); },
                         [&] { return pis()->Get_PISNT(); }, [&] { return pis()->Get_PISOutr(); }, item, kPIS);
}

void EscreverCOFINS(IXMLImposto &imposto, const LinhaItem &item) {
    const auto cofins = [&imposto] { return imposto.Get_COFINS(); };
    EscreverContribuicao([&] { return cofins()->Get_COFINSAliq(); }, [&] { return cofins()->Get_COFINSQtde(); },
                         [&] { return cofins()->Get_COFINSNT(); }, [&] { return cofins()->Get_COFINSOutr(); }, item,
                         kCOFINS);
}

}  // namespace

void EscreverImpostos(IXMLImposto &imposto, const LinhaItem &item, bool temImportacao, Leiaute leiaute) {
    imposto.Set_vTotTrib(item.Numero(&ItemPedido::VTOTTRIB, "vTotTrib"));
    EscreverICMS(*imposto.Get_ICMS(), item, leiaute);
    EscreverIPI(imposto, item, leiaute);
    if (temImportacao) EscreverII(*imposto.Get_II(), item);
    EscreverPIS(imposto, item);
    EscreverCOFINS(imposto, item);
    EscreverICMSUFDest(imposto, item, leiaute);
}
