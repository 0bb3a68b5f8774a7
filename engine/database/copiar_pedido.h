// "Duplicar Nota": a new open order made from a stored one, header and items, in one transaction.
#pragma once

#include "common/clock.h"
#include "engine/database/dm1.h"

#include <QString>

// Copies the order `codPedidos` and its items into a new order and commits; `novoCodPedidos`
// receives the new key (from the insert's RETURNING). The copy keeps the issuer, recipient (its
// register key included), carrier, payment's means, totals, texts and every column of every item
// (NUM_ITEM too); it takes the emission and exit dates from `relogio`, TP_AMB from the
// configuration's [NFe] AmbieteDestino + 1 as a new order does, and nothing of the source's number,
// issuing steps, layout (VERSAO_LEIAUTE: the copy is generated in the layout configured then),
// events, instalments, import declarations, references, bill, pickup or delivery places. On any
// failure nothing of the copy is left and DatabaseError gives the database's message.
void CopiarPedido(TDM1 &dm, int codPedidos, const Clock &relogio, int &novoCodPedidos);

// The same with the environment setting given (0 production, 1 homologação).
void CopiarPedido(TDM1 &dm, int codPedidos, const Clock &relogio, int environmentSetting, int &novoCodPedidos);
