// The signer's own canonical writer against libxml2's canonicalisation of the same node set: any
// difference would be a signature the authority refuses. The first two bytes choose the signed
// element and the element left out (the signature) among the document's elements.
#include "signing/canonical_xml.h"

#include <libxml/parser.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void CollectElements(xmlNodePtr node, std::vector<xmlNodePtr> &elements) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        elements.push_back(node);
        CollectElements(node->children, elements);
    }
}

bool Inside(xmlNodePtr node, xmlNodePtr ancestor) {
    for (; node; node = node->parent) {
        if (node == ancestor) return true;
    }
    return false;
}

std::string Canonical(bool (*canonicalise)(xmlDocPtr, const CoveredNodes &, const CanonicalSink &), xmlDocPtr doc,
                      const CoveredNodes &covered, bool *written) {
    std::string bytes;
    *written = canonicalise(
        doc, covered,
        [&](const char *piece, int length) {
            bytes.append(piece, static_cast<size_t>(length));
            return true;
        });
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_COMPACT;
    xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char *>(data + 2), static_cast<int>(size - 2), nullptr,
                                  nullptr, options);
    if (!doc) return 0;
    std::vector<xmlNodePtr> elements;
    CollectElements(doc->children, elements);
    if (!elements.empty()) {
        xmlNodePtr subtree = elements[data[0] % elements.size()];
        xmlNodePtr leftOut = elements[data[1] % elements.size()];
        if (!Inside(leftOut, subtree) || leftOut == subtree) leftOut = nullptr;
        for (const bool comments : {false, true}) {
            const CoveredNodes covered{subtree, leftOut, comments};
            bool direct = false, reference = false;
            const std::string ours = Canonical(Canonicalise, doc, covered, &direct);
            const std::string theirs = Canonical(CanonicaliseWithLibxml2, doc, covered, &reference);
            if (direct != reference || (direct && ours != theirs)) std::abort();
        }
    }
    xmlFreeDoc(doc);
    return 0;
}
