#include "engine/database/emitente_records.h"

#include "engine/text_helpers.h"

using records::ColumnKind;
using records::ColumnUse;
using records::ColumnValues;
using records::Fail;

#define SAVED(column, kind) \
    records::Column<Emitente> { #column, &Emitente::column, ColumnKind::kind, ColumnUse::Saved }
#define READ_ONLY(column, kind) \
    records::Column<Emitente> { #column, &Emitente::column, ColumnKind::kind, ColumnUse::ReadOnly }

// NUM_PROX_NF is written by the insert, and by the update only when it was changed.
const records::ColumnTable<Emitente> &EmitenteColumns() {
    // clang-format off
    static const records::ColumnTable<Emitente> table("SINTEGRA_INFO", "COD_SINTEGRA_INFO", &Emitente::COD_SINTEGRA_INFO, {
        SAVED(NOME_CONTRIBUINTE, Text),
        SAVED(NOME_FANTASIA, Text),
        SAVED(CGC, Text),
        SAVED(INSC_EST, Text),
        SAVED(CNAE, Text),
        SAVED(INSC_MUNICIPAL, Text),
        SAVED(LOGRADOURO, Text),
        SAVED(NRO, Integer),
        SAVED(COMPLEMENTO, Text),
        SAVED(BAIRRO, Text),
        SAVED(CEP, Text),
        SAVED(MUNICIPIO, Text),
        SAVED(UF, Text),
        SAVED(PAIS, Text),
        SAVED(COD_MUNICIPIO, Integer),
        SAVED(COD_UF, Integer),
        SAVED(COD_PAIS, Integer),
        SAVED(TELEFONE, Text),
        SAVED(EMAIL, Text),
        SAVED(CRT, Integer),
        SAVED(SERIE_NF, Integer),
        SAVED(MODELO_NF, Integer),
        SAVED(LOGO_PATH, Text),
        SAVED(PATH_ARQUIVOS, Text),
        READ_ONLY(NUM_PROX_NF, Integer),
        READ_ONLY(COD_ENVLOTE, Integer),
        READ_ONLY(COD_ENVLOTE_EVENTO, Integer),
    });
    // clang-format on
    return table;
}

#undef SAVED
#undef READ_ONLY

namespace {

struct NumerosEmitente {
    int nro = 0;
    int serie = 0;
    int modelo = 0;
};

// The whole numbers of the issuer page, checked before anything is composed.
NumerosEmitente ConverterNumeros(const Emitente &e) {
    NumerosEmitente n;
    if (!e.NRO.trimmed().isEmpty()) {
        const auto nro = NumeroInteiro(e.NRO);
        if (!nro) Fail(QStringLiteral("Número do endereço inválido: \"%1\".").arg(e.NRO));
        n.nro = *nro;
    }
    const auto serie = NumeroInteiro(e.SERIE_NF);
    if (!serie) Fail(QStringLiteral("Série inválida: \"%1\".").arg(e.SERIE_NF));
    const auto modelo = NumeroInteiro(e.MODELO_NF);
    if (!modelo) Fail(QStringLiteral("Modelo inválido: \"%1\".").arg(e.MODELO_NF));
    n.serie = *serie;
    n.modelo = *modelo;
    return n;
}

int ConverterProximoNumero(const QString &text) {
    const auto proximo = NumeroInteiro(text);
    if (!proximo || *proximo < 1) Fail(QStringLiteral("Próximo número da nota inválido: \"%1\".").arg(text));
    return *proximo;
}

// The page's columns, the checked whole numbers in place of the typed texts.
ColumnValues ColunasGravadas(const Emitente &e, const NumerosEmitente &n) {
    ColumnValues v = EmitenteColumns().savedValues(e);
    records::setColumn(v, QStringLiteral("NRO"), n.nro);
    records::setColumn(v, QStringLiteral("SERIE_NF"), n.serie);
    records::setColumn(v, QStringLiteral("MODELO_NF"), n.modelo);
    return v;
}

}  // namespace

void CarregarEmitente(const QSqlRecord &row, Emitente &emitente) {
    Emitente e;
    EmitenteColumns().load(row, e);
    e.CGC = SemPontuacao(e.CGC);
    if (e.SERIE_NF.isEmpty()) e.SERIE_NF = QStringLiteral("0");
    if (e.MODELO_NF.isEmpty()) e.MODELO_NF = QStringLiteral("0");
    e.NUM_PROX_NF_carregado = e.NUM_PROX_NF;
    emitente = e;
}

void CarregarEmitenteInutilizacao(const QSqlRecord &row, EmitenteInutilizacao &emitente) {
    RowReader r(row);
    EmitenteInutilizacao e;
    e.CGC = r.text(QStringLiteral("CGC"));
    e.SERIE_NF = r.text(QStringLiteral("SERIE_NF"));
    e.MODELO_NF = r.text(QStringLiteral("MODELO_NF"));
    if (!r.ok()) Fail(r.error());
    emitente = e;
}

void InserirEmitente(StatementHolder &qryEmiIns, const Emitente &emitente) {
    qryEmiIns.close();
    const NumerosEmitente numeros = ConverterNumeros(emitente);
    const int proximo = ConverterProximoNumero(emitente.NUM_PROX_NF);
    ColumnValues values = ColunasGravadas(emitente, numeros);
    values.append({QStringLiteral("NUM_PROX_NF"), proximo});
    records::ComposeInsert(qryEmiIns, EmitenteColumns().table(), values, EmitenteColumns().keyColumn());
}

void AlterarEmitente(StatementHolder &qryEmiIns, const Emitente &emitente) {
    qryEmiIns.close();
    if (emitente.COD_SINTEGRA_INFO <= 0) Fail(QStringLiteral("Nenhum emitente carregado para alterar."));
    ColumnValues values = ColunasGravadas(emitente, ConverterNumeros(emitente));
    if (emitente.NUM_PROX_NF.trimmed() != emitente.NUM_PROX_NF_carregado.trimmed()) {
        values.append({QStringLiteral("NUM_PROX_NF"), ConverterProximoNumero(emitente.NUM_PROX_NF)});
    }
    records::ComposeUpdate(qryEmiIns, EmitenteColumns().table(), values, EmitenteColumns().keyColumn(),
                           emitente.COD_SINTEGRA_INFO);
}
