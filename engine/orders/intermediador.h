// The intermediary of a sale made through another's platform (a marketplace): layout 4.00's
// ide/indIntermed 1 and infIntermed, which the order's header keeps beside its presence indicator.
#pragma once

#include "engine/database/pedido_records.h"

#include <QList>
#include <QString>

#include <optional>

// Whether a sale of presence indicator `indPres` (ide/indPres) says whether an intermediary took
// part: one not made in person, 2 (internet), 3 (telephone) or 9 (others).
bool IntermediadorAplicavel(std::optional<int> indPres);

// A field of the intermediary that the save refuses, with why, as the clerk reads it after the
// field's caption.
struct CampoIntermediadorRecusado {
    QString Pedido::*campo;
    QString motivo;

    bool operator==(const CampoIntermediadorRecusado &) const = default;
};

// What the order's intermediary lacks or holds that no document would take, CNPJ first: for a sale
// through an intermediary (IND_INTERMED 1 where IntermediadorAplicavel) its CNPJ, filled and with
// right check digits, and the seller's identifier on the platform, 2 to 60 characters.
QList<CampoIntermediadorRecusado> RecusasDoIntermediador(const Pedido &pedido);

// The captions of the fields, as the order's page "Dados NFe" shows them.
QString LegendaDoIntermediador(QString Pedido::*campo);
