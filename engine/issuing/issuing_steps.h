// The document work of the middle of the issuing road: signing a file in place, the enviNFe batch,
// and the two web-service calls that keep their answers as files.
//
// Each routine throws Parada when it fails, whose boxes tell the user why; on success it returns the
// name of the file that it wrote (without folder), or for AssinarDocumento the name it was given.
#pragma once

#include "transport/service_calls.h"

#include <QByteArray>
#include <QDate>
#include <QString>

class IXMLDocument;

// Signs, in place, the file `nomeArquivo` (its name part) of folder `pasta` with the certificate of
// the default-certificate rule. A missing file stops it. `salvo`, when
// given, is the document that was just saved as that file: it is signed as it stands, without
// reading the file back, and the signed document replaces the file all the same; `assinado`, when
// given too, receives the bytes of the signed file, written in the memory it held (its content is
// dropped: a caller reuses the memory of the document it generated).
QString AssinarDocumento(const QString &pasta, const QString &nomeArquivo, const QString &numNFAtual = QString(),
                         IXMLDocument *salvo = nullptr, QByteArray *assinado = nullptr);

// "NFeLote_" + batch number + "_NF_" + invoice number + "_" + ddmmyyyy + ".xml".
QString NomeLoteNFe(const QString &numNF, int numeroLote, const QDate &dia);
// The batch identifier: the batch number with leading zeros to the schema's fifteen digits.
QString IdLote(int numeroLote);
// The enviNFe batch of one signed NF-e document. Throws Parada, with the reason, unless
// `nfeAssinada` is an NFe of the NF-e namespace that carries its signature. The NF-e goes in as
// signed, byte for byte, without its XML declaration.
QByteArray MontarLoteNFe(const QByteArray &nfeAssinada, int numeroLote, const QString &versao);

// Writes the batch of the signed file `nomeAssinado` (its name part, in `pastaAssinada`) into
// `pastaLote` under `nomeLote` (NomeLoteNFe of today when empty), whole or not at all, and returns
// its name. Nothing is written when the signed file is not a signed NF-e (Parada, with the reason)
// or cannot be read, nor when the batch cannot be written (FileError). It tells the user nothing:
// the road claims the batch number in a transaction that must end before the user is told ("Erro
// na geração do lote da NFE!"). `assinadaAgora`, when given, holds the bytes of the signed file as
// the caller's own signing just wrote them: they are taken instead of reading the file, and not
// parsed again.
QString GerarLoteNFe(const QString &numNF, int numeroLote, const QString &pastaAssinada, const QString &pastaLote,
                     const QString &nomeAssinado, const QString &versao, const QDate &dia, const QString &nomeLote,
                     const QByteArray *assinadaAgora = nullptr);

// Throws Parada with what a file wrapper's result code means when no answer was written (the
// messages of the batch transmission, with the wrapper's reason on a line of its own, after the
// transport's own box); returns when the answer was written.
void reportTransmissionResult(int codigo, const FalhaWs &falha = {});

// Sends the batch file to the batch-authorisation service and keeps the answer in `pastaResposta`
// under `nomeResposta` ("RetornoNFe_" + invoice number + "_" + ddmmyyyy + ".xml" when empty). When
// it throws, `naoEnviado` (when given) says whether the batch provably never reached the authority.
QString TransmitirLote(const QString &nomeLote, const QString &pastaLote, const QString &pastaResposta,
                       const QString &numNF, const QString &versao, int cUF, int tpAmb, int modoTransmissao,
                       bool retornoDetalhado, bool ignorarCertificado, const QDate &dia,
                       const QString &nomeResposta = QString(), bool *naoEnviado = nullptr);

// The calls below go to the services of the layout that `versao` names, and stop with Parada before
// sending for a version of no layout; a batch of a layout with indSinc asks for the synchronous
// answer.

// Sends the receipt query file to the return-of-authorisation service and keeps the answer in
// `pastaResposta` (created when missing) under `nomeResposta` ("RetornoConsReciNFe_" + invoice
// number + "_" + ddmmyyyy + ".xml" when empty).
QString ConsultarRecibo(const QString &nomeConsulta, const QString &pastaConsulta, const QString &pastaResposta,
                        const QString &numNF, const QString &versao, int cUF, int tpAmb, int modoTransmissao,
                        bool retornoDetalhado, bool ignorarCertificado, const QDate &dia,
                        const QString &nomeResposta = QString());

// Sends the consSitNFe file (layout 4.00) to the protocol query service and keeps the answer in
// `pastaResposta` (created when missing) under `nomeResposta`, which it returns.
QString ConsultarSituacao(const QString &nomeConsulta, const QString &pastaConsulta, const QString &pastaResposta,
                          const QString &nomeResposta, int cUF, int tpAmb, int modoTransmissao, bool retornoDetalhado);
