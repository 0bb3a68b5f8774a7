// An NF-e checked against its own layout (LayoutTypes of the version its infNFe/@versao names):
// what the authority's schema validation would refuse, found before the document leaves, with the
// element, the value and the rule it breaks.
#pragma once

#include "nfe_model/layout_types.h"

#include <QString>

#include <optional>

class IXMLNode;

struct LayoutFault {
    enum class Kind {
        Value,       // a value its type refuses
        Missing,     // a required element or attribute absent
        Excess,      // an element more often than the layout allows
        Together,    // two branches of a choice present at once
        Undeclared,  // an element or attribute the layout does not declare there
        OutOfPlace,  // a declared element out of the layout's order
        Version,     // infNFe/@versao names no layout the program knows (`value`: the version found)
    };
    Kind kind = Kind::Value;
    // The declaration at fault: the element or attribute; for Undeclared, the group that holds it.
    const LayoutTypes::Element *element = nullptr;
    // Missing: the other elements that would do instead (the other branches of a choice);
    // Together: the branch found beside `element`.
    QList<const LayoutTypes::Element *> others;
    QString name;   // Undeclared: the name found
    QString value;  // Value: the text refused, as the document holds it
    QString rule;   // Value: what the layout asks, in words ("6 a 14 dígitos")
    int count = 0;    // Excess: how many the document has
    int allowed = 0;  // Excess: how many the layout allows
    int item = 0;     // the det it is in (1 for the first); 0 outside the items
};

enum class LayoutScope {
    Whole,        // types, required elements, occurrences, order: all that the schema checks
    Occurrences,  // only elements and choices that occur more often than the layout allows
};

// The layout that the NFe element `nfe` names in its infNFe/@versao; nothing when it has no infNFe
// with a version, or names one the program does not know. Reads without making anything.
std::optional<Leiaute> LeiauteDoDocumento(IXMLNode &nfe);

// The first fault of the NFe element `nfe` (in document order) against the layout its
// infNFe/@versao names; nothing when that layout takes it. A document without infNFe or without a
// version is checked against layout 4.00, which finds what is missing; a version the program does
// not know is a Version fault (with the 4.00 declaration of the attribute). The signature is the
// signer's: it may be absent and its content is not looked at. With LayoutScope::Occurrences the
// fault is always Excess or Together (a version the program does not know is looked at as 4.00),
// and a root that is not the layout's NFe has none.
std::optional<LayoutFault> CheckLayout(IXMLNode &nfe, LayoutScope scope = LayoutScope::Whole);
