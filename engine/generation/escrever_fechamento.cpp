// Totals, transport, billing and additional information: the groups after the items.
#include "engine/generation/erro_geracao.h"
#include "engine/generation/generation_stages.h"
#include "engine/orders/meio_pagamento.h"
#include "engine/text_helpers.h"
#include "nfe_model/xml_node.h"

#include <algorithm>
#include <iterator>

namespace {

// The order's stored totals (AplicarTotais). The shares of the destination state are written where
// the order has any; a layout with the FCP adds its sums and the IPI returned, which no item carries.
void EscreverTotais(IXMLICMSTot &t, const LinhaPedido &p, Leiaute leiaute) {
    const bool fcp = RegistroDoLeiaute(leiaute).fcp;
    t.Set_vBC(p.NumeroOuZero(&Pedido::BASE_ICMS, "vBC"));
    t.Set_vICMS(p.NumeroOuZero(&Pedido::VALOR_ICMS, "vICMS"));
    t.Set_vICMSDeson(p.NumeroOuZero(&Pedido::VALOR_ICMS_DESONERADO, "vICMSDeson"));
    const LinhaPedido::MembroValor partilha[] = {&Pedido::VALOR_FCP_UFDEST, &Pedido::VALOR_ICMS_UFDEST,
                                                 &Pedido::VALOR_ICMS_UFREMET};
    if (std::any_of(std::begin(partilha), std::end(partilha),
                    [&p](LinhaPedido::MembroValor m) { return p.NumeroOpcional(m, "vICMSUFDest").has_value(); })) {
        t.Set_vFCPUFDest(p.NumeroOuZero(&Pedido::VALOR_FCP_UFDEST, "vFCPUFDest"));
        t.Set_vICMSUFDest(p.NumeroOuZero(&Pedido::VALOR_ICMS_UFDEST, "vICMSUFDest"));
        t.Set_vICMSUFRemet(p.NumeroOuZero(&Pedido::VALOR_ICMS_UFREMET, "vICMSUFRemet"));
    }
    if (fcp) t.Set_vFCP(p.NumeroOuZero(&Pedido::VALOR_FCP, "vFCP"));
    t.Set_vBCST(p.NumeroOuZero(&Pedido::BASE_ICMS_SUBST, "vBCST"));
    t.Set_vST(p.NumeroOuZero(&Pedido::VALOR_ICMS_SUBST, "vST"));
    if (fcp) {
        t.Set_vFCPST(p.NumeroOuZero(&Pedido::VALOR_FCPST, "vFCPST"));
        t.Set_vFCPSTRet(p.NumeroOuZero(&Pedido::VALOR_FCPST_RET, "vFCPSTRet"));
    }
    t.Set_vProd(p.NumeroOuZero(&Pedido::VALOR_TOTALPRODUTO, "vProd"));
    t.Set_vFrete(p.NumeroOuZero(&Pedido::VALOR_FRETE, "vFrete"));
    t.Set_vSeg(p.NumeroOuZero(&Pedido::VALOR_SEGURO, "vSeg"));
    t.Set_vDesc(p.NumeroOuZero(&Pedido::DESCONTO, "vDesc"));
    t.Set_vII(p.NumeroOuZero(&Pedido::VALOR_TOTAL_II, "vII"));
    t.Set_vIPI(p.NumeroOuZero(&Pedido::VALOR_IPI, "vIPI"));
    if (fcp) t.Set_vIPIDevol(QStringLiteral("0.00"));
    t.Set_vPIS(p.NumeroOuZero(&Pedido::VALOR_PIS, "vPIS"));
    t.Set_vCOFINS(p.NumeroOuZero(&Pedido::VALOR_COFINS, "vCOFINS"));
    t.Set_vOutro(p.NumeroOuZero(&Pedido::VALOR_TOTAL_OUTROS, "vOutro"));
    t.Set_vNF(p.NumeroOuZero(&Pedido::VALOR_TOTALNF, "vNF"));
    t.Set_vTotTrib(p.NumeroOuZero(&Pedido::VTOTTRIB, "vTotTrib"));
}

// Groups are reached only when something is written into them: the binding creates a group on its
// first access, and an empty group is not wanted.
void EscreverTransporte(IXMLTransp &transp, const LinhaPedido &p) {
    transp.Set_modFrete(p.Limpo(&Pedido::TRANSP_FRETE_CONTA, u'N', 1));
    if (p.Texto(&Pedido::TRANSP_FRETE_CONTA) == QLatin1String("9")) return;  // no freight

    const QString documento = DocumentoLimpo(p.Texto(&Pedido::TRANSP_CNPJ_CPF));
    const auto transportadora = [&transp] { return transp.Get_transporta(); };
    if (documento.size() == 14) {
        transportadora()->Set_CNPJ(documento);
    } else if (!documento.isEmpty()) {
        transportadora()->Set_CPF(LimparCampo(documento, u'C', 11));
    }
    if (!p.Texto(&Pedido::TRANSP_NOME).isEmpty()) transportadora()->Set_xNome(p.Limpo(&Pedido::TRANSP_NOME, u'C', 60));
    if (!p.Texto(&Pedido::TRANSP_IE).isEmpty()) {
        QString inscricao = p.Texto(&Pedido::TRANSP_IE);
        LimparInscricao(inscricao);
        transportadora()->Set_IE(LimparCampo(inscricao, u'C', 14));
    }
    if (!p.Texto(&Pedido::TRANSP_ENDER).isEmpty()) {
        transportadora()->Set_xEnder(p.Limpo(&Pedido::TRANSP_ENDER, u'C', 60));
        transportadora()->Set_xMun(p.Limpo(&Pedido::TRANSP_MUNICIPIO, u'C', 60));
        transportadora()->Set_UF(p.Limpo(&Pedido::TRANSP_UF, u'C', 2));
    }

    if (!p.Texto(&Pedido::TRANSP_PLACA_VEICULO).isEmpty()) {
        transp.Get_veicTransp()->Set_placa(p.Limpo(&Pedido::TRANSP_PLACA_VEICULO, u'C', 7));
    }
    if (!p.Texto(&Pedido::TRANSP_UF_VEICULO).isEmpty())
        transp.Get_veicTransp()->Set_UF(p.Limpo(&Pedido::TRANSP_UF_VEICULO, u'C', 2));

    using Coluna = QString Pedido::*;
    const std::pair<Coluna, Coluna> reboques[] = {{&Pedido::TRANSP_REBOQUE_P1, &Pedido::TRANSP_UF_P1},
                                                  {&Pedido::TRANSP_REBOQUE_P2, &Pedido::TRANSP_UF_P2}};
    for (const auto &[placa, uf] : reboques) {
        if (p.Texto(placa).isEmpty()) continue;
        IXMLTVeiculo &reboque = *transp.Get_reboque()->Add();
        reboque.Set_placa(p.Limpo(placa, u'C', 8));
        reboque.Set_UF(p.Limpo(uf, u'C', 2));
    }

    if (!p.Texto(&Pedido::TRANSP_QNT).isEmpty()) {
        IXMLVol &vol = *transp.Get_vol()->Add();
        vol.Set_qVol(p.Limpo(&Pedido::TRANSP_QNT, u'N', 15));
        if (!p.Texto(&Pedido::TRANSP_ESPECIE).isEmpty()) vol.Set_esp(p.Limpo(&Pedido::TRANSP_ESPECIE, u'C', 60));
        if (!p.Texto(&Pedido::TRANSP_MARCA).isEmpty()) vol.Set_marca(p.Limpo(&Pedido::TRANSP_MARCA, u'C', 60));
        if (!p.Texto(&Pedido::TRANSP_NRO).isEmpty()) vol.Set_nVol(p.Limpo(&Pedido::TRANSP_NRO, u'C', 60));
        if (!p.Nulo(&Pedido::TRANSP_PESO_L)) vol.Set_pesoL(p.Numero(&Pedido::TRANSP_PESO_L, "pesoL", 3));
        if (!p.Nulo(&Pedido::TRANSP_PESO_B)) vol.Set_pesoB(p.Numero(&Pedido::TRANSP_PESO_B, "pesoB", 3));
    }
}

void EscreverCobranca(TDM1 &dm, IXMLInfNFe &inf, const LinhaPedido &p, int codPedidos, Leiaute leiaute) {
    const auto fatura = [&inf] { return inf.Get_cobr()->Get_fat(); };
    if (!p.Texto(&Pedido::NUMERO_FATURA).isEmpty()) fatura()->Set_nFat(p.Texto(&Pedido::NUMERO_FATURA));
    if (const auto v = p.NumeroOpcional(&Pedido::VALOR_ORIGINAL_FATURA, "vOrig")) fatura()->Set_vOrig(*v);
    if (const auto v = p.NumeroOpcional(&Pedido::VALOR_DESCONTO_FATURA, "vDesc")) fatura()->Set_vDesc(*v);
    if (const auto v = p.NumeroOpcional(&Pedido::VALOR_LIQUIDO_FATURA, "vLiq")) fatura()->Set_vLiq(*v);

    static const records::ColumnTable<Duplicata> colunas =
        DuplicataColumns().only({&Duplicata::COD_PEDIDOS, &Duplicata::NUM_ITEM, &Duplicata::NUM_DUPLICATA,
                                 &Duplicata::DATA_VENC, &Duplicata::VALOR});
    QList<Duplicata> duplicatas;
    try {
        duplicatas = colunas.loadOwned(dm, &Duplicata::COD_PEDIDOS, codPedidos,
                                       {&Duplicata::DATA_VENC, &Duplicata::NUM_ITEM, &Duplicata::COD_COBRANCA_NFE});
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler as duplicatas da nota: ") + e.message());
    }
    for (qsizetype posicao = 0; posicao < duplicatas.size(); ++posicao) {
        const LinhaGeracao linha(duplicatas[posicao], colunas, QStringLiteral("Duplicata %1").arg(posicao + 1));
        IXMLDup &dup = *inf.Get_cobr()->Get_dup()->Add();
        // The authorities take a 4.00 instalment only by its place, in three digits (001, 002 ...).
        const QString lugar = QString::number(posicao + 1);
        const int digitos = RegistroDoLeiaute(leiaute).digitosNDup;
        dup.Set_nDup(digitos > 0 ? CompletarZerosEsquerda(lugar, digitos)
                                 : linha.Texto(&Duplicata::NUM_DUPLICATA) + QLatin1Char('/') + lugar);
        dup.Set_dVenc(TextoData(linha.Data(&Duplicata::DATA_VENC, "dVenc")));
        dup.Set_vDup(linha.Numero(&Duplicata::VALOR, "vDup"));
    }
}

// The payment of layout 4.00: one means for the whole invoice. An adjustment or a return (finNFe 3,
// 4) moves no money: "90" (sem pagamento) with nothing paid, whatever the order says. A means left
// empty, or "99" without its description, is written as it is, so that the layout check names the
// field before the order takes a number. A means with which nothing is paid now (the table's 90, 91)
// writes a vPag of 0.
void EscreverPagamento(IXMLInfNFe &inf, const LinhaPedido &p) {
    IXMLDetPag &det = *inf.Get_pag()->Add()->Get_detPag()->Add();
    const QString finalidade = p.Texto(&Pedido::FIN_NFE);
    if (finalidade == QLatin1String("3") || finalidade == QLatin1String("4")) {
        det.Set_tPag(QStringLiteral("90"));
        det.Set_vPag(QStringLiteral("0.00"));
        return;
    }
    // "Outros" (2) has no indicator in 4.00: left out, as for an order without one.
    const QString forma = p.Limpo(&Pedido::FORMA_PGT, u'N', 1);
    if (!forma.isEmpty() && forma != QLatin1String("2")) det.Set_indPag(forma);
    const QString meio = p.Limpo(&Pedido::MEIO_PAGAMENTO, u'N', 2);
    det.Set_tPag(meio);
    if (meio == QLatin1String("99")) det.Set_xPag(p.Limpo(&Pedido::DESCRICAO_MEIO_PAGAMENTO, u'C', 60));
    det.Set_vPag(MeioSemValorPago(meio) ? QStringLiteral("0.00") : p.NumeroOuZero(&Pedido::VALOR_TOTALNF, "vPag"));
}

// The platform of a sale through an intermediary (4.00). A CNPJ left empty is written as it is, so
// that the layout check names the field before the order takes a number.
void EscreverIntermediador(IXMLInfNFe &inf, const LinhaPedido &p) {
    if (!VendaComIntermediador(p)) return;
    IXMLInfIntermed &g = *inf.Get_infIntermed();
    g.Set_CNPJ(DocumentoLimpo(p.Texto(&Pedido::CNPJ_INTERMED).trimmed()));
    g.Set_idCadIntTran(p.Limpo(&Pedido::ID_CAD_INT_TRAN, u'C', 60));
}

void EscreverInformacoes(IXMLInfNFe &inf, const LinhaPedido &p) {
    if (!p.Texto(&Pedido::INFADFISCO).isEmpty())
        inf.Get_infAdic()->Set_infAdFisco(p.Limpo(&Pedido::INFADFISCO, u'C', 2000));
    if (!p.Texto(&Pedido::INFO_COMPLEMENTAR).isEmpty()) {
        inf.Get_infAdic()->Set_infCpl(LimparCampo(LinhasSeparadas(p.Texto(&Pedido::INFO_COMPLEMENTAR)), u'C', 5000));
    }
}

// The totals' group at `caminho` of the table of IBS/CBS groups: each member the sum of its items'
// (rules W of NT 2025.002); gIBS and gCBS where an item carries gIBSCBS.
void EscreverGrupoIBSCBSTot(TXMLNode &no, const QString &caminho, const IBSCBSDoDocumento &ibscbs) {
    for (const MembroIBSCBS &m : GrupoIBSCBSDoCaminho(caminho)->membros) {
        const QString dentro = caminho + QLatin1Char('/') + QLatin1String(m.elemento);
        if (m.forma != FormaIBSCBS::Grupo) {
            no.SetChildText(m.elemento, ibscbs.somas.value(dentro).toString(2));
        } else if (ibscbs.totais.itens > 0) {
            EscreverGrupoIBSCBSTot(*no.ChildObject(m.elemento), dentro, ibscbs);
        }
    }
}

// IBSCBSTot and vNFTot, after ICMSTot (and the ISSQN, retention and IS totals the program does not
// write): vNFTot is vNF with vIBS and vCBS from 2027 on; in 2026 the invoice's total alone (the rule
// of vNFTot of NT 2025.002, "observada a vigência").
void EscreverTotaisIBSCBS(IXMLTotal &total, const LinhaPedido &p, const IBSCBSDoDocumento &ibscbs) {
    TXMLNode &no = dynamic_cast<TXMLNode &>(total);
    EscreverGrupoIBSCBSTot(*no.ChildObject("IBSCBSTot"), QStringLiteral("IBSCBSTot"), ibscbs);
    const Decimal vNF = p.Valor(&Pedido::VALOR_TOTALNF, "vNF").value_or(Decimal());
    no.SetChildText("vNFTot", TotalComIBSCBS(vNF, ibscbs.totais, ibscbs.ano).toString(2));
}

}  // namespace

void EscreverFechamento(TDM1 &dm, IXMLInfNFe &inf, const LinhaPedido &pedido, int codPedidos, Leiaute leiaute,
                        const IBSCBSDoDocumento &ibscbs) {
    EscreverTotais(*inf.Get_total()->Get_ICMSTot(), pedido, leiaute);
    if (ibscbs.escrito) EscreverTotaisIBSCBS(*inf.Get_total(), pedido, ibscbs);
    EscreverTransporte(*inf.Get_transp(), pedido);
    EscreverCobranca(dm, inf, pedido, codPedidos, leiaute);
    if (RegistroDoLeiaute(leiaute).detPag) EscreverPagamento(inf, pedido);
    if (RegistroDoLeiaute(leiaute).indIntermed) EscreverIntermediador(inf, pedido);
    EscreverInformacoes(inf, pedido);
}
