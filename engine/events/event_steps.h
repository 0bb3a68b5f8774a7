// The two event steps of an authorised invoice, each carrying its event in one run from document to
// registered answer: generate, sign, batch, transmit, read the answer, and, when the authority
// registered the event, store its EVENTO_NFE row together with the order's change.
//
// Files go under the issuer's document folder, "mmyyyy/CartaCorrecao" or "mmyyyy/Cancelamento",
// in "1. Assinar", "2. Assinadas_ATransmitir", "3. Lote_Transmitido" and "4. Retorno". An answer
// file is never replaced (a taken name gets "_2", "_3"...). A registering answer already on disk
// whose row was never stored is stored without sending again. When the answer of a registering
// request never reached the disk, the request sent again gets the authority's duplicate (573; for
// a cancellation also 218, already cancelled): the event is stored as registered, without a
// protocol, with that answer as its file and the texts of the earlier request.
#pragma once

#include "common/clock.h"
#include "engine/database/dm1.h"
#include "engine/issuing/issuing_road.h"

#include <QString>
#include <QTimeZone>

// Month folders, file dates, dhEvento and its offset, and the times of the row.
struct AmbienteEvento {
    Clock Relogio = systemClock();
    QTimeZone FusoHorario = QTimeZone::systemTimeZone();
    // Told "arquivo:<event folder>" once the answer is whole and "commit:<event folder>" just
    // before the event's rows commit ("CartaCorrecao", "Cancelamento").
    IssuingObserver *Observador = nullptr;
};

struct ResultadoEvento {
    bool ok = false;       // registered by the authority and stored
    PainelRetorno painel;  // sPanel30: Label182's caption and sMemo4's lines
    int COD_EVENTO_NFE = 0;
    QString error;  // why it stopped, as the user was told
};

// Registers a correction letter of the authorised order `codPedidos` with the typed `correcao`.
ResultadoEvento CartaCorrecao(TDM1 &dm, int codPedidos, const QString &correcao, const AmbienteEvento &ambiente = {});

// Registers the cancellation of the authorised order `codPedidos` with the typed `justificativa`.
ResultadoEvento Cancelamento(TDM1 &dm, int codPedidos, const QString &justificativa,
                             const AmbienteEvento &ambiente = {});
