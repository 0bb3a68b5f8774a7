// Import declarations (IMPORTACAO_NFE) of an order item and their additions
// (ADICAO_IMPORTACAO_NFE): listed, added and deleted from the item pages' "Importação" page.
//
// A declaration belongs to its order and its item row; the item save keeps the item's key, so the
// link holds across saves. Deleting a declaration deletes its additions (the table cascades).
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct ImportacaoNFe {
    int COD_IMPORTACAO = 0;
    int COD_PEDIDOS = 0;
    std::optional<int> COD_PEDIDOS_ITENS;
    std::optional<int> COD_PRODUTOS;
    QString NUMERO;
    QDate DATA;
    QString COD_EXPORTADOR;
    std::optional<Decimal> VALOR_AFRMM;
    QString TIPO_IMPORTACAO;
    std::optional<int> COD_TIPO_IMPORTACAO;
    QString TRANSPORTE;
    std::optional<int> COD_TRANSPORTE;
    QString LOCAL_ADUANEIRO;
    QString UF_ADUANEIRO;
    std::optional<int> COD_UF_ADUANEIRO;
    QDate DATA_ADUANEIRO;
    QString CNPJ_ADQUIRENTE;
    QString UF_ADQUIRENTE;
    std::optional<int> COD_UF_ADQUIRENTE;

    bool operator==(const ImportacaoNFe &) const = default;
};

struct AdicaoImportacao {
    int COD_ADICAO_IMPORTACAO_NFE = 0;
    int COD_IMPORTACAO = 0;
    QString NUMERO;
    QString COD_FABRICANTE;
    std::optional<Decimal> DESCONTO;
    QString NUMERO_DRAWBACK;
    QString NUMERO_IMPORTACAO;  // the declaration's number

    bool operator==(const AdicaoImportacao &) const = default;
};

const records::ColumnTable<ImportacaoNFe> &ImportacaoNFeColumns();
const records::ColumnTable<AdicaoImportacao> &AdicaoImportacaoColumns();

// The declarations of the item row `codPedidosItens` (`qryImport_Itens`), in the order they were
// added.
void MostrarImportacoes(TDM1 &dm, int codPedidosItens, QList<ImportacaoNFe> &importacoes);
// The additions of the declaration `codImportacao` (`qryMostra_adicao`), in the order they were added.
void MostrarAdicoes(TDM1 &dm, int codImportacao, QList<AdicaoImportacao> &adicoes);
