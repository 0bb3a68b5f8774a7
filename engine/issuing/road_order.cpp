#include "engine/issuing/road_order.h"

#include "engine/database/sql_statement.h"

#include <QStringList>

namespace {

const QStringList kColunas = {
    QStringLiteral("COD_PEDIDOS"),
    QStringLiteral("COD_EMITENTE"),
    QStringLiteral("COD_UF_EMITENTE"),
    QStringLiteral("CNPJ_EMITENTE"),
    QStringLiteral("NUM_NF"),
    QStringLiteral("TP_AMB"),
    QStringLiteral("CHAVE_NFE"),
    QStringLiteral("STATUS"),
    QStringLiteral("SITNFE"),
    QStringLiteral("SITUACAO_NF"),
    QStringLiteral("XML"),
    QStringLiteral("XML_ASSINATURA"),
    QStringLiteral("XML_LOTE"),
    QStringLiteral("XML_TRANSMISSAO"),
    QStringLiteral("XML_CONSULTA"),
    QStringLiteral("XML_RETORNO"),
    QStringLiteral("NUM_REC"),
    QStringLiteral("NUM_PROT"),
    QStringLiteral("CSTAT"),
    QStringLiteral("PATH"),
    QStringLiteral("NUM_LOTE_NFE"),
};

const QStringList kArquivosDosPassos = {
    QStringLiteral("XML"),          QStringLiteral("XML_ASSINATURA"),
    QStringLiteral("XML_LOTE"),     QStringLiteral("XML_TRANSMISSAO"),
    QStringLiteral("XML_CONSULTA"), QStringLiteral("XML_RETORNO"),
    QStringLiteral("PATH"),
};

}  // namespace

bool lerPedidoEmissao(TDM1 &dm, int codPedidos, PedidoEmissao &pedido, QString *error) {
    BufferedQuery query;
    if (!query.open(dm,
                    QStringLiteral("select ") + kColunas.join(QStringLiteral(", ")) +
                        QStringLiteral(" from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS"),
                    {{QStringLiteral("COD_PEDIDOS"), codPedidos}}, error)) {
        return false;
    }
    if (query.isEmpty()) return records::Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    RowReader r = query.reader();
    PedidoEmissao p;
    p.COD_PEDIDOS = r.integer(QStringLiteral("COD_PEDIDOS"));
    p.COD_EMITENTE = r.integer(QStringLiteral("COD_EMITENTE"));
    p.COD_UF_EMITENTE = r.integer(QStringLiteral("COD_UF_EMITENTE"));
    p.CNPJ_EMITENTE = r.text(QStringLiteral("CNPJ_EMITENTE"));
    p.NUM_NF = r.text(QStringLiteral("NUM_NF")).trimmed();
    p.TP_AMB = r.integer(QStringLiteral("TP_AMB"));
    p.CHAVE_NFE = r.text(QStringLiteral("CHAVE_NFE")).trimmed();
    p.STATUS = r.integer(QStringLiteral("STATUS"));
    p.SITNFE = r.integer(QStringLiteral("SITNFE"));
    p.SITUACAO_NF = r.text(QStringLiteral("SITUACAO_NF"));
    p.XML = r.text(QStringLiteral("XML"));
    p.XML_ASSINATURA = r.text(QStringLiteral("XML_ASSINATURA"));
    p.XML_LOTE = r.text(QStringLiteral("XML_LOTE"));
    p.XML_TRANSMISSAO = r.text(QStringLiteral("XML_TRANSMISSAO"));
    p.XML_CONSULTA = r.text(QStringLiteral("XML_CONSULTA"));
    p.XML_RETORNO = r.text(QStringLiteral("XML_RETORNO"));
    p.NUM_REC = r.text(QStringLiteral("NUM_REC")).trimmed();
    p.NUM_PROT = r.text(QStringLiteral("NUM_PROT")).trimmed();
    p.CSTAT = r.text(QStringLiteral("CSTAT")).trimmed();
    p.PATH = r.text(QStringLiteral("PATH"));
    p.NUM_LOTE_NFE = r.text(QStringLiteral("NUM_LOTE_NFE")).trimmed();
    if (!r.ok()) return records::Fail(error, r.error());
    pedido = p;
    return true;
}

bool pedidoTemItens(TDM1 &dm, int codPedidos, bool &temItens, QString *error) {
    BufferedQuery query;
    if (!query.open(
            dm, QStringLiteral("select first 1 COD_PEDIDOS_ITENS from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS"),
            {{QStringLiteral("COD_PEDIDOS"), codPedidos}}, error)) {
        return false;
    }
    temItens = !query.isEmpty();
    return true;
}

bool arquivoDeOutroPedido(TDM1 &dm, int codPedidos, const QString &relativePath, bool &deOutro, QString *error) {
    QStringList conditions;
    for (const QString &column : kArquivosDosPassos) conditions << column + QStringLiteral(" = :ARQUIVO");
    BufferedQuery query;
    if (!query.open(dm,
                    QStringLiteral("select first 1 COD_PEDIDOS from PEDIDOS where COD_PEDIDOS <> :COD_PEDIDOS and (") +
                        conditions.join(QStringLiteral(" or ")) + u')',
                    {{QStringLiteral("COD_PEDIDOS"), codPedidos}, {QStringLiteral("ARQUIVO"), relativePath}}, error)) {
        return false;
    }
    deOutro = !query.isEmpty();
    return true;
}

RoadTransaction::RoadTransaction(TDM1 &dm) : dm_(dm) {
    // Whatever an earlier statement left open belongs to it, not to this step.
    dm_.IBTransaction1.commitRetaining();
}

RoadTransaction::~RoadTransaction() {
    if (committed_) return;
    dm_.IBTransaction1.rollback();
    dm_.IBTransaction1.startTransaction();
}

bool RoadTransaction::atualizarPedido(int codPedidos, const records::ColumnValues &values, QString *error) {
    QStringList assignments;
    SqlParams params;
    for (const auto &[column, value] : values) {
        assignments << column + QStringLiteral(" = :") + column;
        params.append({column, value});
    }
    params.append({QStringLiteral("COD_PEDIDOS"), codPedidos});
    StatementResult result;
    if (!executeSql(dm_,
                    QStringLiteral("UPDATE PEDIDOS SET ") + assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE COD_PEDIDOS = :COD_PEDIDOS"),
                    params, &result, error, SqlCommit::Later)) {
        return false;
    }
    if (result.rowsAffected == 0)
        return records::Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    return true;
}

bool RoadTransaction::reservarLote(int codEmitente, int &numeroLote, QString *error) {
    StatementResult result;
    if (!executeSql(dm_,
                    QStringLiteral("UPDATE SINTEGRA_INFO SET COD_ENVLOTE = COALESCE(COD_ENVLOTE, 0) + 1 "
                                   "WHERE COD_SINTEGRA_INFO = :COD_EMITENTE RETURNING COD_ENVLOTE"),
                    {{QStringLiteral("COD_EMITENTE"), codEmitente}}, &result, error, SqlCommit::Later)) {
        return false;
    }
    if (result.returned.isEmpty()) {
        return records::Fail(error, QStringLiteral("Emitente %1 não encontrado: sem número de lote.").arg(codEmitente));
    }
    numeroLote = result.returned.value(0).toInt();
    return true;
}

bool RoadTransaction::commit(QString *error) {
    if (!dm_.IBTransaction1.commitRetaining(error)) return false;
    committed_ = true;
    return true;
}

int Log(RoadTransaction &, TDM1 &dm, const LinhaLog &linha, QString *error) {
    const bool ok = executeSql(
        dm,
        QStringLiteral(" INSERT INTO LOGNFE (COD_PEDIDOS, VERSAODLL, FNC_NFE, nNF, STATUS_TRANSMISSAO, STATUS_RETORNO, "
                       "XML_TRANSMISSAO, XML_RETORNO, DATAHORA)\n VALUES (:COD_PEDIDOS, :VERSAODLL, :FNC_NFE, :nNF, "
                       ":STATUS_TRANSMISSAO, :STATUS_RETORNO, :XML_TRANSMISSAO, :XML_RETORNO, :DATAHORA) "),
        {{QStringLiteral("COD_PEDIDOS"), linha.COD_PEDIDOS},
         {QStringLiteral("VERSAODLL"), linha.VERSAODLL},
         {QStringLiteral("FNC_NFE"), linha.FNC_NFE},
         {QStringLiteral("nNF"), linha.NNF},
         {QStringLiteral("STATUS_TRANSMISSAO"), linha.STATUS_TRANSMISSAO},
         {QStringLiteral("STATUS_RETORNO"), linha.STATUS_RETORNO},
         {QStringLiteral("XML_TRANSMISSAO"), linha.XML_TRANSMISSAO},
         {QStringLiteral("XML_RETORNO"), linha.XML_RETORNO},
         {QStringLiteral("DATAHORA"), linha.DATAHORA}},
        nullptr, error, SqlCommit::Later);
    return ok ? 1 : 0;
}
