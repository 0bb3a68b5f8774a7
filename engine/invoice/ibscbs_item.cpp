#include "engine/invoice/ibscbs_item.h"

TributacaoIBSCBS TributacaoDoItemIBSCBS(const TabelaIBSCBS &tabela, const QString &cClassTrib, bool regimeNormal,
                                        int ano, const QList<AliquotasIBSCBS> &aliquotasPorAno) {
    TributacaoIBSCBS t;
    if (!regimeNormal) return t;
    const ClassificacaoIBSCBS *classificacao = tabela.classificacao(cClassTrib);
    const SituacaoIBSCBS *situacao = classificacao ? tabela.situacao(classificacao->cst) : nullptr;
    if (!situacao || !situacao->tributacao) return t;
    t.tributa = true;
    if (situacao->diferimento) {
        t.falta = QStringLiteral("o diferimento (gDif) da situação %1 não é calculado pelo programa; escolha outra "
                                 "classificação.")
                      .arg(situacao->cst);
        return t;
    }
    for (const AliquotasIBSCBS &a : aliquotasPorAno) {
        if (a.ano == ano) t.aliquotas = a;
    }
    if (!t.aliquotas) {
        t.falta = FaltamAliquotasIBSCBS(ano);
        return t;
    }
    if (situacao->temReducao()) {
        t.reducaoIBS = classificacao->pRedIBS;
        t.reducaoCBS = classificacao->pRedCBS;
    }
    return t;
}

QString RecusaIBSCBSDoItem(const TabelaIBSCBS &tabela, const QString &cClassTrib, const TributacaoIBSCBS &tributacao) {
    const QString recusa = RecusaClassificacaoIBSCBS(tabela, CSTDaClassificacao(cClassTrib), cClassTrib);
    return recusa.isEmpty() ? tributacao.falta : recusa;
}
