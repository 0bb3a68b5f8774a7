#include "road_order.h"

#include "sql_statement.h"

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
    if (!query.Open(dm,
                    QStringLiteral("select ") + kColunas.join(QStringLiteral(", ")) +
                        QStringLiteral(" from PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS"),
                    {{QStringLiteral("COD_PEDIDOS"), codPedidos}}, error)) {
        return false;
    }
    if (query.IsEmpty()) return records::Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    RowReader r = query.Reader();
    PedidoEmissao p;
    p.COD_PEDIDOS = r.Integer(QStringLiteral("COD_PEDIDOS"));
    p.COD_EMITENTE = r.Integer(QStringLiteral("COD_EMITENTE"));
    p.COD_UF_EMITENTE = r.Integer(QStringLiteral("COD_UF_EMITENTE"));
    p.CNPJ_EMITENTE = r.Text(QStringLiteral("CNPJ_EMITENTE"));
    p.NUM_NF = r.Text(QStringLiteral("NUM_NF")).trimmed();
    p.TP_AMB = r.Integer(QStringLiteral("TP_AMB"));
    p.CHAVE_NFE = r.Text(QStringLiteral("CHAVE_NFE")).trimmed();
    p.STATUS = r.Integer(QStringLiteral("STATUS"));
    p.SITNFE = r.Integer(QStringLiteral("SITNFE"));
    p.SITUACAO_NF = r.Text(QStringLiteral("SITUACAO_NF"));
    p.XML = r.Text(QStringLiteral("XML"));
    p.XML_ASSINATURA = r.Text(QStringLiteral("XML_ASSINATURA"));
    p.XML_LOTE = r.Text(QStringLiteral("XML_LOTE"));
    p.XML_TRANSMISSAO = r.Text(QStringLiteral("XML_TRANSMISSAO"));
    p.XML_CONSULTA = r.Text(QStringLiteral("XML_CONSULTA"));
    p.XML_RETORNO = r.Text(QStringLiteral("XML_RETORNO"));
    p.NUM_REC = r.Text(QStringLiteral("NUM_REC")).trimmed();
    p.NUM_PROT = r.Text(QStringLiteral("NUM_PROT")).trimmed();
    p.CSTAT = r.Text(QStringLiteral("CSTAT")).trimmed();
    p.PATH = r.Text(QStringLiteral("PATH"));
    p.NUM_LOTE_NFE = r.Text(QStringLiteral("NUM_LOTE_NFE")).trimmed();
    if (!r.Ok()) return records::Fail(error, r.Error());
    pedido = p;
    return true;
}

bool pedidoTemItens(TDM1 &dm, int codPedidos, bool &temItens, QString *error) {
    BufferedQuery query;
    if (!query.Open(
            dm, QStringLiteral("select first 1 COD_PEDIDOS_ITENS from PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS"),
            {{QStringLiteral("COD_PEDIDOS"), codPedidos}}, error)) {
        return false;
    }
    temItens = !query.IsEmpty();
    return true;
}

bool arquivoDeOutroPedido(TDM1 &dm, int codPedidos, const QString &relativePath, bool &deOutro, QString *error) {
    QStringList conditions;
    for (const QString &column : kArquivosDosPassos) conditions << column + QStringLiteral(" = :ARQUIVO");
    BufferedQuery query;
    if (!query.Open(dm,
                    QStringLiteral("select first 1 COD_PEDIDOS from PEDIDOS where COD_PEDIDOS <> :COD_PEDIDOS and (") +
                        conditions.join(QStringLiteral(" or ")) + u')',
                    {{QStringLiteral("COD_PEDIDOS"), codPedidos}, {QStringLiteral("ARQUIVO"), relativePath}}, error)) {
        return false;
    }
    deOutro = !query.IsEmpty();
    return true;
}

RoadTransaction::RoadTransaction(TDM1 &dm) : dm_(dm) {
    // Whatever an earlier statement left open belongs to it, not to this step.
    dm_.IBTransaction1.CommitRetaining();
}

RoadTransaction::~RoadTransaction() {
    if (committed_) return;
    dm_.IBTransaction1.Rollback();
    dm_.IBTransaction1.StartTransaction();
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
    if (!ExecuteSql(dm_,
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
    if (!ExecuteSql(dm_,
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
    if (!dm_.IBTransaction1.CommitRetaining(error)) return false;
    committed_ = true;
    return true;
}

int Log(RoadTransaction &, TDM1 &dm, const LinhaLog &linha, QString *error) {
    const bool ok = ExecuteSql(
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
