// Products (table PRODUTOS): the loader that turns a row of the window's product list into field
// values, and the insert and update that the window's deferred save runs.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QSqlRecord>
#include <QString>

#include <optional>

// The values of the product page (and of the item editor's product fields).
struct Produto {
    int COD_PRODUTOS = 0;  // key of the row loaded; the update changes that row and no other
    QString NOME;
    QString REFERENCIA;
    QString EAN;
    QString NCM;
    QString APR_UND;
    std::optional<Decimal> PRC_VENDA;
    std::optional<Decimal> ALIQUOTA_IPI;
    std::optional<Decimal> ALIQUOTA_ICMS;
    std::optional<Decimal> ALIQUOTA_COFINS;
    std::optional<Decimal> ALIQUOTA_PIS;  // beside the COFINS rate, copied likewise
    QString CBENEF;  // the state's benefit code the item editor copies when the product is picked
    QString CEST;    // the goods' code under tax substitution (7 digits), copied likewise
    // A medicine (med of layout 4.00): its ANVISA registration, or "ISENTO" with the exemption's
    // reason, and its maximum consumer price; copied likewise. Empty code: no medicine.
    QString COD_ANVISA;
    QString MOTIVO_ISENCAO_ANVISA;
    std::optional<Decimal> PRECO_MAXIMO_CONSUMIDOR;
    // The IBS and CBS situation (CST) and classification (cClassTrib) of the reform, copied likewise.
    QString IBSCBS_CST;
    QString IBSCBS_CCLASSTRIB;
};

// The columns of PRODUTOS.
const records::ColumnTable<Produto> &ProdutoColumns();

// Every column of a row of the product list, the IPI rate included. Throws DatabaseError,
// naming the column, when the row lacks one.
void CarregarProduto(const QSqlRecord &row, Produto &produto);

// Composes in `qryProdIns` the insert of a new product, which returns its COD_PRODUTOS.
void InserirProduto(StatementHolder &qryProdIns, const Produto &produto);

// Composes in `qryProdIns` the update of the loaded row. Throws DatabaseError, leaving the holder empty, when no
// row was loaded.
void AlterarProduto(StatementHolder &qryProdIns, const Produto &produto);
