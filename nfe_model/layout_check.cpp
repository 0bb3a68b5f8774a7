#include "nfe_model/layout_check.h"

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/xml_node.h"

#include <libxml/tree.h>

#include <cstring>
#include <vector>

namespace {

using Element = LayoutTypes::Element;
using Particle = LayoutTypes::Particle;
using Kind = LayoutTypes::Particle::Kind;

bool SameText(const xmlChar *a, const char *b) { return a && b && std::strcmp(reinterpret_cast<const char *>(a), b) == 0; }

// The elements of a document share the few namespace texts of its declarations: the last one found
// equal to a declaration's, while one document is checked.
struct KnownNamespace {
    const xmlChar *href = nullptr;
    const char *ns = nullptr;
};
thread_local KnownNamespace known;

// Whether `node` is the element `name` of the declaration's namespace.
bool Named(const xmlNode *node, const QByteArray &name, const char *ns) {
    const auto *a = reinterpret_cast<const char *>(node->name);
    if (a[0] != name[0] || std::strcmp(a, name.constData()) != 0 || !node->ns) return false;
    if (node->ns->href == known.href && ns == known.ns) return true;
    if (!SameText(node->ns->href, ns)) return false;
    known = {node->ns->href, ns};
    return true;
}

bool Begins(const Particle &p, const xmlNode *node) {
    for (const Element *e : p.first) {
        if (Named(node, e->name, e->ns)) return true;
    }
    return false;
}

// The element declarations of a content model, in the layout's order.
void Declarations(const Particle &p, std::vector<const Element *> &out) {
    if (p.kind == Kind::Element) {
        out.push_back(p.element);
        return;
    }
    for (const Particle &part : p.parts) Declarations(part, out);
}

const Element *DeclarationOf(const Particle &p, const xmlNode *node) {
    if (p.kind == Kind::Element) return Named(node, p.element->name, p.element->ns) ? p.element : nullptr;
    for (const Particle &part : p.parts) {
        if (const Element *e = DeclarationOf(part, node)) return e;
    }
    return nullptr;
}

// The first element that a particle left out needs.
const Element *FirstRequired(const Particle &p) {
    if (p.kind == Kind::Element) return p.element;
    for (const Particle &part : p.parts) {
        if (p.kind == Kind::Choice || !part.optional) return FirstRequired(part);
    }
    return p.parts.empty() ? nullptr : FirstRequired(p.parts.front());
}

QString Text(const xmlChar *text) { return QString::fromUtf8(reinterpret_cast<const char *>(text)); }

// An element's text as the schema reads it: its one text node where it has one, else its content
// gathered (kept in `owned`).
QByteArrayView TextOf(const xmlNode *node, QByteArray &owned) {
    const xmlNode *child = node->children;
    if (!child) return {};
    if (child->type == XML_TEXT_NODE && !child->next) return QByteArrayView(reinterpret_cast<const char *>(child->content));
    xmlChar *content = xmlNodeGetContent(node);
    owned = QByteArray(reinterpret_cast<const char *>(content));
    xmlFree(content);
    return owned;
}

// The version that the infNFe of the NFe element `root` names; a null text when it has none.
QString VersaoDoDocumento(const xmlNode *root) {
    if (!root || root->type != XML_ELEMENT_NODE || !root->ns || !SameText(root->ns->href, NFE_NAMESPACE)) return {};
    for (const xmlNode *c = root->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !SameText(c->name, "infNFe") || !c->ns ||
            !SameText(c->ns->href, NFE_NAMESPACE))
            continue;
        const xmlAttr *versao = xmlHasProp(c, BAD_CAST "versao");
        if (!versao) return {};
        xmlChar *text = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(versao));
        const QString value = text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QStringLiteral("");
        xmlFree(text);
        return value;
    }
    return {};
}

LayoutFault Fault(LayoutFault::Kind kind, const Element *element, const QString &name = QString()) {
    LayoutFault f;
    f.kind = kind;
    f.element = element;
    f.name = name;
    return f;
}

class Checker {
public:
    Checker(const LayoutTypes &layout, LayoutScope scope)
        : whole_(scope == LayoutScope::Whole), det_(layout.element(QStringLiteral("NFe/infNFe/det"))) {}

    std::optional<LayoutFault> fault;

    void element(const xmlNode *node, const Element &declaration) {
        if (declaration.foreign) return;
        if (declaration.type) {
            if (whole_) value(node, declaration);
            return;
        }
        if (!declaration.content) {
            if (whole_) attributes(node, declaration);
            return;
        }
        const size_t begin = children_.size();
        for (const xmlNode *c = node->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) children_.push_back(c);
        }
        const size_t end = children_.size();
        ++depth_;
        if (!whole_) {
            if (excess(*declaration.content, begin, end)) descend(*declaration.content, begin, end);
        } else if (attributes(node, declaration)) {
            size_t at = begin;
            if (match(*declaration.content, at, end) && at < end) leftOver(declaration, children_[at]);
            if (fault && faultDepth_ == depth_ && structural(fault->kind) && fault->element->ns)
                explain(declaration, begin, at, end);
        }
        --depth_;
        children_.resize(begin);
    }

private:
    static bool structural(LayoutFault::Kind kind) {
        return kind == LayoutFault::Kind::Missing || kind == LayoutFault::Kind::OutOfPlace ||
               kind == LayoutFault::Kind::Undeclared;
    }

    bool failed(LayoutFault f) {
        fault = std::move(f);
        fault->item = item_;
        faultDepth_ = depth_;
        return false;
    }

    // A group's children out of the layout's order or missing one, the match stopped at `at`: an
    // element or a choice that occurs too often says better what is wrong; so does, for an element
    // missing there, that it is present elsewhere (out of order) or that what stands there is not
    // the layout's.
    void explain(const Element &group, size_t begin, size_t at, size_t end) {
        const Particle &content = *group.content;
        const LayoutFault found = *fault;
        fault.reset();
        if (!excess(content, begin, end)) return;
        fault = found;
        if (found.kind != LayoutFault::Kind::Missing || at >= end) return;
        if (!DeclarationOf(content, children_[at])) {
            fault->kind = LayoutFault::Kind::Undeclared;
            fault->element = &group;
            fault->name = Text(children_[at]->name);
            return;
        }
        for (size_t i = at; i < end; ++i) {
            if (Named(children_[i], found.element->name, found.element->ns)) fault->kind = LayoutFault::Kind::OutOfPlace;
        }
    }

    void value(const xmlNode *node, const Element &declaration) {
        for (const xmlNode *c = node->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                failed(Fault(LayoutFault::Kind::Undeclared, &declaration, Text(c->name)));
                return;
            }
        }
        QByteArray owned;
        check(declaration, TextOf(node, owned));
    }

    bool check(const Element &declaration, QByteArrayView utf8) {
        if (LayoutTypes::accepts(declaration, utf8)) return true;
        LayoutFault f = Fault(LayoutFault::Kind::Value, &declaration);
        f.value = QString::fromUtf8(utf8);
        f.rule = LayoutTypes::rule(declaration, f.value);
        return failed(f);
    }

    bool attributes(const xmlNode *node, const Element &declaration) {
        for (const xmlAttr *a = node->properties; a; a = a->next) {
            const Element *found = nullptr;
            for (const Element *candidate : declaration.attributes) {
                if (!a->ns && SameText(a->name, candidate->name.constData())) found = candidate;
            }
            if (!found) return failed(Fault(LayoutFault::Kind::Undeclared, &declaration, Text(a->name)));
            xmlChar *text = xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a));
            const QByteArray content(reinterpret_cast<const char *>(text));
            xmlFree(text);
            if (!check(*found, content)) return false;
        }
        for (const Element *required : declaration.attributes) {
            if (required->minOccurs > 0 && !xmlHasProp(node, BAD_CAST required->name.constData()))
                return failed(Fault(LayoutFault::Kind::Missing, required));
        }
        return true;
    }

    // Matches `p` as often as the layout allows from child `at` on, checking each element
    // matched; false once a fault is found.
    bool match(const Particle &p, size_t &at, size_t end) {
        int times = 0;
        while ((p.maxOccurs < 0 || times < p.maxOccurs) && at < end && Begins(p, children_[at])) {
            if (!matchOnce(p, at, end)) return false;
            ++times;
        }
        if (times >= p.minOccurs || (times == 0 && p.optional)) return true;
        LayoutFault f = Fault(LayoutFault::Kind::Missing, FirstRequired(p));
        if (p.kind == Kind::Choice) {
            for (size_t i = 1; i < p.parts.size(); ++i) f.others << FirstRequired(p.parts[i]);
        }
        return failed(f);
    }

    bool matchOnce(const Particle &p, size_t &at, size_t end) {
        switch (p.kind) {
            case Kind::Element: {
                const xmlNode *node = children_[at++];
                itemEntered(*p.element);
                element(node, *p.element);
                itemLeft(*p.element);
                return !fault;
            }
            case Kind::Sequence:
                for (const Particle &part : p.parts) {
                    if (!match(part, at, end)) return false;
                }
                return true;
            case Kind::Choice:
                for (const Particle &part : p.parts) {
                    if (Begins(part, children_[at])) return match(part, at, end);
                }
                return true;
        }
        return true;
    }

    void leftOver(const Element &group, const xmlNode *node) {
        if (const Element *declared = DeclarationOf(*group.content, node)) {
            failed(Fault(LayoutFault::Kind::OutOfPlace, declared));
        } else {
            failed(Fault(LayoutFault::Kind::Undeclared, &group, Text(node->name)));
        }
    }

    // Whether every element and choice of the content occurs no more often than the layout allows;
    // the fault found, when one does, replaces the one that the ordered match found.
    bool excess(const Particle &p, size_t begin, size_t end) {
        if (p.kind == Kind::Element) {
            if (p.element->maxOccurs < 0) return true;
            int count = 0;
            for (size_t i = begin; i < end; ++i) count += Named(children_[i], p.element->name, p.element->ns);
            if (count <= p.element->maxOccurs) return true;
            LayoutFault f = Fault(LayoutFault::Kind::Excess, p.element);
            f.count = count;
            f.allowed = p.element->maxOccurs;
            return failed(f);
        }
        if (p.kind == Kind::Choice && p.maxOccurs == 1 && !together(p, begin, end)) return false;
        for (const Particle &part : p.parts) {
            if (!excess(part, begin, end)) return false;
        }
        return true;
    }

    // Whether the children hold no more than one branch of the choice `p`. A branch is present when
    // an element of its own is: the layout has a name in two branches (IPI in imposto).
    bool together(const Particle &p, size_t begin, size_t end) {
        std::vector<std::vector<const Element *>> branches;
        for (const Particle &part : p.parts) Declarations(part, branches.emplace_back());
        const auto own = [&](size_t branch, const Element *e) {
            for (size_t other = 0; other < branches.size(); ++other) {
                if (other == branch) continue;
                for (const Element *o : branches[other]) {
                    if (o->name == e->name) return false;
                }
            }
            return true;
        };
        const Element *present = nullptr;
        for (size_t b = 0; b < branches.size(); ++b) {
            for (const Element *e : branches[b]) {
                bool found = false;
                for (size_t i = begin; i < end && !found; ++i) found = Named(children_[i], e->name, e->ns);
                if (!found || !own(b, e)) continue;
                if (present) {
                    LayoutFault f = Fault(LayoutFault::Kind::Together, present);
                    f.others << e;
                    return failed(f);
                }
                present = e;
                break;
            }
        }
        return true;
    }

    // Occurrences only: every child the layout declares is looked into.
    void descend(const Particle &content, size_t begin, size_t end) {
        for (size_t i = begin; i < end && !fault; ++i) {
            const Element *declared = DeclarationOf(content, children_[i]);
            if (!declared) continue;
            itemEntered(*declared);
            element(children_[i], *declared);
            itemLeft(*declared);
        }
    }

    // The det being looked into, for the messages that name the item.
    void itemEntered(const Element &e) {
        if (&e == det_) item_ = ++items_;
    }
    void itemLeft(const Element &e) {
        if (&e == det_ && !fault) item_ = 0;
    }

    bool whole_;
    const Element *det_;
    int depth_ = 0;       // of the group being looked into
    int faultDepth_ = 0;  // of the group where the fault was found
    std::vector<const xmlNode *> children_;  // the element children of the groups being looked into
    int item_ = 0;
    int items_ = 0;
};

}  // namespace

std::optional<Leiaute> LeiauteDoDocumento(IXMLNode &nfe) {
    const QString versao = VersaoDoDocumento(dynamic_cast<TXMLNode &>(nfe).DomNode());
    return versao.isNull() ? std::nullopt : LeiauteDaVersao(versao);
}

std::optional<LayoutFault> CheckLayout(IXMLNode &nfe, LayoutScope scope) {
    known = {};
    const xmlNode *root = dynamic_cast<TXMLNode &>(nfe).DomNode();
    const QString versao = VersaoDoDocumento(root);
    const std::optional<Leiaute> leiaute = versao.isNull() ? std::nullopt : LeiauteDaVersao(versao);
    // A document of no known version is checked against the newest layout, whose versao refuses it
    // with the field's own message.
    const LayoutTypes &layout = LayoutTypes::nfe(leiaute.value_or(RegistrosLeiaute().last().leiaute));
    if (!Named(root, layout.root().name, layout.root().ns)) {
        if (scope == LayoutScope::Occurrences) return std::nullopt;
        return Fault(LayoutFault::Kind::Undeclared, &layout.root(), Text(root->name));
    }
    if (!versao.isNull() && !leiaute && scope == LayoutScope::Whole) {
        LayoutFault f = Fault(LayoutFault::Kind::Version, layout.element(QStringLiteral("NFe/infNFe/@versao")));
        f.value = versao;
        return f;
    }
    Checker checker(layout, scope);
    checker.element(root, layout.root());
    known = {};
    return checker.fault;
}
