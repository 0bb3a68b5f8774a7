// Issuers (table SINTEGRA_INFO): the loaders that turn a row of the window's issuer lists into
// field values, and the insert and update that the window's deferred save runs.
#pragma once

#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QSqlRecord>
#include <QString>

#include <optional>

// The values of the issuer page (and of the invoice's issuer fields).
struct Emitente {
    int COD_SINTEGRA_INFO = 0;  // key of the row loaded; the update changes that row and no other
    QString NOME_CONTRIBUINTE;
    QString NOME_FANTASIA;
    QString CGC;
    QString INSC_EST;
    QString CNAE;
    QString INSC_MUNICIPAL;
    QString LOGRADOURO;
    QString COMPLEMENTO;
    QString NRO;  // as typed; stored as an integer, 0 when empty
    QString BAIRRO;
    QString CEP;
    QString TELEFONE;
    QString PAIS;
    QString UF;
    QString MUNICIPIO;
    std::optional<int> COD_PAIS;
    std::optional<int> COD_UF;
    std::optional<int> COD_MUNICIPIO;
    std::optional<int> CRT;  // item of the regime list, which is the stored code (1 to 3; 0 none)
    QString SERIE_NF;        // as typed; stored as an integer
    QString MODELO_NF;       // as typed; stored as an integer
    QString LOGO_PATH;
    QString EMAIL;
    QString PATH_ARQUIVOS;
    // The next production invoice number as typed, and as it was when the row was loaded (empty
    // for a new issuer). The update writes it only when it was changed, so that saving other
    // details never sets back a counter that invoices have advanced meanwhile.
    QString NUM_PROX_NF;
    QString NUM_PROX_NF_carregado;
    // The last batch numbers of NF-e and of events; the issuer page does not write them.
    std::optional<int> COD_ENVLOTE;
    std::optional<int> COD_ENVLOTE_EVENTO;
};

// The columns of SINTEGRA_INFO.
const records::ColumnTable<Emitente> &EmitenteColumns();

// The values of the inutilização page's issuer fields.
struct EmitenteInutilizacao {
    QString CGC;  // as stored, punctuation included
    QString SERIE_NF;
    QString MODELO_NF;
};

// Every column of a row of the issuer list, CGC without ".", "-" and "/", SERIE_NF and MODELO_NF as
// decimal texts ("0" when empty). Throws DatabaseError, naming the column, when the row lacks
// one.
void CarregarEmitente(const QSqlRecord &row, Emitente &emitente);

// CGC as stored, SERIE_NF and MODELO_NF from a row of the inutilização page's issuer list.
void CarregarEmitenteInutilizacao(const QSqlRecord &row, EmitenteInutilizacao &emitente);

// Composes in `qryEmiIns` the insert of a new issuer, which returns its COD_SINTEGRA_INFO, with its
// first invoice number in NUM_PROX_NF. A number, series, model or next number that is not a whole
// number composes nothing and throws DatabaseError with the reason.
void InserirEmitente(StatementHolder &qryEmiIns, const Emitente &emitente);

// Composes in `qryEmiIns` the update of the loaded row. Fails like the insert, and when no row was
// loaded.
void AlterarEmitente(StatementHolder &qryEmiIns, const Emitente &emitente);
