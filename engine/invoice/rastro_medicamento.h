// The batches of traced goods (det/prod/rastro) and the data of a medicine (det/prod/med) that
// layout 4.00 carries on an item: what no document would take, refused naming the field, in the
// item editor, the product register and the generation alike.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/pedido_itens_records.h"

#include <QList>
#include <QString>

#include <optional>

// The layout's limit of batches per item.
inline constexpr int kMaximoLotes = 500;

// A refused field and why, as the clerk reads them: the field's caption leads.
struct RecusaDeCampo {
    QString legenda;
    QString motivo;

    bool operator==(const RecusaDeCampo &) const = default;
};

// The batches no document would take, in the grid's order: more than kMaximoLotes rows, a row
// without its lot, a quantity of zero or less (or of more than 8 whole digits and 3 decimals), a
// row without its dates, an expiry before the manufacture, a lot or aggregation code of more than
// 20 characters. Each caption names the row ("Lote 2 - Validade").
QList<RecusaDeCampo> RecusasDosLotes(const QList<LoteItem> &lotes);

// A medicine's data that no document would take: an ANVISA code that is neither 11 or 13 digits
// nor "ISENTO", an exemption without its reason, a reason without the exemption, a maximum price
// missing or negative. Nothing when the code and the reason are empty and the price is none or
// zero (no medicine).
QList<RecusaDeCampo> RecusasDoMedicamento(const QString &codAnvisa, const QString &motivoIsencao,
                                          const std::optional<Decimal> &precoMaximo);

// The literal that says the medicine is exempt from the ANVISA registration.
QString IsentoAnvisa();

// The batches as the DANFE appends them to the item's description ("Lote: X Qtd: Y Fab:
// dd/mm/aaaa Val: dd/mm/aaaa"), each batch on its own, separated by blanks; empty without batches.
// The texts come as the document writes them (quantity with a point, dates aaaa-mm-dd).
struct LoteDoDocumento {
    QString nLote;
    QString qLote;
    QString dFab;
    QString dVal;
};
QString LotesNaDescricao(const QList<LoteDoDocumento> &lotes);
