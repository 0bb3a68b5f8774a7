// The order row as the issuing road reads and writes it: the order, the step columns it updates, the
// batch number it claims and the LOGNFE rows, each write inside the step's TransactionScope.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/issuing_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/record_columns.h"
#include "engine/orders/order_rules.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The order as the road reads it: every column, with the codes it compares (number, key, receipt,
// protocol, status, batch mark) without surrounding blanks. The routines here throw DatabaseError
// with the reason when the database refuses (an order that is missing too).
Pedido lerPedidoEmissao(TDM1 &dm, int codPedidos);
// The same with only the columns the issuing road itself works with: the situation, the codes, the
// step files, the issuer, its state, the environment, the layout and the emission type, once when
// the road starts; the other columns of `pedido` are left empty.
Pedido lerPedidoDaEmissao(TDM1 &dm, int codPedidos);

// Reads again into `pedido` the columns of `colunas` alone, as lerPedidoDaEmissao reads them: what
// a step has just written, without the rest of the row.
void relerDoPedido(TDM1 &dm, int codPedidos, const QList<ColunaPedido> &colunas, Pedido &pedido);

// Whether the order has at least one item (PEDIDOS_ITENS).
bool pedidoTemItens(TDM1 &dm, int codPedidos);

// Whether another order's row names `relativePath` in one of its step files.
bool arquivoDeOutroPedido(TDM1 &dm, int codPedidos, const QString &relativePath);

// A step's record runs in one TransactionScope on DM1's shared transaction: its statements below are
// left to the scope's commit, and whatever is not committed is rolled back when the scope goes.

// Updates the order's columns named by their members (by COD_PEDIDOS, never by invoice number).
void atualizarPedido(TransactionScope &transaction, TDM1 &dm, int codPedidos,
                     const records::MemberValues<Pedido> &values);

// Claims the issuer's next batch number: the counter moves in one statement and the number comes
// back from it, so two workstations never share one; until the commit the claim is undone by a
// rollback, and a run killed before its commit claims the same number again. The number claimed.
int reservarLote(TransactionScope &transaction, TDM1 &dm, int codEmitente);

// Writes the LOGNFE row inside the step's transaction.
void Log(TransactionScope &transaction, TDM1 &dm, const LinhaLog &linha);

// The last query of the order's current receipt, with the code it kept and its time: the LOGNFE row
// "fncNfeRetAutorizacaoPath" that answered it, or, while the latest receipt query written
// ("consReciNFe") is unanswered, that row (`respondida` false; its code is the batch answer's, or
// 204 for the receipt that a duplicate named). None when no receipt query was written.
struct UltimaConsulta {
    QString STATUS_RETORNO;
    QDateTime DATAHORA;
    bool respondida = true;
};
std::optional<UltimaConsulta> ultimaConsultaDoRecibo(TDM1 &dm, int codPedidos);
