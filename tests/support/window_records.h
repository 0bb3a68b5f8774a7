// The rows the window tests save before they type (an issuer, a customer or carrier), written
// straight into the test database, and the rows a table holds.
#pragma once

#include "engine/database/sql_statement.h"
#include "tests/support/test_helpers.h"

#include <QString>

namespace testsupport {

// Runs `sql`; the first value of its returning clause, 0 without one. A failure fails the running
// test (its case would stand on rows that are not there) and gives 0.
inline int ExecuteOrStop(TDM1 &dm, const QString &sql, const SqlParams &params = {}) {
    StatementResult result;
    try {
        result = executeSql(dm, sql, params);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(e.message());
        return 0;
    }
    return result.returned.isEmpty() ? 0 : result.returned.value(0).toInt();
}

// How many rows `table` holds; -1, the case failed, when the database did not answer.
inline int CountRows(TDM1 &dm, const QString &table) {
    BufferedQuery q;
    try {
        q.open(dm, QStringLiteral("select count(*) N from ") + table);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(e.message());
        return -1;
    }
    return q.reader().integer(QStringLiteral("N"));
}

// An issuer in São Paulo named `name` (also its trade name) at `street`, of tax regime `crt`, series
// 1 of model 55; its key.
inline int InsertWindowIssuer(TDM1 &dm, const QString &name, const QString &street, int crt = 3,
                              const QString &cnpj = QStringLiteral("11222333000181")) {
    return ExecuteOrStop(dm,
                         QStringLiteral("insert into SINTEGRA_INFO (NOME_CONTRIBUINTE, NOME_FANTASIA, CGC, INSC_EST, "
                                        "LOGRADOURO, NRO, BAIRRO, CEP, PAIS, UF, MUNICIPIO, COD_PAIS, COD_UF, "
                                        "COD_MUNICIPIO, CRT, SERIE_NF, MODELO_NF, EMAIL, PATH_ARQUIVOS) values (:N, "
                                        ":N2, :CGC, '110042490114', :RUA, 10, 'Centro', '01010000', 'Brasil', 'SP', "
                                        "'São Paulo', 1058, 35, 3550308, :CRT, 1, 55, 'nfe@loja.com.br', '/tmp') "
                                        "returning COD_SINTEGRA_INFO"),
                         {{QStringLiteral("N"), name},
                          {QStringLiteral("N2"), name},
                          {QStringLiteral("CGC"), cnpj},
                          {QStringLiteral("RUA"), street},
                          {QStringLiteral("CRT"), crt}});
}

// A register row (`tipo` "C" customer, "T" carrier) at the customer's street in Rio de Janeiro,
// exempt from state registration, of state `uf` (`codUf`, city `codCidade`); its key.
inline int InsertWindowCadastro(TDM1 &dm, const QString &name, const QString &tipo, const QString &doc,
                                const QString &uf = QStringLiteral("RJ"), int codUf = 33, int codCidade = 3304557) {
    return ExecuteOrStop(dm,
                         QStringLiteral("insert into CADASTRO (NOME, ENDERECO, NRO, BAIRRO, CEP, CIDADE, UF, PAIS, "
                                        "COD_PAIS, COD_UF, COD_CIDADE, CGCCPF, INSCEST, FONE, EMAIL, INDIE_CLIENTE, "
                                        "TIPO) values (:N, 'Rua do Cliente', '77', 'Bairro Novo', '20000000', "
                                        "'Rio de Janeiro', :UF, 'Brasil', 1058, :CUF, :CC, :DOC, 'ISENTO', "
                                        "'2122223333', 'compras@cliente.com.br', 9, :T) returning CODCLI"),
                         {{QStringLiteral("N"), name},
                          {QStringLiteral("UF"), uf},
                          {QStringLiteral("CUF"), codUf},
                          {QStringLiteral("CC"), codCidade},
                          {QStringLiteral("DOC"), doc},
                          {QStringLiteral("T"), tipo}});
}

}  // namespace testsupport
