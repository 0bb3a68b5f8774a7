// The nfeProc export of an authorised (or denied) invoice: the signed NF-e joined with the
// authority's protocol of that very document.
#pragma once

#include "engine/database/dm1.h"

#include <QByteArray>
#include "common/user_questions.h"

#include <QString>

// The outcome of the export click.
struct ResultadoProcNFe {
    QString arquivo;  // the full path of the file written; empty on failure
    QString error;    // why it failed

    // The box that tells the user of the failure.
    Notice aviso() const {
        return {QStringLiteral("Erro na geração do arquivo!\n") + error, UserQuestions::Icon::Error};
    }
};

// The protNFe of `retConsReciNFe` (an answer element: retConsReciNFe, or retEnviNFe and
// retConsSitNFe of layout 4.00) whose chNFe is `chave`, as an element of its own with its namespace;
// empty when the answer holds none.
QByteArray ProtocoloDaChave(const QByteArray &retConsReciNFe, const QString &chave);

// The nfeProc text of a signed NF-e and its protocol. Throws Parada, with the reason, when the NF-e
// is not signed, or the protocol is of another key or another document (its digVal is not the
// signed document's DigestValue).
QByteArray MontarProcNFe(const QByteArray &nfeAssinada, const QByteArray &protNFe, const QString &versao);

// Writes "<chave>-procNfe.xml" into "6. XML_Export" of the generation month (the month of
// `xmlRelativo`, the order's XML) under `pastaArquivos`, whole or not at all, and returns its full
// path. Throws Parada when the order's files make no nfeProc, FileError when a file cannot be read
// or written.
QString EscreverProcNFe(const QString &pastaArquivos, const QString &xmlRelativo, const QString &chave,
                        const QByteArray &retConsReciNFe, const QString &versao);

// The export of order `codPedidos` from its row (XML, XML_RETORNO, CHAVE_NFE), in its document's
// layout. A failure leaves no file behind.
ResultadoProcNFe GerarProcNFe(TDM1 &dm, int codPedidos);
