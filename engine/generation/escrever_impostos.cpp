// The taxes of one item, by the tax situation codes stored with it. Nothing is computed here: the
// groups are chosen by code and filled with the stored values.
#include "engine/generation/generation_stages.h"
#include "engine/invoice/tax_situations.h"
#include "engine/text_helpers.h"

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

// How a group writes its ST amounts: ICMS10 writes NULL as an empty element, ICMSSN202 cannot do
// without them, ICMSSN900 leaves out what is NULL or zero (its base mode too, where none is chosen).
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

// The ST elements ICMS10, ICMSSN202 and ICMSSN900 share, in the layout's order.
template <class G>
void EscreverST(G &g, const LinhaItem &item, const FonteST &fonte, const ColunasICMS &colunas) {
    if (fonte.presenca != PresencaST::Opcional || ModalidadeEscolhida(item, fonte.modBCST)) {
        g.Set_modBCST(item.Limpo(fonte.modBCST, u'N', 1));
    }
    if (const auto v = item.NumeroOpcional(fonte.pMVAST, "pMVAST")) g.Set_pMVAST(*v);
    if (const auto v = item.NumeroOpcional(fonte.pRedBCST, "pRedBCST")) g.Set_pRedBCST(*v);
    if (const auto v = ValorST(item, colunas.vBCST, "vBCST", fonte.presenca)) g.Set_vBCST(*v);
    if (const auto v = ValorST(item, fonte.pICMSST, "pICMSST", fonte.presenca)) g.Set_pICMSST(*v);
    if (const auto v = ValorST(item, colunas.vICMSST, "vICMSST", fonte.presenca)) g.Set_vICMSST(*v);
}

void EscreverICMS(IXMLICMS &icms, const LinhaItem &item) {
    const QString situacao = item.Texto(&ItemPedido::S_TRIB).trimmed();
    const std::optional<GrupoICMS> grupo = GrupoDoICMS(situacao);
    if (!grupo) {
        item.Falhar(QStringLiteral("a situação tributária do ICMS (S_TRIB) \"%1\" não pode ser escrita na NF-e; "
                                   "as situações aceitas são 00, 10, 101, 102, 202, 400 e 900.")
                        .arg(situacao));
    }
    // The base and value columns come from the same table the invoice totals sum.
    const ColunasICMS colunas = ColunasDoICMS(*grupo);
    const QString origem = item.Limpo(&ItemPedido::ORIGEM_MERCADORIA, u'N', 1);
    switch (*grupo) {
        case GrupoICMS::ICMS00: {
            IXMLICMS00 &g = *icms.Get_ICMS00();
            g.Set_orig(origem);
            g.Set_CST(item.Limpo(&ItemPedido::S_TRIB, u'N', 2));
            g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
            g.Set_vBC(item.Numero(colunas.vBC, "vBC"));
            g.Set_pICMS(item.Numero(&ItemPedido::ALIQUOTA_ICMS, "pICMS"));
            g.Set_vICMS(item.Numero(colunas.vICMS, "vICMS"));
            break;
        }
        case GrupoICMS::ICMS10: {
            IXMLICMS10 &g = *icms.Get_ICMS10();
            g.Set_orig(origem);
            g.Set_CST(item.Limpo(&ItemPedido::S_TRIB, u'N', 2));
            g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
            g.Set_vBC(item.NumeroAnulavel(colunas.vBC, "vBC"));
            g.Set_pICMS(item.NumeroAnulavel(&ItemPedido::ALIQUOTA_ICMS, "pICMS"));
            g.Set_vICMS(item.NumeroAnulavel(colunas.vICMS, "vICMS"));
            EscreverST(g, item, kST10, colunas);
            break;
        }
        case GrupoICMS::ICMSSN101: {
            IXMLICMSSN101 &g = *icms.Get_ICMSSN101();
            g.Set_orig(origem);
            g.Set_CSOSN(item.Limpo(&ItemPedido::S_TRIB, u'N', 3));
            g.Set_pCredSN(item.NumeroAnulavel(&ItemPedido::ALIQUOTA_ICMS, "pCredSN"));
            g.Set_vCredICMSSN(item.NumeroAnulavel(&ItemPedido::VALOR_ICMS, "vCredICMSSN"));
            break;
        }
        case GrupoICMS::ICMSSN102: {
            IXMLICMSSN102 &g = *icms.Get_ICMSSN102();
            g.Set_orig(origem);
            g.Set_CSOSN(item.Limpo(&ItemPedido::S_TRIB, u'N', 3));
            break;
        }
        case GrupoICMS::ICMSSN202: {
            IXMLICMSSN202 &g = *icms.Get_ICMSSN202();
            g.Set_orig(origem);
            g.Set_CSOSN(item.Limpo(&ItemPedido::S_TRIB, u'N', 3));
            EscreverST(g, item, kSTSN202, colunas);
            break;
        }
        case GrupoICMS::ICMSSN900: {
            IXMLICMSSN900 &g = *icms.Get_ICMSSN900();
            g.Set_orig(origem);
            g.Set_CSOSN(item.Limpo(&ItemPedido::S_TRIB, u'N', 3));
            if (ModalidadeEscolhida(item, &ItemPedido::MODBC_ICMS))
                g.Set_modBC(item.Limpo(&ItemPedido::MODBC_ICMS, u'N', 1));
            g.Set_vBC(item.Numero(colunas.vBC, "vBC"));
            if (const auto v = item.NumeroOpcional(&ItemPedido::ICMSSN_PREDBC, "pRedBC")) g.Set_pRedBC(*v);
            g.Set_pICMS(item.Numero(&ItemPedido::ALIQUOTA_ICMS, "pICMS"));
            g.Set_vICMS(item.Numero(colunas.vICMS, "vICMS"));
            EscreverST(g, item, kSTSN900, colunas);
            if (const auto v = item.NumeroOpcional(&ItemPedido::ICMSSN_PCREDSN, "pCredSN")) g.Set_pCredSN(*v);
            if (const auto v = item.NumeroOpcional(&ItemPedido::ICMSSN_VCREDICMSSN, "vCredICMSSN"))
                g.Set_vCredICMSSN(*v);
            break;
        }
    }
}

void EscreverIPI(IXMLImposto &imposto, const LinhaItem &item, Leiaute leiaute) {
    const QString situacao = item.Texto(&ItemPedido::CST_IPI).trimmed();
    const std::optional<GrupoIPI> grupo = GrupoDoIPI(situacao);
    if (!grupo) {
        item.Falhar(QStringLiteral("a situação tributária do IPI (CST_IPI) \"%1\" não pode ser escrita na NF-e; "
                                   "as situações aceitas são 00, 49, 50 e 99 (IPI tributado) e 01, 02, 03, 04, 51, "
                                   "54 e 55 (IPI não tributado).")
                        .arg(situacao));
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

// PISAliq and PISOutr (COFINSAliq and COFINSOutr) hold the same four elements.
template <class G>
void EscreverGrupoPIS(G &g, const LinhaItem &item) {
    g.Set_CST(Situacao(item, &ItemPedido::CST_PIS));
    g.Set_vBC(item.Numero(&ItemPedido::VALOR_BC_PIS, "vBC"));
    g.Set_pPIS(item.Numero(&ItemPedido::ALIQ_PIS, "pPIS"));
    g.Set_vPIS(item.Numero(&ItemPedido::VALOR_PIS, "vPIS"));
}

template <class G>
void EscreverGrupoCOFINS(G &g, const LinhaItem &item) {
    g.Set_CST(Situacao(item, &ItemPedido::CST_COFINS));
    g.Set_vBC(item.Numero(&ItemPedido::VALOR_BC_COFINS, "vBC"));
    g.Set_pCOFINS(item.Numero(&ItemPedido::ALIQ_COFINS, "pCOFINS"));
    g.Set_vCOFINS(item.Numero(&ItemPedido::VALOR_COFINS, "vCOFINS"));
}

void EscreverPIS(IXMLImposto &imposto, const LinhaItem &item) {
    switch (GrupoDaContribuicao(item.Texto(&ItemPedido::CST_PIS))) {
        case GrupoContribuicao::Aliquota:
            EscreverGrupoPIS(*imposto.Get_PIS()->Get_PISAliq(), item);
            break;
        case GrupoContribuicao::Outras:
            EscreverGrupoPIS(*imposto.Get_PIS()->Get_PISOutr(), item);
            break;
        case GrupoContribuicao::Nenhum:
            break;
    }
}

void EscreverCOFINS(IXMLImposto &imposto, const LinhaItem &item) {
    switch (GrupoDaContribuicao(item.Texto(&ItemPedido::CST_COFINS))) {
        case GrupoContribuicao::Aliquota:
            EscreverGrupoCOFINS(*imposto.Get_COFINS()->Get_COFINSAliq(), item);
            break;
        case GrupoContribuicao::Outras:
            EscreverGrupoCOFINS(*imposto.Get_COFINS()->Get_COFINSOutr(), item);
            break;
        case GrupoContribuicao::Nenhum:
            break;
    }
}

}  // namespace

void EscreverImpostos(IXMLImposto &imposto, const LinhaItem &item, bool temImportacao, Leiaute leiaute) {
    imposto.Set_vTotTrib(item.Numero(&ItemPedido::VTOTTRIB, "vTotTrib"));
    EscreverICMS(*imposto.Get_ICMS(), item);
    EscreverIPI(imposto, item, leiaute);
    if (temImportacao) EscreverII(*imposto.Get_II(), item);
    EscreverPIS(imposto, item);
    EscreverCOFINS(imposto, item);
}
