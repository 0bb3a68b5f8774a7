// The value types of the NF-e layout 3.10 as the authority's schema declares them (leiauteNFe and
// tiposBasico, built into the program): for each element of an NFe, by its path below the
// document ("NFe/infNFe/det/prod/vProd", an attribute as "NFe/infNFe/det/@nItem"), the texts its
// type accepts (patterns, lists of values, lengths) and how often it may occur. A reader of outside
// documents checks each value it takes against its element's type here, so no list or range of the
// layout is typed a second time.
#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class LayoutTypes {
public:
    // One step of a type's derivation: every step must accept a value.
    struct Facets {
        QList<QRegularExpression> patterns;  // any one matches
        QStringList enumeration;             // the value is one of these
        std::optional<int> length, minLength, maxLength;
    };
    struct SimpleType {
        QString name;           // "TDec_1302"; empty for a type declared in its element
        QString documentation;  // the type's own words
        QList<Facets> steps;
    };
    struct Element {
        QString documentation;                   // the element's own words
        std::shared_ptr<const SimpleType> type;  // nothing for a group (an element with children)
        int minOccurs = 1;
        int maxOccurs = 1;  // -1: unbounded
    };

    // The NF-e 3.10 layout.
    static const LayoutTypes &nfe();

    // The declaration at `path`; nothing when the layout declares no such element.
    const Element *element(const QString &path) const;
    // Empty when the type of the element at `path` accepts `value`; else the layout's own words
    // for the element and its type (with its list of values when short), for the user to read. An
    // undeclared path, or a group, accepts nothing.
    QString refusal(const QString &path, const QString &value) const;
    // How many elements at `path` the layout allows (-1: unbounded; 0 for an undeclared path).
    int maxOccurs(const QString &path) const;
    // Every declared path, in document order.
    QStringList paths() const { return order_; }

private:
    LayoutTypes() = default;
    friend class LayoutReader;

    QHash<QString, Element> elements_;
    QStringList order_;
};
