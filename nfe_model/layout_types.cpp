#include "nfe_model/layout_types.h"

#include "nfe_model/nfe_namespaces.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

QString Text(const xmlChar *text) { return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString(); }

bool Is(const xmlNode *node, const char *name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

QString Attribute(const xmlNode *node, const char *name) {
    xmlChar *value = xmlGetProp(node, BAD_CAST name);
    const QString text = Text(value);
    xmlFree(value);
    return text;
}

QList<const xmlNode *> Children(const xmlNode *node) {
    QList<const xmlNode *> children;
    for (const xmlNode *c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) children.append(c);
    }
    return children;
}

const xmlNode *Child(const xmlNode *node, const char *name) {
    for (const xmlNode *c : Children(node)) {
        if (Is(c, name)) return c;
    }
    return nullptr;
}

// The words of a declaration's annotation, on one line.
QString Documentation(const xmlNode *node) {
    const xmlNode *documentation = Child(Child(node, "annotation"), "documentation");
    if (!documentation) return {};
    xmlChar *content = xmlNodeGetContent(documentation);
    const QString text = Text(content).simplified();
    xmlFree(content);
    return text;
}

// "TDec_1302" of "nfe:TDec_1302"; the prefix of the schema's own namespace says nothing here.
QString LocalName(const QString &qualified) { return qualified.mid(qualified.indexOf(QLatin1Char(':')) + 1); }
bool BuiltIn(const QString &qualified) { return qualified.startsWith(QLatin1String("xs:")); }

qsizetype CodePoints(const QString &value) {
    qsizetype count = 0;
    for (const QChar c : value) {
        if (!c.isLowSurrogate()) ++count;
    }
    return count;
}

qsizetype CodePoints(QByteArrayView utf8) {
    qsizetype count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

bool Accepts(const LayoutTypes::Facets &f, QByteArrayView utf8) {
    if (f.length || f.minLength || f.maxLength) {
        const qsizetype size = CodePoints(utf8);
        if (f.length && size != *f.length) return false;
        if (f.minLength && size < *f.minLength) return false;
        if (f.maxLength && size > *f.maxLength) return false;
    }
    if (!f.enumerationUtf8.isEmpty() &&
        std::none_of(f.enumerationUtf8.cbegin(), f.enumerationUtf8.cend(),
                     [&](const QByteArray &v) { return QByteArrayView(v) == utf8; }))
        return false;
    return !f.patterns || f.patterns->matchAny(utf8);
}

bool Accepts(const LayoutTypes::Facets &f, const QString &value) { return Accepts(f, QByteArrayView(value.toUtf8())); }

QString Characters(int count) {
    return count == 1 ? QStringLiteral("1 caractere") : QStringLiteral("%1 caracteres").arg(count);
}

// The lengths a step allows, in words.
QString Lengths(const LayoutTypes::Facets &f) {
    if (f.length) return Characters(*f.length);
    if (f.minLength && f.maxLength)
        return *f.minLength == *f.maxLength ? Characters(*f.maxLength)
                                            : QStringLiteral("de %1 a %2").arg(*f.minLength).arg(Characters(*f.maxLength));
    if (f.maxLength) return QStringLiteral("até ") + Characters(*f.maxLength);
    return QStringLiteral("ao menos ") + Characters(f.minLength.value_or(0));
}

// "[0-9]{6,14}" as "6 a 14 dígitos": a run of one class of characters, with its counts.
QString Run(const QString &atom, int least, int most) {
    static const QHash<QString, std::pair<QString, QString>> classes = {
        {QStringLiteral("[0-9]"), {QStringLiteral("dígito"), QStringLiteral("dígitos")}},
        {QStringLiteral("[A-Z]"), {QStringLiteral("letra maiúscula"), QStringLiteral("letras maiúsculas")}},
    };
    const auto words = classes.constFind(atom);
    if (words == classes.cend()) return {};
    if (most == 0) return QStringLiteral("vazio");
    const QString &noun = most == 1 ? words->first : words->second;
    if (least == most) return QStringLiteral("%1 %2").arg(most).arg(noun);
    if (least == 0) return QStringLiteral("até %1 %2").arg(most).arg(noun);
    return QStringLiteral("%1 a %2 %3").arg(least).arg(most).arg(noun);
}

// A pattern of the layout in words, when it is made of the simple forms the layout uses for codes
// and numbers (runs of digits or capitals, literal words, alternatives); empty otherwise.
QString PatternInWords(const QString &pattern) {
    // The generic text type: no blank at either end, no control character.
    if (pattern.startsWith(QStringLiteral("[!-ÿ]{1}[ -ÿ]*[!-ÿ]{1}")))
        return QStringLiteral("sem espaço no início ou no fim e sem quebras de linha ou tabulações");
    static const QRegularExpression run(QStringLiteral("(\\[[0-9A-Z-]+\\])(?:\\{(\\d+)(?:(,)(\\d+))?\\})?"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]+"));
    QStringList alternatives;
    for (const QString &alternative : pattern.split(QLatin1Char('|'))) {
        QStringList parts;
        qsizetype at = 0;
        while (at < alternative.size()) {
            const auto m = run.match(alternative, at, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const int least = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
                const int most = m.captured(3).isEmpty() ? least : m.captured(4).toInt();
                const QString words = Run(m.captured(1), least, most);
                if (words.isEmpty()) return {};
                parts << words;
                at = m.capturedEnd();
                continue;
            }
            const auto w = word.match(alternative, at, QRegularExpression::NormalMatch,
                                      QRegularExpression::AnchorAtOffsetMatchOption);
            if (!w.hasMatch()) return {};
            parts << QLatin1Char('"') + w.captured() + QLatin1Char('"');
            at = w.capturedEnd();
        }
        alternatives << parts.join(QStringLiteral(" e "));
    }
    return alternatives.join(QStringLiteral(" ou "));
}

// What a step that refuses `value` asks, in words: its lengths, its list, its pattern, or else the
// layout's own words for the type or the element.
QString StepInWords(const LayoutTypes::Facets &f, const QString &value, const LayoutTypes::Element &e) {
    const qsizetype size = CodePoints(value);
    if ((f.length && size != *f.length) || (f.minLength && size < *f.minLength) ||
        (f.maxLength && size > *f.maxLength))
        return Lengths(f);
    if (!f.enumeration.isEmpty() && !f.enumeration.contains(value) && f.enumeration.size() <= 12)
        return QStringLiteral("valores do leiaute: ") + f.enumeration.join(QStringLiteral(", "));
    if (f.enumeration.isEmpty() || f.enumeration.contains(value)) {
        QStringList words;
        for (const QString &pattern : f.patterns ? f.patterns->texts() : QStringList()) words << PatternInWords(pattern);
        if (!words.contains(QString())) return words.join(QStringLiteral(" ou "));
    }
    if (!e.type->documentation.isEmpty()) return e.type->documentation;
    if (!e.documentation.isEmpty()) return e.documentation;
    return QStringLiteral("fora do tipo do leiaute");
}

void Occurrences(const xmlNode *node, int &minOccurs, int &maxOccurs) {
    const QString least = Attribute(node, "minOccurs");
    const QString most = Attribute(node, "maxOccurs");
    minOccurs = least.isEmpty() ? 1 : least.toInt();
    maxOccurs = most.isEmpty() ? 1 : most == QLatin1String("unbounded") ? -1 : most.toInt();
}

// What the parts of a sequence or choice tell of it: the names that can begin it, and whether it
// may be left out.
void Derive(LayoutTypes::Particle &p) {
    using Kind = LayoutTypes::Particle::Kind;
    if (p.kind == Kind::Element) {
        p.first = {p.element};
        p.optional = p.minOccurs == 0 || p.element->foreign;
        return;
    }
    bool optional = p.kind == Kind::Sequence;
    for (const LayoutTypes::Particle &part : p.parts) {
        if (p.kind == Kind::Choice) {
            p.first.insert(p.first.end(), part.first.begin(), part.first.end());
            optional = optional || part.optional;
            continue;
        }
        if (optional) p.first.insert(p.first.end(), part.first.begin(), part.first.end());
        optional = optional && part.optional;
    }
    p.optional = p.minOccurs == 0 || optional;
}

}  // namespace

// Reads the schema's declarations from the NFe down, resolving the named types of all its files.
class LayoutReader {
public:
    explicit LayoutReader(LayoutTypes &types) : types_(types) {}

    void read(const QStringList &resources, const QString &rootType, const QString &rootName) {
        for (const QString &resource : resources) {
            QFile file(resource);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("layout schema missing: " + resource.toStdString());
            const QByteArray bytes = file.readAll();
            Document document(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                                            XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT),
                              &xmlFreeDoc);
            if (!document) throw std::runtime_error("layout schema not read: " + resource.toStdString());
            for (const xmlNode *declaration : Children(xmlDocGetRootElement(document.get()))) {
                const QString name = Attribute(declaration, "name");
                if (Is(declaration, "simpleType")) simpleNodes_.insert(name, declaration);
                if (Is(declaration, "complexType")) complexNodes_.insert(name, declaration);
            }
            documents_.push_back(std::move(document));
        }
        const xmlNode *root = complexNodes_.value(rootType);
        if (!root) throw std::runtime_error("layout root type missing: " + rootType.toStdString());
        LayoutTypes::Element &element = store(rootName, rootName);
        element.documentation = Documentation(root);
        types_.root_ = &element;
        declare(element);
        group(root, element, 0);
    }

private:
    std::shared_ptr<const LayoutTypes::SimpleType> named(const QString &qualified) {
        if (BuiltIn(qualified)) return std::make_shared<LayoutTypes::SimpleType>();
        const QString name = LocalName(qualified);
        if (const auto known = namedTypes_.value(name)) return known;
        const xmlNode *node = simpleNodes_.value(name);
        if (!node) return nullptr;
        auto type = compile(node);
        type->name = name;
        namedTypes_.insert(name, type);
        return type;
    }

    std::shared_ptr<LayoutTypes::SimpleType> compile(const xmlNode *simpleType) {
        auto type = std::make_shared<LayoutTypes::SimpleType>();
        type->documentation = Documentation(simpleType);
        const xmlNode *restriction = Child(simpleType, "restriction");
        if (!restriction) throw std::runtime_error("layout type without restriction");
        const QString base = Attribute(restriction, "base");
        if (!BuiltIn(base)) {
            const auto inherited = named(base);
            if (!inherited) throw std::runtime_error("layout base type missing: " + base.toStdString());
            type->steps = inherited->steps;
        }
        LayoutTypes::Facets facets;
        QStringList patterns;
        bool any = false;
        for (const xmlNode *facet : Children(restriction)) {
            const QString value = Attribute(facet, "value");
            any = any || !Is(facet, "whiteSpace");
            if (Is(facet, "pattern")) patterns.append(value);
            if (Is(facet, "enumeration")) {
                facets.enumeration.append(value);
                facets.enumerationUtf8.append(value.toUtf8());
            }
            if (Is(facet, "length")) facets.length = value.toInt();
            if (Is(facet, "minLength")) facets.minLength = value.toInt();
            if (Is(facet, "maxLength")) facets.maxLength = value.toInt();
        }
        if (!patterns.isEmpty()) facets.patterns = std::make_shared<const LayoutPatterns>(patterns);
        if (any) type->steps.append(facets);
        return type;
    }

    LayoutTypes::Element &store(const QString &path, const QString &name) {
        LayoutTypes::Element &e = types_.declarations_.emplace_back();
        e.path = path;
        e.name = name.toUtf8();
        e.ns = NFE_NAMESPACE;
        return e;
    }

    void declare(const LayoutTypes::Element &element) {
        // The same element in another branch of a choice: the first declaration answers for the path.
        if (types_.elements_.contains(element.path)) return;
        types_.elements_.insert(element.path, &element);
        types_.order_.append(element.path);
    }

    // The content of a complex type: its elements (in sequences and choices) and attributes.
    void group(const xmlNode *complexType, LayoutTypes::Element &owner, int depth) {
        if (depth > 40) throw std::runtime_error("layout nested too deep at " + owner.path.toStdString());
        for (const xmlNode *c : Children(complexType)) {
            if (Is(c, "sequence") || Is(c, "choice"))
                owner.content = std::make_shared<LayoutTypes::Particle>(model(c, owner.path, depth));
            if (Is(c, "attribute")) owner.attributes.push_back(attribute(c, owner.path));
        }
    }

    LayoutTypes::Particle model(const xmlNode *node, const QString &path, int depth) {
        LayoutTypes::Particle p;
        p.kind = Is(node, "choice") ? LayoutTypes::Particle::Kind::Choice : LayoutTypes::Particle::Kind::Sequence;
        Occurrences(node, p.minOccurs, p.maxOccurs);
        for (const xmlNode *c : Children(node)) {
            if (Is(c, "sequence") || Is(c, "choice")) p.parts.push_back(model(c, path, depth));
            if (Is(c, "element")) p.parts.push_back(elementParticle(c, path, depth));
        }
        Derive(p);
        return p;
    }

    LayoutTypes::Particle elementParticle(const xmlNode *node, const QString &parent, int depth) {
        LayoutTypes::Particle p;
        Occurrences(node, p.minOccurs, p.maxOccurs);
        p.element = Attribute(node, "name").isEmpty() ? reference(node, parent) : &element(node, parent, depth);
        Derive(p);
        return p;
    }

    // The signature, the only element the layout takes from another schema.
    const LayoutTypes::Element *reference(const xmlNode *node, const QString &parent) {
        const QString name = LocalName(Attribute(node, "ref"));
        LayoutTypes::Element &e = store(parent + QLatin1Char('/') + name, name);
        e.ns = XMLDSIG_NAMESPACE;
        e.foreign = true;
        Occurrences(node, e.minOccurs, e.maxOccurs);
        return &e;
    }

    LayoutTypes::Element &element(const xmlNode *node, const QString &parent, int depth) {
        const QString name = Attribute(node, "name");
        LayoutTypes::Element &e = store(parent + QLatin1Char('/') + name, name);
        e.documentation = Documentation(node);
        Occurrences(node, e.minOccurs, e.maxOccurs);
        const QString typeName = Attribute(node, "type");
        const xmlNode *complex =
            typeName.isEmpty() ? Child(node, "complexType") : complexNodes_.value(LocalName(typeName));
        if (!typeName.isEmpty() && !complex) {
            e.type = named(typeName);
            if (!e.type) throw std::runtime_error("layout type missing: " + typeName.toStdString());
        } else if (const xmlNode *simple = Child(node, "simpleType")) {
            e.type = compile(simple);
        }
        declare(e);
        if (complex) group(complex, e, depth + 1);
        return e;
    }

    const LayoutTypes::Element *attribute(const xmlNode *node, const QString &parent) {
        const QString name = Attribute(node, "name");
        LayoutTypes::Element &a = store(parent + QStringLiteral("/@") + name, name);
        a.ns = nullptr;
        a.documentation = Documentation(node);
        a.minOccurs = Attribute(node, "use") == QLatin1String("required") ? 1 : 0;
        const QString typeName = Attribute(node, "type");
        if (!typeName.isEmpty()) {
            a.type = named(typeName);
        } else if (const xmlNode *simple = Child(node, "simpleType")) {
            a.type = compile(simple);
        }
        if (!a.type) a.type = std::make_shared<LayoutTypes::SimpleType>();
        declare(a);
        return &a;
    }

    LayoutTypes &types_;
    std::vector<Document> documents_;
    QHash<QString, const xmlNode *> simpleNodes_, complexNodes_;
    QHash<QString, std::shared_ptr<const LayoutTypes::SimpleType>> namedTypes_;
};

LayoutTypes::LayoutTypes(const QStringList &resources, const QString &rootType, const QString &rootName) {
    LayoutReader(*this).read(resources, rootType, rootName);
}

const LayoutTypes &LayoutTypes::nfe(Leiaute leiaute) {
    // Each layout's package is read once, the first time it is asked for; a layout's type files
    // (its own basic types, and in 4.00 those shared by the authority's documents) come first.
    static std::map<Leiaute, std::unique_ptr<LayoutTypes>> lidos;
    static std::mutex guarda;
    const std::lock_guard<std::mutex> trava(guarda);
    std::unique_ptr<LayoutTypes> &lido = lidos[leiaute];
    if (!lido)
        lido.reset(new LayoutTypes(RegistroDoLeiaute(leiaute).esquemas, QStringLiteral("TNFe"), QStringLiteral("NFe")));
    return *lido;
}

const LayoutTypes::Element *LayoutTypes::element(const QString &path) const { return elements_.value(path); }

QString LayoutTypes::refusal(const QString &path, const QString &value) const {
    const Element *e = element(path);
    if (!e) return QStringLiteral("o leiaute não declara %1").arg(path);
    if (!e->type) return QStringLiteral("%1 é um grupo do leiaute, não um valor").arg(path);
    for (const Facets &step : e->type->steps) {
        if (Accepts(step, value)) continue;
        QStringList words;
        if (!e->documentation.isEmpty()) words << e->documentation;
        if (!e->type->name.isEmpty())
            words << e->type->name +
                         (e->type->documentation.isEmpty() ? QString() : QStringLiteral(": ") + e->type->documentation);
        if (!step.enumeration.isEmpty() && step.enumeration.size() <= 12)
            words << QStringLiteral("valores do leiaute: ") + step.enumeration.join(QStringLiteral(", "));
        return words.isEmpty() ? QStringLiteral("fora do tipo do leiaute") : words.join(QStringLiteral("; "));
    }
    return {};
}

QString LayoutTypes::rule(const Element &e, const QString &value) {
    if (!e.type) return {};
    for (const Facets &step : e.type->steps) {
        if (Accepts(step, value)) continue;
        // A value left empty: how long it must be says more than the pattern of the generic text.
        if (value.isEmpty()) {
            for (const Facets &lengths : e.type->steps) {
                if (lengths.length.value_or(0) > 0 || lengths.minLength.value_or(0) > 0) return Lengths(lengths);
            }
        }
        return StepInWords(step, value, e);
    }
    return {};
}

bool LayoutTypes::accepts(const Element &e, QByteArrayView utf8) {
    if (!e.type) return false;
    for (const Facets &step : e.type->steps) {
        if (!Accepts(step, utf8)) return false;
    }
    return true;
}

int LayoutTypes::maxOccurs(const QString &path) const {
    const Element *e = element(path);
    return e ? e->maxOccurs : 0;
}
