// Where an order stands with the authority, as its row tells. Every action that would change, resend
// or void an invoice asks these rules first: saving the order (AlterarPedido), the order page's
// actions and delete, and the inutilização of its number.
#pragma once

#include <QString>

struct SituacaoSefazPedido {
    int STATUS = 0;        // 0 to transmit, 1 authorised, -1 rejected or denied, 2 number voided
    int SITNFE = 0;        // the issuing step the next click runs
    QString NUM_LOTE_NFE;  // the batch on its way: set before posting, cleared once its answer is kept
    QString CSTAT;         // the invoice's own status at the authority (its protocol's cStat)
};

// The order's batch may have reached the authority without the answer being kept: a batch on its
// way (posted, or about to be, with no answer recorded), or a batch answered with a receipt whose
// processing result is not yet known. Editing, regenerating or voiding such an order could issue
// its number twice.
bool orderMayBeAtAuthority(const SituacaoSefazPedido &situacao);

// The authority denied the use of the invoice (cStat 110, 301, 302): its number is spent and the
// denied document must be kept; it can be neither edited, resent nor voided.
bool usoDenegado(const QString &cStat);
