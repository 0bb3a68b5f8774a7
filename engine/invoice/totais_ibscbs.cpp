#include "engine/invoice/totais_ibscbs.h"

bool ItemComGrupoIBSCBS(const ItemPedido &item, const TabelaIBSCBS &tabela) {
    const SituacaoIBSCBS *situacao = tabela.situacao(item.IBSCBS_CST.trimmed());
    return situacao && situacao->tributacao;
}

Decimal SomaIBSCBS(const QList<ItemPedido> &itens, const TabelaIBSCBS &tabela,
                   const QList<MembroGrupo::Coluna> &parcelas) {
    Decimal soma;
    for (const ItemPedido &item : itens) {
        if (!ItemComGrupoIBSCBS(item, tabela)) continue;
        for (MembroGrupo::Coluna coluna : parcelas) soma = soma + (item.*coluna).value_or(Decimal());
    }
    return soma;
}

TotalIBSCBS TotaisIBSCBS(const QList<ItemPedido> &itens, const TabelaIBSCBS &tabela) {
    using I = ItemPedido;
    TotalIBSCBS t;
    for (const ItemPedido &item : itens) t.itens += ItemComGrupoIBSCBS(item, tabela) ? 1 : 0;
    t.vBCIBSCBS = SomaIBSCBS(itens, tabela, {&I::IBSCBS_VBC});
    t.vIBSUF = SomaIBSCBS(itens, tabela, {&I::IBSUF_VALOR});
    t.vIBSMun = SomaIBSCBS(itens, tabela, {&I::IBSMUN_VALOR});
    t.vIBS = t.vIBSUF + t.vIBSMun;
    t.vCBS = SomaIBSCBS(itens, tabela, {&I::CBS_VALOR});
    return t;
}

bool IBSCBSSomaAoTotal(int ano) { return ano >= 2027; }

Decimal TotalComIBSCBS(const Decimal &vNF, const TotalIBSCBS &totais, int ano) {
    return IBSCBSSomaAoTotal(ano) ? vNF + totais.vIBS + totais.vCBS : vNF;
}
