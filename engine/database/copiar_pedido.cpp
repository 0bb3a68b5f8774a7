#include "engine/database/copiar_pedido.h"

#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/record_columns.h"
#include "engine/database/record_statements.h"
#include "engine/database/sql_statement.h"

#include <QStringList>

namespace {

// The header columns a copy takes from its source as they are.
const QList<ColunaPedido> &ColunasCopiadas() {
    // clang-format off
    static const QList<ColunaPedido> colunas = {
        &Pedido::COD_EMITENTE, &Pedido::INFADFISCO, &Pedido::INFO_COMPLEMENTAR, &Pedido::AUTXML_CNPJCPF,
        &Pedido::MODELO_NF, &Pedido::SERIE_NF, &Pedido::TP_NF, &Pedido::FORMA_PGT, &Pedido::MEIO_PAGAMENTO,
        &Pedido::DESCRICAO_MEIO_PAGAMENTO, &Pedido::TIPO_EMIS_NFE,
        &Pedido::FIN_NFE, &Pedido::IDDEST, &Pedido::UF_EMITENTE, &Pedido::INDFINAL, &Pedido::INDPRESS,
        &Pedido::NATUREZA_OP, &Pedido::COD_MUNFG, &Pedido::EMAIL_EMITENTE, &Pedido::NOME_EMITENTE,
        &Pedido::NOME_FANTASIA_EMITENTE, &Pedido::CNPJ_EMITENTE, &Pedido::IE_EMITENTE, &Pedido::IM_EMITENTE,
        &Pedido::CNAE_EMITENTE, &Pedido::FONE_EMITENTE, &Pedido::ENDERECO_EMITENTE, &Pedido::NRO_EMITENTE,
        &Pedido::COMPLEMENTO_EMITENTE, &Pedido::BAIRRO_EMITENTE, &Pedido::CEP_EMITENTE, &Pedido::COD_CLI_DESTINATARIO,
        &Pedido::NOME_DESTINATARIO, &Pedido::CNPJ_DESTINATARIO, &Pedido::FONE_DESTINATARIO, &Pedido::IE_DESTINATARIO,
        &Pedido::EMAIL_DESTINATARIO, &Pedido::ENDERECO_DESTINATARIO, &Pedido::NRO_DESTINATARIO,
        &Pedido::CEP_DESTINATARIO, &Pedido::COMPLEMENTO_DESTINATARIO, &Pedido::BAIRRO_DESTINATARIO,
        &Pedido::TRANSP_NOME, &Pedido::TRANSP_PLACA_VEICULO, &Pedido::TRANSP_CNPJ_CPF, &Pedido::TRANSP_ENDER,
        &Pedido::TRANSP_MUNICIPIO, &Pedido::TRANSP_IE, &Pedido::TRANSP_QNT, &Pedido::TRANSP_ESPECIE,
        &Pedido::TRANSP_MARCA, &Pedido::VALOR_FRETE, &Pedido::VALOR_ICMS, &Pedido::VALOR_ICMS_SUBST,
        &Pedido::BASE_ICMS, &Pedido::VALOR_ISENTO_ICMS, &Pedido::BASE_ICMS_SUBST, &Pedido::BASE_IPI,
        &Pedido::VALOR_ISENTO_IPI, &Pedido::VALOR_IPI, &Pedido::TRANSP_NRO, &Pedido::TRANSP_PESO_B,
        &Pedido::TRANSP_PESO_L, &Pedido::TRANSP_FRETE_CONTA, &Pedido::TRANSP_UF_VEICULO, &Pedido::TRANSP_UF,
        &Pedido::PAIS_EMITENTE, &Pedido::CIDADE_EMITENTE, &Pedido::UF_EMITENTE_NFE, &Pedido::CIDADE_DESTINATARIO,
        &Pedido::UF_DESTINATARIO, &Pedido::PAIS_DESTINATARIO, &Pedido::COD_PAIS_EMITENTE, &Pedido::COD_UF_EMITENTE,
        &Pedido::COD_MUN_EMITENTE, &Pedido::COD_MUN_DESTINATARIO, &Pedido::INDIE_DESTINATARIO,
        &Pedido::COD_UF_DESTINATARIO, &Pedido::COD_PAIS_DESTINATARIO, &Pedido::CRT_EMITENTE,
        &Pedido::VALOR_TOTALPRODUTO, &Pedido::VALOR_TOTALNF, &Pedido::VALOR_PIS, &Pedido::VALOR_COFINS,
        &Pedido::DESCONTO, &Pedido::VALOR_TOTAL_II, &Pedido::TIPO_IMP_DANFE, &Pedido::VTOTTRIB,
        &Pedido::VALOR_TOTAL_OUTROS, &Pedido::VALOR_ICMS_DESONERADO, &Pedido::VALOR_FCP, &Pedido::VALOR_FCPST,
        &Pedido::VALOR_FCPST_RET, &Pedido::VALOR_FCP_UFDEST, &Pedido::VALOR_ICMS_UFDEST, &Pedido::VALOR_ICMS_UFREMET,
        &Pedido::IND_INTERMED, &Pedido::CNPJ_INTERMED, &Pedido::ID_CAD_INT_TRAN, &Pedido::TOTAIS_DO_DOCUMENTO
    };
    // clang-format on
    return colunas;
}

// The names of `colunas`, separated by commas.
QString Nomes(const QList<ColunaPedido> &colunas) {
    QStringList nomes;
    for (const ColunaPedido &coluna : colunas) nomes << PedidoColumns().name(coluna);
    return nomes.join(QStringLiteral(", "));
}

// The batches of each item go to the copy's item of the same number.
void CopiarLotes(TDM1 &dm, int codPedidos, int novo) {
    const records::ColumnTable<LoteItem> &lotes = LoteItemColumns();
    QStringList colunas;
    for (const auto &coluna : lotes.columns()) colunas << QStringLiteral("l.") + coluna.name();
    QStringList destino;
    for (const auto &coluna : lotes.columns()) destino << coluna.name();
    records::Execute(dm,
                     QStringLiteral("Insert into %1 (COD_PEDIDOS_ITENS, NUM_LOTE, COD_PEDIDOS, %2)\n"
                                    "select n.COD_PEDIDOS_ITENS, l.NUM_LOTE, n.COD_PEDIDOS, %3\n"
                                    "from %1 l\n"
                                    "join PEDIDOS_ITENS o on o.COD_PEDIDOS_ITENS = l.COD_PEDIDOS_ITENS\n"
                                    "join PEDIDOS_ITENS n on n.COD_PEDIDOS = :NOVO and n.NUM_ITEM = o.NUM_ITEM\n"
                                    "where l.COD_PEDIDOS = :ANTIGO")
                         .arg(lotes.table(), destino.join(QStringLiteral(", ")), colunas.join(QStringLiteral(", "))),
                     {{QStringLiteral("NOVO"), novo}, {QStringLiteral("ANTIGO"), codPedidos}});
}

}  // namespace

void CopiarPedido(TDM1 &dm, int codPedidos, const Clock &relogio, int &novoCodPedidos) {
    const IniFile ini(CreateIniFile());
    CopiarPedido(dm, codPedidos, relogio, readSettingInteger(ini, kNFeAmbieteDestino), novoCodPedidos);
}

void CopiarPedido(TDM1 &dm, int codPedidos, const Clock &relogio, int environmentSetting, int &novoCodPedidos) {
    TransactionScope escopo(dm);

    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    const QString copiadas = Nomes(ColunasCopiadas());
    const QString novas = Nomes({&Pedido::DATAHORA_EMISSAO, &Pedido::DATAHORA_SAIDAENTRADA, &Pedido::TP_AMB,
                                 &Pedido::SITNFE, &Pedido::SITUACAO_NF});
    const QDateTime agora = relogio();
    const StatementResult cabecalho = records::Execute(
        dm,
        QStringLiteral("Insert into %1 (%2, %3)\nselect %2, cast(:AGORA as timestamp), cast(:AGORA as "
                       "timestamp), cast(:TP_AMB as integer), 0, 'N'\nfrom %1 where %4 = :%4\n"
                       "returning %4")
            .arg(pedidos.table(), copiadas, novas, pedidos.keyColumn()),
        {{QStringLiteral("AGORA"), agora},
         {QStringLiteral("TP_AMB"), environmentSetting + 1},
         {pedidos.keyColumn(), codPedidos}});
    if (cabecalho.returned.isEmpty() || cabecalho.returned.value(0).isNull()) {
        throw PedidoNaoEncontrado(codPedidos);
    }
    const int novo = cabecalho.returned.value(0).toInt();

    // Every item column but the two keys, from the item's column table.
    const records::ColumnTable<ItemPedido> &itens = ItemPedidoColumns();
    const QString doPedido = itens.name(&ItemPedido::COD_PEDIDOS);
    QStringList colunasItem;
    for (const auto &coluna : itens.columns()) {
        if (!coluna.holds(&ItemPedido::COD_PEDIDOS)) colunasItem << coluna.name();
    }
    records::Execute(dm,
                     QStringLiteral("Insert into %1 (%2, %3)\nselect cast(:NOVO as integer), %3\nfrom %1 where %2 = :%2 "
                                    "order by %4, %5")
                         .arg(itens.table(), doPedido, colunasItem.join(QStringLiteral(", ")),
                              itens.name(&ItemPedido::NUM_ITEM), itens.keyColumn()),
                     {{QStringLiteral("NOVO"), novo}, {doPedido, codPedidos}});
    CopiarLotes(dm, codPedidos, novo);
    escopo.commit();
    novoCodPedidos = novo;
}
