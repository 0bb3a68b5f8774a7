#include "engine/issuing/issuing_steps.h"

#include "common/atomic_file.h"
#include "common/layout_version.h"
#include "common/user_questions.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/road_files.h"
#include "engine/text_helpers.h"
#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/xml_node.h"
#include "signing/xml_signer.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

namespace {

QString Unir(const QString &pasta, const QString &nome) {
    QString p = pasta;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p + QLatin1Char('/') + QFileInfo(nome).fileName();
}

QString Dia(const QDate &dia) { return dia.toString(QStringLiteral("ddMMyyyy")); }

// The layout of the services a message of version `versao` goes to; a version of no layout stops
// the step before anything is sent.
Leiaute LeiauteDe(const QString &versao) {
    if (const std::optional<Leiaute> leiaute = LeiauteDaVersao(versao)) return *leiaute;
    throw Parada{
        QStringLiteral("A versão \"%1\" não é de um leiaute da NF-e: a mensagem não foi enviada.").arg(versao)};
}

// A message of the program followed, on a line of its own, by the reason when there is one.
QString ComMotivo(const QString &texto, const QString &motivo) {
    return motivo.isEmpty() ? texto : texto + QLatin1Char('\n') + motivo;
}

// What the batch needs to know of a signed file: whether it is well-formed, whether its root
// element is an NFe of the NF-e namespace, and whether a signature is among that element's
// children. Read with the parser's events, without building the document's tree.
struct LeituraAssinada {
    bool legivel = false;
    bool nfe = false;
    bool assinada = false;
    int profundidade = 0;
};

bool Eh(const xmlChar *nome, const xmlChar *uri, const char *nomeEsperado, const char *uriEsperado) {
    return xmlStrEqual(nome, BAD_CAST nomeEsperado) && uri != nullptr && xmlStrEqual(uri, BAD_CAST uriEsperado);
}

void InicioElemento(void *contexto, const xmlChar *nome, const xmlChar *, const xmlChar *uri, int, const xmlChar **,
                    int, int, const xmlChar **) {
    auto *leitura = static_cast<LeituraAssinada *>(static_cast<xmlParserCtxtPtr>(contexto)->_private);
    if (leitura->profundidade == 0) leitura->nfe = Eh(nome, uri, "NFe", NFE_NAMESPACE);
    if (leitura->profundidade == 1 && leitura->nfe && Eh(nome, uri, "Signature", "http://www.w3.org/2000/09/xmldsig#"))
        leitura->assinada = true;
    ++leitura->profundidade;
}

void FimElemento(void *contexto, const xmlChar *, const xmlChar *, const xmlChar *) {
    --static_cast<LeituraAssinada *>(static_cast<xmlParserCtxtPtr>(contexto)->_private)->profundidade;
}

void Ignorar(void *, const xmlChar *, int) {}

LeituraAssinada LerAssinada(const QByteArray &xml) {
    LeituraAssinada leitura;
    xmlSAXHandler eventos;
    xmlSAXVersion(&eventos, 2);  // the declarations of a DTD are kept as a tree parse keeps them
    eventos.startElementNs = InicioElemento;
    eventos.endElementNs = FimElemento;
    eventos.characters = Ignorar;
    eventos.ignorableWhitespace = Ignorar;
    eventos.cdataBlock = Ignorar;
    eventos.comment = [](void *, const xmlChar *) {};
    eventos.processingInstruction = [](void *, const xmlChar *, const xmlChar *) {};
    eventos.reference = [](void *, const xmlChar *) {};
    xmlParserCtxtPtr contexto = xmlNewParserCtxt();
    if (!contexto) return leitura;
    std::memcpy(contexto->sax, &eventos, sizeof eventos);
    contexto->_private = &leitura;
    // As xmlReadMemory reads it: a document only when the file is well-formed.
    xmlDocPtr documento = xmlCtxtReadMemory(contexto, xml.constData(), int(xml.size()), nullptr, nullptr,
                                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    leitura.legivel = documento != nullptr;
    if (documento) xmlFreeDoc(documento);
    xmlFreeParserCtxt(contexto);
    return leitura;
}

// AssinarArquivoXML of a document at hand that was just saved at `caminho`: signed without loading
// the file again, and written back over it, whole or not at all; `gravado` receives the bytes
// written.
int AssinarSalvo(IXMLDocument &salvo, const QString &caminho, QByteArray *gravado, QString *motivo,
                 std::optional<Notice> *aviso) {
    try {
        try {
            prcAssinaXML(salvo, CertificateChooser::current());
        } catch (const ErroAssinatura &e) {
            qWarning().noquote() << "Not signed:" << caminho << "::" << e.message();
            throw;
        }
        prcSalvaXML(salvo, caminho, gravado);
        return kAssinaturaOk;
    } catch (const ErroAssinatura &e) {
        *motivo = e.message();
        *aviso = e.notice();
        return kAssinaturaErro;
    }
}

// The enviNFe batch around the bytes of a signed NFe document, from its root element on: what was
// signed, unchanged. Kept in its pieces, so that the batch file is written without copying the
// signed document into a buffer of its own.
struct PartesLote {
    QByteArray abertura;
    QByteArrayView nfe;
    static constexpr QByteArrayView fechamento = "</enviNFe>";

    QByteArray juntas() const {
        QByteArray lote;
        lote.reserve(abertura.size() + nfe.size() + fechamento.size());
        return lote.append(abertura).append(nfe).append(fechamento);
    }
};

PartesLote EnvelopeLote(const QByteArray &nfeAssinada, qsizetype inicio, int numeroLote, const QString &versao) {
    qsizetype fim = nfeAssinada.size();
    while (fim > inicio &&
           (nfeAssinada[fim - 1] == '\n' || nfeAssinada[fim - 1] == '\r' || nfeAssinada[fim - 1] == ' '))
        --fim;
    // A layout with indSinc asks the authority for the protocol in the batch's own answer, which
    // every authority gives a one-invoice batch; the others wait for the receipt's.
    const QByteArray indSinc = RegistroDoLeiaute(LeiauteDe(versao)).indSinc ? "1" : "0";
    return {"<enviNFe xmlns=\"" + QByteArray(NFE_NAMESPACE) + "\" versao=\"" + versao.toUtf8() + "\"><idLote>" +
                IdLote(numeroLote).toUtf8() + "</idLote><indSinc>" + indSinc + "</indSinc>",
            QByteArrayView(nfeAssinada).sliced(inicio, fim - inicio)};
}

}  // namespace

QString AssinarDocumento(const QString &pasta, const QString &nomeArquivo, const QString &numNFAtual,
                         IXMLDocument *salvo, QByteArray *assinado) {
    const QString caminho = Unir(pasta, nomeArquivo);
    if (!QFileInfo::exists(caminho)) {
        // The file cannot be read either: stop here instead of failing on the read.
        PararComMensagem(dateTimeText(QDateTime::currentDateTime()) + QStringLiteral(" Arquivo não existente: ") +
                         caminho);
    }
    QString motivo;
    std::optional<Notice> aviso;
    int codigo = kAssinaturaErro;
    try {
        codigo = salvo ? AssinarSalvo(*salvo, caminho, assinado, &motivo, &aviso)
                       : AssinarArquivoXML(caminho, &motivo, &aviso);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Signing failed:" << e.what();
        PararComMensagem(dateTimeText(QDateTime::currentDateTime()) + numNFAtual +
                         QStringLiteral(" - Erro na assinatura do arquivo .XML!"));
    }
    switch (codigo) {
        case kAssinaturaOk:
            return nomeArquivo;
        case kAssinaturaSemArquivo:
            PararComCaixa(QStringLiteral("-3 - aminho do arquivo XML inexistente.\nCaminho do arquivo XML inexistente. "
                                         "Verifique: ") +
                          caminho + QStringLiteral(" e tente novamente..."));
        default:
            PararComCaixa(
                ComMotivo(QStringLiteral("-1 - Erro durante processo de assinatura na Korvanel.dll.\nVerifique "
                                         "e tente novamente..."),
                          motivo),
                aviso);
    }
}

QString NomeLoteNFe(const QString &numNF, int numeroLote, const QDate &dia) {
    return QStringLiteral("NFeLote_") + QString::number(numeroLote) + QStringLiteral("_NF_") + numNF +
           QLatin1Char('_') + Dia(dia) + QStringLiteral(".xml");
}

QString IdLote(int numeroLote) { return CompletarZerosEsquerda(QString::number(numeroLote), 15); }

namespace {

// MontarLoteNFe's batch, in its pieces, which point into `nfeAssinada`.
PartesLote PartesDoLote(const QByteArray &nfeAssinada, int numeroLote, const QString &versao) {
    const auto falha = [](const QString &motivo) -> PartesLote { throw Parada{motivo}; };
    if (numeroLote <= 0 || IdLote(numeroLote).size() > 15) return falha(QStringLiteral("Número de lote inválido."));
    const LeituraAssinada leitura = LerAssinada(nfeAssinada);
    if (!leitura.legivel) return falha(QStringLiteral("O arquivo assinado não é um XML legível."));
    if (!leitura.nfe) return falha(QStringLiteral("O arquivo assinado não contém uma NFe."));
    if (!leitura.assinada) return falha(QStringLiteral("A NFe do arquivo não está assinada."));
    const qsizetype inicio = nfeAssinada.indexOf("<NFe");
    if (inicio < 0) return falha(QStringLiteral("O arquivo assinado não contém uma NFe."));
    return EnvelopeLote(nfeAssinada, inicio, numeroLote, versao);
}

// The batch of the bytes that the caller's own signing has just written: a signed NFe, not parsed
// again. Only what the bytes cannot tell alone is checked; MontarLoteNFe says why it fails.
PartesLote LoteDaAssinadaAgora(const QByteArray &assinada, int numeroLote, const QString &versao) {
    const qsizetype inicio = assinada.indexOf("<NFe");
    if (inicio < 0 || numeroLote <= 0 || IdLote(numeroLote).size() > 15)
        return PartesDoLote(assinada, numeroLote, versao);
    return EnvelopeLote(assinada, inicio, numeroLote, versao);
}

}  // namespace

QByteArray MontarLoteNFe(const QByteArray &nfeAssinada, int numeroLote, const QString &versao) {
    return PartesDoLote(nfeAssinada, numeroLote, versao).juntas();
}

QString GerarLoteNFe(const QString &numNF, int numeroLote, const QString &pastaAssinada, const QString &pastaLote,
                     const QString &nomeAssinado, const QString &versao, const QDate &dia, const QString &nomeLote,
                     const QByteArray *assinadaAgora) {
    const QString nome = nomeLote.isEmpty() ? NomeLoteNFe(numNF, numeroLote, dia) : nomeLote;
    try {
        const QByteArray lida = assinadaAgora ? QByteArray() : lerArquivo(Unir(pastaAssinada, nomeAssinado));
        const PartesLote lote = assinadaAgora ? LoteDaAssinadaAgora(*assinadaAgora, numeroLote, versao)
                                              : PartesDoLote(lida, numeroLote, versao);
        writeFileAtomically(Unir(pastaLote, nome), {lote.abertura, lote.nfe, PartesLote::fechamento});
    } catch (const QvNFeError &e) {
        qWarning().noquote() << "Batch not written:" << e.message();
        throw;
    }
    return nome;
}

void reportTransmissionResult(int codigo, const FalhaWs &falha) {
    switch (codigo) {
        case kArquivoWsRespostaGravada:
            return;
        case kArquivoWsSemMensagem:
            PararComCaixa(QStringLiteral("-1 - Arquivo xml inexistente\nVerifique e tente novamente..."), falha.aviso);
        case kArquivoWsErroGravado:
            PararComCaixa(ComMotivo(QStringLiteral("-2 - Erro durante a transmissao\nVerifique e tente novamente..."),
                                    falha.motivo),
                          falha.aviso, falha.semServidor);
        default:
            PararComCaixa(
                ComMotivo(QStringLiteral("-3 - Exceção dispara durante a transmissao.\nVerifique permissão no "
                                         "diretorio de arquivo de retorno e tente novamente..."),
                          falha.motivo),
                falha.aviso);
    }
}

QString TransmitirLote(const QString &nomeLote, const QString &pastaLote, const QString &pastaResposta,
                       const QString &numNF, const QString &versao, int cUF, int tpAmb, int modoTransmissao,
                       bool retornoDetalhado, bool ignorarCertificado, const QDate &dia, const QString &nomeResposta,
                       bool *naoEnviado) {
    if (naoEnviado) *naoEnviado = true;
    const QString nome = nomeResposta.isEmpty() ? QStringLiteral("RetornoNFe_") + numNF + QLatin1Char('_') + Dia(dia) +
                                                      QStringLiteral(".xml")
                                                : nomeResposta;
    const QString entrada = Unir(pastaLote, nomeLote);
    if (!QFileInfo::exists(entrada)) PararComMensagem(QStringLiteral("Arquivo xml inexistente!"));
    FalhaWs falha;
    int codigo = kArquivoWsFalha;
    try {
        codigo = WsAutorizacaoArquivo(entrada, Unir(pastaResposta, nome), cUF, tpAmb, versao, modoTransmissao,
                                      retornoDetalhado, ignorarCertificado, &falha, LeiauteDe(versao));
    } catch (const std::exception &e) {
        if (naoEnviado) *naoEnviado = false;
        qWarning().noquote() << "Transmission failed:" << e.what();
        PararComMensagem(QStringLiteral("Erro na transmissão da NFE!"));
    }
    if (naoEnviado) *naoEnviado = codigo != kArquivoWsRespostaGravada && falha.naoEnviada;
    reportTransmissionResult(codigo, falha);
    return nome;
}

namespace {

using ChamadaArquivoWs = int (*)(const QString &, const QString &, int, int, const QString &, int, bool, bool,
                                 FalhaWs *, Leiaute);

// A query of the authority (of a receipt, of an invoice's standing) from the file `entrada` to the
// answer file `saida`, stopped with the query's messages when no answer was written.
void Consultar(ChamadaArquivoWs chamada, const QString &entrada, const QString &saida, const QString &versao, int cUF,
               int tpAmb, int modoTransmissao, bool retornoDetalhado, bool ignorarCertificado) {
    QDir().mkpath(QFileInfo(saida).path());
    if (!QFileInfo::exists(entrada)) PararComMensagem(QStringLiteral("Arquivo xml inexistente!"));
    FalhaWs falha;
    int codigo = kArquivoWsFalha;
    try {
        codigo = chamada(entrada, saida, cUF, tpAmb, versao, modoTransmissao, retornoDetalhado, ignorarCertificado,
                         &falha, LeiauteDe(versao));
    } catch (const std::exception &e) {
        qWarning().noquote() << "Query failed:" << e.what();
        PararComMensagem(QStringLiteral("Erro na consulta da NFE!"));
    }
    switch (codigo) {
        case kArquivoWsRespostaGravada:
            return;
        case kArquivoWsSemMensagem:
            PararComMensagem(QStringLiteral("Arquivo xml inexistente"), falha.aviso);
        case kArquivoWsErroGravado:
            PararComMensagem(ComMotivo(QStringLiteral("Erro durante a transmissao"), falha.motivo), falha.aviso,
                             falha.semServidor);
        default:
            PararComMensagem(ComMotivo(QStringLiteral("Exceção dispara durante a transmissao. Verifique permissão no "
                                                      "diretorio de arquivo de retorno."),
                                       falha.motivo),
                             falha.aviso);
    }
}

}  // namespace

QString ConsultarRecibo(const QString &nomeConsulta, const QString &pastaConsulta, const QString &pastaResposta,
                        const QString &numNF, const QString &versao, int cUF, int tpAmb, int modoTransmissao,
                        bool retornoDetalhado, bool ignorarCertificado, const QDate &dia, const QString &nomeResposta) {
    const QString nome = nomeResposta.isEmpty() ? QStringLiteral("RetornoConsReciNFe_") + numNF + QLatin1Char('_') +
                                                      Dia(dia) + QStringLiteral(".xml")
                                                : nomeResposta;
    Consultar(WsRetAutorizacaoArquivo, Unir(pastaConsulta, nomeConsulta), Unir(pastaResposta, nome), versao, cUF, tpAmb,
              modoTransmissao, retornoDetalhado, ignorarCertificado);
    return nome;
}

QString ConsultarSituacao(const QString &nomeConsulta, const QString &pastaConsulta, const QString &pastaResposta,
                          const QString &nomeResposta, int cUF, int tpAmb, int modoTransmissao, bool retornoDetalhado) {
    Consultar(WsConsultaProtocoloArquivo, Unir(pastaConsulta, nomeConsulta), Unir(pastaResposta, nomeResposta),
              VersaoDoLeiaute(Leiaute::V400), cUF, tpAmb, modoTransmissao, retornoDetalhado, false);
    return nomeResposta;
}
