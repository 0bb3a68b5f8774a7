// The rows the issuing road and the events add and never change: a step's log line (LOGNFE), a
// registered event (EVENTO_NFE) and an accepted inutilização (INUTILIZACAO_NF), with their column
// tables; each is written by InserirRegistro inside the caller's transaction.
#pragma once

#include "engine/database/record_columns.h"
#include "engine/database/record_statements.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One LOGNFE row of a step, as the steps fill it.
struct LinhaLog {
    int COD_PEDIDOS = 0;
    QString VERSAODLL;
    QString FNC_NFE;
    QString NNF;
    QString STATUS_TRANSMISSAO;
    QString STATUS_RETORNO;
    QString XML_TRANSMISSAO;
    QString XML_RETORNO;
    QDateTime DATAHORA;
    int COD_LOGNFE = 0;  // given by the insert
};

// An EVENTO_NFE row: a correction letter or a cancellation the authority registered.
struct EventoNFe {
    int COD_EVENTO_NFE = 0;
    int COD_PEDIDOS = 0;
    QString ID;
    std::optional<int> CORGAO_UF;
    std::optional<int> TP_AMB;
    QString CPF_CNPJ;
    QString CHAVE_NFE;
    QDateTime DATAHORA_EVENTO;
    QString TP_EVENTO;
    std::optional<int> NSEQEVENTO;
    QString VERSAO_EVENTO;
    QString DESC_EVENTO;
    QString XCORRECAO;
    QString XCOND_USO;
    QString XJUSTIFICATIVA;
    QString NUM_PROT_NF;
    QString XML_ASSINATURA;
    QString XML_RETORNO;
    QString NUM_PROT_RET_EVENTO;
    QDateTime DATAHORA_REGEVENTO;
};

// An INUTILIZACAO_NF row: a range of numbers the authority voided, with the request's fields as
// sent (texts) and the step files.
struct InutilizacaoNF {
    int COD_INUTILIZACAO = 0;
    QDateTime DATAHORA_INUT;
    QString NUM_PROT_NF;
    std::optional<int> COD_INUTILIZACAO_NF;  // the issuer
    QString TP_AMB;
    QString SERVICO;
    QString COD_UF;
    QString ANO;
    QString CNPJ;
    QString MOD_DOC;
    QString XML_RETORNO;
    QString SERIE_NF;
    QString NUM_INI;
    QString NUM_FIN;
    QString JUSTIFICATIVA;
    QString ID;
    QString XML_ASSINAR;
    QString XML_ASSINADAS;
    QString STATUS;
    QString MOTIVO;
};

const records::ColumnTable<LinhaLog> &LinhaLogColumns();
const records::ColumnTable<EventoNFe> &EventoNFeColumns();
const records::ColumnTable<InutilizacaoNF> &InutilizacaoNFColumns();

// Inserts `row` with every column of its table and gives its new key; nothing is committed.
// Throws DatabaseError with the database's reason.
template <class R>
int InserirRegistro(TDM1 &dm, const records::ColumnTable<R> &table, const R &row) {
    return records::InsertRow(dm, table.table(), table.savedValues(row), table.keyColumn());
}
