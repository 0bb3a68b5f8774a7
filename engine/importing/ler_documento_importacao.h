// What "Importar XML" takes from a loaded NF-e: the header and the item rows of a new invoice, each
// value checked against its type in the authority's layout (LayoutTypes) before it is converted.
// No database is asked; LerNFeImportacao adds what only the registers know.
#pragma once

#include "engine/database/cobranca_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/referenciada_records.h"
#include "engine/invoice/invoice_totals.h"

#include <QList>
#include <QString>

class IXMLTNFe;

struct NFeImportada {
    // The header values the document gives (fields it does not give stay unset, for the new
    // invoice's defaults). The issuer is the registered one with the document's CNPJ
    // (COD_EMITENTE); the recipient is the document's, COD_CLI_DESTINATARIO 0. TIPO_EMIS_NFE is
    // the position in the window's list, as stored.
    Pedido cabecalho;
    // One row per det, in document order, product key 0, keys and NUM_ITEM unset; amounts exact.
    QList<ItemPedido> itens;
    // The instalments of cobr/dup, in document order, keys and NUM_ITEM unset. The bill (cobr/fat)
    // is in the header's NUMERO_FATURA and VALOR_*_FATURA.
    QList<Duplicata> duplicatas;
    // The documents it refers to (ide/NFref), in document order, keys unset; a paper invoice's UF
    // (the state's initials) is LerNFeImportacao's to add.
    QList<NotaReferenciada> referenciadas;
    // The totals in which the document (kept in the header's total columns, TOTAIS_DO_DOCUMENTO set)
    // and the program's calculation of its items differ; empty when they agree.
    QList<DiferencaTotal> diferencasTotais;
    bool operacaoComExterior = false;  // idDest 3: show kAvisoAdicoesImportacao
    QString error;                     // empty when the file was read
};

// The values of `nfe`, a document of layout 3.10 or 4.00, as the import takes them: besides the
// header and items, the finality with the documents referred to, the final-consumer indicator, the
// freight's modality, the insurance, the bill and its instalments, and the payment's means (the first
// one the document names). The header's totals are the document's (ICMSTot), as authorised, also
// where the program's calculation of the items gives others, which `diferencasTotais` lists. Fails, with the reason in `error` and nothing else
// filled, for another layout version, for a value outside its layout type (naming the field and
// quoting the value with its control characters escaped), for more items than the layout allows,
// for an item whose tax group or code the generation cannot write again (naming the item), for a
// model other than 55, a payment's means not in the program's table, a freight modality or a
// referenced document the window has no place for (naming the field).
// COD_EMITENTE and COD_UF_DESTINATARIO stay unset.
NFeImportada LerDocumentoImportacao(IXMLTNFe &nfe);
