// "Importar XML": an NF-e file read into the values of a new, unsaved invoice (its header and its
// item rows). Nothing is written to the database; the whole file is read before anything is handed
// over, so a bad file changes nothing in the window.
#pragma once

#include "engine/database/dm1.h"
#include "engine/importing/ler_documento_importacao.h"

#include <QString>

// Shown once before the items when the document is an operation with a foreign country (idDest 3).
inline const QString kAvisoAdicoesImportacao =
    QStringLiteral("Os campos de importação de adição devem ser preenchidos manualmente após o salvamento da nota.");

// Reads the NF-e file `arquivo`: an NFe, or the nfeProc that carries one with its protocol. Fails,
// with the reason in `error` and nothing else filled, for a file that cannot be read, is not XML
// or holds no NFe; for any refusal of LerDocumentoImportacao; and for an issuer CNPJ that no
// registered issuer has.
NFeImportada LerNFeImportacao(const QString &arquivo, TDM1 &dm);
