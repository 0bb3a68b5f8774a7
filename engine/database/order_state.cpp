#include "engine/database/order_state.h"

bool orderMayBeAtAuthority(const SituacaoSefazPedido &situacao) {
    if (!situacao.NUM_LOTE_NFE.trimmed().isEmpty()) return true;
    // A protocol (authorised, rejected, denied) or a voided number ends the wait.
    const bool semProtocolo = situacao.STATUS != 1 && situacao.STATUS != -1 && situacao.STATUS != 2;
    return semProtocolo && (situacao.SITNFE == 4 || situacao.SITNFE == 5);
}

bool usoDenegado(const QString &cStat) {
    const QString codigo = cStat.trimmed();
    return codigo == QLatin1String("110") || codigo == QLatin1String("301") || codigo == QLatin1String("302");
}
