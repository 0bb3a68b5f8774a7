// What the layout changes on the road of an order and of its events: which layout an order goes in,
// what layout 4.00 cannot carry, and what the clerk is told when the authority no longer takes
// layout 3.10.
#pragma once

#include "common/layout_version.h"
#include "common/user_questions.h"
#include "engine/database/pedido_records.h"

#include <QList>
#include <QString>

#include <optional>

// The layout a generated order's document was written in (VERSAO_LEIAUTE; 3.10 for a document
// generated before the column was kept, when the program wrote no other). Throws Parada for a
// version that names no layout.
Leiaute LeiauteDaNota(const Pedido &pedido);
// The layout of the order's road: its document's (LeiauteDaNota), the configured one, `configurado`
// (LeiauteDaConfiguracao), for an order not yet generated (sitNFe 0).
Leiaute LeiauteDoPedido(const Pedido &pedido, Leiaute configurado);

// Whether the order's document goes out again in the configured layout `configurado`: it was
// generated in another layout, its batch was answered at reception that the version is not taken
// (239), nothing of it is on its way and no receipt was ever given, so nothing was authorised and
// the order keeps its number. `respostaDoLote` is the kept batch answer (XML_TRANSMISSAO).
bool GerarNoLeiauteConfigurado(const Pedido &pedido, Leiaute configurado, const QByteArray &respostaDoLote);

// Why layout 4.00 cannot carry an order of the emission type `tipoEmissao` (TIPO_EMIS_NFE, the
// position in the order's list "Forma de Emissão") with the configuration's transmission mode
// `modoTransmissao` ([NFe] ModoTransmissao: 0 normal, 1 SCAN, 2 SVC-AN, 3 SVC-RS); empty when it can.
// SCAN no longer exists; FS-IA, EPEC and FS-DA are emitted outside the authority's online
// services; a contingency service takes only the documents emitted for it, the normal one none of
// them.
QString MotivoEmissaoRecusada400(std::optional<int> tipoEmissao, int modoTransmissao);

// The line added to the box of a failed transmission of layout 3.10 while the configuration says 3.10
// (or names no layout), when the authority answered 239 (version not taken) or no server answered at
// the 3.10 address.
QString LinhaLeiaute310Recusado();
// Adds that line to the last of `avisos`, the failure's box; with `motivo` (an answer that the
// window shows in its panel alone), a box of its own after them: `motivo`, then the line.
void AcrescentarLeiaute310Recusado(QList<Notice> &avisos, const QString &motivo = QString());
// Whether an authority's cStat says that it does not take the message's version.
bool VersaoRecusada(const QString &cStat);
