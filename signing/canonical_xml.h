// Canonical XML 1.0 (inclusive) of the nodes an enveloped signature covers: the subtree of one
// element, less the subtree of another (the signature itself), with or without comments. The bytes
// are the ones libxml2's canonicalisation gives for that node set, which is what xmlsec signs.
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

