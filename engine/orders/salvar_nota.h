// The save of an invoice as one unit: its header row, items, duplicatas and referenced documents
// are written in one transaction and committed together, or nothing is.
#pragma once

#include "engine/database/cobranca_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/referenciada_records.h"
#include "engine/database/sql_statement.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

// The lists of the invoice pages.
struct ListasDaNota {
    QList<ItemPedido> itens;
    QList<Duplicata> duplicatas;
    QList<NotaReferenciada> referencias;
};

// Runs the header statement `cabecalho` as the first work of the caller's scope, which commits it
// with the order's other rows: InserirPedido's insert for a new order (`codPedidos` 0), whose key
// comes back in `returned`; AlterarPedido's update of the order `codPedidos`, which is first checked
// again as the database stands now (PedidoAindaPermite: another workstation may have transmitted it
// since it was composed) and must change the order's row. Throws DatabaseError with the message for
// the user when it may not be written or nothing was changed.
void GravarCabecalhoPedido(TDM1 &dm, const StatementHolder &cabecalho, int codPedidos, QSqlRecord *returned);

// Runs the header statement `cabecalho` (composed by InserirPedido for a new order, with
// `codPedidos` 0; by AlterarPedido for the order `codPedidos`), then SalvarPedidosItens,
// SalvarCobranca and SalvarReferenciada under the order's key, and commits once. A new order's key
// comes from the insert's RETURNING. On failure everything is rolled back, DatabaseError names
// what failed, and `codPedidos` and `listas` stay as they were; on success they hold the stored keys.
void SalvarNotaInteira(TDM1 &dm, const StatementHolder &cabecalho, int &codPedidos, ListasDaNota &listas);
