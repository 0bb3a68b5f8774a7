#include "signing/canonical_xml.h"

#include <libxml/c14n.h>
#include <libxml/uri.h>

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Whether `node` (with `parent` as the canonicalisation hands it over) lies in the subtree of
// `element`, as xmlsec decides it: the node itself, then its element ancestors through `parent`;
// a namespace node has no place of its own but its element's.
bool InSubtree(xmlNodePtr node, xmlNodePtr parent, xmlNodePtr element) {
    if (node->type != XML_NAMESPACE_DECL && node == element) return true;
    for (; parent && parent->type == XML_ELEMENT_NODE; parent = parent->parent) {
        if (parent == element) return true;
    }
    return false;
}

int Covered(void *data, xmlNodePtr node, xmlNodePtr parent) {
    const auto &covered = *static_cast<const CoveredNodes *>(data);
    if (!node) return 0;
    if (!covered.comments && node->type == XML_COMMENT_NODE) return 0;
    if (!InSubtree(node, parent, covered.subtree)) return 0;
    return covered.leftOut && InSubtree(node, parent, covered.leftOut) ? 0 : 1;
}

const char *Text(const xmlChar *text) { return reinterpret_cast<const char *>(text); }

// The namespaces in scope at `element`, the nearest declaration of each prefix, in canonical order
// (the default one first, then by prefix).
std::vector<xmlNsPtr> NamespacesInScope(xmlNodePtr element) {
    std::vector<xmlNsPtr> found;
    for (xmlNodePtr node = element; node && node->type == XML_ELEMENT_NODE; node = node->parent) {
        for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
            const bool shadowed = std::any_of(found.begin(), found.end(), [&](xmlNsPtr seen) {
                return xmlStrEqual(seen->prefix, ns->prefix) || (!seen->prefix && !ns->prefix);
            });
            if (!shadowed) found.push_back(ns);
        }
    }
    std::sort(found.begin(), found.end(), [](xmlNsPtr a, xmlNsPtr b) { return xmlStrcmp(a->prefix, b->prefix) < 0; });
    return found;
}

bool PlainValue(const xmlChar *value) {
    return value && !std::strpbrk(Text(value), "\"'&<>\t\n\r");
}

bool AbsoluteUri(const xmlChar *value) {
    xmlURIPtr uri = xmlParseURI(Text(value));
    const bool absolute = uri && uri->scheme && *uri->scheme;
    xmlFreeURI(uri);
    return absolute;
}

// libxml2 refuses to canonicalise any part of a document in which some element declares a
// namespace whose name is a relative URI: the direct way leaves such a document to it.
bool NoRelativeNamespace(xmlDocPtr doc) {
    xmlNodePtr node = doc->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
                if (ns->href && *ns->href && !AbsoluteUri(ns->href)) return false;
            }
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node && !node->next) {
            node = node->parent;
            if (node && node->type == XML_DOCUMENT_NODE) node = nullptr;
        }
        if (node) node = node->next;
    }
    return true;
}

// Whether the subtree of `node` can be written directly: elements in namespaces declared above it
// (or none when no default one is in scope), attributes without namespace holding plain text,
// text, CDATA and left-out comments.
bool PlainSubtree(xmlNodePtr node, const CoveredNodes &covered, const std::vector<xmlNsPtr> &inScope) {
    for (xmlNodePtr child = node; child; child = child->next) {
        if (child == covered.leftOut) continue;
        switch (child->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                continue;
            case XML_COMMENT_NODE:
                if (covered.comments) return false;
                continue;
            case XML_ELEMENT_NODE:
                break;
            default:
                return false;
        }
        if (child != covered.subtree && child->nsDef) return false;
        const bool knownNamespace =
            child->ns ? std::find(inScope.begin(), inScope.end(), child->ns) != inScope.end()
                      : std::none_of(inScope.begin(), inScope.end(), [](xmlNsPtr ns) { return !ns->prefix; });
        if (!knownNamespace) return false;
        for (xmlAttrPtr attribute = child->properties; attribute; attribute = attribute->next) {
            if (attribute->ns) return false;
            if (attribute->children && (attribute->children->type != XML_TEXT_NODE || attribute->children->next))
                return false;
        }
        if (!PlainSubtree(child->children, covered, inScope)) return false;
        if (child == covered.subtree) break;  // its siblings are not covered
    }
    return true;
}

class DirectWriter {
public:
    DirectWriter(const CoveredNodes &covered, const CanonicalSink &sink) : covered_(covered), sink_(sink) {
        out_.reserve(kChunk + 1024);
    }

    bool write(xmlNodePtr top, const std::vector<xmlNsPtr> &inScope) {
        element(top, &inScope);
        return flush();
    }

private:
    static constexpr qsizetype kChunk = 64 * 1024;

    void put(const char *text) { out_.append(text); }
    void put(const xmlChar *text) { out_.append(Text(text)); }
    void put(char c) { out_.append(c); }

    void qualifiedName(xmlNodePtr element) {
        if (element->ns && element->ns->prefix) {
            put(element->ns->prefix);
            put(':');
        }
        put(element->name);
    }

    // Canonical XML's escapes: of text, or of an attribute's value.
    void escaped(const xmlChar *text, bool attribute) {
        if (!text) return;
        const char *run = Text(text);
        for (const char *c = run;; ++c) {
            const char *replacement = nullptr;
            switch (*c) {
                case '\0':
                    out_.append(run, c - run);
                    return;
                case '&': replacement = "&amp;"; break;
                case '<': replacement = "&lt;"; break;
                case '>': replacement = attribute ? nullptr : "&gt;"; break;
                case '"': replacement = attribute ? "&quot;" : nullptr; break;
                case '\t': replacement = attribute ? "&#x9;" : nullptr; break;
                case '\n': replacement = attribute ? "&#xA;" : nullptr; break;
                case '\r': replacement = "&#xD;"; break;
                default: break;
            }
            if (!replacement) continue;
            out_.append(run, c - run);
            out_.append(replacement);
            run = c + 1;
        }
    }

    // `inScope`: the top's namespaces, written on it alone; none is declared below it.
    void element(xmlNodePtr node, const std::vector<xmlNsPtr> *inScope) {
        put('<');
        qualifiedName(node);
        if (inScope) {
            for (xmlNsPtr ns : *inScope) {
                if (!ns->href || !*ns->href) continue;
                put(ns->prefix ? " xmlns:" : " xmlns");
                if (ns->prefix) put(ns->prefix);
                put("=\"");
                put(ns->href);
                put('"');
            }
        }
        attributes_.clear();
        for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
            attributes_.push_back(attribute);
        std::sort(attributes_.begin(), attributes_.end(),
                  [](xmlAttrPtr a, xmlAttrPtr b) { return xmlStrcmp(a->name, b->name) < 0; });
        for (xmlAttrPtr attribute : attributes_) {
            put(' ');
            put(attribute->name);
            put("=\"");
            if (attribute->children) escaped(attribute->children->content, true);
            put('"');
        }
        put('>');
        for (xmlNodePtr child = node->children; child; child = child->next) {
            if (child == covered_.leftOut) continue;
            if (child->type == XML_ELEMENT_NODE) {
                element(child, nullptr);
            } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
                escaped(child->content, false);
            }
        }
        put("</");
        qualifiedName(node);
        put('>');
        if (out_.size() >= kChunk) flush();
    }

    bool flush() {
        if (ok_ && !out_.isEmpty()) ok_ = sink_(out_.constData(), static_cast<int>(out_.size()));
        out_.truncate(0);  // the next chunk goes into the same memory
        return ok_;
    }

    const CoveredNodes &covered_;
    const CanonicalSink &sink_;
    QByteArray out_;
    std::vector<xmlAttrPtr> attributes_;
    bool ok_ = true;
};

// Whether the direct writer gives libxml2's bytes for this node set.
bool Direct(const CoveredNodes &covered, std::vector<xmlNsPtr> &inScope) {
    xmlNodePtr top = covered.subtree;
    if (!top || top->type != XML_ELEMENT_NODE || top == covered.leftOut) return false;
    // Canonical XML carries the xml: attributes of the ancestors into the top.
    for (xmlNodePtr above = top->parent; above && above->type == XML_ELEMENT_NODE; above = above->parent) {
        for (xmlAttrPtr attribute = above->properties; attribute; attribute = attribute->next) {
            if (attribute->ns) return false;
        }
    }
    inScope = NamespacesInScope(top);
    for (xmlNsPtr ns : inScope) {
        if (ns->href && !PlainValue(ns->href)) return false;
        if (ns->prefix && xmlStrEqual(ns->prefix, BAD_CAST "xml")) return false;
    }
    return PlainSubtree(top, covered, inScope);
}

}  // namespace

bool CanonicaliseWithLibxml2(xmlDocPtr doc, const CoveredNodes &covered, const CanonicalSink &sink) {
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(
        [](void *context, const char *bytes, int length) {
            return (*static_cast<const CanonicalSink *>(context))(bytes, length) ? length : -1;
        },
        nullptr, const_cast<CanonicalSink *>(&sink), nullptr);
    if (!out) return false;
    const int written =
        xmlC14NExecute(doc, Covered, const_cast<CoveredNodes *>(&covered), XML_C14N_1_0, nullptr, 0, out);
    return xmlOutputBufferClose(out) >= 0 && written >= 0;
}

bool Canonicalise(xmlDocPtr doc, const CoveredNodes &covered, const CanonicalSink &sink) {
    std::vector<xmlNsPtr> inScope;
    if (!NoRelativeNamespace(doc) || !Direct(covered, inScope)) return CanonicaliseWithLibxml2(doc, covered, sink);
    return DirectWriter(covered, sink).write(covered.subtree, inScope);
}
