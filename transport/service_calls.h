// The web-service calls of the authority and their file-to-file wrappers.
//
// A call wraps its message in the SOAP envelope of its layout, sends it to the endpoint of the
// state, environment, transmission mode and layout, and returns, as UTF-8 bytes:
// - "<?xml version="1.0" encoding="utf-8"?>" followed by the result element of the answer;
// - the whole exchange (the request as sent, then the answer's bytes as received) when the detailed
//   answer is asked for, or when the answer holds no result element (a SOAP fault, for example);
// - one error line that starts with its code: "-1 ERRO: ..." (not sent, or no answer to read),
//   "-3 ERRO: ..." (unknown environment) or "-4 ERRO: ..." (unknown state).
// `bIgnorarCertificadoInvalido` is kept for the callers' sake and ignored: the server's certificate
// is always verified.
//
// The result element: for the batch services (NfeAutorizacao, NfeRetAutorizacao) the operation's
// result around the answer (nfeAutorizacaoLoteResult, nfeRetAutorizacaoLoteResult; in 4.00
// nfeResultMsg), for the others the answer itself (retConsStatServ, retInutNFe, retEnvEvento,
// retConsSitNFe). In 4.00 `sVersaoDados` is not sent (the message carries its version) and the
// protocol query (NfeConsultaProtocolo, consSitNFe) is offered; in 3.10 it has no address.
#pragma once

#include "common/layout_version.h"
#include "common/user_questions.h"

#include <QByteArray>
#include <QString>

#include <optional>

QByteArray WsStatusServico(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                           bool bRetornoDetalhado, bool bIgnorarCertificadoInvalido, Leiaute leiaute);
QByteArray WsAutorizacao(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                         bool bRetornoDetalhado, bool bIgnorarCertificadoInvalido, Leiaute leiaute);
QByteArray WsRetAutorizacao(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                            bool bRetornoDetalhado, bool bIgnorarCertificadoInvalido, Leiaute leiaute);
QByteArray WsInutilizacao(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                          bool bRetornoDetalhado, bool bIgnorarCertificadoInvalido, Leiaute leiaute);
QByteArray WsRecepcaoEvento(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                            bool bRetornoDetalhado, bool bIgnorarCertificadoInvalido, Leiaute leiaute);
QByteArray WsConsultaProtocolo(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados,
                               int iContingencia, bool bRetornoDetalhado, bool bIgnorarCertificadoInvalido,
                               Leiaute leiaute);

// Results of the file wrappers.
enum CodigoArquivoWs : int {
    // The answer file holds the UTF-8 byte-order mark and the call's answer (result element or
    // detailed exchange).
    kArquivoWsRespostaGravada = 0,
    // The message file does not exist; no call was made and no answer file is left.
    kArquivoWsSemMensagem = -1,
    // The answer file holds the call's error line; or, after a SOAP fault or an answer without the
    // result element, the byte-order mark and the whole exchange.
    kArquivoWsErroGravado = -2,
    // The message file could not be read (or is not UTF-8), or the answer file could not be written.
    kArquivoWsFalha = -3,
};

// Why a wrapper gave another code than kArquivoWsRespostaGravada, for the user (what failed: the
// connection refused, the name not found, TLS and its reason, the time-out, the HTTP status ...), and
// whether the request provably never reached the server (see TransportError::notWritten), so that
// the caller need not take it for one the authority may have received. The calls are where the
// transport's TransportError becomes the error line, the code and this reason.
struct FalhaWs {
    QString motivo;
    bool naoEnviada = false;
    // No server answered at the service's address: its name was not found or the connection was
    // refused (see TransportError::noServer).
    bool semServidor = false;
    // The box of its own that the transport's failure gets, ahead of the caller's message.
    std::optional<Notice> aviso;
};

// Each wrapper first removes the answer file `sArquivoSaida`, so that no later step reads a previous
// answer; reads the message file `sArquivoEntrada` (UTF-8, or the encoding its byte-order mark
// names); calls its service; and writes the answer file whole or not at all. On any other result
// than kArquivoWsRespostaGravada, `falha` (when given) says why.
int WsStatusServicoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                           const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado,
                           bool bIgnorarCertificadoInvalido, FalhaWs *falha, Leiaute leiaute);
int WsAutorizacaoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                         const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado,
                         bool bIgnorarCertificadoInvalido, FalhaWs *falha, Leiaute leiaute);
int WsRetAutorizacaoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                            const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado,
                            bool bIgnorarCertificadoInvalido, FalhaWs *falha, Leiaute leiaute);
int WsInutilizacaoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                          const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado,
                          bool bIgnorarCertificadoInvalido, FalhaWs *falha, Leiaute leiaute);
int WsRecepcaoEventoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                            const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado,
                            bool bIgnorarCertificadoInvalido, FalhaWs *falha, Leiaute leiaute);
int WsConsultaProtocoloArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                               const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado,
                               bool bIgnorarCertificadoInvalido, FalhaWs *falha, Leiaute leiaute);
