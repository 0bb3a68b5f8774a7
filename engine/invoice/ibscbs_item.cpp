#include "engine/invoice/ibscbs_item.h"

TributacaoIBSCBS TributacaoDoItemIBSCBS(const TabelaIBSCBS &tabela, const QString &cClassTrib, bool regimeNormal,
                                        int ano, const QList<AliquotasIBSCBS> &aliquotasPorAno) {
    TributacaoIBSCBS t;
    if (!regimeNormal) return t;
    const ClassificacaoIBSCBS *classificacao = tabela.classificacao(cClassTrib);
    const SituacaoIBSCBS *situacao = classificacao ? tabela.situacao(classificacao->cst) : nullptr;
    if (!situacao || !situacao->tributacao) return t;
    t.tributa = true;
    t.situacao = situacao->cst;
    t.diferimento = situacao->diferimento;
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

QList<RecusaDiferimento> RecusasDoDiferimentoIBSCBS(const TributacaoIBSCBS &tributacao,
                                                    const DiferimentoIBSCBS &diferimento) {
    QList<RecusaDiferimento> recusas;
    if (!tributacao.tributa || !tributacao.diferimento) return recusas;
    const std::pair<TributoDiferido, Decimal> percentuais[] = {{TributoDiferido::IBSUF, diferimento.pDifIBSUF},
                                                             {TributoDiferido::IBSMun, diferimento.pDifIBSMun},
                                                             {TributoDiferido::CBS, diferimento.pDifCBS}};
    const Decimal cem = Decimal::fromInteger(100);
    for (const auto &[tributo, pDif] : percentuais) {
        if (pDif <= Decimal()) {
            recusas.append({tributo, QStringLiteral("a situação %1 difere o imposto: informe o percentual do "
                                                    "diferimento (pDif).")
                                         .arg(tributacao.situacao)});
        } else if (pDif > cem) {
            recusas.append({tributo, QStringLiteral("o percentual do diferimento (pDif) não pode passar de 100%.")});
        }
    }
    return recusas;
}
