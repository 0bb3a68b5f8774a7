// Duplicatas (table COBRANCA_NFE): the instalments of an order, shown and saved with it.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct Duplicata {
    int COD_COBRANCA_NFE = 0;
    int COD_PEDIDOS = 0;
    QString NUM_DUPLICATA;
    QDate DATA_VENC;  // required by the save
    std::optional<Decimal> VALOR;
    std::optional<int> NUM_ITEM;

    bool operator==(const Duplicata &) const = default;
};

const records::ColumnTable<Duplicata> &DuplicataColumns();

// The duplicatas of the order `codPedidos` in the order they were saved (NUM_ITEM 1 first).
void MostrarCobrancas(TDM1 &dm, int codPedidos, QList<Duplicata> &duplicatas);

// Replaces the duplicatas of the order `codPedidos` by `duplicatas`, numbered 1, 2, ... in list
// order. A row without a due date is refused, naming it, before anything is written. Runs in the
// caller's transaction and never commits; the keys are written into the rows once all succeeded.
void SalvarCobranca(TDM1 &dm, int codPedidos, QList<Duplicata> &duplicatas);
