#include "transport/service_calls.h"

#include "common/atomic_file.h"
#include "nfe_model/nfe_namespaces.h"
#include "transport/http_request.h"
#include "transport/soap_envelope.h"
#include "transport/text_lines.h"
#include "transport/transport_error.h"
#include "transport/web_services.h"

#include <QDebug>
#include <QFile>
#include <QStringConverter>

#include <optional>

namespace {

struct ResultadoWs {
    enum class Tipo { Elemento, Troca, TrocaSemResultado, LinhaDeErro };
    Tipo tipo = Tipo::LinhaDeErro;
    QByteArray resposta;
    FalhaWs falha;  // of an error line or an exchange without the result
};

const QByteArray kDeclaracaoXml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
const QByteArray kQuebra = QByteArrayLiteral("\r\n");

// An error line of a call that sent nothing (`naoEnviada`) or may have.
ResultadoWs LinhaDeErro(const QString &line, const QString &motivo, bool naoEnviada) {
    return {ResultadoWs::Tipo::LinhaDeErro, line.toUtf8(), {motivo, naoEnviada, false, {}}};
}

ResultadoWs ErroDeTransmissao(const QString &message, bool naoEnviada, const std::optional<Notice> &aviso = {},
                              bool semServidor = false) {
    ResultadoWs linha = LinhaDeErro(
        QStringLiteral("-1 ERRO: Exception disparada durante transmissão. Mensagem: ") + message, message, naoEnviada);
    linha.falha.aviso = aviso;
    linha.falha.semServidor = semServidor;
    return linha;
}

// The element that holds the service's answer, and its namespace: the answer element itself, or for
// the batch services the SOAP operation's result wrapper around it, in the service's WSDL namespace.
struct Resultado {
    QString nome;
    QString namespaceUri;
};

Resultado ResultadoDo(WebService servico, const EnderecoWs &endereco, Leiaute leiaute) {
    const QString nfe = QLatin1String(NFE_NAMESPACE);
    if (RegistroDoLeiaute(leiaute).respostaEmNfeResultMsg &&
        (servico == WebService::NfeAutorizacao || servico == WebService::NfeRetAutorizacao))
        return {QStringLiteral("nfeResultMsg"), endereco.Namespace};
    switch (servico) {
        case WebService::NfeInutilizacao:
            return {QStringLiteral("retInutNFe"), nfe};
        case WebService::NfeStatusServico:
            return {QStringLiteral("retConsStatServ"), nfe};
        case WebService::RecepcaoEvento:
            return {QStringLiteral("retEnvEvento"), nfe};
        case WebService::NfeAutorizacao:
            return {QStringLiteral("nfeAutorizacaoLoteResult"), endereco.Namespace};
        case WebService::NfeRetAutorizacao:
            return {QStringLiteral("nfeRetAutorizacaoLoteResult"), endereco.Namespace};
        case WebService::NfeConsultaProtocolo:
            return {QStringLiteral("retConsSitNFe"), nfe};
    }
    return {};
}

ResultadoWs ChamarServico(WebService servico, const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados,
                          int iContingencia, bool bRetornoDetalhado, Leiaute leiaute) {
    switch (DefinirWebServices(iUF, iTipo, iContingencia, leiaute)) {
        case -3: {
            const QString linha = QStringLiteral("-3 ERRO: Valor do parâmetro iTipo desconhecido pela Morvane.dll");
            return LinhaDeErro(linha, linha, true);
        }
        case -4: {
            const QString linha = QStringLiteral("-4 ERRO: Valor do parâmetro iUF desconhecido pela Morvane.dll");
            return LinhaDeErro(linha, linha, true);
        }
        default:
            break;
    }
    const EnderecoWs endereco = EnderecosWs[servico];
    if (endereco.URL.isEmpty()) {
        return ErroDeTransmissao(!endereco.HostAusente.isEmpty()
                                     ? endereco.HostAusente
                                     : QStringLiteral("O serviço %1 não é oferecido para este estado, ambiente e "
                                                      "modo de transmissão.")
                                           .arg(webServiceName(servico, leiaute)),
                                 true);
    }

    // The request as the exchange keeps it and as it is sent: the envelope's lines, each ending
    // with CR LF.
    const QString envelope = RegistroDoLeiaute(leiaute).cabecalhoSoap
                                 ? MontarEnvelopeSoap(endereco.Namespace, sDados, iUF, sVersaoDados)
                                 : MontarEnvelopeSoap400(endereco.Namespace, sDados);
    const QByteArray requisicao = joinLines(splitLines(envelope)).toUtf8();

    QByteArray resposta;
    try {
        resposta = postSoapRequest(endereco.URL, endereco.SoapAction, requisicao, leiaute);
    } catch (const TransportError &e) {
        return ErroDeTransmissao(e.message(), e.notWritten(), e.notice(), e.noServer());
    }

    const Resultado resultado = ResultadoDo(servico, endereco, leiaute);
    const QByteArray elemento = ExtrairElemento(resposta, resultado.nome, resultado.namespaceUri);
    if (!elemento.isEmpty() && !bRetornoDetalhado) return {ResultadoWs::Tipo::Elemento, kDeclaracaoXml + elemento, {}};
    // The exchange only where it is kept: an answer may be large.
    QByteArray troca = requisicao;
    troca += resposta;
    resposta.clear();
    if (!elemento.isEmpty()) return {ResultadoWs::Tipo::Troca, troca, {}};
    return {ResultadoWs::Tipo::TrocaSemResultado,
            troca,
            {QStringLiteral("A resposta do servidor não traz o resultado %1 (uma falha SOAP, por exemplo).")
                 .arg(resultado.nome),
             false,
             false,
             {}}};
}

// The message file as text: UTF-8, or what its byte-order mark names. Nothing when it cannot be
// read or is not valid in that encoding.
std::optional<QString> LerMensagem(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Message file not read:" << fileName << file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        qWarning().noquote() << "Message file is not valid text in its encoding:" << fileName;
        return std::nullopt;
    }
    return text;
}

bool GravarResposta(const QString &fileName, const QByteArray &content) {
    QString error;
    if (ranThrough<FileError>([&] { writeFileAtomically(fileName, content); }, &error)) return true;
    qWarning().noquote() << "Answer file not written:" << fileName << error;
    return false;
}

int ChamarServicoArquivo(WebService servico, const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF,
                         int iTipo, const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado,
                         FalhaWs *falha, Leiaute leiaute) {
    const auto falhou = [falha](int codigo, const QString &motivo, bool naoEnviada) {
        if (falha) *falha = {motivo, naoEnviada, false, {}};
        return codigo;
    };
    if (QFile::exists(sArquivoSaida) && !QFile::remove(sArquivoSaida)) {
        qWarning().noquote() << "Previous answer file not removed:" << sArquivoSaida;
        return falhou(kArquivoWsFalha,
                      QStringLiteral("O arquivo de retorno anterior não pôde ser removido: ") + sArquivoSaida, true);
    }
    if (!QFile::exists(sArquivoEntrada)) {
        return falhou(kArquivoWsSemMensagem, QStringLiteral("Arquivo inexistente: ") + sArquivoEntrada, true);
    }
    const std::optional<QString> mensagem = LerMensagem(sArquivoEntrada);
    if (!mensagem) {
        return falhou(kArquivoWsFalha, QStringLiteral("O arquivo não pôde ser lido como texto: ") + sArquivoEntrada,
                      true);
    }

    const ResultadoWs resultado = ChamarServico(servico, joinLines(splitLines(*mensagem)), iUF, iTipo, sVersaoDados,
                                                iContingencia, bRetornoDetalhado, leiaute);
    if (falha) *falha = resultado.falha;
    QByteArray conteudo = resultado.resposta + kQuebra;
    int codigo = kArquivoWsRespostaGravada;
    switch (resultado.tipo) {
        case ResultadoWs::Tipo::LinhaDeErro:
            codigo = kArquivoWsErroGravado;
            break;
        case ResultadoWs::Tipo::TrocaSemResultado:
            codigo = kArquivoWsErroGravado;
            IncluirBOM(conteudo);
            break;
        case ResultadoWs::Tipo::Elemento:
        case ResultadoWs::Tipo::Troca:
            IncluirBOM(conteudo);
            break;
    }
    if (GravarResposta(sArquivoSaida, conteudo)) return codigo;
    return falhou(kArquivoWsFalha, QStringLiteral("O arquivo de retorno não pôde ser gravado: ") + sArquivoSaida,
                  false);
}

}  // namespace

QByteArray WsStatusServico(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                           bool bRetornoDetalhado, bool, Leiaute leiaute) {
    return ChamarServico(WebService::NfeStatusServico, sDados, iUF, iTipo, sVersaoDados, iContingencia,
                         bRetornoDetalhado, leiaute)
        .resposta;
}

QByteArray WsAutorizacao(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                         bool bRetornoDetalhado, bool, Leiaute leiaute) {
    return ChamarServico(WebService::NfeAutorizacao, sDados, iUF, iTipo, sVersaoDados, iContingencia, bRetornoDetalhado,
                         leiaute)
        .resposta;
}

QByteArray WsRetAutorizacao(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                            bool bRetornoDetalhado, bool, Leiaute leiaute) {
    return ChamarServico(WebService::NfeRetAutorizacao, sDados, iUF, iTipo, sVersaoDados, iContingencia,
                         bRetornoDetalhado, leiaute)
        .resposta;
}

QByteArray WsInutilizacao(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                          bool bRetornoDetalhado, bool, Leiaute leiaute) {
    return ChamarServico(WebService::NfeInutilizacao, sDados, iUF, iTipo, sVersaoDados, iContingencia,
                         bRetornoDetalhado, leiaute)
        .resposta;
}

QByteArray WsRecepcaoEvento(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados, int iContingencia,
                            bool bRetornoDetalhado, bool, Leiaute leiaute) {
    return ChamarServico(WebService::RecepcaoEvento, sDados, iUF, iTipo, sVersaoDados, iContingencia, bRetornoDetalhado,
                         leiaute)
        .resposta;
}

QByteArray WsConsultaProtocolo(const QString &sDados, int iUF, int iTipo, const QString &sVersaoDados,
                               int iContingencia, bool bRetornoDetalhado, bool, Leiaute leiaute) {
    return ChamarServico(WebService::NfeConsultaProtocolo, sDados, iUF, iTipo, sVersaoDados, iContingencia,
                         bRetornoDetalhado, leiaute)
        .resposta;
}

int WsStatusServicoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                           const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado, bool, FalhaWs *falha,
                           Leiaute leiaute) {
    return ChamarServicoArquivo(WebService::NfeStatusServico, sArquivoEntrada, sArquivoSaida, iUF, iTipo, sVersaoDados,
                                iContingencia, bRetornoDetalhado, falha, leiaute);
}

int WsAutorizacaoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                         const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado, bool, FalhaWs *falha,
                         Leiaute leiaute) {
    return ChamarServicoArquivo(WebService::NfeAutorizacao, sArquivoEntrada, sArquivoSaida, iUF, iTipo, sVersaoDados,
                                iContingencia, bRetornoDetalhado, falha, leiaute);
}

int WsRetAutorizacaoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                            const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado, bool,
                            FalhaWs *falha, Leiaute leiaute) {
    return ChamarServicoArquivo(WebService::NfeRetAutorizacao, sArquivoEntrada, sArquivoSaida, iUF, iTipo, sVersaoDados,
                                iContingencia, bRetornoDetalhado, falha, leiaute);
}

int WsInutilizacaoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                          const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado, bool, FalhaWs *falha,
                          Leiaute leiaute) {
    return ChamarServicoArquivo(WebService::NfeInutilizacao, sArquivoEntrada, sArquivoSaida, iUF, iTipo, sVersaoDados,
                                iContingencia, bRetornoDetalhado, falha, leiaute);
}

int WsRecepcaoEventoArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                            const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado, bool,
                            FalhaWs *falha, Leiaute leiaute) {
    return ChamarServicoArquivo(WebService::RecepcaoEvento, sArquivoEntrada, sArquivoSaida, iUF, iTipo, sVersaoDados,
                                iContingencia, bRetornoDetalhado, falha, leiaute);
}

int WsConsultaProtocoloArquivo(const QString &sArquivoEntrada, const QString &sArquivoSaida, int iUF, int iTipo,
                               const QString &sVersaoDados, int iContingencia, bool bRetornoDetalhado, bool,
                               FalhaWs *falha, Leiaute leiaute) {
    return ChamarServicoArquivo(WebService::NfeConsultaProtocolo, sArquivoEntrada, sArquivoSaida, iUF, iTipo,
                                sVersaoDados, iContingencia, bRetornoDetalhado, falha, leiaute);
}
