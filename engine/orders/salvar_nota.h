// The save of an invoice as one unit: its header row, items, duplicatas and referenced documents
// are written in one transaction and committed together, or nothing is.
#pragma once

#include "engine/database/cobranca_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/referenciada_records.h"

#include <QList>

// The lists of the invoice pages.
struct ListasDaNota {
    QList<ItemPedido> itens;
    QList<Duplicata> duplicatas;
    QList<NotaReferenciada> referencias;
};

// What the save of `pedido` would refuse before it runs, thrown as DatabaseError so that the page
// tells it before "Salvando..." shows: a field no document would take (the intermediary's,
// RecusasDoIntermediador; the save refuses it too), a value its column cannot take (InserirPedido) or, for the
// update of the loaded order (`alteracao`), an order that may no longer change as the snapshot sees
// it (AlterarPedido). `environmentSetting` is [NFe] AmbieteDestino.
void ConferirNota(TDM1 &dm, const Pedido &pedido, int environmentSetting, bool alteracao);

// Saves the invoice whole in a transaction of its own: the header `pedido` (InserirPedido's insert
// for a new order, `codPedidos` 0, whose key comes back from its RETURNING; AlterarPedido's update
// of the order `codPedidos`, which is first checked again as the database stands now,
// PedidoAindaPermite, since another workstation may have transmitted it meanwhile, and must change
// the order's row), then SalvarPedidosItens, SalvarCobranca and SalvarReferenciada under the
// order's key, and commits once. On failure everything is rolled back, DatabaseError names what
// failed, and `codPedidos` and `listas` stay as they were; on success they hold the stored keys.
void SalvarNotaInteira(TDM1 &dm, const Pedido &pedido, int environmentSetting, int &codPedidos, ListasDaNota &listas);
