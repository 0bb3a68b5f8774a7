// What the invoice page shows of a click of "Transmitir": the answer panel of its outcome, and the
// box the clerk reads when the receipt may not be queried for a while.
#pragma once

#include "engine/issuing/issuing_road.h"

#include <QDateTime>
#include <QString>

// The panel of `resultado` at `agora`: the road's lines, with the caption, colour and the time of
// the next query that its outcome calls for.
PainelRetorno PainelDaTransmissao(const ResultadoTransmissao &resultado, const QDateTime &agora);

// The box to show after the panel; empty when the outcome needs none.
QString AvisoDaTransmissao(const ResultadoTransmissao &resultado, const QDateTime &agora);
