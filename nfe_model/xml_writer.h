// The node layer's writer: a libxml2 subtree as the UTF-8 text the program's files hold.
#pragma once

#include <QByteArray>

struct _xmlNode;

// Appends `first` and, with `siblings`, the nodes after it to `out`, as UTF-8 without declaration
// and without formatting, in the very form libxml2's own writer gives them (the documents the
// program wrote before read the same byte for byte). Refuses, with an XmlError naming the element,
// a character that XML cannot carry, and a comment or processing instruction that would end early,
// so that what is written always reads back the same; `out` is then to be dropped.
void WriteXmlNodes(_xmlNode *first, bool siblings, QByteArray *out);
