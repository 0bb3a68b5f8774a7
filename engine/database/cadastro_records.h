// Customers and carriers (table CADASTRO): the loaders that turn a row of the window's customer or
// carrier list into the values of its fields, and the insert and update that the window's deferred
// save runs.
#pragma once

#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QSqlRecord>
#include <QString>

#include <optional>

// The values of the customer page (and of the invoice's recipient fields).
struct Cliente {
    int CODCLI = 0;  // key of the row loaded; the update changes that row and no other
    QString NOME;
    QString ENDERECO;
    QString NRO;
    QString REFERENCIA;  // address complement
    QString BAIRRO;
    QString CEP;
    QString CIDADE;
    QString UF;  // the state lookup's text; "EX" for a foreign address
    QString PAIS;
    std::optional<int> COD_PAIS;
    std::optional<int> COD_UF;
    std::optional<int> COD_CIDADE;  // 0 when no municipality was chosen
    QString CGCCPF;
    QString INSCEST;
    QString FONE;
    QString EMAIL;
    QString TIPO;                      // "C" customer, "T" carrier; written by the insert only
    std::optional<int> INDIE_CLIENTE;  // 1, 2 or 9 (the indicator list shows 9 as its item 3)
};

// The columns of CADASTRO.
const records::ColumnTable<Cliente> &ClienteColumns();

// The values of the invoice's carrier fields.
struct Transportadora {
    QString NOME;
    QString ENDERECO;
    QString CGCCPF;  // as stored, punctuation included
    QString INSCEST;
    QString CIDADE;
    QString UF;
};

// The carrier's columns of CADASTRO (loaded only).
const records::ColumnTable<Transportadora> &TransportadoraColumns();

// The IE indicator list has an empty item, then the codes 1, 2 and 9: item 3 is the code 9.
int ItemIndicadorIE(int codigo);
int CodigoIndicadorIE(int item);

// Every column of a row of the customer list, CGCCPF without ".", "-" and "/". Throws DatabaseError,
// naming the column, when the row lacks one.
void CarregarCliente(const QSqlRecord &row, Cliente &cliente);

// NOME, ENDERECO, CGCCPF as stored, INSCEST, CIDADE and UF from a row of the carrier list.
void CarregarTransportadora(const QSqlRecord &row, Transportadora &transportadora);

// Composes in `qryCliIns` the insert of a new customer or carrier, which returns its CODCLI. NRO
// is "0" when empty; CIDADE is "Exterior" when UF is "EX".
void InserirCliente(StatementHolder &qryCliIns, const Cliente &cliente);

// Composes in `qryCliIns` the update of the loaded row (CODCLI); TIPO is never changed. Throws
// DatabaseError, leaving the holder empty, when no row was loaded.
void AlterarCliente(StatementHolder &qryCliIns, const Cliente &cliente);
