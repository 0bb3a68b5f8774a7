// Referenced documents (table NOTA_REFERENCIADA): the NF-e, CT-e or paper invoices an order refers
// to, shown with the order and saved with it.
#pragma once

#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QList>
#include <QString>

#include <optional>

struct NotaReferenciada {
    int COD_NOTA_REFERENCIADA = 0;
    int COD_PEDIDOS = 0;
    std::optional<int> TIPO_DOC;  // 0 NF-e, 1 CT-e, 2 Nota Fiscal
    QString CHAVE_ACESSO;
    QString UF;
    std::optional<int> COD_UF;
    QString ANO_MES;  // "mmaa"
    QString CNPJ;
    QString MODELO_DOC;
    QString SERIE;
    QString NUM_NF;

    bool operator==(const NotaReferenciada &) const = default;
};

const records::ColumnTable<NotaReferenciada> &NotaReferenciadaColumns();

// The referenced documents of the order `codPedidos`, in the order they were saved.
void MostrarReferenciadas(TDM1 &dm, int codPedidos, QList<NotaReferenciada> &notas);

// Replaces the referenced documents of the order `codPedidos` by `notas`, every row stored under
// that order whatever order it was added under. Runs in the caller's transaction and never
// commits; the keys are written into the rows once all succeeded.
void SalvarReferenciada(TDM1 &dm, int codPedidos, QList<NotaReferenciada> &notas);
