// What an order allows, from where it stands. Every command that would change, resend, void, delete
// or report an invoice asks this one rule: the invoice page's buttons and pop-up entries, the save of
// an edited order (AlterarPedido), the issuing road, the events, the inutilização and the delete.
#pragma once

#include "engine/database/pedido_records.h"

#include <QList>
#include <QString>

// Where an order stands, as its row tells.
struct SituacaoPedido {
    int STATUS = 0;        // 0 to transmit, 1 authorised, -1 rejected or denied, 2 number voided
    int SITNFE = 0;        // the issuing step the next click runs
    QString NUM_LOTE_NFE;  // the batch on its way: set before posting, cleared once its answer is kept
    QString CSTAT;         // the invoice's own status at the authority (its protocol's cStat)
    QString SITUACAO_NF;   // "S" once cancelled
    int NSEQEVENTO = 0;    // correction letters registered
    QString NUM_NF;        // empty until the generation gives the invoice its number
    // Not columns: a cancellation request, or a correction letter's, may be at the authority
    // without its answer kept.
    bool cancelamentoPendente = false;
    bool cartaPendente = false;
};

// The columns the situation is read from, for a select of the order's row or of a list of orders.
const QList<ColunaPedido> &ColunasSituacao();

// Where the order `p` stands (NULL reads as 0 or empty).
SituacaoPedido situacaoDoPedido(const Pedido &p);

// The commands the rule answers for.
enum class AcaoPedido {
    Editar,
    Transmitir,
    Imprimir,
    Cancelamento,
    CartaCorrecao,
    Excluir,
    Inutilizar,
    Email,
    Exportar,
    Copiar,
};

// Which commands an order allows. An order that may be at the authority keeps "Transmitir" only (it
// resumes the road); a voided or denied one can be neither edited, transmitted nor voided; an order
// is deleted only while it has no number and has not left for the authority; a letter of correction
// is registered up to the twentieth. A pending cancellation holds back a new letter, and a pending
// letter a new cancellation: the authority would hold an event the program could no longer confirm.
struct AcoesPedido {
    bool editar = false;
    bool transmitir = false;
    bool imprimir = false;
    bool cancelamento = false;
    bool carta = false;
    bool excluir = false;
    bool inutilizar = false;
    bool email = false;
    bool exportar = false;
    bool copiar = false;

    bool permite(AcaoPedido acao) const;
};

AcoesPedido acoesDoPedido(const SituacaoPedido &situacao);

// Why the order may not take `acao`, as the user is told; empty when it may. (The road does not
// refuse "Transmitir" to an authorised order: that click registers the prepared event.)
QString MotivoRecusa(const SituacaoPedido &situacao, AcaoPedido acao);

// The order's batch may have reached the authority without the answer being kept: a batch on its
// way (posted, or about to be, with no answer recorded), or a batch answered with a receipt whose
// processing result is not yet known. Editing, regenerating or voiding such an order could issue
// its number twice.
bool orderMayBeAtAuthority(const SituacaoPedido &situacao);

// The authority denied the use of the invoice (cStat 110, 301, 302, 303): its number is spent and
// the denied document must be kept; it can be neither edited, resent nor voided.
bool usoDenegado(const QString &cStat);
// The authority authorised the use of the invoice: 100, or 150 (authorised out of time, a dhEmi
// older than the authority's limit for a punctual one), which is an authorisation all the same.
bool usoAutorizado(const QString &cStat);

// The rule asked of the stored order.

// Refuses, throwing DatabaseError with the message for the user that AlterarPedido gives, an order
// COD_PEDIDOS = `codPedidos` that may no longer be changed: authorised, voided, cancelled, denied or
// its batch possibly at the authority; "not found" for no such order. Anything stored with an order (items,
// duplicatas, references, import declarations) is written only after this check.
void PedidoAlteravel(TDM1 &dm, int codPedidos);

// Composes in `qryPedidosIns` the update of the loaded order (ComporAlteracaoPedido). Composes
// nothing, and throws DatabaseError with the message for the user, when the order is authorised,
// voided or cancelled, or when its batch was sent and its answer is still awaited: saving it would
// send the fiscal document a second time.
void AlterarPedido(TDM1 &dm, StatementHolder &qryPedidosIns, const Pedido &pedido, int environmentSetting);

// The rule asked again as the first work of a save's or a delete's scope, against the database as
// it stands now (LerPedidoTravado: a fresh snapshot, the order's row locked until the scope ends).
// Throws DatabaseError with the rule's reason (MotivoRecusa) when the order no longer allows
// `acao`, "not found" when it is gone, and a reason of its own when another workstation is changing
// the order at this very instant; never the database's words for a conflict.
void PedidoAindaPermite(TDM1 &dm, int codPedidos, AcaoPedido acao);
