/*
 * Maps the columns of CADASTRO onto the members of Cliente and Transportadora, and builds from
 * those maps the loaders and the customer's insert and update. Both statements start from
 * ColunasGravadas, which adjusts two columns before anything is composed; the update then also
 * drops TIPO.
 */
#include "engine/database/cadastro_records.h"

#include "engine/text_helpers.h"

using records::ColumnKind;
using records::ColumnUse;
using records::ColumnValues;
using records::Fail;

// The column's name is the member's name as written, so renaming a member renames the column it
// reads and writes.
#define SAVED(record, column, kind) \
    records::Column<record> { #column, &record::column, ColumnKind::kind, ColumnUse::Saved }

const records::ColumnTable<Cliente> &ClienteColumns() {
    // clang-format off
    static const records::ColumnTable<Cliente> table("CADASTRO", "CODCLI", &Cliente::CODCLI, {
        SAVED(Cliente, NOME, Text),
        SAVED(Cliente, ENDERECO, Text),
        SAVED(Cliente, NRO, Text),
        SAVED(Cliente, REFERENCIA, Text),
        SAVED(Cliente, BAIRRO, Text),
        SAVED(Cliente, CEP, Text),
        SAVED(Cliente, CIDADE, Text),
        SAVED(Cliente, UF, Text),
        SAVED(Cliente, PAIS, Text),
        SAVED(Cliente, COD_PAIS, Integer),
        SAVED(Cliente, COD_UF, Integer),
        SAVED(Cliente, COD_CIDADE, Integer),
        SAVED(Cliente, CGCCPF, Text),
        SAVED(Cliente, INSCEST, Text),
        SAVED(Cliente, FONE, Text),
        SAVED(Cliente, EMAIL, Text),
        SAVED(Cliente, TIPO, Text),
        SAVED(Cliente, INDIE_CLIENTE, Integer),
    });
    // clang-format on
    return table;
}

// No key column and no key member: this table is only loaded from, never used to compose a
// statement.
const records::ColumnTable<Transportadora> &TransportadoraColumns() {
    // clang-format off
    static const records::ColumnTable<Transportadora> table("CADASTRO", "", nullptr, {
        SAVED(Transportadora, NOME, Text),
        SAVED(Transportadora, ENDERECO, Text),
        SAVED(Transportadora, CGCCPF, Text),
        SAVED(Transportadora, INSCEST, Text),
        SAVED(Transportadora, CIDADE, Text),
        SAVED(Transportadora, UF, Text),
    });
    // clang-format on
    return table;
}

#undef SAVED

namespace {

// The page's columns with the saved forms of the number and the municipality.
ColumnValues ColunasGravadas(const Cliente &c) {
    ColumnValues v = ClienteColumns().savedValues(c);  // texts and codes only: nothing to refuse
    // An empty number is saved as "0", so the next load shows "0" rather than the empty field.
    records::setColumn(v, QStringLiteral("NRO"), c.NRO.isEmpty() ? QStringLiteral("0") : c.NRO);
    // A foreign address ("EX") saves CIDADE as "Exterior", whatever city the page holds.
    if (c.UF == QLatin1String("EX")) records::setColumn(v, QStringLiteral("CIDADE"), QStringLiteral("Exterior"));
    return v;
}

}  // namespace

// Codes 1 and 2 keep their value and 9 becomes item 3; CodigoIndicadorIE(3) gives 9 back. Anything
// else, the empty item's 0 included, passes through unchanged.
int ItemIndicadorIE(int codigo) { return codigo == 9 ? 3 : codigo; }

int CodigoIndicadorIE(int item) { return item == 3 ? 9 : item; }

void CarregarCliente(const QSqlRecord &row, Cliente &cliente) {
    // Loading into a fresh value and assigning it only at the end leaves the caller's customer
    // untouched when the load throws.
    Cliente c;
    ClienteColumns().load(row, c);
    // For example "12.345.678/0001-90" becomes "12345678000190".
    c.CGCCPF = SemPontuacao(c.CGCCPF);
    cliente = c;
}

void CarregarTransportadora(const QSqlRecord &row, Transportadora &transportadora) {
    TransportadoraColumns().load(row, transportadora);
}

void InserirCliente(StatementHolder &qryCliIns, const Cliente &cliente) {
    // The holder is closed before the check below, so a refused update leaves it empty rather than
    // holding an earlier statement.
    qryCliIns.close();
    records::ComposeInsert(qryCliIns, ClienteColumns().table(), ColunasGravadas(cliente), ClienteColumns().keyColumn());
}

void AlterarCliente(StatementHolder &qryCliIns, const Cliente &cliente) {
    qryCliIns.close();
    if (cliente.CODCLI <= 0) Fail(QStringLiteral("Nenhum cadastro carregado para alterar."));
    ColumnValues values = ColunasGravadas(cliente);
    // TIPO is dropped so that an update never turns a customer into a carrier or back.
    records::dropColumn(values, QStringLiteral("TIPO"));
    records::ComposeUpdate(qryCliIns, ClienteColumns().table(), values, ClienteColumns().keyColumn(), cliente.CODCLI);
}
