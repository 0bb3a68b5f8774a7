// The marks the order list shows of a correction letter or a cancellation whose request may be at
// the authority with no answer kept. The event steps write a mark before a request leaves and take
// it away once an answer settles it, so the list reads them from the database, never from the
// document folders; each issuer's folder is read into the marks once (EVENTO_PENDENTE_PASTA keeps
// the folders read). Throw DatabaseError.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A mark: the order's event of a type whose request of that sequence may be at the authority.
struct EventoPendente {
    int COD_PEDIDOS = 0;
    QString TP_EVENTO;  // "110110" a letter, "110111" a cancellation
    int NSEQEVENTO = 0;
};
const records::ColumnTable<EventoPendente> &EventoPendenteColumns();

// A document folder already read into the marks.
struct PastaDeEventosLida {
    QString PATH_ARQUIVOS;
};
const records::ColumnTable<PastaDeEventosLida> &PastaDeEventosLidaColumns();

// The sequence of the order's marked event of type `tpEvento`; none when it is not marked.
std::optional<int> EventoPendenteMarcado(TDM1 &dm, int codPedidos, const QString &tpEvento);

// Marks (or, with no sequence, clears) the order's event of type `tpEvento`.
void MarcarEventoPendente(TDM1 &dm, int codPedidos, const QString &tpEvento, std::optional<int> nSeqEvento,
                          SqlCommit commit = SqlCommit::Retaining);

// The authorised, not cancelled orders whose marked event of type `tpEvento` is not stored as
// registered; for a letter (`carta`) only while its sequence is the order's next one.
QSet<int> PedidosComEventoMarcado(TDM1 &dm, const QString &tpEvento, bool carta);

// The issuers' document folders that were never read into the marks, and the record that one was.
QStringList PastasDeEventosNaoLidas(TDM1 &dm);
void RegistrarPastaDeEventosLida(TDM1 &dm, const QString &pastaArquivos, SqlCommit commit = SqlCommit::Retaining);
