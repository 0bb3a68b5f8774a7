#include "emitente_records.h"

#include "record_helpers.h"

using records::Fail;

namespace {

struct NumerosEmitente {
    int nro = 0;
    int serie = 0;
    int modelo = 0;
};

// The whole numbers of the issuer page, checked before anything is composed.
bool ConverterNumeros(const Emitente &e, NumerosEmitente &n, QString *error) {
    if (!e.NRO.trimmed().isEmpty()) {
        const auto nro = records::NumeroInteiro(e.NRO);
        if (!nro) return Fail(error, QStringLiteral("Número do endereço inválido: \"%1\".").arg(e.NRO));
        n.nro = *nro;
    }
    const auto serie = records::NumeroInteiro(e.SERIE_NF);
    if (!serie) return Fail(error, QStringLiteral("Série inválida: \"%1\".").arg(e.SERIE_NF));
    const auto modelo = records::NumeroInteiro(e.MODELO_NF);
    if (!modelo) return Fail(error, QStringLiteral("Modelo inválido: \"%1\".").arg(e.MODELO_NF));
    n.serie = *serie;
    n.modelo = *modelo;
    return true;
}

bool ConverterProximoNumero(const QString &text, int &numero, QString *error) {
    const auto proximo = records::NumeroInteiro(text);
    if (!proximo || *proximo < 1) {
        return Fail(error, QStringLiteral("Próximo número da nota inválido: \"%1\".").arg(text));
    }
    numero = *proximo;
    return true;
}

void BindCommon(StatementHolder &holder, const Emitente &e, const NumerosEmitente &n) {
    holder.Bind(QStringLiteral("PATH_ARQUIVOS"), e.PATH_ARQUIVOS);
    holder.Bind(QStringLiteral("EMAIL"), e.EMAIL);
    holder.Bind(QStringLiteral("CRT"), e.CRT);
    holder.Bind(QStringLiteral("NOME_FANTASIA"), e.NOME_FANTASIA);
    holder.Bind(QStringLiteral("CGC"), e.CGC);
    holder.Bind(QStringLiteral("INSC_EST"), e.INSC_EST);
    holder.Bind(QStringLiteral("CNAE"), e.CNAE);
    holder.Bind(QStringLiteral("INSC_MUNICIPAL"), e.INSC_MUNICIPAL);
    holder.Bind(QStringLiteral("LOGRADOURO"), e.LOGRADOURO);
    holder.Bind(QStringLiteral("COMPLEMENTO"), e.COMPLEMENTO);
    holder.Bind(QStringLiteral("NRO"), n.nro);
    holder.Bind(QStringLiteral("BAIRRO"), e.BAIRRO);
    holder.Bind(QStringLiteral("CEP"), e.CEP);
    holder.Bind(QStringLiteral("PAIS"), e.PAIS);
    holder.Bind(QStringLiteral("UF"), e.UF);
    holder.Bind(QStringLiteral("MUNICIPIO"), e.MUNICIPIO);
    holder.Bind(QStringLiteral("TELEFONE"), e.TELEFONE);
    holder.Bind(QStringLiteral("COD_UF"), e.COD_UF);
    holder.Bind(QStringLiteral("COD_MUNICIPIO"), e.COD_MUNICIPIO);
    holder.Bind(QStringLiteral("COD_PAIS"), e.COD_PAIS);
    holder.Bind(QStringLiteral("SERIE_NF"), n.serie);
    holder.Bind(QStringLiteral("MODELO_NF"), n.modelo);
    holder.Bind(QStringLiteral("LOGO_PATH"), e.LOGO_PATH);
}

}  // namespace

bool CarregarEmitente(const QSqlRecord &row, Emitente &emitente, QString *error) {
    RowReader r(row);
    Emitente e;
    e.NOME_CONTRIBUINTE = r.Text(QStringLiteral("NOME_CONTRIBUINTE"));
    e.CGC = records::SemPontuacaoDocumento(r.Text(QStringLiteral("CGC")));
    e.INSC_EST = r.Text(QStringLiteral("INSC_EST"));
    e.BAIRRO = r.Text(QStringLiteral("BAIRRO"));
    e.LOGRADOURO = r.Text(QStringLiteral("LOGRADOURO"));
    e.NRO = r.Text(QStringLiteral("NRO"));
    e.NOME_FANTASIA = r.Text(QStringLiteral("NOME_FANTASIA"));
    e.CNAE = r.Text(QStringLiteral("CNAE"));
    e.INSC_MUNICIPAL = r.Text(QStringLiteral("INSC_MUNICIPAL"));
    e.COMPLEMENTO = r.Text(QStringLiteral("COMPLEMENTO"));
    e.CEP = r.Text(QStringLiteral("CEP"));
    e.TELEFONE = r.Text(QStringLiteral("TELEFONE"));
    e.SERIE_NF = QString::number(r.Integer(QStringLiteral("SERIE_NF")));
    e.MODELO_NF = QString::number(r.Integer(QStringLiteral("MODELO_NF")));
    e.LOGO_PATH = r.Text(QStringLiteral("LOGO_PATH"));
    e.EMAIL = r.Text(QStringLiteral("EMAIL"));
    e.CRT = r.Integer(QStringLiteral("CRT"));
    e.PATH_ARQUIVOS = r.Text(QStringLiteral("PATH_ARQUIVOS"));
    e.NUM_PROX_NF = r.Text(QStringLiteral("NUM_PROX_NF"));
    e.NUM_PROX_NF_carregado = e.NUM_PROX_NF;
    e.COD_SINTEGRA_INFO = r.Integer(QStringLiteral("COD_SINTEGRA_INFO"));
    if (!r.Ok()) return Fail(error, r.Error());
    emitente = e;
    return true;
}

bool CarregarEmitenteInutilizacao(const QSqlRecord &row, EmitenteInutilizacao &emitente, QString *error) {
    RowReader r(row);
    EmitenteInutilizacao e;
    e.CGC = r.Text(QStringLiteral("CGC"));
    e.SERIE_NF = r.Text(QStringLiteral("SERIE_NF"));
    e.MODELO_NF = r.Text(QStringLiteral("MODELO_NF"));
    if (!r.Ok()) return Fail(error, r.Error());
    emitente = e;
    return true;
}

bool InserirEmitente(StatementHolder &qryEmiIns, const Emitente &emitente, QString *error) {
    qryEmiIns.Close();
    NumerosEmitente numeros;
    int proximo = 0;
    if (!ConverterNumeros(emitente, numeros, error) || !ConverterProximoNumero(emitente.NUM_PROX_NF, proximo, error)) {
        return false;
    }
    qryEmiIns.SetSql({
        QStringLiteral("Insert into SINTEGRA_INFO"),
        QStringLiteral("(PATH_ARQUIVOS, EMAIL, NOME_CONTRIBUINTE, CRT, NOME_FANTASIA, CGC, INSC_EST, CNAE, "
                       "INSC_MUNICIPAL, LOGRADOURO, COMPLEMENTO, NRO, BAIRRO,"),
        QStringLiteral("CEP, PAIS, UF, MUNICIPIO, TELEFONE, COD_UF, COD_MUNICIPIO, COD_PAIS, SERIE_NF, MODELO_NF, "
                       "LOGO_PATH, NUM_PROX_NF)"),
        QStringLiteral(" values "),
        QStringLiteral("(:PATH_ARQUIVOS, :EMAIL, :NOME_CIBTRIBUINTE, :CRT, :NOME_FANTASIA, :CGC, :INSC_EST, :CNAE, "
                       ":INSC_MUNICIPAL, :LOGRADOURO,"),
        QStringLiteral(":COMPLEMENTO, :NRO, :BAIRRO, :CEP, :PAIS, :UF, :MUNICIPIO, :TELEFONE, :COD_UF, :COD_MUNICIPIO, "
                       ":COD_PAIS, :SERIE_NF, :MODELO_NF, :LOGO_PATH, :NUM_PROX_NF)"),
        QStringLiteral("returning COD_SINTEGRA_INFO"),
    });
    BindCommon(qryEmiIns, emitente, numeros);
    qryEmiIns.Bind(QStringLiteral("NOME_CIBTRIBUINTE"), emitente.NOME_CONTRIBUINTE);
    qryEmiIns.Bind(QStringLiteral("NUM_PROX_NF"), proximo);
    return true;
}

bool AlterarEmitente(StatementHolder &qryEmiIns, const Emitente &emitente, QString *error) {
    qryEmiIns.Close();
    if (emitente.COD_SINTEGRA_INFO <= 0) return Fail(error, QStringLiteral("Nenhum emitente carregado para alterar."));
    NumerosEmitente numeros;
    if (!ConverterNumeros(emitente, numeros, error)) return false;
    const bool proximoAlterado = emitente.NUM_PROX_NF.trimmed() != emitente.NUM_PROX_NF_carregado.trimmed();
    int proximo = 0;
    if (proximoAlterado && !ConverterProximoNumero(emitente.NUM_PROX_NF, proximo, error)) return false;
    qryEmiIns.SetSql({
        QStringLiteral("update SINTEGRA_INFO set"),
        QStringLiteral("EMAIL = :EMAIL, NOME_CONTRIBUINTE = :NOME_CONTRIBUINTE, NOME_FANTASIA = :NOME_FANTASIA, "
                       "CGC = :CGC,"),
        QStringLiteral("INSC_EST = :INSC_EST, CNAE = :CNAE, INSC_MUNICIPAL = :INSC_MUNICIPAL,"),
        QStringLiteral("LOGRADOURO = :LOGRADOURO, COMPLEMENTO = :COMPLEMENTO, NRO = :NRO, "),
        QStringLiteral("BAIRRO = :BAIRRO, CEP = :CEP, TELEFONE = :TELEFONE, PAIS = :PAIS, UF = :UF, "
                       "MUNICIPIO = :MUNICIPIO, COD_PAIS = :COD_PAIS,"),
        QStringLiteral("COD_UF = :COD_UF, COD_MUNICIPIO = :COD_MUNICIPIO, CRT = :CRT, SERIE_NF = :SERIE_NF, "
                       "MODELO_NF = :MODELO_NF, LOGO_PATH = :LOGO_PATH, PATH_ARQUIVOS = :PATH_ARQUIVOS") +
            (proximoAlterado ? QStringLiteral(", NUM_PROX_NF = :NUM_PROX_NF") : QString()),
        QStringLiteral("where COD_SINTEGRA_INFO = :COD_SINTEGRA_INFO"),
    });
    qryEmiIns.Bind(QStringLiteral("COD_SINTEGRA_INFO"), emitente.COD_SINTEGRA_INFO);
    BindCommon(qryEmiIns, emitente, numeros);
    qryEmiIns.Bind(QStringLiteral("NOME_CONTRIBUINTE"), emitente.NOME_CONTRIBUINTE);
    if (proximoAlterado) qryEmiIns.Bind(QStringLiteral("NUM_PROX_NF"), proximo);
    return true;
}
