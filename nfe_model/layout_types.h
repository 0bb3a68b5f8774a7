// The value types of the NF-e layouts 3.10 and 4.00 as the authority's schemas declare them
// (leiauteNFe, tiposBasico and, for 4.00, DFeTiposBasicos, built into the program): for each element
// of an NFe, by its path below the
// document ("NFe/infNFe/det/prod/vProd", an attribute as "NFe/infNFe/det/@nItem"), the texts its
// type accepts (patterns, lists of values, lengths) and how often it may occur. A reader of outside
// documents checks each value it takes against its element's type here, so no list or range of the
// layout is typed a second time.
#pragma once

#include <QHash>
#include <QList>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include "common/layout_version.h"
#include "nfe_model/layout_pattern.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class LayoutTypes {
public:
    // One step of a type's derivation: every step must accept a value.
    struct Facets {
        std::shared_ptr<const LayoutPatterns> patterns;  // nothing when the step has none
        QStringList enumeration;                         // the value is one of these
        QByteArrayList enumerationUtf8;                  // the same in UTF-8
        std::optional<int> length, minLength, maxLength;
    };
    struct SimpleType {
        QString name;           // "TDec_1302"; empty for a type declared in its element
        QString documentation;  // the type's own words
        QList<Facets> steps;
    };
    struct Particle;
    struct Element {
        QString documentation;                   // the element's own words
        std::shared_ptr<const SimpleType> type;  // nothing for a group (an element with children)
        int minOccurs = 1;
        int maxOccurs = 1;  // -1: unbounded
        QString path;       // "NFe/infNFe/det", an attribute "NFe/infNFe/det/@nItem"
        QByteArray name;    // "det", "nItem"
        const char *ns = nullptr;                 // the namespace of an element (not of an attribute)
        std::shared_ptr<const Particle> content;  // a group's children, in the layout's order
        std::vector<const Element *> attributes;  // a group's
        // Declared by another standard (the signature): its place is the layout's, its content not.
        bool foreign = false;
    };
    // A group's content model: its elements, sequences and choices with their occurrences.
    struct Particle {
        enum class Kind { Element, Sequence, Choice };
        Kind kind = Kind::Element;
        int minOccurs = 1;
        int maxOccurs = 1;  // -1: unbounded
        const Element *element = nullptr;  // Kind::Element
        std::vector<Particle> parts;       // a sequence's or a choice's, in the layout's order
        // Derived from the parts: the elements that can begin the particle, and whether it may be
        // left out whole (its minimum 0, or every part of a sequence optional, or a choice's one).
        // The signature counts as optional: a document is checked before it is signed.
        std::vector<const Element *> first;
        bool optional = false;
    };

    // The NF-e layout of `leiaute`, read from its schemas the first time it is asked for.
    static const LayoutTypes &nfe(Leiaute leiaute);

    // The declaration at `path`; nothing when the layout declares no such element.
    const Element *element(const QString &path) const;
    // The declaration of the document's root element.
    const Element &root() const { return *root_; }
    // Empty when the type of the element at `path` accepts `value`; else the layout's own words
    // for the element and its type (with its list of values when short), for the user to read. An
    // undeclared path, or a group, accepts nothing.
    QString refusal(const QString &path, const QString &value) const;
    // Empty when the type of `e` accepts `value`; else what the layout asks of the value, in a few
    // words ("6 a 14 dígitos", "de 2 a 60 caracteres"), for a message that names the field itself.
    static QString rule(const Element &e, const QString &value);
    // Whether the type of `e` accepts the value `utf8`: the check of a whole document, without
    // converting its values.
    static bool accepts(const Element &e, QByteArrayView utf8);
    // How many elements at `path` the layout allows (-1: unbounded; 0 for an undeclared path).
    int maxOccurs(const QString &path) const;
    // Every declared path, in document order.
    QStringList paths() const { return order_; }

    LayoutTypes(const LayoutTypes &) = delete;
    LayoutTypes &operator=(const LayoutTypes &) = delete;

private:
    // Reads the layout's schema files (resources), from the root type on.
    LayoutTypes(const QStringList &resources, const QString &rootType, const QString &rootName);
    friend class LayoutReader;

    std::deque<Element> declarations_;  // every declaration, the same path in two branches of a choice included
    QHash<QString, const Element *> elements_;  // the first declaration of each path
    QStringList order_;
    const Element *root_ = nullptr;
};
