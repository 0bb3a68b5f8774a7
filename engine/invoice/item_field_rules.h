// The item editor's values that no invoice could carry: the editor refuses them at "Adicionar",
// naming the field, rather than the layout check at "Transmitir". A zero is no refusal here: the
// editor's required-field check asks for the field.
#pragma once

#include "common/layout_version.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/invoice/invoice_totals.h"

#include <QList>
#include <QString>

#include <optional>

// A field whose value is refused, and why, as the clerk reads it after the field's caption.
struct CampoItemRecusado {
    CampoItem campo;
    QString motivo;

    bool operator==(const CampoItemRecusado &) const = default;
};

// A negative quantity or unit price ("Valor Un Produto"), in that order.
QList<CampoItemRecusado> CamposRecusadosDoItem(const ValoresItem &item);

// A tax column of the item whose value is refused, and why; a text column (cBenef) in `texto`,
// `coluna` then null.
struct ColunaItemRecusada {
    std::optional<Decimal> ItemPedido::*coluna;
    QString motivo;
    QString ItemPedido::*texto = nullptr;

    bool operator==(const ColunaItemRecusada &) const = default;
};

// The item's tax values that no invoice in `leiaute` could carry, in the editor's order: a negative
// value, a rate above 100 (the margin of the ST may exceed it), a base that the item's ICMS
// situation has no place for, a benefit code (cBenef) of a shape no state gives. A base left on a
// field the situation hides is refused rather than dropped, so that the clerk sees what was typed.
QList<ColunaItemRecusada> CamposRecusadosDoItem(const ItemPedido &item, Leiaute leiaute);

// Why a tax value is refused (a negative value; a rate, `taxa`, above 100), empty when it is not;
// the same words for the item editor and the product register.
QString RecusaValorFiscal(const std::optional<Decimal> &valor, bool taxa);
// Why a benefit code is refused (a shape no state gives), empty when it is not.
QString RecusaCBenef(const QString &codigo);

// The benefit code's shape (cBenef) as the 4.00 layout's pattern has it, empty allowed: for the
// fields that take it and for the rule above.
QString PadraoCBenef();

// Situations without any ICMS of their own: the editor's ICMS base has no place in their group. A
// 202 item keeps its ST base there, and 101 and 201 their credit beside it.
bool SemBaseICMS(const QString &situacao);
