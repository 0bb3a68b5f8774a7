// Orders (table PEDIDOS): the order row, its column table, loading an order into the values of the
// invoice pages, and the insert and update of its header that the window's deferred save runs.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A PEDIDOS row: the header of an invoice as the invoice pages show and save it, and the columns of
// the issuing steps and events. Fields are named after their columns and hold what is stored (codes,
// not the item indexes of the window's lists); NULL as record_columns.h says.
struct Pedido {
    int COD_PEDIDOS = 0;  // the order loaded; the update changes that row and no other

    QString NUM_NF;  // written by the update only; a new order gets its number at generation
    QString MODELO_NF;
    QString SERIE_NF;
    std::optional<int> COD_NF;
    std::optional<int> COD_DV;
    QString CHAVE_NFE;
    QString NATUREZA_OP;
    QDateTime DATAHORA_EMISSAO;
    // 1 when the clerk typed DATAHORA_EMISSAO; otherwise the invoice is issued at the moment its
    // document is generated.
    std::optional<int> DATAHORA_EMISSAO_DIGITADA;
    QDateTime DATAHORA_SAIDAENTRADA;
    std::optional<int> TP_NF;
    std::optional<int> FORMA_PGT;
    std::optional<int> TIPO_EMIS_NFE;
    std::optional<int> FIN_NFE;
    std::optional<int> IDDEST;
    std::optional<int> INDFINAL;
    std::optional<int> INDPRESS;
    // The payment's means of layout 4.00 (pag/detPag/tPag, two digits) and, for "99", its description.
    QString MEIO_PAGAMENTO;
    QString DESCRICAO_MEIO_PAGAMENTO;
    // A sale not made in person (INDPRESS 2, 3, 9) through another's platform (ide/indIntermed 1, layout
    // 4.00): the platform's CNPJ and the seller's identifier on it (infIntermed). NULL or 0: the
    // issuer's own sale.
    std::optional<int> IND_INTERMED;
    QString CNPJ_INTERMED;
    QString ID_CAD_INT_TRAN;
    std::optional<int> UF_EMITENTE_NFE;
    std::optional<int> COD_MUNFG;
    std::optional<int> TIPO_IMP_DANFE;
    std::optional<int> TP_AMB;
    QString AUTXML_CNPJCPF;

    // Issuer copy; the address comes from the issuer register when the order is saved.
    std::optional<int> COD_EMITENTE;
    QString NOME_EMITENTE;
    QString NOME_FANTASIA_EMITENTE;
    QString CNPJ_EMITENTE;
    QString IE_EMITENTE;
    QString IE_ST_EMITENTE;
    QString IM_EMITENTE;
    QString CNAE_EMITENTE;
    std::optional<int> CRT_EMITENTE;
    QString FONE_EMITENTE;
    QString EMAIL_EMITENTE;
    QString ENDERECO_EMITENTE;
    QString NRO_EMITENTE;
    QString COMPLEMENTO_EMITENTE;
    QString BAIRRO_EMITENTE;
    QString CEP_EMITENTE;
    QString CIDADE_EMITENTE;
    std::optional<int> COD_MUN_EMITENTE;
    QString UF_EMITENTE;
    std::optional<int> COD_UF_EMITENTE;
    QString PAIS_EMITENTE;
    std::optional<int> COD_PAIS_EMITENTE;

    // Pickup place: the group "Endereço de Retirada". CarregarPedido fills it from the issuer's
    // address when the order has no different pickup address.
    bool END_RETIRADA_DIF = false;
    QString CPFCNPJ_RETIRADA;
    QString LOGRADOURO_RETIRADA;
    QString NUMERO_RETIRADA;
    QString COMPLEMENTO_RETIRADA;
    QString BAIRRO_RETIRADA;
    QString MUN_RETIRADA;
    std::optional<int> COD_MUN_RETIRADA;
    QString UF_RETIRADA;
    std::optional<int> COD_UF_RETIRADA;
    QString CEP_RETIRADA;
    QString PAIS_RETIRADA;
    std::optional<int> COD_PAIS_RETIRADA;

    // Recipient copy; the address comes from the customer register when the order is saved.
    std::optional<int> COD_CLI_DESTINATARIO;
    QString NOME_DESTINATARIO;
    QString CNPJ_DESTINATARIO;
    QString IE_DESTINATARIO;
    std::optional<int> INDIE_DESTINATARIO;
    QString FONE_DESTINATARIO;
    QString EMAIL_DESTINATARIO;
    QString ENDERECO_DESTINATARIO;
    QString NRO_DESTINATARIO;
    QString COMPLEMENTO_DESTINATARIO;
    QString BAIRRO_DESTINATARIO;
    QString CEP_DESTINATARIO;
    QString CIDADE_DESTINATARIO;
    std::optional<int> COD_MUN_DESTINATARIO;
    QString UF_DESTINATARIO;
    std::optional<int> COD_UF_DESTINATARIO;
    QString PAIS_DESTINATARIO;
    std::optional<int> COD_PAIS_DESTINATARIO;

    // Delivery place: the group "Endereço de Entrega", loaded like the pickup place.
    bool END_ENTREGA_DIF = false;
    QString CPFCNPJ_ENTREGA;
    QString LOGRADOURO_ENTREGA;
    QString NUMERO_ENTREGA;
    QString COMPLEMENTO_ENTREGA;
    QString BAIRRO_ENTREGA;
    QString MUN_ENTREGA;
    std::optional<int> COD_MUN_ENTREGA;
    QString UF_ENTREGA;
    std::optional<int> COD_UF_ENTREGA;
    QString CEP_ENTREGA;
    QString PAIS_ENTREGA;
    std::optional<int> COD_PAIS_ENTREGA;

    // Totals.
    std::optional<Decimal> BASE_ICMS;
    std::optional<Decimal> VALOR_ICMS;
    std::optional<Decimal> VALOR_ICMS_DESONERADO;
    std::optional<Decimal> BASE_ICMS_SUBST;
    std::optional<Decimal> VALOR_ICMS_SUBST;
    std::optional<Decimal> VALOR_ISENTO_ICMS;
    std::optional<Decimal> VALOR_TOTALPRODUTO;
    std::optional<Decimal> VALOR_FRETE;
    std::optional<Decimal> VALOR_SEGURO;
    std::optional<Decimal> DESCONTO;
    std::optional<Decimal> VALOR_TOTAL_II;
    std::optional<Decimal> BASE_IPI;
    std::optional<Decimal> VALOR_IPI;
    std::optional<Decimal> VALOR_ISENTO_IPI;
    std::optional<Decimal> VALOR_PIS;
    std::optional<Decimal> VALOR_COFINS;
    std::optional<Decimal> VALOR_TOTAL_OUTROS;
    std::optional<Decimal> VALOR_TOTALNF;
    std::optional<Decimal> VTOTTRIB;
    std::optional<Decimal> VALOR_FCP;           // vFCP
    std::optional<Decimal> VALOR_FCPST;         // vFCPST
    std::optional<Decimal> VALOR_FCPST_RET;     // vFCPSTRet
    std::optional<Decimal> VALOR_FCP_UFDEST;    // vFCPUFDest
    std::optional<Decimal> VALOR_ICMS_UFDEST;   // vICMSUFDest
    std::optional<Decimal> VALOR_ICMS_UFREMET;  // vICMSUFRemet
    // The totals are an imported document's, as it was authorised, where the program's calculation
    // of its items gives others: kept while its items stay as they came.
    bool TOTAIS_DO_DOCUMENTO = false;

    // Transport.
    std::optional<int> TRANSP_FRETE_CONTA;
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
    std::optional<int> TRANSP_NRO;
    std::optional<Decimal> TRANSP_PESO_L;
    std::optional<Decimal> TRANSP_PESO_B;

    // Bill and additional information.
    QString NUMERO_FATURA;
    std::optional<Decimal> VALOR_ORIGINAL_FATURA;
    std::optional<Decimal> VALOR_DESCONTO_FATURA;
    std::optional<Decimal> VALOR_LIQUIDO_FATURA;
    QString INFADFISCO;
    QString INFO_COMPLEMENTAR;

    // The issuing steps and events; the saves of the invoice pages do not write these.
    std::optional<int> SITNFE;
    std::optional<int> STATUS;
    QString SITUACAO_NF;
    std::optional<int> NSEQEVENTO;
    QDateTime DATAHORA_CANCELAMENTO;
    QString XML;
    QString XML_ASSINATURA;
    QString XML_LOTE;
    QString XML_TRANSMISSAO;
    QString XML_CONSULTA;
    QString XML_RETORNO;
    QString PDF_PATH;
    QString NUM_REC;
    QString NUM_PROT;
    QString CSTAT;
    QString PATH;
    QDateTime DHRECBTO_ENVNFE;
    QDateTime DATAHORA_AUTORIZACAO;
    QString NUM_LOTE_NFE;
    // The layout the order's document was generated in ("3.10", "4.00"); empty before generation.
    QString VERSAO_LEIAUTE;
};

// The columns of PEDIDOS that the program reads or writes by name.
const records::ColumnTable<Pedido> &PedidoColumns();
// A column of PEDIDOS named by its member (`&Pedido::STATUS`); PedidoColumns() spells its name.
using ColunaPedido = records::ColumnTable<Pedido>::Member;

// The window's lists show codes by item index. A list whose last item stands for the code 9
// (`itemDoNove`: 4 for INDPRESS, 3 for INDIE_DESTINATARIO and TRANSP_FRETE_CONTA); every other item
// index is its code.
int ItemDeCodigo(int codigo, int itemDoNove);
int CodigoDeItem(int item, int itemDoNove);

// No order has the key asked for: "Pedido <key> não encontrado.", whoever looked.
class PedidoNaoEncontrado : public DatabaseError {
public:
    explicit PedidoNaoEncontrado(int codPedidos);
};

// The one read of an order by key: the columns of `colunas` of the order COD_PEDIDOS = `codPedidos`
// as stored, into `pedido`, whose other members stay as they were. Throws PedidoNaoEncontrado when
// no order has that key, DatabaseError with the database's reason when it cannot be read.
void LerPedido(TDM1 &dm, int codPedidos, const records::ColumnTable<Pedido> &colunas, Pedido &pedido);
// Every column of the order.
void LerPedido(TDM1 &dm, int codPedidos, Pedido &pedido);

// Loads the order COD_PEDIDOS = `codPedidos` with its fields as the invoice pages show them (the
// pickup and delivery places from the issuer's and recipient's address unless the order has
// different ones), and the issuer's document folder: PATH_ARQUIVOS of the issuer whose CNPJ has the
// same digits as the order's CNPJ_EMITENTE, however either was punctuated (empty when there is none).
void CarregarPedido(TDM1 &dm, int codPedidos, Pedido &pedido, QString &pastaArquivos);
// The issuer's document folder of the order alone, as CarregarPedido finds it, without reading the
// rest of the order.
QString PastaArquivosDoPedido(TDM1 &dm, int codPedidos);

// Composes in `qryPedidosIns` the insert of a new order, which returns its COD_PEDIDOS: issuing
// step 0, situation "N", DANFE print type 1, TP_AMB = `environmentSetting` ([NFe] AmbieteDestino,
// 0 production, 1 homologação) + 1, the two product and invoice totals rounded to cents, and the
// issuer's (recipient's) address in the pickup (delivery) columns unless a different one was given.
void InserirPedido(StatementHolder &qryPedidosIns, const Pedido &pedido, int environmentSetting);

// Composes in `qryPedidosIns` the update of the loaded order, NUM_NF included; the saved order goes
// back to issuing step 0 and situation "N", and the pickup (delivery) columns are emptied unless a
// different address was given. Whether the order may still be changed is the caller's to ask
// (AlterarPedido, engine/orders/order_rules.h).
void ComporAlteracaoPedido(StatementHolder &qryPedidosIns, const Pedido &pedido, int environmentSetting);

// The `colunas` of the order COD_PEDIDOS = `codPedidos` as the database stands now and not as the
// transaction's snapshot saw it when it began: the scope goes on in a fresh snapshot (so it must
// not have written anything yet), and the order's row stays locked until the scope ends, so that
// no other workstation changes it before the scope's writes. Throws DatabaseError "not found" when
// the order is gone, and a reason of its own when another workstation is changing it at this very
// instant; never the database's words for a conflict.
Pedido LerPedidoTravado(TDM1 &dm, int codPedidos, const records::ColumnTable<Pedido> &colunas);
