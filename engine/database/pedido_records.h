// Orders (table PEDIDOS): loading an order into the values of the invoice pages, and the insert and
// update of its header that the window's deferred save runs.
#pragma once

#include "decimal.h"
#include "sql_statement.h"

#include <QDateTime>
#include <QString>

// The header of an invoice as the invoice pages show and save it. Fields are named after the
// columns they fill. List codes hold the item index of the window's list: the index is the code,
// except INDPRESS item 4 for 9, and INDIE_DESTINATARIO and TRANSP_FRETE_CONTA item 3 for 9.
struct Pedido {
    int COD_PEDIDOS = 0;  // the order loaded; the update changes that row and no other

    QString NUM_NF;  // written by the update only; a new order gets its number at generation
    QString MODELO_NF;
    QString SERIE_NF;
    QString NATUREZA_OP;
    QDateTime DATAHORA_EMISSAO;
    QDateTime DATAHORA_SAIDAENTRADA;
    int TP_NF = 0;
    int FORMA_PGT = 0;
    int TIPO_EMIS_NFE = 0;
    int FIN_NFE = 0;
    int IDDEST = 0;
    int INDFINAL = 0;
    int INDPRESS = 0;
    int UF_EMITENTE_NFE = 0;
    int COD_MUNFG = 0;
    QString AUTXML_CNPJCPF;

    // Issuer copy; the address comes from the issuer register when the order is saved.
    int COD_EMITENTE = 0;
    QString NOME_EMITENTE;
    QString NOME_FANTASIA_EMITENTE;
    QString CNPJ_EMITENTE;
    QString IE_EMITENTE;
    QString IM_EMITENTE;
    QString CNAE_EMITENTE;
    int CRT_EMITENTE = 0;
    QString FONE_EMITENTE;
    QString EMAIL_EMITENTE;
    QString ENDERECO_EMITENTE;
    QString NRO_EMITENTE;
    QString COMPLEMENTO_EMITENTE;
    QString BAIRRO_EMITENTE;
    QString CEP_EMITENTE;
    QString CIDADE_EMITENTE;
    int COD_MUN_EMITENTE = 0;
    QString UF_EMITENTE;
    int COD_UF_EMITENTE = 0;
    QString PAIS_EMITENTE;
    int COD_PAIS_EMITENTE = 0;

    // Pickup place: the group "Endereço de Retirada". Loaded from the pickup columns when the
    // order has a different pickup address, else from the issuer's address.
    bool END_RETIRADA_DIF = false;
    QString CPFCNPJ_RETIRADA;
    QString LOGRADOURO_RETIRADA;
    QString NUMERO_RETIRADA;
    QString COMPLEMENTO_RETIRADA;
    QString BAIRRO_RETIRADA;
    QString MUN_RETIRADA;
    int COD_MUN_RETIRADA = 0;
    QString UF_RETIRADA;
    int COD_UF_RETIRADA = 0;
    QString CEP_RETIRADA;
    QString PAIS_RETIRADA;
    int COD_PAIS_RETIRADA = 0;

    // Recipient copy; the address comes from the customer register when the order is saved.
    int COD_CLI_DESTINATARIO = 0;
    QString NOME_DESTINATARIO;
    QString CNPJ_DESTINATARIO;
    QString IE_DESTINATARIO;
    int INDIE_DESTINATARIO = 0;
    QString FONE_DESTINATARIO;
    QString EMAIL_DESTINATARIO;
    QString ENDERECO_DESTINATARIO;
    QString NRO_DESTINATARIO;
    QString COMPLEMENTO_DESTINATARIO;
    QString BAIRRO_DESTINATARIO;
    QString CEP_DESTINATARIO;
    QString CIDADE_DESTINATARIO;
    int COD_MUN_DESTINATARIO = 0;
    QString UF_DESTINATARIO;
    int COD_UF_DESTINATARIO = 0;
    QString PAIS_DESTINATARIO;
    int COD_PAIS_DESTINATARIO = 0;

    // Delivery place: the group "Endereço de Entrega", loaded like the pickup place.
    bool END_ENTREGA_DIF = false;
    QString CPFCNPJ_ENTREGA;
    QString LOGRADOURO_ENTREGA;
    QString NUMERO_ENTREGA;
    QString COMPLEMENTO_ENTREGA;
    QString BAIRRO_ENTREGA;
    QString MUN_ENTREGA;
    int COD_MUN_ENTREGA = 0;
    QString UF_ENTREGA;
    int COD_UF_ENTREGA = 0;
    QString CEP_ENTREGA;
    QString PAIS_ENTREGA;
    int COD_PAIS_ENTREGA = 0;

    // Transport.
    int TRANSP_FRETE_CONTA = 0;
    QString TRANSP_NOME;
    QString TRANSP_CNPJ_CPF;
    QString TRANSP_IE;
    QString TRANSP_ENDER;
    QString TRANSP_MUNICIPIO;
    QString TRANSP_UF;
    QString TRANSP_PLACA_VEICULO;
    QString TRANSP_UF_VEICULO;
    QString TRANSP_REBOQUE_P1;
    QString TRANSP_UF_P1;
    QString TRANSP_REBOQUE_P2;
    QString TRANSP_UF_P2;
    QString TRANSP_QNT;  // as typed: a whole number, or empty for none
    QString TRANSP_ESPECIE;
    QString TRANSP_MARCA;
    int TRANSP_NRO = 0;
    Decimal TRANSP_PESO_L;
    Decimal TRANSP_PESO_B;

    // Totals.
    Decimal BASE_ICMS;
    Decimal VALOR_ICMS;
    Decimal BASE_ICMS_SUBST;
    Decimal VALOR_ICMS_SUBST;
    Decimal VALOR_ISENTO_ICMS;
    Decimal VALOR_TOTALPRODUTO;
    Decimal VALOR_FRETE;
    Decimal DESCONTO;
    Decimal VALOR_TOTAL_II;
    Decimal BASE_IPI;
    Decimal VALOR_IPI;
    Decimal VALOR_ISENTO_IPI;
    Decimal VALOR_PIS;
    Decimal VALOR_COFINS;
    Decimal VALOR_TOTAL_OUTROS;
    Decimal VALOR_TOTALNF;
    Decimal VTOTTRIB;

    // Bill and additional information.
    QString NUMERO_FATURA;
    Decimal VALOR_ORIGINAL_FATURA;
    Decimal VALOR_DESCONTO_FATURA;
    Decimal VALOR_LIQUIDO_FATURA;
    QString INFADFISCO;
    QString INFO_COMPLEMENTAR;

    // State of the issuing pipeline, as loaded; the saves do not take these from the window.
    int STATUS = 0;
    int SITNFE = 0;
    QString SITUACAO_NF;
    int NSEQEVENTO = 0;
    int TIPO_IMP_DANFE = 0;
    QString XML;
    QString XML_ASSINATURA;
    QString XML_TRANSMISSAO;
    QString XML_RETORNO;
    QString PATH;
    QString PDF_PATH;
};

// A list whose last item stands for the code 9 (`itemDoNove`: 4 for INDPRESS, 3 for
// INDIE_DESTINATARIO and TRANSP_FRETE_CONTA); every other item index is its code.
int ItemDeCodigo(int codigo, int itemDoNove);
int CodigoDeItem(int item, int itemDoNove);

// Loads the order COD_PEDIDOS = `codPedidos` with its fields as the invoice pages show them, and the
// issuer's document folder: PATH_ARQUIVOS of the issuer whose CNPJ has the same digits as the
// order's CNPJ_EMITENTE, however either was punctuated (empty when there is none).
bool CarregarPedido(TDM1 &dm, int codPedidos, Pedido &pedido, QString &pastaArquivos, QString *error = nullptr);

// Composes in `qryPedidosIns` the insert of a new order, which returns its COD_PEDIDOS: issuing
// step 0, situation "N", DANFE print type 1, TP_AMB = `ambieteDestino` ([NFe] AmbieteDestino,
// 0 production, 1 homologação) + 1, the two product and invoice totals rounded to cents, and the
// issuer's (recipient's) address in the pickup (delivery) columns unless a different one was given.
bool InserirPedido(StatementHolder &qryPedidosIns, const Pedido &pedido, int ambieteDestino, QString *error = nullptr);

// Composes in `qryPedidosIns` the update of the loaded order, NUM_NF included; the saved order goes
// back to issuing step 0 and situation "N", and the pickup (delivery) columns are emptied unless a
// different address was given. Composes nothing, and fails with the message for the user, when the
// order is authorised, voided or cancelled, or when its batch was sent and its answer is still
// awaited: saving it would send the fiscal document a second time.
bool AlterarPedido(TDM1 &dm, StatementHolder &qryPedidosIns, const Pedido &pedido, int ambieteDestino,
                   QString *error = nullptr);
