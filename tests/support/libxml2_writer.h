// What libxml2's own writer gives for a document's nodes (UTF-8, no declaration, no formatting, the
// namespace names escaped first as the node layer escapes them): the form the node layer's writer
// keeps byte for byte, so that the files the program wrote before read the same.
#pragma once

#include "nfe_model/xml_node.h"

#include <QByteArray>

#include <utility>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

namespace testsupport {

namespace detail {

inline int AppendWritten(void *context, const char *buffer, int length) {
    static_cast<QByteArray *>(context)->append(buffer, length);
    return length;
}

inline void EscapeNamespaceNames(xmlNode *node, std::vector<std::pair<xmlNs *, xmlChar *>> &kept) {
    for (xmlNode *n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        for (xmlNs *ns = n->nsDef; ns; ns = ns->next) {
            if (!ns->href) continue;
            QByteArray escaped;
            for (const xmlChar *p = ns->href; *p; ++p) {
                switch (*p) {
                    case '&':
                        escaped += "&amp;";
                        break;
                    case '<':
                        escaped += "&lt;";
                        break;
                    case '>':
                        escaped += "&gt;";
                        break;
                    case '"':
                        escaped += "&quot;";
                        break;
                    case '\n':
                        escaped += "&#10;";
                        break;
                    case '\r':
                        escaped += "&#13;";
                        break;
                    case '\t':
                        escaped += "&#9;";
                        break;
                    default:
                        escaped += char(*p);
                }
            }
            kept.emplace_back(ns, const_cast<xmlChar *>(ns->href));
            ns->href = xmlStrdup(reinterpret_cast<const xmlChar *>(escaped.constData()));
        }
        EscapeNamespaceNames(n->children, kept);
    }
}

}  // namespace detail

// Every node of the document, in the document's order, written by libxml2.
inline QByteArray Libxml2Written(const IXMLDocument &document) {
    xmlDoc *doc = dynamic_cast<const TXMLDocument &>(document).DomDocument();
    std::vector<std::pair<xmlNs *, xmlChar *>> kept;
    detail::EscapeNamespaceNames(doc->children, kept);
    QByteArray out;
    xmlSaveCtxtPtr save =
        xmlSaveToIO(detail::AppendWritten, nullptr, &out, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    for (xmlNode *n = doc->children; n; n = n->next) xmlSaveTree(save, n);
    xmlSaveClose(save);
    for (auto &[ns, href] : kept) {
        xmlFree(const_cast<xmlChar *>(ns->href));
        ns->href = href;
    }
    return out;
}

// The document as the node layer saves it, without its declaration.
inline QByteArray WrittenBody(const IXMLDocument &document) {
    const QByteArray saved = document.SaveToXML();
    return saved.startsWith("<?xml") ? saved.mid(saved.indexOf("?>\n") + 3) : saved;
}

}  // namespace testsupport
