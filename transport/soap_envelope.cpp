#include "soap_envelope.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// The accented letters that the authority's servers write as HTML entities.
// clang-format off
const std::pair<const char *, const char *> kEntidadesAcentuadas[] = {
    {"&aacute;", "á"}, {"&Aacute;", "Á"},
    {"&acirc;", "â"}, {"&Acirc;", "Â"},
    {"&atilde;", "ã"}, {"&Atilde;", "Ã"},
    {"&agrave;", "à"}, {"&Agrave;", "À"},
    {"&eacute;", "é"}, {"&Eacute;", "É"},
    {"&ecirc;", "ê"}, {"&Ecirc;", "Ê"},
    {"&iacute;", "í"}, {"&Iacute;", "Í"},
    {"&oacute;", "ó"}, {"&Oacute;", "Ó"},
    {"&otilde;", "õ"}, {"&Otilde;", "Õ"},
    {"&ocirc;", "ô"}, {"&Ocirc;", "Ô"},
    {"&uacute;", "ú"}, {"&Uacute;", "Ú"},
    {"&uuml;", "ü"}, {"&Uuml;", "Ü"},
    {"&ccedil;", "ç"}, {"&Ccedil;", "Ç"},
};
// clang-format on

// The parser neither reaches the network nor prints its complaints: a broken answer is the
// caller's case to report.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct DocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

QByteArray Utf8(const xmlChar *text) { return QByteArray(reinterpret_cast<const char *>(text)); }

// Markup that reached us as the text of an element.
bool LooksLikeMarkup(const QByteArray &text) {
    const QByteArray trimmed = text.trimmed();
    return trimmed.startsWith('<') && trimmed.endsWith('>');
}

// The escaped text without an XML declaration of its own, which a fragment may not carry.
QByteArray WithoutDeclaration(QByteArray text) {
    text = text.trimmed();
    if (text.startsWith("<?xml")) {
        const qsizetype end = text.indexOf("?>");
        if (end >= 0) text.remove(0, end + 2);
    }
    return text;
}

void CollectEscapedTexts(xmlNode *node, std::vector<xmlNode *> &texts) {
    for (xmlNode *child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            CollectEscapedTexts(child, texts);
        } else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
                   child->content != nullptr && LooksLikeMarkup(Utf8(child->content))) {
            texts.push_back(child);
        }
    }
}

// Each text that holds escaped markup is replaced by that markup, parsed in the place where it
// stood (so the namespaces around it apply). Texts that appear only through this step are left as
// they are: one layer of escaping is undone, never two.
void ReadEscapedMarkup(xmlDoc *doc) {
    std::vector<xmlNode *> texts;
    CollectEscapedTexts(xmlDocGetRootElement(doc), texts);
    for (xmlNode *text : texts) {
        const QByteArray fragment = WithoutDeclaration(TratarEntidades(Utf8(text->content)));
        xmlNode *parsed = nullptr;
        const xmlParserErrors error =
            xmlParseInNodeContext(text->parent, fragment.constData(), int(fragment.size()), kParseOptions, &parsed);
        if (error != XML_ERR_OK || parsed == nullptr) {
            if (parsed != nullptr) xmlFreeNodeList(parsed);
            continue;
        }
        for (xmlNode *node = parsed; node != nullptr;) {
            xmlNode *next = node->next;
            xmlUnlinkNode(node);
            xmlAddPrevSibling(text, node);
            node = next;
        }
        xmlUnlinkNode(text);
        xmlFreeNode(text);
    }
}

xmlNode *FindElement(xmlNode *node, const QByteArray &name, const QByteArray &namespaceUri) {
    for (xmlNode *current = node; current != nullptr; current = current->next) {
        if (current->type != XML_ELEMENT_NODE) continue;
        if (Utf8(current->name) == name && current->ns != nullptr && Utf8(current->ns->href) == namespaceUri) {
            return current;
        }
        if (xmlNode *found = FindElement(current->children, name, namespaceUri)) return found;
    }
    return nullptr;
}

// The element alone in a document of its own, declaring every namespace in scope where it stood.
QByteArray Serialize(xmlDoc *source, xmlNode *element) {
    DocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    xmlNode *copy = xmlDocCopyNode(element, doc.get(), 1);
    if (copy == nullptr) return QByteArray();
    xmlDocSetRootElement(doc.get(), copy);
    if (xmlNs **inScope = xmlGetNsList(source, element)) {
        for (xmlNs **ns = inScope; *ns != nullptr; ++ns) {
            if (xmlSearchNs(doc.get(), copy, (*ns)->prefix) == nullptr) xmlNewNs(copy, (*ns)->href, (*ns)->prefix);
        }
        xmlFree(inScope);
    }
    xmlOutputBuffer *out = xmlAllocOutputBuffer(nullptr);
    if (out == nullptr) return QByteArray();
    xmlNodeDumpOutput(out, doc.get(), copy, 0, 0, "UTF-8");
    xmlOutputBufferFlush(out);
    const QByteArray markup(reinterpret_cast<const char *>(xmlOutputBufferGetContent(out)),
                            qsizetype(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    return markup;
}

}  // namespace

QString MontarEnvelopeSoap(const QString &sNamespaceWsdl, const QString &sDados, int iUF, const QString &sVersaoDados) {
    QString envelope;
    envelope += QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    envelope += QStringLiteral("<soap12:Envelope xmlns:xsi=\"%1\" xmlns:xsd=\"%2\" xmlns:soap12=\"%3\">")
                    .arg(kXsi, kXsd, kSoap12);
    envelope += QStringLiteral("<soap12:Header>");
    envelope += QStringLiteral("<nfeCabecMsg xmlns=\"") + sNamespaceWsdl + QStringLiteral("\">");
    envelope += QStringLiteral("<cUF>") + QString::number(iUF) + QStringLiteral("</cUF>");
    envelope += QStringLiteral("<versaoDados>") + sVersaoDados + QStringLiteral("</versaoDados>");
    envelope += QStringLiteral("</nfeCabecMsg></soap12:Header><soap12:Body>");
    envelope += QStringLiteral("<nfeDadosMsg xmlns=\"") + sNamespaceWsdl + QStringLiteral("\">");
    envelope += sDados;
    envelope += QStringLiteral("</nfeDadosMsg></soap12:Body></soap12:Envelope>");
    return envelope;
}

QByteArray TratarEntidades(const QByteArray &resposta) {
    QByteArray text = resposta;
    for (const auto &[entity, letter] : kEntidadesAcentuadas) text.replace(entity, letter);
    return text;
}

QByteArray ExtrairElemento(const QByteArray &resposta, const QString &sNome, const QString &sNamespace) {
    const QByteArray text = TratarEntidades(resposta);
    xmlParserCtxt *context = xmlNewParserCtxt();
    if (context == nullptr) return QByteArray();
    DocPtr doc(xmlCtxtReadMemory(context, text.constData(), int(text.size()), "resposta.xml", nullptr, kParseOptions));
    xmlFreeParserCtxt(context);
    // A SOAP answer never carries a document type; one that does is not read any further.
    if (!doc || doc->intSubset != nullptr || xmlDocGetRootElement(doc.get()) == nullptr) return QByteArray();
    // Escaped markup is text of the document, already decoded to UTF-8: the declared encoding of the
    // answer must not be applied to it a second time.
    if (doc->encoding != nullptr) {
        xmlFree(const_cast<xmlChar *>(doc->encoding));
        doc->encoding = nullptr;
    }
    ReadEscapedMarkup(doc.get());
    xmlNode *element = FindElement(xmlDocGetRootElement(doc.get()), sNome.toUtf8(), sNamespace.toUtf8());
    return element == nullptr ? QByteArray() : Serialize(doc.get(), element);
}

bool IncluirBOM(QByteArray &texto) {
    texto.prepend("\xEF\xBB\xBF");
    return true;
}
