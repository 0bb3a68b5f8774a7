// The two event steps of an authorised invoice, each carrying its event in one run from document to
// registered answer: generate, sign, batch, transmit, read the answer, and, when the authority
// registered the event, store its EVENTO_NFE row together with the order's change.
//
// Files go under the issuer's document folder, "mmyyyy/CartaCorrecao" or "mmyyyy/Cancelamento",
// in "1. Assinar", "2. Assinadas_ATransmitir", "3. Lote_Transmitido" and "4. Retorno". An answer
// file is never replaced (a taken name gets "_2", "_3"...), nor is a signed document. A registering
// answer already on disk whose row was never stored is stored without sending again.
//
// A request that may have reached the authority without its answer reaching the disk (its batch on
// disk, no answer settling the batch, no row of the event) leaves the event pending: the next run
// sends that very batch again, byte for byte, and takes no other text. An answer settles a batch
// when the authority processed it; a refusal of the whole batch settles it only while the batch was
// never sent again (a resend leaves a mark beside its batch file). The duplicate (573; for a
// cancellation also 218, already cancelled) then stores the event as registered, without a
// protocol, with that answer as its file and the request's own signed document and texts. While
// one event is pending the other is refused. A 573 to a request of an event this program holds no
// unanswered request for is a rejection, but for a letter the sequence moves on: in layout 4.00
// the key's query (consSitNFe) lists the letters the authority registered, which are stored, and
// the letter goes after the last; in 3.10 the clerk is offered the next sequence. Where a row of
// the event exists already, nothing is added.
#pragma once

#include "common/clock.h"
#include "engine/database/dm1.h"
#include "engine/issuing/issuing_road.h"

#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>

// Month folders, file dates, dhEvento and its offset, and the times of the row.
struct AmbienteEvento {
    Clock Relogio = systemClock();
    QTimeZone FusoHorario = QTimeZone::systemTimeZone();
    // Told "arquivo:<event folder>" once the answer is whole and "commit:<event folder>" just
    // before the event's rows commit ("CartaCorrecao", "Cancelamento").
    IssuingObserver *Observador = nullptr;
};

struct ResultadoEvento {
    enum class Desfecho {
        NaoEnviado,  // stopped before its request could reach the authority
        Registrado,  // registered by the authority and stored
        Rejeitado,   // answered by the authority without registering it
        Pendente,    // its request may be at the authority, no answer stored: "Transmitir" confirms it
        SemConexao,  // its request found no connection (refused, no such host, the handshake refused)
                     // and provably never left, or a letter waits for the end of a contingency:
                     // the text stays to be sent again
    };
    Desfecho desfecho = Desfecho::NaoEnviado;
    bool ok = false;       // registered by the authority and stored
    PainelRetorno painel;  // sPanel30: Label182's caption and sMemo4's lines
    int COD_EVENTO_NFE = 0;
    QString error;         // why it stopped
    QList<Notice> avisos;  // why it stopped, as the window tells it
};

// Registers a correction letter of the authorised order `codPedidos` with the typed `correcao`.
ResultadoEvento CartaCorrecao(TDM1 &dm, int codPedidos, const QString &correcao, const AmbienteEvento &ambiente = {});

// Registers the cancellation of the authorised order `codPedidos` with the typed `justificativa`.
ResultadoEvento Cancelamento(TDM1 &dm, int codPedidos, const QString &justificativa,
                             const AmbienteEvento &ambiente = {});

// The text (correction or justification, as sent) of the order's pending correction letter or
// cancellation; none when no request of it is pending.
std::optional<QString> CartaCorrecaoPendente(TDM1 &dm, int codPedidos);
std::optional<QString> CancelamentoPendente(TDM1 &dm, int codPedidos);

// The authorised, not cancelled orders whose cancellation, or whose next correction letter, is
// pending, by the marks the event steps keep in the database (no folder is read). Throw
// DatabaseError.
QSet<int> PedidosComCancelamentoPendente(TDM1 &dm);
QSet<int> PedidosComCartaPendente(TDM1 &dm);

// Reads into the marks the pending events of every issuer's document folder that was never read
// (a database from before the marks, a folder newly named), each folder once, in a transaction of
// its own. Throws DatabaseError.
void GuardarEventosPendentesDasPastas(TDM1 &dm);

// What the order list and the answer panel say of a pending cancellation.
QString LegendaCancelamentoPendente();
