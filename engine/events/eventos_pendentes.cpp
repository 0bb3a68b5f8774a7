#include "engine/events/eventos_pendentes.h"

#include "engine/database/emitente_records.h"

#include <QSqlRecord>

std::optional<int> EventoPendenteMarcado(TDM1 &dm, int codPedidos, const QString &tpEvento) {
    BufferedQuery q;
    q.open(dm,
           QStringLiteral("select NSEQEVENTO from EVENTO_PENDENTE where COD_PEDIDOS = :COD_PEDIDOS and TP_EVENTO = "
                          ":TP_EVENTO"),
           {{QStringLiteral("COD_PEDIDOS"), codPedidos}, {QStringLiteral("TP_EVENTO"), tpEvento}});
    if (q.isEmpty()) return std::nullopt;
    return q.record().value(0).toInt();
}

void MarcarEventoPendente(TDM1 &dm, int codPedidos, const QString &tpEvento, std::optional<int> nSeqEvento,
                          SqlCommit commit) {
    const SqlParams chave{{QStringLiteral("COD_PEDIDOS"), codPedidos}, {QStringLiteral("TP_EVENTO"), tpEvento}};
    if (!nSeqEvento) {
        executeSql(dm,
                   QStringLiteral("delete from EVENTO_PENDENTE where COD_PEDIDOS = :COD_PEDIDOS and TP_EVENTO = "
                                  ":TP_EVENTO"),
                   chave, commit);
        return;
    }
    SqlParams valores = chave;
    valores.append({QStringLiteral("NSEQEVENTO"), *nSeqEvento});
    executeSql(dm,
               QStringLiteral("update or insert into EVENTO_PENDENTE (COD_PEDIDOS, TP_EVENTO, NSEQEVENTO) values "
                              "(:COD_PEDIDOS, :TP_EVENTO, :NSEQEVENTO) matching (COD_PEDIDOS, TP_EVENTO)"),
               valores, commit);
}

QSet<int> PedidosComEventoMarcado(TDM1 &dm, const QString &tpEvento, bool carta) {
    BufferedQuery q;
    q.open(dm,
           QStringLiteral("select p.COD_PEDIDOS from EVENTO_PENDENTE m join PEDIDOS p on p.COD_PEDIDOS = "
                          "m.COD_PEDIDOS where m.TP_EVENTO = :TP_EVENTO and p.STATUS = 1 and coalesce(p.SITUACAO_NF, "
                          "'N') <> 'S'%1 and not exists (select 1 from EVENTO_NFE e where e.CHAVE_NFE = p.CHAVE_NFE "
                          "and e.NSEQEVENTO = m.NSEQEVENTO and e.TP_EVENTO = m.TP_EVENTO)")
               .arg(carta ? QStringLiteral(" and coalesce(p.NSEQEVENTO, 0) + 1 = m.NSEQEVENTO") : QString()),
           {{QStringLiteral("TP_EVENTO"), tpEvento}});
    QSet<int> pedidos;
    for (q.first(); !q.eof(); q.next()) pedidos.insert(q.record().value(0).toInt());
    return pedidos;
}

QStringList PastasDeEventosNaoLidas(TDM1 &dm) {
    const records::ColumnTable<Emitente> &emitentes = EmitenteColumns();
    BufferedQuery q;
    q.open(dm, QStringLiteral("select distinct e.%1 from %2 e where e.%1 is not null and not exists (select 1 from "
                              "EVENTO_PENDENTE_PASTA l where l.PATH_ARQUIVOS = e.%1)")
                   .arg(emitentes.name(&Emitente::PATH_ARQUIVOS), emitentes.table()));
    QStringList pastas;
    for (q.first(); !q.eof(); q.next()) {
        const QString pasta = q.record().value(0).toString();
        if (!pasta.trimmed().isEmpty()) pastas << pasta;
    }
    return pastas;
}

void RegistrarPastaDeEventosLida(TDM1 &dm, const QString &pastaArquivos, SqlCommit commit) {
    executeSql(dm, QStringLiteral("insert into EVENTO_PENDENTE_PASTA (PATH_ARQUIVOS) values (:PATH_ARQUIVOS)"),
               {{QStringLiteral("PATH_ARQUIVOS"), pastaArquivos}}, commit);
}
