#include "engine/issuing/proc_nfe.h"

#include "common/atomic_file.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/database/pedido_records.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/road_files.h"
#include "engine/issuing/road_layout.h"
#include "engine/issuing/road_order.h"
#include "nfe_model/nfe_namespaces.h"

#include <QDir>
#include <QFileInfo>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace {

const char kDsig[] = "http://www.w3.org/2000/09/xmldsig#";

struct DocLibre {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocLibre>;

Doc Ler(const QByteArray &bytes) {
    return Doc(xmlReadMemory(bytes.constData(), int(bytes.size()), "doc.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

bool EhElemento(const xmlNode *node, const char *nome, const char *ns) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST nome) &&
           node->ns != nullptr && xmlStrEqual(node->ns->href, BAD_CAST ns);
}

xmlNode *Filho(xmlNode *pai, const char *nome, const char *ns) {
    if (pai == nullptr) return nullptr;
    for (xmlNode *f = pai->children; f != nullptr; f = f->next) {
        if (EhElemento(f, nome, ns)) return f;
    }
    return nullptr;
}

QString Texto(xmlNode *node) {
    if (node == nullptr) return {};
    xmlChar *t = xmlNodeGetContent(node);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(t)).trimmed();
    xmlFree(t);
    return texto;
}

// Where the root element's start tag "<NFe" begins: the first "<NFe" that is a whole tag name,
// after nothing but the prolog (declaration, comments, processing instructions, blanks); -1 when
// the text does not start that way.
qsizetype InicioDaRaiz(const QByteArray &texto) {
    qsizetype i = 0;
    while (i < texto.size()) {
        const char c = texto.at(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (texto.mid(i, 4) == "<!--") {
            const qsizetype fim = texto.indexOf("-->", i + 4);
            if (fim < 0) return -1;
            i = fim + 3;
        } else if (texto.mid(i, 2) == "<?") {
            const qsizetype fim = texto.indexOf("?>", i + 2);
            if (fim < 0) return -1;
            i = fim + 2;
        } else if (i == 0 && texto.startsWith("\xEF\xBB\xBF")) {
            i = 3;
        } else {
            break;
        }
    }
    if (texto.mid(i, 4) != "<NFe" || i + 4 >= texto.size()) return -1;
    const char depois = texto.at(i + 4);
    return depois == '>' || depois == ' ' || depois == '\t' || depois == '\r' || depois == '\n' ? i : -1;
}

QByteArray Serializar(xmlNode *node) {
    Doc doc(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode *copia = xmlDocCopyNode(node, doc.get(), 1);
    xmlDocSetRootElement(doc.get(), copia);
    xmlBuffer *buffer = xmlBufferCreate();
    xmlNodeDump(buffer, doc.get(), copia, 0, 0);
    const QByteArray bytes(reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return bytes;
}

}  // namespace

QByteArray ProtocoloDaChave(const QByteArray &retConsReciNFe, const QString &chave) {
    const Doc doc = Ler(retConsReciNFe);
    if (!doc || chave.isEmpty()) return {};
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    if (raiz == nullptr) return {};
    for (xmlNode *f = raiz->children; f != nullptr; f = f->next) {
        if (!EhElemento(f, "protNFe", NFE_NAMESPACE)) continue;
        if (Texto(Filho(Filho(f, "infProt", NFE_NAMESPACE), "chNFe", NFE_NAMESPACE)) == chave) return Serializar(f);
    }
    return {};
}

QByteArray MontarProcNFe(const QByteArray &nfeAssinada, const QByteArray &protNFe, const QString &versao) {
    const auto falha = [](const QString &motivo) -> QByteArray { throw Parada{motivo}; };
    const Doc nfe = Ler(nfeAssinada);
    xmlNode *raiz = nfe ? xmlDocGetRootElement(nfe.get()) : nullptr;
    if (!EhElemento(raiz, "NFe", NFE_NAMESPACE)) return falha(QStringLiteral("O arquivo da nota não contém uma NFe."));
    // The document goes in as its own bytes from "<NFe" on, under nfeProc's default namespace: a
    // root with a prefix would be cut in the wrong place.
    if (raiz->ns->prefix != nullptr) {
        return falha(QStringLiteral("O arquivo da nota não tem como raiz um elemento <NFe> sem prefixo."));
    }
    xmlNode *inf = Filho(raiz, "infNFe", NFE_NAMESPACE);
    xmlChar *id = inf ? xmlGetProp(inf, BAD_CAST "Id") : nullptr;
    const QString chave = id ? QString::fromUtf8(reinterpret_cast<const char *>(id)).mid(3) : QString();
    if (id) xmlFree(id);
    xmlNode *assinatura = Filho(raiz, "Signature", kDsig);
    const QString digest =
        Texto(Filho(Filho(Filho(assinatura, "SignedInfo", kDsig), "Reference", kDsig), "DigestValue", kDsig));
    if (digest.isEmpty()) return falha(QStringLiteral("A NFe do arquivo não está assinada."));

    const Doc prot = Ler(protNFe);
    xmlNode *raizProt = prot ? xmlDocGetRootElement(prot.get()) : nullptr;
    if (!EhElemento(raizProt, "protNFe", NFE_NAMESPACE))
        return falha(QStringLiteral("O retorno não traz o protocolo da nota."));
    xmlNode *infProt = Filho(raizProt, "infProt", NFE_NAMESPACE);
    if (Texto(Filho(infProt, "chNFe", NFE_NAMESPACE)) != chave) {
        return falha(QStringLiteral("O protocolo é de outra chave de acesso."));
    }
    if (Texto(Filho(infProt, "digVal", NFE_NAMESPACE)) != digest) {
        return falha(
            QStringLiteral("O protocolo não é deste documento: o digVal difere do DigestValue da NFe assinada."));
    }
    const qsizetype inicio = InicioDaRaiz(nfeAssinada);
    if (inicio < 0) return falha(QStringLiteral("O arquivo da nota não tem como raiz um elemento <NFe> sem prefixo."));
    QByteArray corpo = nfeAssinada.mid(inicio);
    while (!corpo.isEmpty() && (corpo.endsWith('\n') || corpo.endsWith('\r') || corpo.endsWith(' '))) corpo.chop(1);
    const QByteArray proc = "<nfeProc versao=\"" + versao.toUtf8() + "\" xmlns=\"" + QByteArray(NFE_NAMESPACE) + "\">" +
                            corpo + protNFe + "</nfeProc>";
    // What is written must read back as an nfeProc of this NF-e and this protocol.
    const Doc montado = Ler(proc);
    xmlNode *raizProc = montado ? xmlDocGetRootElement(montado.get()) : nullptr;
    xmlNode *nfeNoProc = Filho(raizProc, "NFe", NFE_NAMESPACE);
    if (!EhElemento(raizProc, "nfeProc", NFE_NAMESPACE) || nfeNoProc == nullptr || nfeNoProc->ns->prefix != nullptr ||
        Filho(raizProc, "protNFe", NFE_NAMESPACE) == nullptr) {
        return falha(QStringLiteral("O nfeProc montado não é um XML legível com a NFe e o protocolo."));
    }
    return proc;
}

QString EscreverProcNFe(const QString &pastaArquivos, const QString &xmlRelativo, const QString &chave,
                        const QByteArray &retConsReciNFe, const QString &versao) {
    if (xmlRelativo.trimmed().isEmpty()) throw Parada{QStringLiteral("A nota não tem arquivo gerado.")};
    const QByteArray nfe = lerArquivo(caminhoArmazenado(pastaArquivos, xmlRelativo));
    const QByteArray protocolo = ProtocoloDaChave(retConsReciNFe, chave);
    if (protocolo.isEmpty()) throw Parada{QStringLiteral("O retorno não traz o protocolo da chave %1.").arg(chave)};
    const QByteArray proc = MontarProcNFe(nfe, protocolo, versao);
    // The month of the generation: the first part of the stored path.
    const QString mes = mesDoArmazenado(xmlRelativo);
    const QString pasta = caminhoArmazenado(pastaArquivos, mes + QLatin1Char('/') + PastaExport());
    if (!QDir().mkpath(pasta)) throw FileError(QStringLiteral("Pasta não criada: ") + pasta);
    const QString caminho = pasta + QLatin1Char('/') + chave + QStringLiteral("-procNfe.xml");
    writeFileAtomically(caminho, proc);
    return caminho;
}

ResultadoProcNFe GerarProcNFe(TDM1 &dm, int codPedidos) {
    ResultadoProcNFe resultado;
    Pedido pedido;
    Pedido cabecalho;
    QString pastaArquivos;
    if (ranThrough<DatabaseError>(
            [&] {
                pedido = lerPedidoEmissao(dm, codPedidos);
                CarregarPedido(dm, codPedidos, cabecalho, pastaArquivos);
            },
            &resultado.error)) {
        if (pedido.XML_RETORNO.trimmed().isEmpty()) {
            resultado.error = QStringLiteral("A nota não tem retorno de autorização.");
        } else {
            try {
                const QByteArray resposta = lerArquivo(caminhoArmazenado(pastaArquivos, pedido.XML_RETORNO));
                // The answer that authorised it: the receipt's, or in 4.00 the batch's own or the
                // key's query.
                QByteArray elemento;
                for (const char *answer : {"retConsReciNFe", "retEnviNFe", "retConsSitNFe"}) {
                    if (elemento.isEmpty()) elemento = elementoDaResposta(resposta, QLatin1String(answer));
                }
                resultado.arquivo = EscreverProcNFe(pastaArquivos, pedido.XML, pedido.CHAVE_NFE, elemento,
                                                    VersaoDoLeiaute(LeiauteDaNota(pedido)));
            } catch (const Parada &e) {
                resultado.error = e.message();
            } catch (const FileError &e) {
                resultado.error = e.message();
            }
        }
    }
    return resultado;
}
