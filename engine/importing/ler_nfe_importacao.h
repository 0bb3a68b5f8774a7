// "Importar XML": an NF-e file read into the values of a new, unsaved invoice (its header and its
// item rows). Nothing is written to the database; the whole file is read before anything is handed
// over, so a bad file changes nothing in the window.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"

#include <QList>
#include <QString>

// Shown once before the items when the document is an operation with a foreign country (idDest 3).
inline const QString kAvisoAdicoesImportacao =
    QStringLiteral("Os campos de importação de adição devem ser preenchidos manualmente após o salvamento da nota.");

struct NFeImportada {
    // The header values the document gives (fields it does not give stay unset, for the new
    // invoice's defaults). The issuer is the registered one with the document's CNPJ
    // (COD_EMITENTE); the recipient is the document's, COD_CLI_DESTINATARIO 0. TIPO_EMIS_NFE is
    // the position in the window's list, as stored.
    Pedido cabecalho;
    // One row per det, in document order, product key 0, keys and NUM_ITEM unset; amounts exact.
    QList<ItemPedido> itens;
    bool operacaoComExterior = false;  // idDest 3: show kAvisoAdicoesImportacao
    QString error;                     // empty when the file was read
};

// Reads the NF-e file `arquivo`. Fails, with the reason in `error` and nothing else filled, for a
// file that cannot be read, is not XML or is not an NFe (an nfeProc included); for a number the
// layout requires that is not one; for an issuer CNPJ that no registered issuer has; and for an
// item whose tax group or code the generation cannot write again (naming the item).
NFeImportada LerNFeImportacao(const QString &arquivo, TDM1 &dm);
