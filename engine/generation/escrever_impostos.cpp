// The taxes of one item, by the tax situation codes stored with it. Nothing is computed here: the
// groups are chosen by code and filled with the stored values.
#include "engine/generation/generation_stages.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "engine/invoice/tax_groups.h"
#include "engine/invoice/tax_situations.h"
#include "engine/text_helpers.h"
#include "nfe_model/layout_types.h"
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

// One member of the group, as the table says it is written.
void EscreverMembro(TXMLNode &g, const GrupoImposto &grupo, const MembroGrupo &m, const LinhaItem &item) {
    if (m.fixo) return g.SetChildText(m.elemento, QLatin1String(m.fixo));
    if (m.ehCodigo()) {
        const QString codigo = item.Texto(m.codigo).trimmed();
        const bool escolhido = !codigo.isEmpty() && codigo != QLatin1String("-1");
        if (codigo.isEmpty() && m.seNulo) return g.SetChildText(m.elemento, QLatin1String(m.seNulo));
        if (m.escrita == Escrita::SeDigitada && !escolhido) return;
        return g.SetChildText(m.elemento, item.Limpo(m.codigo, u'N', m.digitos));
    }
    const MembroGrupo::Coluna coluna = ColunaDoItem(grupo, m, item.Registro());
    switch (m.escrita) {
        case Escrita::Exigida:
            return g.SetChildText(m.elemento, item.Numero(coluna, m.elemento));
        case Escrita::Anulavel:
            return g.SetChildText(m.elemento, item.NumeroAnulavel(coluna, m.elemento));
        case Escrita::SeDigitada:
            if (const auto v = item.NumeroOpcional(coluna, m.elemento)) g.SetChildText(m.elemento, *v);
            return;
    }
}

// The group of the item's situation, member by member as the table lists it: each part where it
// goes into the document; then the whole group in the layout's order.
void EscreverICMS(IXMLICMS &icms, const LinhaItem &item, Leiaute leiaute) {
    const QString situacao = item.Texto(&ItemPedido::S_TRIB).trimmed();
    const GrupoImposto *grupo = GrupoDaSituacao(Tributo::ICMS, situacao);
    if (!grupo) {
        item.Falhar(QStringLiteral("a situação tributária do ICMS (S_TRIB) \"%1\" não pode ser escrita na NF-e; "
                                   "as situações aceitas são %2 (regime normal) e %3 (Simples Nacional).")
                        .arg(situacao, ListaDeSituacoes(SituacoesDoTributo(Tributo::ICMS, false), false),
                             ListaDeSituacoes(SituacoesDoTributo(Tributo::ICMS, true), false)));
    }
    TXMLNode &g = *dynamic_cast<TXMLNode &>(icms).ChildObject(grupo->nome);
    const QList<MembroGrupo> membros = grupo->membrosNoLeiaute(leiaute);
    QByteArrayList ordem;
    for (const MembroGrupo &m : membros) {
        ordem << QByteArray(m.elemento);
        if (ParteNoDocumento(*grupo, m.parte, item.Registro(), leiaute)) EscreverMembro(g, *grupo, m, item);
    }
    g.OrderChildElements(ordem);
}

// The sale to a final consumer in another state who pays no ICMS: the destination state's share,
// where its base is typed. Layout 3.10 takes the FCP members always (zero when none), 4.00 only
// where the FCP's rate is typed.
void EscreverICMSUFDest(IXMLImposto &imposto, const LinhaItem &item, Leiaute leiaute) {
    if (!TemICMSUFDest(item.Registro())) return;
    IXMLICMSUFDest &g = *imposto.Get_ICMSUFDest();
    const GrupoImposto &linha = *GrupoDeNome(QStringLiteral("ICMSUFDest"));
    const bool fcp = FCPUFDestNoDocumento(item.Registro(), leiaute);
    const bool fcpExigido = FCPUFDestExigido(leiaute);
    g.Set_vBCUFDest(item.Numero(&ItemPedido::BASE_ICMS_UFDEST, "vBCUFDest"));
    // The FCP's base is the share's own unless one of its own is kept (the editor keeps none).
    const auto baseFCP = item.Nulo(&ItemPedido::BASE_FCP_UFDEST) ? &ItemPedido::BASE_ICMS_UFDEST
                                                                 : &ItemPedido::BASE_FCP_UFDEST;
    if (fcp && linha.membro("vBCFCPUFDest", leiaute)) g.Set_vBCFCPUFDest(item.NumeroAnulavel(baseFCP, "vBCFCPUFDest"));
    if (fcp) g.Set_pFCPUFDest(item.NumeroOuZero(&ItemPedido::PERC_FCP_UFDEST, "pFCPUFDest"));
    g.Set_pICMSUFDest(item.NumeroAnulavel(&ItemPedido::PERC_ICMS_UFDEST, "pICMSUFDest"));
    g.Set_pICMSInter(item.NumeroAnulavel(&ItemPedido::PERC_ICMS_INTER, "pICMSInter"));
    // All of the share goes to the destination since 2019 (ADCT art. 99, EC 87/2015): 100 % where
    // the item keeps no other part.
    const QString parte = item.NumeroAnulavel(&ItemPedido::PERC_ICMS_INTER_PART, "pICMSInterPart");
    g.Set_pICMSInterPart(parte.isEmpty() ? QStringLiteral("100.00") : parte);
    if (fcp) {
        g.Set_vFCPUFDest(fcpExigido ? item.NumeroOuZero(&ItemPedido::VALOR_FCP_UFDEST, "vFCPUFDest")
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
    if (LayoutTypes::nfe(leiaute).element(QStringLiteral("NFe/infNFe/det/imposto/IPI/clEnq")) && !item.Texto(&ItemPedido::CLASSE_ENQ_IPI).isEmpty())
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

namespace {

// The group at `caminho` of the table of IBS/CBS groups, member by member.
void EscreverGrupoIBSCBS(TXMLNode &no, const QString &caminho, const LinhaItem &item, const SituacaoIBSCBS &situacao) {
    const GrupoIBSCBS *grupo = GrupoIBSCBSDoCaminho(caminho);
    for (const MembroIBSCBS &m : grupo->membros) {
        switch (m.forma) {
            case FormaIBSCBS::Grupo:
                if (m.quando == QuandoIBSCBS::Tributacao && !situacao.tributacao) break;
                if (m.quando == QuandoIBSCBS::Reducao && !situacao.temReducao()) break;
                if (m.quando == QuandoIBSCBS::Diferimento && !situacao.diferimento) break;
                EscreverGrupoIBSCBS(*no.ChildObject(m.elemento), caminho + QLatin1Char('/') + QLatin1String(m.elemento),
                                    item, situacao);
                break;
            case FormaIBSCBS::Codigo:
                no.SetChildText(m.elemento, item.Limpo(m.codigo, u'N', m.digitos));
                break;
            case FormaIBSCBS::Taxa:
                no.SetChildText(m.elemento, item.Numero(m.parcelas.first(), m.elemento, 4));
                break;
            case FormaIBSCBS::Valor: {
                Decimal soma;
                for (MembroGrupo::Coluna coluna : m.parcelas) {
                    item.Numero(coluna, m.elemento);  // each part is required
                    soma = soma + *item.Valor(coluna, m.elemento);
                }
                no.SetChildText(m.elemento, soma.toString(2));
                break;
            }
        }
    }
}

}  // namespace

void EscreverIBSCBS(IXMLImposto &imposto, const LinhaItem &item, const TabelaIBSCBS &tabela) {
    const ItemPedido &registro = item.Registro();
    const QString cst = registro.IBSCBS_CST.trimmed();
    if (cst.isEmpty() && registro.IBSCBS_CCLASSTRIB.trimmed().isEmpty()) return;
    const QString recusa = RecusaClassificacaoIBSCBS(tabela, cst, registro.IBSCBS_CCLASSTRIB);
    if (!recusa.isEmpty())
        item.Falhar(QStringLiteral("o campo %1 (cClassTrib): %2").arg(item.Coluna(&ItemPedido::IBSCBS_CCLASSTRIB), recusa));
    const SituacaoIBSCBS *situacao = tabela.situacao(cst);
    if (!situacao) {
        item.Falhar(QStringLiteral("o campo %1 (CST): a tabela de situações do IBS e da CBS não tem a situação \"%2\".")
                        .arg(item.Coluna(&ItemPedido::IBSCBS_CST), cst));
    }
    // The groups of these situations (gIBSCBSMono, gTransfCred, gAjusteCompet, gCredPresIBSZFM) have no
    // columns in the program.
    if (situacao->monofasica || situacao->transfCredito || situacao->ajusteCredito || situacao->credPresumidoZFM) {
        item.Falhar(QStringLiteral("o campo %1 (CST): a situação %2 (%3) pede grupos do IBS e da CBS (tributação "
                                   "monofásica, transferência ou ajuste de crédito) que o sistema não escreve na "
                                   "NF-e.")
                        .arg(item.Coluna(&ItemPedido::IBSCBS_CST), cst, situacao->descricao));
    }
    EscreverGrupoIBSCBS(*dynamic_cast<TXMLNode &>(imposto).ChildObject("IBSCBS"), QStringLiteral("IBSCBS"), item,
                        *situacao);
}
