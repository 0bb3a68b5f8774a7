// Which of the item editor's ICMS fields each situation holds: the members of the situation's group
// in the layout the invoice is issued in (the FCP only from 4.00 on). The editor shows these and
// hides or disables the others; the item's rules refuse a value typed where the group has no place
// for it.
#pragma once

#include "common/layout_version.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"
#include "engine/invoice/tax_group_kinds.h"

#include <QList>
#include <QString>

#include <utility>


// The fields of the situation `situacao` (S_TRIB, blanks around it ignored) in `leiaute`. Before a
// situation is chosen the editor offers the own ICMS (base mode, base, rate, value), as it always
// did; a code no group carries holds nothing.
QList<CampoICMS> CamposDoICMS(const QString &situacao, Leiaute leiaute);
// The fields the situation's group holds in any layout (the proposals work out every one of them).
QList<CampoICMS> CamposDoICMSNosLeiautes(const QString &situacao);

struct MembroGrupo;
// The members of the situation's group in `leiaute` that the table of groups alone carries (no
// designed field holds them): the editor makes a field of each, captioned by the table.
QList<MembroGrupo> MembrosDoEditor(const QString &situacao, Leiaute leiaute);
// Every such member of any ICMS group, once per column.
QList<MembroGrupo> MembrosDoEditor();

// Whether the situation's own ICMS and ST may be left out of its group (90 and 900 carry them
// only when there is a tax): then their base modes are not required.
bool ICMSOpcional(const QString &situacao);

// The ST list price ("Pauta ST") is typed for the ST base modes that take the base from a list:
// 0 (the maximum or suggested price) and 5 (the pauta).
bool PautaNaModalidadeST(int modalidadeST);

// The reasons for a relief (motDesICMS) the situation's group accepts, code and description, in
// the order the layout lists them; none where the group has no relief.
QList<std::pair<QString, QString>> MotivosDesoneracao(const QString &situacao);

// The choices of indDeduzDeson, code and description, for the groups that carry it (4.00).
QList<std::pair<int, QString>> OpcoesDeduzDesonerado();
// What a new item chooses: the relief stays in the item's value and the total, as the authority's
// rule for vNF reads a group that does not say (NT 2023.004: vICMSDeson is deducted only where
// indDeduzDeson is 1).
constexpr int kDeduzDesoneradoPadrao = 0;
// Whether the item's relief (vICMSDeson) is deducted from the invoice's total in `leiaute`: always
// where its group has no indDeduzDeson (3.10), otherwise as the item says, NULL deducting (an item
// kept before the choice was written so).
bool DesoneracaoDeduzida(const ItemPedido &item, Leiaute leiaute);

// What the item editor says before an item is added to an order whose issuer is `nomeEmitente`, of
// the regime `crt` (the CRT: 1 and 2 Simples Nacional, 3 the normal regime; 0 or nothing unknown):
// the situations offered are those of the issuer's regime, so an order with no issuer asks for one
// first. An order kept before its regime was stored names its issuer and is offered the normal
// regime's. Empty where nothing is to be said.
QString AvisoAntesDoItem(const QString &nomeEmitente, std::optional<int> crt);

// Whether the order's items carry the destination state's share (ICMSUFDest): an interstate sale
// (IDDEST 2) to a final consumer (INDFINAL 1) who pays no ICMS (INDIE_DESTINATARIO 9).
bool PartilhaComDestino(const Pedido &pedido);
