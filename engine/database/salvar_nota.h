// The save of an invoice as one unit: its header row, items, duplicatas and referenced documents
// are written in one transaction and committed together, or nothing is.
#pragma once

#include "engine/database/cobranca_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/referenciada_records.h"
#include "engine/database/sql_statement.h"

#include <QList>
#include <QString>

// The lists of the invoice pages.
struct ListasDaNota {
    QList<ItemPedido> itens;
    QList<Duplicata> duplicatas;
    QList<NotaReferenciada> referencias;
};

// Runs the header statement `cabecalho` (composed by InserirPedido for a new order, with
// `codPedidos` 0; by AlterarPedido for the order `codPedidos`), then SalvarPedidosItens,
// SalvarCobranca and SalvarReferenciada under the order's key, and commits once. A new order's key
// comes from the insert's RETURNING. On failure everything is rolled back, `error` names what
// failed, and `codPedidos` and `listas` stay as they were; on success they hold the stored keys.
bool SalvarNotaInteira(TDM1 &dm, const StatementHolder &cabecalho, int &codPedidos, ListasDaNota &listas,
                       QString *error = nullptr);
