#include "transport/soap_envelope.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QByteArray kSoap12Namespace = "http://www.w3.org/2003/05/soap-envelope";
const QByteArray kSoap11Namespace = "http://schemas.xmlsoap.org/soap/envelope/";

// The parser neither reaches the network nor prints its complaints: a broken answer is the
// caller's case to report.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ReaderFree {
    void operator()(xmlTextReader *reader) const { xmlFreeTextReader(reader); }
};
using ReaderPtr = std::unique_ptr<xmlTextReader, ReaderFree>;

QByteArray Utf8(const xmlChar *text) {
    return text == nullptr ? QByteArray() : QByteArray(reinterpret_cast<const char *>(text));
}

// A message file as the signer saves it starts with a declaration (and perhaps a byte-order mark);
// inside nfeDadosMsg either would make the envelope malformed.
QString WithoutLeadingDeclaration(const QString &message) {
    qsizetype start = message.startsWith(QChar(0xFEFF)) ? 1 : 0;
    if (QStringView(message).mid(start).startsWith(QLatin1String("<?xml")) && message.size() > start + 5 &&
        message.at(start + 5).isSpace()) {
        const qsizetype end = message.indexOf(QLatin1String("?>"), start);
        if (end >= 0) {
            start = end + 2;
            while (start < message.size() && message.at(start).isSpace()) ++start;
        }
    }
    return start == 0 ? message : message.mid(start);
}

// Escaped markup without an XML declaration of its own, which content may not carry.
QByteArray WithoutDeclaration(QByteArray text) {
    text = text.trimmed();
    if (text.startsWith("<?xml")) {
        const qsizetype end = text.indexOf("?>");
        if (end >= 0) text.remove(0, end + 2);
    }
    return text;
}

// Markup that reached us as the text of the operation's result.
bool LooksLikeMarkup(const QByteArray &text) {
    const QByteArray trimmed = text.trimmed();
    return trimmed.startsWith('<') && trimmed.endsWith('>');
}

bool IsNameCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void AppendEscaped(QByteArray &out, const QByteArray &text, bool attribute) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '"':
                out += attribute ? QByteArray("&quot;") : QByteArray("\"");
                break;
            case '\n':
                out += attribute ? QByteArray("&#10;") : QByteArray("\n");
                break;
            case '\t':
                out += attribute ? QByteArray("&#9;") : QByteArray("\t");
                break;
            default:
                out += c;
        }
    }
}

struct Namespace {
    QByteArray prefix;  // empty: the default namespace
    QByteArray uri;
};
using Namespaces = std::vector<Namespace>;

struct StartTag {
    QByteArray name;  // as written, with its prefix
    QByteArray localName;
    QByteArray prefix;
    QByteArray namespaceUri;
    Namespaces declared;
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
    bool empty = false;

    bool is(const QByteArray &local, const QByteArray &uri) const { return localName == local && namespaceUri == uri; }
    bool isSoap(const QByteArray &local) const {
        return localName == local && (namespaceUri == kSoap12Namespace || namespaceUri == kSoap11Namespace);
    }
};

// The element the reader stands on; the reader stays on it.
StartTag ReadStartTag(xmlTextReader *reader) {
    StartTag tag;
    tag.name = Utf8(xmlTextReaderConstName(reader));
    tag.localName = Utf8(xmlTextReaderConstLocalName(reader));
    tag.prefix = Utf8(xmlTextReaderConstPrefix(reader));
    tag.namespaceUri = Utf8(xmlTextReaderConstNamespaceUri(reader));
    tag.empty = xmlTextReaderIsEmptyElement(reader) == 1;
    while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        const QByteArray name = Utf8(xmlTextReaderConstName(reader));
        const QByteArray value = Utf8(xmlTextReaderConstValue(reader));
        if (xmlTextReaderIsNamespaceDecl(reader) == 1) {
            tag.declared.push_back({name == "xmlns" ? QByteArray() : name.mid(6), value});
        } else {
            tag.attributes.emplace_back(name, value);
        }
    }
    xmlTextReaderMoveToElement(reader);
    return tag;
}

// The namespaces in scope inside the elements of `scopes` (outermost first): innermost first, one
// per prefix.
Namespaces InScope(const std::vector<Namespaces> &scopes) {
    Namespaces result;
    for (auto level = scopes.rbegin(); level != scopes.rend(); ++level) {
        for (const Namespace &ns : *level) {
            bool seen = false;
            for (const Namespace &known : result) seen = seen || known.prefix == ns.prefix;
            if (!seen) result.push_back(ns);
        }
    }
    return result;
}

void AppendDeclaration(QByteArray &out, const Namespace &ns) {
    out += ns.prefix.isEmpty() ? QByteArray(" xmlns=\"") : " xmlns:" + ns.prefix + "=\"";
    AppendEscaped(out, ns.uri, true);
    out += '"';
}

// The start tag; `inherited` are the declarations in scope where the element stood, written on it
// (those it does not make itself) so that it stands on its own, its own namespace first.
void WriteStartTag(QByteArray &out, const StartTag &tag, const Namespaces &inherited = {}) {
    out += '<' + tag.name;
    for (const Namespace &ns : tag.declared) AppendDeclaration(out, ns);
    Namespaces extra;
    for (const Namespace &ns : inherited) {
        bool declared = ns.prefix == "xml";
        for (const Namespace &own : tag.declared) declared = declared || own.prefix == ns.prefix;
        if (declared) continue;
        if (ns.prefix == tag.prefix) {
            extra.insert(extra.begin(), ns);
        } else {
            extra.push_back(ns);
        }
    }
    for (const Namespace &ns : extra) AppendDeclaration(out, ns);
    for (const auto &[name, value] : tag.attributes) {
        out += ' ' + name + "=\"";
        AppendEscaped(out, value, true);
        out += '"';
    }
    out += tag.empty ? "/>" : ">";
}

// Reads on; false at the end of the document or on a parse error (`failed` tells them apart).
bool Read(xmlTextReader *reader, bool &failed) {
    const int result = xmlTextReaderRead(reader);
    failed = failed || result < 0;
    return result == 1;
}

// From the start tag of an element at `depth` to its first child element. False when it has none
// (the reader then stands on its end tag).
bool FirstChildElement(xmlTextReader *reader, int depth, bool &failed) {
    if (xmlTextReaderIsEmptyElement(reader) == 1) return false;
    while (Read(reader, failed)) {
        const int type = xmlTextReaderNodeType(reader);
        if (xmlTextReaderDepth(reader) <= depth) return false;
        if (type == XML_READER_TYPE_ELEMENT) return true;
    }
    return false;
}

// From an element at `depth` past its subtree to its next sibling element.
bool NextSiblingElement(xmlTextReader *reader, int depth, bool &failed) {
    int result = xmlTextReaderNext(reader);
    failed = failed || result < 0;
    while (result == 1) {
        if (xmlTextReaderDepth(reader) < depth) return false;
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT && xmlTextReaderDepth(reader) == depth)
            return true;
        result = xmlTextReaderRead(reader);
        failed = failed || result < 0;
    }
    return false;
}

// Writes the nodes from the current one up to the end tag of the enclosing element at `depth`,
// where the reader then stands. Node by node: nothing of the answer is held as a tree.
bool CopyContent(xmlTextReader *reader, int depth, QByteArray &out, bool &failed) {
    for (;;) {
        if (xmlTextReaderDepth(reader) <= depth) return true;
        switch (xmlTextReaderNodeType(reader)) {
            case XML_READER_TYPE_ELEMENT:
                WriteStartTag(out, ReadStartTag(reader));
                break;
            case XML_READER_TYPE_END_ELEMENT:
                out += "</" + Utf8(xmlTextReaderConstName(reader)) + '>';
                break;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                AppendEscaped(out, Utf8(xmlTextReaderConstValue(reader)), false);
                break;
            case XML_READER_TYPE_CDATA:
                out += "<![CDATA[" + Utf8(xmlTextReaderConstValue(reader)) + "]]>";
                break;
            case XML_READER_TYPE_COMMENT:
                out += "<!--" + Utf8(xmlTextReaderConstValue(reader)) + "-->";
                break;
            case XML_READER_TYPE_PROCESSING_INSTRUCTION:
                out += "<?" + Utf8(xmlTextReaderConstName(reader)) + ' ' + Utf8(xmlTextReaderConstValue(reader)) + "?>";
                break;
            default:
                break;
        }
        if (!Read(reader, failed)) return false;
    }
}

// The element the reader stands on (at `depth`), whole.
bool CopyElement(xmlTextReader *reader, int depth, const Namespaces &inherited, QByteArray &out, bool &failed) {
    const StartTag tag = ReadStartTag(reader);
    WriteStartTag(out, tag, inherited);
    if (tag.empty) return true;
    if (!Read(reader, failed) || !CopyContent(reader, depth, out, failed)) return false;
    out += "</" + tag.name + '>';
    return true;
}

// Reads the rest of the document; true when all of it is well-formed.
bool ReadToEnd(xmlTextReader *reader, bool &failed) {
    while (Read(reader, failed)) {
    }
    return !failed;
}

ReaderPtr ReaderFor(const QByteArray &text, const char *encoding) {
    return ReaderPtr(xmlReaderForMemory(text.constData(), int(text.size()), "resposta.xml", encoding, kParseOptions));
}

// The escaped content of the operation's result, read once as markup in the place where it stood
// (the namespaces in scope there apply). `wanted` empty: all of it, as the result's content;
// otherwise the first element of that name at its top level, standing on its own. Texts inside it
// stay texts. Empty when the content is not well-formed.
QByteArray ReadEscapedContent(const QByteArray &escaped, const Namespaces &inScope, const QByteArray &wantedName,
                              const QByteArray &wantedNamespace) {
    QByteArray wrapped = "<r";
    for (const Namespace &ns : inScope) {
        if (ns.prefix != "xml") AppendDeclaration(wrapped, ns);
    }
    wrapped += '>' + TratarEntidades(WithoutDeclaration(escaped)) + "</r>";
    // Already decoded: whatever its own declaration said, the content is UTF-8 now.
    const ReaderPtr reader = ReaderFor(wrapped, "UTF-8");
    if (!reader) return {};
    bool failed = false;
    if (!Read(reader.get(), failed) || xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) return {};
    QByteArray out;
    if (wantedName.isEmpty()) {
        if (!Read(reader.get(), failed) || !CopyContent(reader.get(), 0, out, failed)) return {};
    } else {
        bool found = FirstChildElement(reader.get(), 0, failed);
        while (found && !ReadStartTag(reader.get()).is(wantedName, wantedNamespace))
            found = NextSiblingElement(reader.get(), 1, failed);
        if (!found || !CopyElement(reader.get(), 1, inScope, out, failed)) return {};
    }
    return ReadToEnd(reader.get(), failed) ? out : QByteArray();
}

// The result of the answer: `wanted` as the operation's result (the first element of soap:Body) or
// as a child of it, never from the header or a fault.
QByteArray ReadResult(xmlTextReader *reader, const QByteArray &wantedName, const QByteArray &wantedNamespace) {
    bool failed = false;
    // A SOAP answer never carries a document type; one that does is not read any further.
    while (Read(reader, failed)) {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) return {};
        if (type == XML_READER_TYPE_ELEMENT) break;
    }
    if (failed || xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) return {};
    std::vector<Namespaces> scopes;
    const StartTag envelope = ReadStartTag(reader);
    if (!envelope.isSoap("Envelope")) return {};
    scopes.push_back(envelope.declared);

    bool found = FirstChildElement(reader, 0, failed);
    while (found && !ReadStartTag(reader).isSoap("Body")) found = NextSiblingElement(reader, 1, failed);
    if (!found) return {};
    scopes.push_back(ReadStartTag(reader).declared);

    if (!FirstChildElement(reader, 1, failed)) return {};
    const StartTag operation = ReadStartTag(reader);
    if (operation.isSoap("Fault")) return {};
    const bool operationIsResult = operation.is(wantedName, wantedNamespace);
    const Namespaces outside = InScope(scopes);
    scopes.push_back(operation.declared);

    QByteArray out;
    if (operation.empty) {
        if (!operationIsResult) return {};
        WriteStartTag(out, operation, outside);
        return ReadToEnd(reader, failed) ? out : QByteArray();
    }

    // Its text up to its first element: escaped markup when there is no element.
    QByteArray text;
    bool element = false;
    while (Read(reader, failed) && xmlTextReaderDepth(reader) > 2) {
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            element = true;
            break;
        }
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
            type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            text += Utf8(xmlTextReaderConstValue(reader));
        }
    }
    if (failed) return {};

    if (element && operationIsResult) {
        WriteStartTag(out, operation, outside);
        AppendEscaped(out, text, false);
        if (!CopyContent(reader, 2, out, failed)) return {};
        out += "</" + operation.name + '>';
    } else if (element) {
        found = true;
        while (found && !ReadStartTag(reader).is(wantedName, wantedNamespace))
            found = NextSiblingElement(reader, 3, failed);
        if (!found || !CopyElement(reader, 3, InScope(scopes), out, failed)) return {};
    } else if (LooksLikeMarkup(text)) {
        const Namespaces inside = InScope(scopes);
        if (operationIsResult) {
            QByteArray content = ReadEscapedContent(text, inside, {}, {});
            if (content.isEmpty()) AppendEscaped(content, text, false);  // kept as it was sent
            WriteStartTag(out, operation, outside);
            out += content + "</" + operation.name + '>';
        } else {
            out = ReadEscapedContent(text, inside, wantedName, wantedNamespace);
            if (out.isEmpty()) return {};
        }
    } else if (operationIsResult) {
        WriteStartTag(out, operation, outside);
        AppendEscaped(out, text, false);
        out += "</" + operation.name + '>';
    } else {
        return {};
    }
    // The rest of the answer must be well-formed too: a cut answer is no answer.
    return ReadToEnd(reader, failed) ? out : QByteArray();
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
    envelope += WithoutLeadingDeclaration(sDados);
    envelope += QStringLiteral("</nfeDadosMsg></soap12:Body></soap12:Envelope>");
    return envelope;
}

QString MontarEnvelopeSoap400(const QString &sNamespaceWsdl, const QString &sDados) {
    QString envelope;
    envelope += QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    envelope += QStringLiteral("<soap12:Envelope xmlns:xsi=\"%1\" xmlns:xsd=\"%2\" xmlns:soap12=\"%3\">")
                    .arg(kXsi, kXsd, kSoap12);
    envelope += QStringLiteral("<soap12:Body><nfeDadosMsg xmlns=\"") + sNamespaceWsdl + QStringLiteral("\">");
    envelope += WithoutLeadingDeclaration(sDados);
    envelope += QStringLiteral("</nfeDadosMsg></soap12:Body></soap12:Envelope>");
    return envelope;
}

QByteArray TratarEntidades(const QByteArray &resposta) {
    if (!resposta.contains('&')) return resposta;
    QByteArray out;
    out.reserve(resposta.size());
    const qsizetype size = resposta.size();
    // Sections whose text is not markup: entities there are no entities.
    const auto copyThrough = [&](qsizetype &i, const char *close) {
        const qsizetype end = resposta.indexOf(close, i);
        const qsizetype stop = end < 0 ? size : end + qsizetype(qstrlen(close));
        out.append(resposta.constData() + i, stop - i);
        i = stop;
    };
    qsizetype i = 0;
    while (i < size) {
        const char c = resposta.at(i);
        if (c == '<') {
            const QByteArrayView rest(resposta.constData() + i, size - i);
            if (rest.startsWith("<![CDATA[")) {
                copyThrough(i, "]]>");
                continue;
            }
            if (rest.startsWith("<!--")) {
                copyThrough(i, "-->");
                continue;
            }
            if (rest.startsWith("<?")) {
                copyThrough(i, "?>");
                continue;
            }
        }
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && end - i <= 32 && IsNameCharacter(resposta.at(end))) ++end;
        const QByteArray name = resposta.mid(i + 1, end - i - 1);
        if (name.isEmpty() || end >= size || resposta.at(end) != ';' || name == "amp" || name == "lt" || name == "gt" ||
            name == "quot" || name == "apos") {
            out += c;  // XML's own, a character reference, or no entity at all: the parser's case
            ++i;
            continue;
        }
        const htmlEntityDesc *entity = htmlEntityLookup(reinterpret_cast<const xmlChar *>(name.constData()));
        if (entity == nullptr) {
            out += c;
            ++i;
            continue;
        }
        // A character reference: the parser reads it as the letter in whatever encoding the
        // answer declares.
        out += "&#" + QByteArray::number(entity->value) + ';';
        i = end + 1;
    }
    return out;
}

QByteArray ExtrairElemento(const QByteArray &resposta, const QString &sNome, const QString &sNamespace) {
    const QByteArray text = TratarEntidades(resposta);
    const ReaderPtr reader = ReaderFor(text, nullptr);
    if (!reader) return {};
    return ReadResult(reader.get(), sNome.toUtf8(), sNamespace.toUtf8());
}

bool IncluirBOM(QByteArray &texto) {
    texto.prepend("\xEF\xBB\xBF");
    return true;
}
