// Order items (table PEDIDOS_ITENS): the item row, its column table, showing the stored items of an
// order and replacing them by the rows of the item list inside the order's save.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/preco_unitario.h"
#include "engine/database/record_columns.h"
#include "engine/database/sql_statement.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A batch of the item's goods (PEDIDOS_ITENS_LOTES, det/prod/rastro of layout 4.00), numbered
// within its item.
struct LoteItem {
    QString LOTE;                     // nLote
    std::optional<Decimal> QUANTIDADE;  // qLote
    QDate DATA_FABRICACAO;            // dFab
    QDate DATA_VALIDADE;              // dVal
    QString COD_AGREGACAO;            // cAgreg, optional

    bool operator==(const LoteItem &) const = default;
};

// A PEDIDOS_ITENS row. Every column of the table; NULL as record_columns.h says, so a row shown and
// saved again keeps its NULLs.
//
// ICMS-ST: the item editor's ST group is kept in the ICMSSN_ columns, and for situation 10 also in
// MODBCST .. VALOR_ICMSST, which the generation reads for it; situation 202 keeps its ST base mode,
// base, rate and value in MODBC_ICMS, BASE_ICMS, ALIQUOTA_ICMS and VALOR_ICMS, where the generation
// reads them. The rows are stored as they are: filling both sets is the editor's.
struct ItemPedido {
    int COD_PEDIDOS_ITENS = 0;  // 0 for a row not stored yet
    int COD_PEDIDOS = 0;
    std::optional<int> NUM_ITEM;  // the save numbers the rows 1, 2, ... in list order
    std::optional<int> COD_PRODUTOS;
    QString REF_PRODUTOS;
    QString PRODUTO;
    QString CFOP;  // as typed: a whole number, checked before the save writes anything
    QString CEAN;
    QString CEANTRIB;
    QString NCM;
    QString APR_UND;
    QString UN_TRIB;
    std::optional<Decimal> QUANTIDADE;
    std::optional<Decimal> QTD_TRIB;
    std::optional<Decimal> PRC_VENDA;
    std::optional<Decimal> VALOR_UNTRIB;
    std::optional<Decimal> VALOR_UNIT_COM;
    // The unit prices with the decimals the document or the clerk gave (up to ten), which the
    // generation writes; PRC_VENDA and VALOR_UNTRIB hold them rounded to four, and alone speak for
    // a row that has none (written by another program).
    std::optional<PrecoUnitario> PRECO_UNITARIO_COM;
    std::optional<PrecoUnitario> PRECO_UNITARIO_TRIB;
    std::optional<Decimal> SUBTOTAL;
    std::optional<Decimal> BASE_ICMS;
    std::optional<Decimal> ALIQUOTA_ICMS;
    std::optional<Decimal> VALOR_ICMS;
    std::optional<Decimal> BASE_IPI;
    std::optional<Decimal> ALIQUOTA_IPI;
    std::optional<Decimal> VALOR_IPI;
    std::optional<Decimal> VALOR_BC_PIS;
    std::optional<Decimal> ALIQ_PIS;
    std::optional<Decimal> VALOR_PIS;
    std::optional<Decimal> VALOR_BC_COFINS;
    std::optional<Decimal> ALIQ_COFINS;
    std::optional<Decimal> VALOR_COFINS;
    std::optional<Decimal> PERC_DESCONTO;
    std::optional<Decimal> VALOR_DESCONTO;
    std::optional<Decimal> VTOTTRIB;
    QString S_TRIB;
    QString CST_IPI;
    QString CST_PIS;
    QString CST_COFINS;
    std::optional<int> ORIGEM_MERCADORIA;
    QString MODBC_ICMS;
    QString COD_ENQ_IPI;
    QString CLASSE_ENQ_IPI;
    std::optional<int> IND_TOT = 1;  // the item counts in the invoice total
    std::optional<Decimal> BASE_II;
    std::optional<Decimal> VALOR_II;
    std::optional<Decimal> VALOR_DESP_ADU;
    std::optional<Decimal> VALOR_IOF;
    std::optional<int> ICMSSN_MODBCST;
    std::optional<Decimal> ICMSSN_PREDBCST;
    std::optional<Decimal> ICMSSN_PMVAST;
    std::optional<Decimal> ICMSSN_VBCST;
    std::optional<Decimal> ICMSSN_PICMSST;
    std::optional<Decimal> ICMSSN_VICMSST;
    std::optional<Decimal> VALOR_OUTROS;
    std::optional<Decimal> ICMSSN_PREDBC;
    std::optional<Decimal> ICMSSN_PCREDSN;
    std::optional<Decimal> ICMSSN_VCREDICMSSN;
    std::optional<int> MODBCST;
    std::optional<Decimal> PERC_MVAST;
    std::optional<Decimal> PERC_REDBCST;
    std::optional<Decimal> VALOR_BCST;
    std::optional<Decimal> ALIQ_ICMSST;
    std::optional<Decimal> VALOR_ICMSST;
    std::optional<Decimal> PERC_REDBC;  // pRedBC of 20, 51, 70, 90
    std::optional<Decimal> VALOR_ICMS_DESON;  // vICMSDeson
    QString MOT_DES_ICMS;  // motDesICMS
    // indDeduzDeson (4.00): 1 the relief is deducted from the item's value and the total, 0 it is
    // not; NULL (an item kept before the choice, or read from a 3.10 document) deducts it.
    std::optional<int> IND_DEDUZ_DESON;
    std::optional<Decimal> VALOR_ICMS_OP;  // vICMSOp (51, 90)
    std::optional<Decimal> PERC_DIF;  // pDif
    std::optional<Decimal> VALOR_ICMS_DIF;  // vICMSDif
    std::optional<Decimal> VALOR_BCST_RET;  // vBCSTRet (60, 500)
    std::optional<Decimal> PERC_ST_RET;  // pST
    std::optional<Decimal> VALOR_ICMS_SUBSTITUTO;  // vICMSSubstituto
    std::optional<Decimal> VALOR_ICMSST_RET;  // vICMSSTRet
    std::optional<Decimal> BASE_FCP;  // vBCFCP
    std::optional<Decimal> PERC_FCP;  // pFCP
    std::optional<Decimal> VALOR_FCP;  // vFCP
    std::optional<Decimal> BASE_FCPST;  // vBCFCPST
    std::optional<Decimal> PERC_FCPST;  // pFCPST
    std::optional<Decimal> VALOR_FCPST;  // vFCPST
    std::optional<Decimal> BASE_FCPST_RET;  // vBCFCPSTRet
    std::optional<Decimal> PERC_FCPST_RET;  // pFCPSTRet
    std::optional<Decimal> VALOR_FCPST_RET;  // vFCPSTRet
    std::optional<Decimal> PAUTA_ST;  // unit list price of the ST base modes 0 and 5; the editor's only
    std::optional<Decimal> QTD_BC_PIS;  // qBCProd of PISQtde/PISOutr
    std::optional<Decimal> VALOR_ALIQ_PIS;  // vAliqProd
    std::optional<Decimal> QTD_BC_COFINS;  // qBCProd of COFINSQtde/COFINSOutr
    std::optional<Decimal> VALOR_ALIQ_COFINS;  // vAliqProd
    std::optional<Decimal> BASE_ICMS_UFDEST;  // vBCUFDest
    std::optional<Decimal> BASE_FCP_UFDEST;  // vBCFCPUFDest
    std::optional<Decimal> PERC_FCP_UFDEST;  // pFCPUFDest
    std::optional<Decimal> PERC_ICMS_UFDEST;  // pICMSUFDest
    std::optional<Decimal> PERC_ICMS_INTER;  // pICMSInter (4, 7 or 12)
    std::optional<Decimal> PERC_ICMS_INTER_PART;  // pICMSInterPart
    std::optional<Decimal> VALOR_FCP_UFDEST;  // vFCPUFDest
    std::optional<Decimal> VALOR_ICMS_UFDEST;  // vICMSUFDest
    std::optional<Decimal> VALOR_ICMS_UFREMET;  // vICMSUFRemet
    QString CBENEF;  // cBenef
    std::optional<Decimal> PERC_REDBC_EFET;  // pRedBCEfet (60, 500)
    std::optional<Decimal> BASE_ICMS_EFET;  // vBCEfet
    std::optional<Decimal> ALIQUOTA_ICMS_EFET;  // pICMSEfet
    std::optional<Decimal> VALOR_ICMS_EFET;  // vICMSEfet
    QString CEST;  // prod/CEST (4.00), from the product
    // prod/med (4.00), from the product: a medicine's ANVISA code or ISENTO, the exemption's reason
    // and the maximum consumer price.
    QString COD_ANVISA;
    QString MOTIVO_ISENCAO_ANVISA;
    std::optional<Decimal> PRECO_MAXIMO_CONSUMIDOR;
    // The item's batches (rows of PEDIDOS_ITENS_LOTES, not columns of the item), in their order.
    QList<LoteItem> LOTES;
    // imposto/IBSCBS (4.00): CST and cClassTrib, from the product; gIBSCBS's vBC; of the state's IBS
    // (gIBSUF), the municipality's (gIBSMun) and the CBS (gCBS) each its rate (pIBSUF, pIBSMun,
    // pCBS), the reduction of gRed (pRedAliq) and the effective rate (pAliqEfet), and its value; where
    // the situation defers (CST 510, 515), gDif's percentage (pDif) and deferred value (vDif) of each.
    QString IBSCBS_CST;
    QString IBSCBS_CCLASSTRIB;
    std::optional<Decimal> IBSCBS_VBC;
    std::optional<Decimal> IBSUF_PALIQ;
    std::optional<Decimal> IBSUF_PREDALIQ;
    std::optional<Decimal> IBSUF_PALIQEFET;
    std::optional<Decimal> IBSUF_VALOR;
    std::optional<Decimal> IBSMUN_PALIQ;
    std::optional<Decimal> IBSMUN_PREDALIQ;
    std::optional<Decimal> IBSMUN_PALIQEFET;
    std::optional<Decimal> IBSMUN_VALOR;
    std::optional<Decimal> CBS_PALIQ;
    std::optional<Decimal> CBS_PREDALIQ;
    std::optional<Decimal> CBS_PALIQEFET;
    std::optional<Decimal> CBS_VALOR;
    std::optional<Decimal> IBSUF_PDIF;
    std::optional<Decimal> IBSUF_VDIF;
    std::optional<Decimal> IBSMUN_PDIF;
    std::optional<Decimal> IBSMUN_VDIF;
    std::optional<Decimal> CBS_PDIF;
    std::optional<Decimal> CBS_VDIF;

    bool operator==(const ItemPedido &) const = default;
};

// Every column of PEDIDOS_ITENS; the key is COD_PEDIDOS_ITENS, COD_PEDIDOS the first column.
const records::ColumnTable<ItemPedido> &ItemPedidoColumns();

// The columns of PEDIDOS_ITENS_LOTES but its keys (the item's row, the batch's number within it)
// and the order's key.
const records::ColumnTable<LoteItem> &LoteItemColumns();

// The stored batches of the order `codPedidos` by item row (COD_PEDIDOS_ITENS), each item's in
// their order.
QHash<int, QList<LoteItem>> LotesDoPedido(TDM1 &dm, int codPedidos);

// The stored items of the order `codPedidos`, with their batches, NUM_ITEM 1 first (the order the generation writes
// them in).
void MostrarItensPedidos(TDM1 &dm, int codPedidos, QList<ItemPedido> &itens);

// Makes the stored items of the order `codPedidos` the rows of `itens`, numbered 1, 2, ... in list
// order: a row that is stored under this order is updated (its key, and so the link of its import
// declarations, stays), a new row is inserted and receives its key, and a stored row that the list
// no longer holds is deleted together with its import declarations and their additions; each
// row's batches replace the ones stored for it. A
// declaration without an item (left by an older save) is linked again to the first row of its
// product. Every row is checked before the first statement; a failure names the row and the field.
//
// Runs in the caller's transaction (TransactionScope) and never commits: the order's save commits
// it with the header, the duplicatas and the references, or rolls all of it back. The keys and
// numbers are written into `itens` only when every statement succeeded.
void SalvarPedidosItens(TDM1 &dm, int codPedidos, QList<ItemPedido> &itens);
