#include "signing/canonical_xml.h"

#include <libxml/c14n.h>
#include <libxml/uri.h>

#include <algorithm>
#include <cstring>
#include <memory>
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

// The bytes at which an escape begins, the terminating zero among them, so that text is scanned
// for the next one and copied in runs.
struct SpecialBytes {
    bool text[256] = {};
    bool attribute[256] = {};
    constexpr SpecialBytes() {
        for (unsigned char c : {'\0', '&', '<', '>', '\r'}) text[c] = true;
        for (unsigned char c : {'\0', '&', '<', '"', '\t', '\n', '\r'}) attribute[c] = true;
    }
};
constexpr SpecialBytes kSpecial;

// Writes into a buffer of its own and hands it to the sink when full: the sink (a digest, most
// of the time) gets few large pieces, and the pieces of each element cost a copy each.
class DirectWriter {
public:
    DirectWriter(const CoveredNodes &covered, const CanonicalSink &sink)
        : covered_(covered), sink_(sink), buffer_(new char[kChunk]) {}

    bool write(xmlNodePtr top, const std::vector<xmlNsPtr> &inScope) {
        element(top, &inScope);
        return flush();
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;

    void put(const char *bytes, std::size_t length) {
        while (length > kChunk - used_) {
            const std::size_t part = kChunk - used_;
            std::memcpy(buffer_.get() + used_, bytes, part);
            used_ = kChunk;
            flush();
            bytes += part;
            length -= part;
        }
        std::memcpy(buffer_.get() + used_, bytes, length);
        used_ += length;
    }
    template <std::size_t N>
    void put(const char (&literal)[N]) {
        put(literal, N - 1);
    }
    void put(const xmlChar *text) { put(Text(text), std::strlen(Text(text))); }
    void put(char c) {
        if (used_ == kChunk) flush();
        buffer_[used_++] = c;
    }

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
        const bool *special = attribute ? kSpecial.attribute : kSpecial.text;
        for (const xmlChar *run = text;;) {
            const xmlChar *c = run;
            while (!special[*c]) ++c;
            put(Text(run), static_cast<std::size_t>(c - run));
            switch (*c) {
                case '\0': return;
                case '&': put("&amp;"); break;
                case '<': put("&lt;"); break;
                case '>': put("&gt;"); break;
                case '"': put("&quot;"); break;
                case '\t': put("&#x9;"); break;
                case '\n': put("&#xA;"); break;
                default: put("&#xD;"); break;
            }
            run = c + 1;
        }
    }

    void attribute(xmlAttrPtr attribute) {
        put(' ');
        put(attribute->name);
        put("=\"");
        if (attribute->children) escaped(attribute->children->content, true);
        put('"');
    }

    // `inScope`: the top's namespaces, written on it alone; none is declared below it.
    void element(xmlNodePtr node, const std::vector<xmlNsPtr> *inScope) {
        put('<');
        qualifiedName(node);
        if (inScope) {
            for (xmlNsPtr ns : *inScope) {
                if (!ns->href || !*ns->href) continue;
                if (ns->prefix) {
                    put(" xmlns:");
                    put(ns->prefix);
                } else {
                    put(" xmlns");
                }
                put("=\"");
                put(ns->href);
                put('"');
            }
        }
        if (node->properties && !node->properties->next) {
            attribute(node->properties);
        } else if (node->properties) {
            attributes_.clear();
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                attributes_.push_back(attribute);
            std::sort(attributes_.begin(), attributes_.end(),
                      [](xmlAttrPtr a, xmlAttrPtr b) { return xmlStrcmp(a->name, b->name) < 0; });
            for (xmlAttrPtr each : attributes_) attribute(each);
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
    }

    bool flush() {
        if (ok_ && used_ > 0) ok_ = sink_(buffer_.get(), static_cast<int>(used_));
        used_ = 0;
        return ok_;
    }

    const CoveredNodes &covered_;
    const CanonicalSink &sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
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
