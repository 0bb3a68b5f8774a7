/*
 * Maps the COBRANCA_NFE columns onto Duplicata. MostrarCobrancas loads the rows that belong to one
 * order. SalvarCobranca checks every row and builds its column values before ReplaceOwnedRows
 * writes anything, then copies the returned keys and numbering back into the caller's list.
 */
#include "engine/database/cobranca_records.h"

#include "engine/database/record_statements.h"

using records::ColumnKind;
using records::ColumnValues;
using records::Fail;

#define COLUMN(column, kind) \
    records::Column<Duplicata> { #column, &Duplicata::column, ColumnKind::kind }

const records::ColumnTable<Duplicata> &DuplicataColumns() {
    // clang-format off
    static const records::ColumnTable<Duplicata> table("COBRANCA_NFE", "COD_COBRANCA_NFE",
                                                       &Duplicata::COD_COBRANCA_NFE, {
        COLUMN(COD_PEDIDOS, Integer),
        COLUMN(NUM_DUPLICATA, Text),
        COLUMN(DATA_VENC, Date),
        COLUMN(VALOR, Decimal),
        COLUMN(NUM_ITEM, Integer),
    });
    // clang-format on
    return table;
}

#undef COLUMN

void MostrarCobrancas(TDM1 &dm, int codPedidos, QList<Duplicata> &duplicatas) {
    // The rows are ordered by NUM_ITEM, with the key breaking ties.
    duplicatas = DuplicataColumns().loadOwned(dm, &Duplicata::COD_PEDIDOS, codPedidos,
                                              {&Duplicata::NUM_ITEM, &Duplicata::COD_COBRANCA_NFE});
}

void SalvarCobranca(TDM1 &dm, int codPedidos, QList<Duplicata> &duplicatas) {
    const auto &table = DuplicataColumns();
    QList<ColumnValues> valores;
    for (qsizetype i = 0; i < duplicatas.size(); ++i) {
        // Working on a copy keeps the caller's list unchanged while a later row can still be
        // refused.
        Duplicata d = duplicatas[i];
        const QString nome = QStringLiteral("Duplicata %1 (%2)").arg(i + 1).arg(d.NUM_DUPLICATA);
        if (!d.DATA_VENC.isValid()) Fail(nome + QStringLiteral(": informe a data de vencimento."));
        d.COD_PEDIDOS = codPedidos;
        // The number comes from the list position: the third row is saved as NUM_ITEM 3, whatever
        // it held before.
        d.NUM_ITEM = int(i) + 1;
        try {
            valores.append(table.savedValues(d));
        } catch (const DatabaseError &e) {
            // A value the table refuses is reported under the row's name, for example "Duplicata 2
            // (123): " followed by the reason.
            Fail(nome + QStringLiteral(": ") + e.message());
        }
    }
    QList<int> chavesAtuais;
    // A row that was never saved still has its default key of 0.
    for (const Duplicata &d : duplicatas) chavesAtuais.append(d.COD_COBRANCA_NFE);
    const QList<int> chaves = records::ReplaceOwnedRows(
        dm, table.table(), table.keyColumn(), QStringLiteral("COD_PEDIDOS"), codPedidos, chavesAtuais, valores,
        [&duplicatas](qsizetype i) {
            return QStringLiteral("Duplicata %1 (%2)").arg(i + 1).arg(duplicatas[i].NUM_DUPLICATA);
        });
    for (qsizetype i = 0; i < duplicatas.size(); ++i) {
        // The keys are copied back by position, one for each row of `duplicatas`, only after the
        // replace has returned.
        duplicatas[i].COD_COBRANCA_NFE = chaves[i];
        duplicatas[i].COD_PEDIDOS = codPedidos;
        duplicatas[i].NUM_ITEM = int(i) + 1;
    }
}
