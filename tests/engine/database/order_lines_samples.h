// Item, duplicata and reference rows for the tests of the order's lists: every column filled, and
// the ICMS situations with the columns each of them uses.
#pragma once

#include "engine/database/cobranca_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/referenciada_records.h"
#include "tests/support/sample_records.h"

namespace testsupport {

// An item with ICMS 00, IPI 50, PIS and COFINS 01, every column filled, prices of four decimals.
inline ItemPedido SampleItem(const QString &referencia, int codProdutos) {
    // Amounts agree with each other. For example, 12.3456 × 1.2345 = 15.24064, kept as the 15.24
    // subtotal and base. ICMS 12.5% gives 1.905 ≈ 1.91, IPI 5% gives 0.762 ≈ 0.76, PIS 1.65% gives
    // 0.25, COFINS 7.6% gives 1.16, and a 2.5% discount gives 0.381 ≈ 0.38.
    ItemPedido i;
    i.COD_PRODUTOS = codProdutos;
    i.REF_PRODUTOS = referencia;
    i.PRODUTO = QStringLiteral("Parafuso sextavado açoriano 10mm ção");
    i.CFOP = QStringLiteral("6102");
    // Chained assignments give the commercial and taxable columns the same value, here and for the
    // unit and quantity below.
    i.CEAN = i.CEANTRIB = QStringLiteral("7891234567895");
    i.NCM = QStringLiteral("73181500");
    i.APR_UND = i.UN_TRIB = QStringLiteral("UN");
    i.QUANTIDADE = i.QTD_TRIB = amount("12.3456");
    i.PRC_VENDA = i.VALOR_UNTRIB = amount("1.2345");
    i.VALOR_UNIT_COM = amount("1.1111");
    i.SUBTOTAL = amount("15.24");
    i.BASE_ICMS = amount("15.24");
    i.ALIQUOTA_ICMS = amount("12.5");
    i.VALOR_ICMS = amount("1.91");
    i.BASE_IPI = amount("15.24");
    i.ALIQUOTA_IPI = amount("5");
    i.VALOR_IPI = amount("0.76");
    i.VALOR_BC_PIS = i.VALOR_BC_COFINS = amount("15.24");
    i.ALIQ_PIS = amount("1.65");
    i.VALOR_PIS = amount("0.25");
    i.ALIQ_COFINS = amount("7.6");
    i.VALOR_COFINS = amount("1.16");
    i.PERC_DESCONTO = amount("2.5");
    i.VALOR_DESCONTO = amount("0.38");
    i.VTOTTRIB = amount("4.1");
    i.S_TRIB = QStringLiteral("00");
    i.CST_IPI = QStringLiteral("50");
    i.CST_PIS = i.CST_COFINS = QStringLiteral("01");
    i.ORIGEM_MERCADORIA = 0;
    i.MODBC_ICMS = QStringLiteral("3");
    i.COD_ENQ_IPI = QStringLiteral("999");
    i.CLASSE_ENQ_IPI = QStringLiteral("A1");
    i.IND_TOT = 1;
    // The import columns are set to zero rather than left empty, so every column of the row is
    // filled.
    i.BASE_II = i.VALOR_II = i.VALOR_DESP_ADU = i.VALOR_IOF = amount("0");
    i.VALOR_OUTROS = amount("0.5");
    return i;
}

// The value is passed as text and parsed by amount(), so a test writes the exact decimal it
// expects to read back.
inline Duplicata SampleDuplicata(const QString &numero, const QDate &vencimento, const char *valor) {
    Duplicata d;
    d.NUM_DUPLICATA = numero;
    d.DATA_VENC = vencimento;
    d.VALOR = amount(valor);
    return d;
}

// This variant carries only the access key. The paper-invoice variant below fills the issuer,
// period, model, series and number instead of a key.
inline NotaReferenciada ReferencedNFe(const QString &chave) {
    NotaReferenciada n;
    n.TIPO_DOC = 0;
    n.CHAVE_ACESSO = chave;
    return n;
}

inline NotaReferenciada ReferencedPaperInvoice() {
    NotaReferenciada n;
    n.TIPO_DOC = 2;
    n.UF = QStringLiteral("SP");
    n.COD_UF = 35;
    n.ANO_MES = QStringLiteral("0415");
    n.CNPJ = QStringLiteral("11222333000181");
    n.MODELO_DOC = QStringLiteral("01");
    n.SERIE = QStringLiteral("1");
    n.NUM_NF = QStringLiteral("4521");
    return n;
}

}  // namespace testsupport
