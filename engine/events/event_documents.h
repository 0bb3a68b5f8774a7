// The documents of the two events of an authorised invoice, the correction letter (110110) and the
// cancellation (110111): the event document, its envEvento batch and the call of the event service.
//
// Each routine throws Parada when it fails, whose boxes tell the user why; on success it returns the
// name of the file it wrote (without folder). Files are written whole or not at all.
#pragma once

#include "common/layout_version.h"
#include "engine/database/pedido_records.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// "ID" + event code + access key + the sequence with zeros to two digits.
QString IdEvento(const QString &codigoEvento, const QString &chave, int sequencia);

// File names: the day as ddmmyyyy, the invoice number as handed over.
QString NomeCartaCorrecao(const QString &numNF, const QDate &dia, int sequencia);
QString NomeCancelamento(const QString &numNF, const QDate &dia);
QString NomeLoteCartaCorrecao(int numeroLote, const QString &numNF, const QDate &dia);
QString NomeLoteCancelamento(int numeroLote, const QString &numNF, const QDate &dia);
QString NomeRetornoEvento(const QString &numNF, const QDate &dia);

// Builds the correction letter of the order (CHAVE_NFE, NSEQEVENTO, COD_UF_EMITENTE, TP_AMB,
// CNPJ_EMITENTE) with the sequence NSEQEVENTO + 1 and writes it into `pasta` under
// `nome` (NomeCartaCorrecao of `agora`'s day when empty). dhEvento is `agora` on the clock of `fuso`, with that
// instant's offset; the CNPJ goes in as its digits.
QString GerarCartaCorrecao(const Pedido &pedido, const QString &codigoEvento, const QString &versao,
                           const QString &descricao, const QString &correcao, const QString &condUso1,
                           const QString &condUso2, const QString &condUso3, const QString &condUso4,
                           const QString &condUso5, const QString &pasta, const QString &numNF, const QDateTime &agora,
                           const QTimeZone &fuso, const QString &nome = QString());

// The same for the cancellation (sequence 1, the invoice's protocol and the justification).
QString GerarCancelamento(const Pedido &pedido, const QString &codigoEvento, const QString &versao,
                          const QString &descricao, const QString &protocolo, const QString &justificativa,
                          const QString &pasta, const QString &numNF, const QDateTime &agora, const QTimeZone &fuso,
                          const QString &nome = QString());

// The envEvento batch of one signed event document. Throws Parada, with the reason, unless
// `eventoAssinado` holds a signed evento. The evento goes in as signed, byte for byte, without its
// XML declaration.
QByteArray MontarLoteEvento(const QByteArray &eventoAssinado, int numeroLote, const QString &versao);

// Write the batch of the signed file `nomeEvento` (in `pastaAssinada`) into `pastaLote`.
QString GerarLoteCartaCorrecao(int numeroLote, const QString &versao, const QString &pastaAssinada,
                               const QString &pastaLote, const QString &nomeEvento, const QString &numNF,
                               const QDate &dia);
QString GerarLoteCancelamento(int numeroLote, const QString &versao, const QString &pastaAssinada,
                              const QString &pastaLote, const QString &nomeEvento, const QString &numNF,
                              const QDate &dia);

// Sends the batch file to the event service of `leiaute` and keeps the answer in `pastaResposta`
// under `nomeResposta` (NomeRetornoEvento of `numNF` and `dia` when empty). On a failure,
// `naoEnviado` (when given) says whether the batch provably never reached the authority.
QString TransmitirEvento(const QString &nomeLote, const QString &pastaLote, const QString &pastaResposta,
                         const QString &versao, int cUF, int tpAmb, int modoTransmissao, bool retornoDetalhado,
                         const QString &numNF, const QDate &dia, const QString &nomeResposta, bool *naoEnviado,
                         Leiaute leiaute);
