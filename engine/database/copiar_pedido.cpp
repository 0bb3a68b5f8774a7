#include "engine/database/copiar_pedido.h"

#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QStringList>

namespace {

// The header columns a copy takes from its source as they are.
const QStringList &ColunasCopiadas() {
    static const QStringList colunas = {
        QStringLiteral("COD_EMITENTE"),
        QStringLiteral("INFADFISCO"),
        QStringLiteral("INFO_COMPLEMENTAR"),
        QStringLiteral("AUTXML_CNPJCPF"),
        QStringLiteral("MODELO_NF"),
        QStringLiteral("SERIE_NF"),
        QStringLiteral("TP_NF"),
        QStringLiteral("FORMA_PGT"),
        QStringLiteral("TIPO_EMIS_NFE"),
        QStringLiteral("FIN_NFE"),
        QStringLiteral("IDDEST"),
        QStringLiteral("UF_EMITENTE"),
        QStringLiteral("INDFINAL"),
        QStringLiteral("INDPRESS"),
        QStringLiteral("NATUREZA_OP"),
        QStringLiteral("COD_MUNFG"),
        QStringLiteral("EMAIL_EMITENTE"),
        QStringLiteral("NOME_EMITENTE"),
        QStringLiteral("NOME_FANTASIA_EMITENTE"),
        QStringLiteral("CNPJ_EMITENTE"),
        QStringLiteral("IE_EMITENTE"),
        QStringLiteral("IM_EMITENTE"),
        QStringLiteral("CNAE_EMITENTE"),
        QStringLiteral("FONE_EMITENTE"),
        QStringLiteral("ENDERECO_EMITENTE"),
        QStringLiteral("NRO_EMITENTE"),
        QStringLiteral("COMPLEMENTO_EMITENTE"),
        QStringLiteral("BAIRRO_EMITENTE"),
        QStringLiteral("CEP_EMITENTE"),
        QStringLiteral("COD_CLI_DESTINATARIO"),
        QStringLiteral("NOME_DESTINATARIO"),
        QStringLiteral("CNPJ_DESTINATARIO"),
        QStringLiteral("FONE_DESTINATARIO"),
        QStringLiteral("IE_DESTINATARIO"),
        QStringLiteral("EMAIL_DESTINATARIO"),
        QStringLiteral("ENDERECO_DESTINATARIO"),
        QStringLiteral("NRO_DESTINATARIO"),
        QStringLiteral("CEP_DESTINATARIO"),
        QStringLiteral("COMPLEMENTO_DESTINATARIO"),
        QStringLiteral("BAIRRO_DESTINATARIO"),
        QStringLiteral("TRANSP_NOME"),
        QStringLiteral("TRANSP_PLACA_VEICULO"),
        QStringLiteral("TRANSP_CNPJ_CPF"),
        QStringLiteral("TRANSP_ENDER"),
        QStringLiteral("TRANSP_MUNICIPIO"),
        QStringLiteral("TRANSP_IE"),
        QStringLiteral("TRANSP_QNT"),
        QStringLiteral("TRANSP_ESPECIE"),
        QStringLiteral("TRANSP_MARCA"),
        QStringLiteral("VALOR_FRETE"),
        QStringLiteral("VALOR_ICMS"),
        QStringLiteral("VALOR_ICMS_SUBST"),
        QStringLiteral("BASE_ICMS"),
        QStringLiteral("VALOR_ISENTO_ICMS"),
        QStringLiteral("BASE_ICMS_SUBST"),
        QStringLiteral("BASE_IPI"),
        QStringLiteral("VALOR_ISENTO_IPI"),
        QStringLiteral("VALOR_IPI"),
        QStringLiteral("TRANSP_NRO"),
        QStringLiteral("TRANSP_PESO_B"),
        QStringLiteral("TRANSP_PESO_L"),
        QStringLiteral("TRANSP_FRETE_CONTA"),
        QStringLiteral("TRANSP_UF_VEICULO"),
        QStringLiteral("TRANSP_UF"),
        QStringLiteral("PAIS_EMITENTE"),
        QStringLiteral("CIDADE_EMITENTE"),
        QStringLiteral("UF_EMITENTE_NFE"),
        QStringLiteral("CIDADE_DESTINATARIO"),
        QStringLiteral("UF_DESTINATARIO"),
        QStringLiteral("PAIS_DESTINATARIO"),
        QStringLiteral("COD_PAIS_EMITENTE"),
        QStringLiteral("COD_UF_EMITENTE"),
        QStringLiteral("COD_MUN_EMITENTE"),
        QStringLiteral("COD_MUN_DESTINATARIO"),
        QStringLiteral("INDIE_DESTINATARIO"),
        QStringLiteral("COD_UF_DESTINATARIO"),
        QStringLiteral("COD_PAIS_DESTINATARIO"),
        QStringLiteral("CRT_EMITENTE"),
        QStringLiteral("VALOR_TOTALPRODUTO"),
        QStringLiteral("VALOR_TOTALNF"),
        QStringLiteral("VALOR_PIS"),
        QStringLiteral("VALOR_COFINS"),
        QStringLiteral("DESCONTO"),
        QStringLiteral("VALOR_TOTAL_II"),
        QStringLiteral("TIPO_IMP_DANFE"),
        QStringLiteral("VTOTTRIB"),
        QStringLiteral("VALOR_TOTAL_OUTROS"),
    };
    return colunas;
}

}  // namespace

bool CopiarPedido(TDM1 &dm, int codPedidos, const Clock &relogio, int &novoCodPedidos, QString *error) {
    const IniFile ini(CreateIniFile());
    const int ambiente =
        ini.readInteger(QStringLiteral("NFe"), QStringLiteral("AmbieteDestino"), kAmbieteDestinoPadrao);
    return CopiarPedido(dm, codPedidos, relogio, ambiente, novoCodPedidos, error);
}

bool CopiarPedido(TDM1 &dm, int codPedidos, const Clock &relogio, int environmentSetting, int &novoCodPedidos,
                  QString *error) {
    TransactionScope escopo(dm);
    if (!escopo.began()) return records::Fail(error, escopo.error());

    const QString copiadas = ColunasCopiadas().join(QStringLiteral(", "));
    const QDateTime agora = relogio();
    StatementResult cabecalho;
    if (!executeSql(dm,
                    QStringLiteral("Insert into PEDIDOS (") + copiadas +
                        QStringLiteral(", DATAHORA_EMISSAO, DATAHORA_SAIDAENTRADA, TP_AMB, SITNFE, SITUACAO_NF)\n"
                                       "select ") +
                        copiadas +
                        QStringLiteral(", cast(:AGORA as timestamp), cast(:AGORA as timestamp), cast(:TP_AMB as "
                                       "integer), 0, 'N'\nfrom PEDIDOS where COD_PEDIDOS = :COD_PEDIDOS\n"
                                       "returning COD_PEDIDOS"),
                    {{QStringLiteral("AGORA"), agora},
                     {QStringLiteral("TP_AMB"), environmentSetting + 1},
                     {QStringLiteral("COD_PEDIDOS"), codPedidos}},
                    &cabecalho, error, SqlCommit::Later)) {
        return false;
    }
    if (cabecalho.returned.isEmpty() || cabecalho.returned.value(0).isNull()) {
        return records::Fail(error, QStringLiteral("Pedido %1 não encontrado.").arg(codPedidos));
    }
    const int novo = cabecalho.returned.value(0).toInt();

    // Every item column but the two keys, from the item's column table.
    QStringList colunasItem;
    for (const auto &coluna : ItemPedidoColumns().columns()) {
        if (coluna.name() != QLatin1String("COD_PEDIDOS")) colunasItem << coluna.name();
    }
    const QString itens = colunasItem.join(QStringLiteral(", "));
    if (!executeSql(dm,
                    QStringLiteral("Insert into PEDIDOS_ITENS (COD_PEDIDOS, ") + itens +
                        QStringLiteral(")\nselect cast(:NOVO as integer), ") + itens +
                        QStringLiteral("\nfrom PEDIDOS_ITENS where COD_PEDIDOS = :COD_PEDIDOS "
                                       "order by NUM_ITEM, COD_PEDIDOS_ITENS"),
                    {{QStringLiteral("NOVO"), novo}, {QStringLiteral("COD_PEDIDOS"), codPedidos}}, nullptr, error,
                    SqlCommit::Later)) {
        return false;
    }
    if (!escopo.commit(error)) return false;
    novoCodPedidos = novo;
    return true;
}
