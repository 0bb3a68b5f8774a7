// Canonical XML 1.0 (inclusive) of the nodes an enveloped signature covers: the subtree of one
// element, less the subtree of another (the signature itself), with or without comments. The bytes
// are the ones libxml2's canonicalisation gives for that node set, which is what xmlsec signs.
//
// A subtree as the program's documents are (no namespace declared below its top, attributes
// without namespace, text and elements only, no xml: attribute above it) is written directly; any
// other goes through libxml2's canonicalisation, which asks for every node whether it is covered
// and walks every element's ancestors for its namespaces, several times the cost on a large NF-e.
#pragma once

#include <libxml/tree.h>

#include <functional>

struct CoveredNodes {
    xmlNodePtr subtree = nullptr;
    xmlNodePtr leftOut = nullptr;  // null: nothing left out
    bool comments = true;
};

// Hands the canonical bytes to `sink` piece by piece; false when it refuses a piece or the
// canonicalisation fails.
using CanonicalSink = std::function<bool(const char *bytes, int length)>;
bool Canonicalise(xmlDocPtr doc, const CoveredNodes &covered, const CanonicalSink &sink);

// The same through libxml2 alone, whatever the subtree: what Canonicalise must give.
bool CanonicaliseWithLibxml2(xmlDocPtr doc, const CoveredNodes &covered, const CanonicalSink &sink);
