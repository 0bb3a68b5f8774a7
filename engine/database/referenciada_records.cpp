#include "engine/database/referenciada_records.h"

#include "engine/database/record_statements.h"

using records::ColumnKind;
using records::ColumnValues;
using records::Fail;

#define COLUMN(column, kind) \
    records::Column<NotaReferenciada> { #column, &NotaReferenciada::column, ColumnKind::kind }

const records::ColumnTable<NotaReferenciada> &NotaReferenciadaColumns() {
    // clang-format off
    static const records::ColumnTable<NotaReferenciada> table("NOTA_REFERENCIADA", "COD_NOTA_REFERENCIADA",
                                                              &NotaReferenciada::COD_NOTA_REFERENCIADA, {
        COLUMN(COD_PEDIDOS, Integer),
        COLUMN(TIPO_DOC, Integer),
        COLUMN(CHAVE_ACESSO, Text),
        COLUMN(UF, Text),
        COLUMN(COD_UF, Integer),
        COLUMN(ANO_MES, Text),
        COLUMN(CNPJ, Text),
        COLUMN(MODELO_DOC, Text),
        COLUMN(SERIE, Text),
        COLUMN(NUM_NF, Text),
    });
    // clang-format on
    return table;
}

#undef COLUMN

void MostrarReferenciadas(TDM1 &dm, int codPedidos, QList<NotaReferenciada> &notas) {
    notas = NotaReferenciadaColumns().loadOwned(dm, &NotaReferenciada::COD_PEDIDOS, codPedidos);
}

void SalvarReferenciada(TDM1 &dm, int codPedidos, QList<NotaReferenciada> &notas) {
    const auto &table = NotaReferenciadaColumns();
    QList<ColumnValues> valores;
    for (NotaReferenciada n : notas) {
        n.COD_PEDIDOS = codPedidos;
        valores.append(table.savedValues(n));
    }
    QList<int> chavesAtuais;
    for (const NotaReferenciada &n : notas) chavesAtuais.append(n.COD_NOTA_REFERENCIADA);
    const QList<int> chaves = records::ReplaceOwnedRows(
        dm, table.table(), table.keyColumn(), QStringLiteral("COD_PEDIDOS"), codPedidos, chavesAtuais, valores,
        [&notas](qsizetype i) {
            return QStringLiteral("Documento referenciado %1 (%2)")
                .arg(i + 1)
                .arg(notas[i].CHAVE_ACESSO.isEmpty() ? notas[i].NUM_NF : notas[i].CHAVE_ACESSO);
        });
    for (qsizetype i = 0; i < notas.size(); ++i) {
        notas[i].COD_NOTA_REFERENCIADA = chaves[i];
        notas[i].COD_PEDIDOS = codPedidos;
    }
}
