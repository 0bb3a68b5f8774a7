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
        colunas << QList<ColunaPedido>{&Pedido::CHAVE_NFE,       &Pedido::NUM_REC, &Pedido::NUM_PROT,
                                       &Pedido::COD_EMITENTE,    &Pedido::COD_UF_EMITENTE,
                                       &Pedido::TP_AMB,          &Pedido::VERSAO_LEIAUTE,
                                       &Pedido::TIPO_EMIS_NFE};
        return colunas;
    }());
    return tabela;
}

// The codes the road compares, without surrounding blanks.
void AparaCodigos(Pedido &p) {
    for (QString *codigo : {&p.NUM_NF, &p.CHAVE_NFE, &p.NUM_REC, &p.NUM_PROT, &p.CSTAT, &p.NUM_LOTE_NFE})
        *codigo = codigo->trimmed();
}

}  // namespace

Pedido lerPedidoEmissao(TDM1 &dm, int codPedidos) {
    Pedido p;
    LerPedido(dm, codPedidos, p);
    AparaCodigos(p);
    return p;
}

Pedido lerPedidoDaEmissao(TDM1 &dm, int codPedidos) {
    Pedido p;
    LerPedido(dm, codPedidos, ColunasDaEmissao(), p);
    AparaCodigos(p);
    return p;
}

void relerDoPedido(TDM1 &dm, int codPedidos, const QList<ColunaPedido> &colunas, Pedido &pedido) {
    Pedido lido = pedido;
    LerPedido(dm, codPedidos, PedidoColumns().only(colunas), lido);
    AparaCodigos(lido);
    pedido = std::move(lido);
}

bool pedidoTemItens(TDM1 &dm, int codPedidos) {
    const records::ColumnTable<ItemPedido> &itens = ItemPedidoColumns();
    const QString doPedido = itens.name(&ItemPedido::COD_PEDIDOS);
    BufferedQuery query;
    query.open(
        dm, QStringLiteral("select first 1 %1 from %2 where %3 = :%3").arg(itens.keyColumn(), itens.table(), doPedido),
        {{doPedido, codPedidos}});
    return !query.isEmpty();
}

bool arquivoDeOutroPedido(TDM1 &dm, int codPedidos, const QString &relativePath) {
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    QStringList conditions;
    for (const auto &column : kArquivosDosPassos) conditions << pedidos.name(column) + QStringLiteral(" = :ARQUIVO");
    BufferedQuery query;
    query.open(dm,
               QStringLiteral("select first 1 %1 from %2 where %1 <> :%1 and (%3)")
                   .arg(pedidos.keyColumn(), pedidos.table(), conditions.join(QStringLiteral(" or "))),
               {{pedidos.keyColumn(), codPedidos}, {QStringLiteral("ARQUIVO"), relativePath}});
    return !query.isEmpty();
}

void atualizarPedido(TransactionScope &, TDM1 &dm, int codPedidos, const records::MemberValues<Pedido> &values) {
    StatementHolder update;
    records::ComposeUpdate(update, PedidoColumns().table(), PedidoColumns().values(values), PedidoColumns().keyColumn(),
                           codPedidos);
    const StatementResult result = executeSql(dm, update.sql(), update.params(), SqlCommit::Later);
    if (result.rowsAffected == 0) throw PedidoNaoEncontrado(codPedidos);
}

int reservarLote(TransactionScope &, TDM1 &dm, int codEmitente) {
    const records::ColumnTable<Emitente> &emitentes = EmitenteColumns();
    const QString lote = emitentes.name(&Emitente::COD_ENVLOTE);
    const StatementResult result =
        executeSql(dm,
                   QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + 1 WHERE %3 = :COD_EMITENTE RETURNING %2")
                       .arg(emitentes.table(), lote, emitentes.keyColumn()),
                   {{QStringLiteral("COD_EMITENTE"), codEmitente}}, SqlCommit::Later);
    // Firebird answers an update that found no row with a row of NULLs.
    if (result.returned.isEmpty() || result.returned.value(0).isNull())
        throw DatabaseError(QStringLiteral("Emitente %1 não encontrado: sem número de lote.").arg(codEmitente));
    return result.returned.value(0).toInt();
}

void Log(TransactionScope &, TDM1 &dm, const LinhaLog &linha) { InserirRegistro(dm, LinhaLogColumns(), linha); }

std::optional<UltimaConsulta> ultimaConsultaDoRecibo(TDM1 &dm, int codPedidos) {
    BufferedQuery query;
    query.open(dm,
               QStringLiteral("select first 1 FNC_NFE, STATUS_RETORNO, DATAHORA from LOGNFE where COD_PEDIDOS = "
                              ":COD_PEDIDOS and FNC_NFE in ('consReciNFe', 'fncNfeRetAutorizacaoPath') order by "
                              "COD_LOGNFE desc"),
               {{QStringLiteral("COD_PEDIDOS"), codPedidos}});
    if (query.isEmpty()) return std::nullopt;
    RowReader linha = query.reader();
    return UltimaConsulta{linha.text("STATUS_RETORNO").trimmed(), linha.dateTime("DATAHORA"),
                          linha.text("FNC_NFE").trimmed() == QLatin1String("fncNfeRetAutorizacaoPath")};
}
