// The order row as the issuing road reads and writes it: the columns of the steps, and the one
// transaction in which a step records what it did.
//
// Every read and write of PEDIDOS, SINTEGRA_INFO and LOGNFE by the issuing road goes through this
// file, so that the columns and the transaction have one home.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/order_state.h"
#include "engine/database/record_columns.h"

#include <QDateTime>
#include <QString>

struct PedidoEmissao {
    int COD_PEDIDOS = 0;
    int COD_EMITENTE = 0;
    int COD_UF_EMITENTE = 0;
    QString CNPJ_EMITENTE;
    QString NUM_NF;
    int TP_AMB = 0;
    QString CHAVE_NFE;
    int STATUS = 0;
    int SITNFE = 0;
    QString SITUACAO_NF;
    QString XML;
    QString XML_ASSINATURA;
    QString XML_LOTE;
    QString XML_TRANSMISSAO;
    QString XML_CONSULTA;
    QString XML_RETORNO;
    QString NUM_REC;
    QString NUM_PROT;
    QString CSTAT;
    QString PATH;
    QString NUM_LOTE_NFE;

    SituacaoSefazPedido situacao() const { return {STATUS, SITNFE, NUM_LOTE_NFE, CSTAT}; }
};

// The road's columns of order `codPedidos`; false with the reason when it cannot be read or is missing.
bool lerPedidoEmissao(TDM1 &dm, int codPedidos, PedidoEmissao &pedido, QString *error);

// Whether the order has at least one item (PEDIDOS_ITENS).
bool pedidoTemItens(TDM1 &dm, int codPedidos, bool &temItens, QString *error);

// Whether another order's row names `relativePath` in one of its step files.
bool arquivoDeOutroPedido(TDM1 &dm, int codPedidos, const QString &relativePath, bool &deOutro, QString *error);

// One step's record: its statements run in DM1's shared transaction and are committed together by
// commit(); whatever is not committed is rolled back when the object goes, an exception included.
class RoadTransaction {
public:
    explicit RoadTransaction(TDM1 &dm);
    ~RoadTransaction();
    RoadTransaction(const RoadTransaction &) = delete;
    RoadTransaction &operator=(const RoadTransaction &) = delete;

    // Updates the order's columns (by COD_PEDIDOS, never by invoice number).
    bool atualizarPedido(int codPedidos, const records::ColumnValues &values, QString *error);
    // Claims the issuer's next batch number: the counter moves in one statement and the number comes
    // back from it, so two workstations never share one; until commit the claim is undone by a
    // rollback, and a run killed before its commit claims the same number again.
    bool reservarLote(int codEmitente, int &numeroLote, QString *error);
    bool commit(QString *error);

private:
    TDM1 &dm_;
    bool committed_ = false;
};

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
};

// Writes the LOGNFE row inside the step's transaction; 1 when written, 0 otherwise.
int Log(RoadTransaction &transaction, TDM1 &dm, const LinhaLog &linha, QString *error);
