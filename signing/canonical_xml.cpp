#include "signing/canonical_xml.h"

#include <libxml/c14n.h>
#include <libxml/xmlsave.h>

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

}  // namespace

bool Canonicalise(xmlDocPtr doc, const CoveredNodes &covered, const CanonicalSink &sink) {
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
