#include "engine/events/eventos_pendentes.h"

#include "engine/database/emitente_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/issuing_records.h"

#include <QSqlRecord>

const records::ColumnTable<EventoPendente> &EventoPendenteColumns() {
    using records::Column;
    using records::ColumnKind;
    // clang-format off
    static const records::ColumnTable<EventoPendente> table("EVENTO_PENDENTE", "", nullptr, {
        Column<EventoPendente>("COD_PEDIDOS", &EventoPendente::COD_PEDIDOS, ColumnKind::Integer),
        Column<EventoPendente>("TP_EVENTO", &EventoPendente::TP_EVENTO, ColumnKind::Text),
        Column<EventoPendente>("NSEQEVENTO", &EventoPendente::NSEQEVENTO, ColumnKind::Integer),
    });
    // clang-format on
    return table;
}

const records::ColumnTable<PastaDeEventosLida> &PastaDeEventosLidaColumns() {
    using records::Column;
    using records::ColumnKind;
    static const records::ColumnTable<PastaDeEventosLida> table(
        "EVENTO_PENDENTE_PASTA", "", nullptr,
        {Column<PastaDeEventosLida>("PATH_ARQUIVOS", &PastaDeEventosLida::PATH_ARQUIVOS, ColumnKind::Text)});
    return table;
}

namespace {

// The names of the marks' table and its columns, for a statement: "%T" the table, "%P" COD_PEDIDOS,
// "%E" TP_EVENTO, "%S" NSEQEVENTO.
QString ComNomes(QString sql) {
    const records::ColumnTable<EventoPendente> &t = EventoPendenteColumns();
    return sql.replace(QLatin1String("%T"), t.table())
        .replace(QLatin1String("%P"), t.name(&EventoPendente::COD_PEDIDOS))
        .replace(QLatin1String("%E"), t.name(&EventoPendente::TP_EVENTO))
        .replace(QLatin1String("%S"), t.name(&EventoPendente::NSEQEVENTO));
}

}  // namespace

std::optional<int> EventoPendenteMarcado(TDM1 &dm, int codPedidos, const QString &tpEvento) {
    BufferedQuery q;
    q.open(dm, ComNomes(QStringLiteral("select %S from %T where %P = :COD_PEDIDOS and %E = :TP_EVENTO")),
           {{QStringLiteral("COD_PEDIDOS"), codPedidos}, {QStringLiteral("TP_EVENTO"), tpEvento}});
    if (q.isEmpty()) return std::nullopt;
    return q.record().value(0).toInt();
}

void MarcarEventoPendente(TDM1 &dm, int codPedidos, const QString &tpEvento, std::optional<int> nSeqEvento,
                          SqlCommit commit) {
    const SqlParams chave{{QStringLiteral("COD_PEDIDOS"), codPedidos}, {QStringLiteral("TP_EVENTO"), tpEvento}};
    if (!nSeqEvento) {
        executeSql(dm, ComNomes(QStringLiteral("delete from %T where %P = :COD_PEDIDOS and %E = :TP_EVENTO")), chave,
                   commit);
        return;
    }
    SqlParams valores = chave;
    valores.append({QStringLiteral("NSEQEVENTO"), *nSeqEvento});
    executeSql(dm,
               ComNomes(QStringLiteral("update or insert into %T (%P, %E, %S) values (:COD_PEDIDOS, :TP_EVENTO, "
                                       ":NSEQEVENTO) matching (%P, %E)")),
               valores, commit);
}

QSet<int> PedidosComEventoMarcado(TDM1 &dm, const QString &tpEvento, bool carta) {
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    const records::ColumnTable<EventoNFe> &eventos = EventoNFeColumns();
    const QString chave = pedidos.name(&Pedido::CHAVE_NFE);
    BufferedQuery q;
    q.open(dm,
           ComNomes(QStringLiteral("select p.%1 from %T m join %2 p on p.%1 = m.%P where m.%E = :TP_EVENTO and "
                                   "p.%3 = 1 and coalesce(p.%4, 'N') <> 'S'%5 and not exists (select 1 from %6 e "
                                   "where e.%7 = p.%8 and e.%9 = m.%S and e.%10 = m.%E)"))
               .arg(pedidos.keyColumn(), pedidos.table(), pedidos.name(&Pedido::STATUS),
                    pedidos.name(&Pedido::SITUACAO_NF),
                    carta ? ComNomes(QStringLiteral(" and coalesce(p.%1, 0) + 1 = m.%S"))
                                .arg(pedidos.name(&Pedido::NSEQEVENTO))
                          : QString(),
                    eventos.table(), eventos.name(&EventoNFe::CHAVE_NFE), chave,
                    eventos.name(&EventoNFe::NSEQEVENTO))
               .arg(eventos.name(&EventoNFe::TP_EVENTO)),
           {{QStringLiteral("TP_EVENTO"), tpEvento}});
    QSet<int> marcados;
    for (q.first(); !q.eof(); q.next()) marcados.insert(q.record().value(0).toInt());
    return marcados;
}

QStringList PastasDeEventosNaoLidas(TDM1 &dm) {
    const records::ColumnTable<Emitente> &emitentes = EmitenteColumns();
    const records::ColumnTable<PastaDeEventosLida> &lidas = PastaDeEventosLidaColumns();
    BufferedQuery q;
    q.open(dm, QStringLiteral("select distinct e.%1 from %2 e where e.%1 is not null and not exists (select 1 from "
                              "%3 l where l.%4 = e.%1)")
                   .arg(emitentes.name(&Emitente::PATH_ARQUIVOS), emitentes.table(), lidas.table(),
                        lidas.name(&PastaDeEventosLida::PATH_ARQUIVOS)));
    QStringList pastas;
    for (q.first(); !q.eof(); q.next()) {
        const QString pasta = q.record().value(0).toString();
        if (!pasta.trimmed().isEmpty()) pastas << pasta;
    }
    return pastas;
}

void RegistrarPastaDeEventosLida(TDM1 &dm, const QString &pastaArquivos, SqlCommit commit) {
    const records::ColumnTable<PastaDeEventosLida> &lidas = PastaDeEventosLidaColumns();
    executeSql(dm,
               QStringLiteral("insert into %1 (%2) values (:PATH_ARQUIVOS)")
                   .arg(lidas.table(), lidas.name(&PastaDeEventosLida::PATH_ARQUIVOS)),
               {{QStringLiteral("PATH_ARQUIVOS"), pastaArquivos}}, commit);
}
