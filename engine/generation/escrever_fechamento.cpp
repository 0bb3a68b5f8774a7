// Totals, transport, billing and additional information: the groups after the items.
#include "engine/database/sql_statement.h"
#include "engine/generation/erro_geracao.h"
#include "engine/generation/generation_stages.h"
#include "engine/text_helpers.h"

namespace {

void EscreverTotais(IXMLICMSTot &t, const LinhaGeracao &p) {
    t.Set_vBC(p.NumeroOuZero("BASE_ICMS", "vBC"));
    t.Set_vICMS(p.NumeroOuZero("VALOR_ICMS", "vICMS"));
    t.Set_vICMSDeson(p.NumeroOuZero("VALOR_ICMS_DESONERADO", "vICMSDeson"));
    t.Set_vBCST(p.NumeroOuZero("BASE_ICMS_SUBST", "vBCST"));
    t.Set_vST(p.NumeroOuZero("VALOR_ICMS_SUBST", "vST"));
    t.Set_vProd(p.NumeroOuZero("VALOR_TOTALPRODUTO", "vProd"));
    t.Set_vFrete(p.NumeroOuZero("VALOR_FRETE", "vFrete"));
    t.Set_vSeg(p.NumeroOuZero("VALOR_SEGURO", "vSeg"));
    t.Set_vDesc(p.NumeroOuZero("DESCONTO", "vDesc"));
    t.Set_vII(p.NumeroOuZero("VALOR_TOTAL_II", "vII"));
    t.Set_vIPI(p.NumeroOuZero("VALOR_IPI", "vIPI"));
    t.Set_vPIS(p.NumeroOuZero("VALOR_PIS", "vPIS"));
    t.Set_vCOFINS(p.NumeroOuZero("VALOR_COFINS", "vCOFINS"));
    t.Set_vOutro(p.NumeroOuZero("VALOR_TOTAL_OUTROS", "vOutro"));
    t.Set_vNF(p.NumeroOuZero("VALOR_TOTALNF", "vNF"));
    t.Set_vTotTrib(p.NumeroOuZero("VTotTrib", "vTotTrib"));
}

// Groups are reached only when something is written into them: the binding creates a group on its
// first access, and an empty group is not wanted.
void EscreverTransporte(IXMLTransp &transp, const LinhaGeracao &p) {
    transp.Set_modFrete(p.Limpo("TRANSP_FRETE_CONTA", u'N', 1));
    if (p.Texto("TRANSP_FRETE_CONTA") == QLatin1String("9")) return;  // no freight

    QString documento = p.Texto("TRANSP_CNPJ_CPF");
    RemoverPontuacao(documento);
    const auto transportadora = [&transp] { return transp.Get_transporta(); };
    if (documento.size() == 14) {
        transportadora()->Set_CNPJ(LimparCampo(documento, u'C', 14));
    } else if (!documento.isEmpty()) {
        transportadora()->Set_CPF(LimparCampo(documento, u'C', 11));
    }
    if (!p.Texto("TRANSP_NOME").isEmpty()) transportadora()->Set_xNome(p.Limpo("TRANSP_NOME", u'C', 60));
    if (!p.Texto("TRANSP_IE").isEmpty()) {
        QString inscricao = p.Texto("TRANSP_IE");
        LimparInscricao(inscricao);
        transportadora()->Set_IE(LimparCampo(inscricao, u'C', 14));
    }
    if (!p.Texto("TRANSP_ENDER").isEmpty()) {
        transportadora()->Set_xEnder(p.Limpo("TRANSP_ENDER", u'C', 60));
        transportadora()->Set_xMun(p.Limpo("TRANSP_MUNICIPIO", u'C', 60));
        transportadora()->Set_UF(p.Limpo("TRANSP_UF", u'C', 2));
    }

    if (!p.Texto("TRANSP_PLACA_VEICULO").isEmpty()) {
        transp.Get_veicTransp()->Set_placa(p.Limpo("TRANSP_PLACA_VEICULO", u'C', 7));
    }
    if (!p.Texto("TRANSP_UF_VEICULO").isEmpty()) transp.Get_veicTransp()->Set_UF(p.Limpo("TRANSP_UF_VEICULO", u'C', 2));

    const std::pair<const char *, const char *> reboques[] = {{"TRANSP_REBOQUE_P1", "TRANSP_UF_P1"},
                                                              {"TRANSP_REBOQUE_P2", "TRANSP_UF_P2"}};
    for (const auto &[placa, uf] : reboques) {
        if (p.Texto(placa).isEmpty()) continue;
        IXMLTVeiculo &reboque = *transp.Get_reboque()->Add();
        reboque.Set_placa(p.Limpo(placa, u'C', 8));
        reboque.Set_UF(p.Limpo(uf, u'C', 2));
    }

    if (!p.Texto("TRANSP_QNT").isEmpty()) {
        IXMLVol &vol = *transp.Get_vol()->Add();
        vol.Set_qVol(p.Limpo("TRANSP_QNT", u'N', 15));
        if (!p.Texto("TRANSP_ESPECIE").isEmpty()) vol.Set_esp(p.Limpo("TRANSP_ESPECIE", u'C', 60));
        if (!p.Texto("TRANSP_MARCA").isEmpty()) vol.Set_marca(p.Limpo("TRANSP_MARCA", u'C', 60));
        if (!p.Texto("TRANSP_NRO").isEmpty()) vol.Set_nVol(p.Limpo("TRANSP_NRO", u'C', 60));
        if (!p.Nulo("TRANSP_PESO_L")) vol.Set_pesoL(p.Numero("TRANSP_PESO_L", "pesoL", 3));
        if (!p.Nulo("TRANSP_PESO_B")) vol.Set_pesoB(p.Numero("TRANSP_PESO_B", "pesoB", 3));
    }
}

void EscreverCobranca(TDM1 &dm, IXMLInfNFe &inf, const LinhaGeracao &p, int codPedidos) {
    const auto fatura = [&inf] { return inf.Get_cobr()->Get_fat(); };
    if (!p.Texto("NUMERO_FATURA").isEmpty()) fatura()->Set_nFat(p.Texto("NUMERO_FATURA"));
    if (const auto v = p.NumeroOpcional("VALOR_ORIGINAL_FATURA", "vOrig")) fatura()->Set_vOrig(*v);
    if (const auto v = p.NumeroOpcional("VALOR_DESCONTO_FATURA", "vDesc")) fatura()->Set_vDesc(*v);
    if (const auto v = p.NumeroOpcional("VALOR_LIQUIDO_FATURA", "vLiq")) fatura()->Set_vLiq(*v);

    BufferedQuery duplicatas;
    try {
        duplicatas.open(dm,
                        QStringLiteral("select * from COBRANCA_NFE where COD_PEDIDOS = :COD_PEDIDOS\n"
                                       "order by DATA_VENC, NUM_ITEM, COD_COBRANCA_NFE"),
                        {{QStringLiteral("COD_PEDIDOS"), codPedidos}});
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler as duplicatas da nota: ") + e.message());
    }
    int posicao = 0;
    for (duplicatas.first(); !duplicatas.eof(); duplicatas.next()) {
        const LinhaGeracao linha(duplicatas.row(),
                                 QStringLiteral("Duplicata %1").arg(posicao + 1));
        IXMLDup &dup = *inf.Get_cobr()->Get_dup()->Add();
        dup.Set_nDup(linha.Texto("NUM_DUPLICATA") + QLatin1Char('/') + QString::number(posicao + 1));
        dup.Set_dVenc(TextoData(linha.Data("DATA_VENC", "dVenc")));
        dup.Set_vDup(linha.Numero("VALOR", "vDup"));
        ++posicao;
    }
}

void EscreverInformacoes(IXMLInfNFe &inf, const LinhaGeracao &p) {
    if (!p.Texto("InfAdFisco").isEmpty()) inf.Get_infAdic()->Set_infAdFisco(p.Limpo("InfAdFisco", u'C', 2000));
    if (!p.Texto("Info_Complementar").isEmpty()) {
        inf.Get_infAdic()->Set_infCpl(p.Limpo("Info_Complementar", u'C', 5000));
    }
}

}  // namespace

void EscreverFechamento(TDM1 &dm, IXMLInfNFe &inf, const LinhaGeracao &pedido, int codPedidos) {
    EscreverTotais(*inf.Get_total()->Get_ICMSTot(), pedido);
    EscreverTransporte(*inf.Get_transp(), pedido);
    EscreverCobranca(dm, inf, pedido, codPedidos);
    EscreverInformacoes(inf, pedido);
}
