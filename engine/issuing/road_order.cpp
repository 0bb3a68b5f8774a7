#include "engine/issuing/road_order.h"

#include "engine/database/emitente_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/sql_statement.h"

#include <QStringList>

namespace {

// The columns that name a step's file.
const QList<ColunaPedido> kArquivosDosPassos = {
    &Pedido::XML,          &Pedido::XML_ASSINATURA, &Pedido::XML_LOTE, &Pedido::XML_TRANSMISSAO,
    &Pedido::XML_CONSULTA, &Pedido::XML_RETORNO,    &Pedido::PATH,
};

const records::ColumnTable<Pedido> &ColunasDaEmissao() {
    static const records::ColumnTable<Pedido> tabela = PedidoColumns().only([] {
        QList<ColunaPedido> colunas = ColunasSituacao();
        colunas << kArquivosDosPassos;
        colunas << QList<ColunaPedido>{&Pedido::CHAVE_NFE,    &Pedido::NUM_REC,         &Pedido::NUM_PROT,
                                       &Pedido::COD_EMITENTE, &Pedido::COD_UF_EMITENTE, &Pedido::TP_AMB};
        return colunas;
    }());
    return tabela;
}

// The codes the road compares, without surrounding blanks.
void AparaCodigos(Pedido &p) {
    for (QString *codigo : {&p.NUM_NF, &p.CHAVE_NFE, &p.NUM_REC, &p.NUM_PROT, &p.CSTAT, &p.NUM_LOTE_NFE})
        *codigo = codigo->trimmed();
}

bool Falhar(QString *error, const QString &motivo) {
    if (error) *error = motivo;
    return false;
}

}  // namespace

bool lerPedidoEmissao(TDM1 &dm, int codPedidos, Pedido &pedido, QString *error) {
    Pedido p;
    try {
        LerPedido(dm, codPedidos, p);
    } catch (const DatabaseError &e) {
        return Falhar(error, e.message());
    }
    AparaCodigos(p);
    pedido = p;
    return true;
}

bool lerPedidoDaEmissao(TDM1 &dm, int codPedidos, Pedido &pedido, QString *error) {
    Pedido p;
    try {
        if (!ColunasDaEmissao().loadByKey(dm, codPedidos, p))
            return Falhar(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    } catch (const DatabaseError &e) {
        return Falhar(error, e.message());
    }
    AparaCodigos(p);
    pedido = p;
    return true;
}

bool pedidoTemItens(TDM1 &dm, int codPedidos, bool &temItens, QString *error) {
    const records::ColumnTable<ItemPedido> &itens = ItemPedidoColumns();
    const QString doPedido = itens.name(&ItemPedido::COD_PEDIDOS);
    BufferedQuery query;
    if (!query.open(
            dm,
            QStringLiteral("select first 1 %1 from %2 where %3 = :%3").arg(itens.keyColumn(), itens.table(), doPedido),
            {{doPedido, codPedidos}}, error)) {
        return false;
    }
    temItens = !query.isEmpty();
    return true;
}

bool arquivoDeOutroPedido(TDM1 &dm, int codPedidos, const QString &relativePath, bool &deOutro, QString *error) {
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    QStringList conditions;
    for (const auto &column : kArquivosDosPassos) conditions << pedidos.name(column) + QStringLiteral(" = :ARQUIVO");
    BufferedQuery query;
    if (!query.open(dm,
                    QStringLiteral("select first 1 %1 from %2 where %1 <> :%1 and (%3)")
                        .arg(pedidos.keyColumn(), pedidos.table(), conditions.join(QStringLiteral(" or "))),
                    {{pedidos.keyColumn(), codPedidos}, {QStringLiteral("ARQUIVO"), relativePath}}, error)) {
        return false;
    }
    deOutro = !query.isEmpty();
    return true;
}

bool atualizarPedido(TransactionScope &, TDM1 &dm, int codPedidos, const records::MemberValues<Pedido> &values,
                     QString *error) {
    StatementHolder update;
    records::ComposeUpdate(update, PedidoColumns().table(), PedidoColumns().values(values), PedidoColumns().keyColumn(),
                           codPedidos);
    StatementResult result;
    if (!executeSql(dm, update.sql(), update.params(), &result, error, SqlCommit::Later)) return false;
    if (result.rowsAffected == 0)
        return Falhar(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    return true;
}

bool reservarLote(TransactionScope &, TDM1 &dm, int codEmitente, int &numeroLote, QString *error) {
    const records::ColumnTable<Emitente> &emitentes = EmitenteColumns();
    const QString lote = emitentes.name(&Emitente::COD_ENVLOTE);
    StatementResult result;
    if (!executeSql(dm,
                    QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + 1 WHERE %3 = :COD_EMITENTE RETURNING %2")
                        .arg(emitentes.table(), lote, emitentes.keyColumn()),
                    {{QStringLiteral("COD_EMITENTE"), codEmitente}}, &result, error, SqlCommit::Later)) {
        return false;
    }
    // Firebird answers an update that found no row with a row of NULLs.
    if (result.returned.isEmpty() || result.returned.value(0).isNull()) {
        return Falhar(error, QStringLiteral("Emitente %1 não encontrado: sem número de lote.").arg(codEmitente));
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
