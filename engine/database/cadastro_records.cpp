#include "cadastro_records.h"

#include "record_helpers.h"

using records::Fail;

namespace {

void BindCommon(StatementHolder &holder, const Cliente &c) {
    holder.Bind(QStringLiteral("CGCCPF"), c.CGCCPF);
    holder.Bind(QStringLiteral("INSCEST"), c.INSCEST);
    holder.Bind(QStringLiteral("FONE"), c.FONE);
    holder.Bind(QStringLiteral("NOME"), c.NOME);
    holder.Bind(QStringLiteral("ENDERECO"), c.ENDERECO);
    holder.Bind(QStringLiteral("REFERENCIA"), c.REFERENCIA);
    holder.Bind(QStringLiteral("BAIRRO"), c.BAIRRO);
    holder.Bind(QStringLiteral("CEP"), c.CEP);
    holder.Bind(QStringLiteral("EMAIL"), c.EMAIL);
    holder.Bind(QStringLiteral("NRO"), c.NRO.isEmpty() ? QStringLiteral("0") : c.NRO);
    holder.Bind(QStringLiteral("PAIS"), c.PAIS);
    holder.Bind(QStringLiteral("UF"), c.UF);
    holder.Bind(QStringLiteral("CIDADE"), c.UF == QLatin1String("EX") ? QStringLiteral("Exterior") : c.CIDADE);
    holder.Bind(QStringLiteral("COD_PAIS"), c.COD_PAIS);
    holder.Bind(QStringLiteral("COD_UF"), c.COD_UF);
    holder.Bind(QStringLiteral("COD_CIDADE"), c.COD_CIDADE);
    holder.Bind(QStringLiteral("INDIE_CLIENTE"), CodigoIndicadorIE(c.itemIndicadorIE));
}

}  // namespace

int ItemIndicadorIE(int codigo) { return codigo == 9 ? 3 : codigo; }

int CodigoIndicadorIE(int item) { return item == 3 ? 9 : item; }

bool CarregarCliente(const QSqlRecord &row, Cliente &cliente, QString *error) {
    RowReader r(row);
    Cliente c;
    c.NOME = r.Text(QStringLiteral("NOME"));
    c.ENDERECO = r.Text(QStringLiteral("ENDERECO"));
    c.REFERENCIA = r.Text(QStringLiteral("REFERENCIA"));
    c.BAIRRO = r.Text(QStringLiteral("BAIRRO"));
    c.CGCCPF = records::SemPontuacaoDocumento(r.Text(QStringLiteral("CGCCPF")));
    c.INSCEST = r.Text(QStringLiteral("INSCEST"));
    c.FONE = r.Text(QStringLiteral("FONE"));
    c.CEP = r.Text(QStringLiteral("CEP"));
    c.EMAIL = r.Text(QStringLiteral("EMAIL"));
    c.NRO = r.Text(QStringLiteral("NRO"));
    c.itemIndicadorIE = ItemIndicadorIE(r.Integer(QStringLiteral("INDIE_CLIENTE")));
    c.CODCLI = r.Integer(QStringLiteral("CODCLI"));
    if (!r.Ok()) return Fail(error, r.Error());
    cliente = c;
    return true;
}

bool CarregarTransportadora(const QSqlRecord &row, Transportadora &transportadora, QString *error) {
    RowReader r(row);
    Transportadora t;
    t.NOME = r.Text(QStringLiteral("NOME"));
    t.ENDERECO = r.Text(QStringLiteral("ENDERECO"));
    t.CGCCPF = r.Text(QStringLiteral("CGCCPF"));
    t.INSCEST = r.Text(QStringLiteral("INSCEST"));
    t.CIDADE = r.Text(QStringLiteral("CIDADE"));
    t.UF = r.Text(QStringLiteral("UF"));
    if (!r.Ok()) return Fail(error, r.Error());
    transportadora = t;
    return true;
}

bool InserirCliente(StatementHolder &qryCliIns, const Cliente &cliente, QString *) {
    qryCliIns.Close();
    qryCliIns.SetSql({
        QStringLiteral("Insert into CADASTRO"),
        QStringLiteral("(CGCCPF, INSCEST, FONE, NOME, ENDERECO, REFERENCIA, BAIRRO, CEP, EMAIL, NRO, PAIS, CIDADE, UF, "
                       "COD_PAIS, COD_CIDADE, COD_UF, TIPO, INDIE_CLIENTE)"),
        QStringLiteral(" values "),
        QStringLiteral("(:CGCCPF, :INSCEST, :FONE, :NOME, :ENDERECO, :REFERENCIA, :BAIRRO, :CEP, :EMAIL, :NRO, :PAIS, "
                       ":CIDADE, :UF, :COD_PAIS, :COD_CIDADE, :COD_UF, :TIPO, :INDIE_CLIENTE)"),
        QStringLiteral("returning CODCLI"),
    });
    BindCommon(qryCliIns, cliente);
    qryCliIns.Bind(QStringLiteral("TIPO"), cliente.TIPO);
    return true;
}

bool AlterarCliente(StatementHolder &qryCliIns, const Cliente &cliente, QString *error) {
    qryCliIns.Close();
    if (cliente.CODCLI <= 0) return Fail(error, QStringLiteral("Nenhum cadastro carregado para alterar."));
    qryCliIns.SetSql({
        QStringLiteral("update CADASTRO set"),
        QStringLiteral("CGCCPF = :CGCCPF, INSCEST = :INSCEST, FONE = :FONE,"),
        QStringLiteral("NOME = :NOME, ENDERECO = :ENDERECO, REFERENCIA = :REFERENCIA,"),
        QStringLiteral("BAIRRO = :BAIRRO, CEP = :CEP,"),
        QStringLiteral("EMAIL = :EMAIL, NRO = :NRO, PAIS = :PAIS, UF = :UF, CIDADE = :CIDADE, COD_PAIS = :COD_PAIS,"),
        QStringLiteral(" COD_UF = :COD_UF, COD_CIDADE = :COD_CIDADE, INDIE_CLIENTE = :INDIE_CLIENTE"),
        QStringLiteral("where CODCLI = :CODCLI"),
    });
    qryCliIns.Bind(QStringLiteral("CODCLI"), cliente.CODCLI);
    BindCommon(qryCliIns, cliente);
    return true;
}
