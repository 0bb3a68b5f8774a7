#include "engine/issuing/road_order.h"

#include "engine/database/sql_statement.h"

#include <QStringList>

namespace {

const QStringList kArquivosDosPassos = {
    QStringLiteral("XML"),          QStringLiteral("XML_ASSINATURA"),
    QStringLiteral("XML_LOTE"),     QStringLiteral("XML_TRANSMISSAO"),
    QStringLiteral("XML_CONSULTA"), QStringLiteral("XML_RETORNO"),
    QStringLiteral("PATH"),
};

}  // namespace

bool lerPedidoEmissao(TDM1 &dm, int codPedidos, Pedido &pedido, QString *error) {
    Pedido p;
    if (!LerPedido(dm, codPedidos, p, error)) return false;
    for (QString *codigo : {&p.NUM_NF, &p.CHAVE_NFE, &p.NUM_REC, &p.NUM_PROT, &p.CSTAT, &p.NUM_LOTE_NFE})
        *codigo = codigo->trimmed();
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

bool atualizarPedido(TransactionScope &, TDM1 &dm, int codPedidos, const records::ColumnValues &values,
                     QString *error) {
    QStringList assignments;
    SqlParams params;
    for (const auto &[column, value] : values) {
        assignments << column + QStringLiteral(" = :") + column;
        params.append({column, value});
    }
    params.append({QStringLiteral("COD_PEDIDOS"), codPedidos});
    StatementResult result;
    if (!executeSql(dm,
                    QStringLiteral("UPDATE PEDIDOS SET ") + assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE COD_PEDIDOS = :COD_PEDIDOS"),
                    params, &result, error, SqlCommit::Later)) {
        return false;
    }
    if (result.rowsAffected == 0)
        return records::Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    return true;
}

bool reservarLote(TransactionScope &, TDM1 &dm, int codEmitente, int &numeroLote, QString *error) {
    StatementResult result;
    if (!executeSql(dm,
                    QStringLiteral("UPDATE SINTEGRA_INFO SET COD_ENVLOTE = COALESCE(COD_ENVLOTE, 0) + 1 "
                                   "WHERE COD_SINTEGRA_INFO = :COD_EMITENTE RETURNING COD_ENVLOTE"),
                    {{QStringLiteral("COD_EMITENTE"), codEmitente}}, &result, error, SqlCommit::Later)) {
        return false;
    }
    // Firebird answers an update that found no row with a row of NULLs.
    if (result.returned.isEmpty() || result.returned.value(0).isNull()) {
        return records::Fail(error, QStringLiteral("Emitente %1 não encontrado: sem número de lote.").arg(codEmitente));
    }
    numeroLote = result.returned.value(0).toInt();
    return true;
}

int Log(TransactionScope &, TDM1 &dm, const LinhaLog &linha, QString *error) {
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
