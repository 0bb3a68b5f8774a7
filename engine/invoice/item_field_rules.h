// The item editor's values that no invoice could carry: the editor refuses them at "Adicionar",
// naming the field, rather than the layout check at "Transmitir". A zero is no refusal here: the
// editor's required-field check asks for the field.
#pragma once

#include "engine/invoice/invoice_totals.h"

#include <QList>
#include <QString>

// A field whose value is refused, and why, as the clerk reads it after the field's caption.
struct CampoItemRecusado {
    CampoItem campo;
    QString motivo;

    bool operator==(const CampoItemRecusado &) const = default;
};

// A negative quantity or unit price ("Valor Un Produto"), in that order.
QList<CampoItemRecusado> CamposRecusadosDoItem(const ValoresItem &item);
