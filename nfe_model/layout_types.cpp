#include "nfe_model/layout_types.h"

#include <QFile>
#include <QHash>

#include <libxml/parser.h>
#include <libxml/tree.h>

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

// A pattern of the schema as a whole-text expression: the schema's expressions match the whole
// value and know no anchors, so a '^' or '$' outside a class is a plain character there.
QRegularExpression Pattern(const QString &xsd) {
    QString pcre;
    bool inClass = false;
    for (qsizetype i = 0; i < xsd.size(); ++i) {
        const QChar c = xsd[i];
        if (c == QLatin1Char('\\') && i + 1 < xsd.size()) {
            pcre += c;
            pcre += xsd[++i];
            continue;
        }
        if (c == QLatin1Char('[')) inClass = true;
        if (c == QLatin1Char(']')) inClass = false;
        if (!inClass && (c == QLatin1Char('^') || c == QLatin1Char('$'))) pcre += QLatin1Char('\\');
        pcre += c;
    }
    QRegularExpression expression(QStringLiteral("\\A(?:") + pcre + QStringLiteral(")\\z"),
                                  QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid())
        throw std::runtime_error("layout pattern not understood: " + xsd.toStdString() + ": " +
                                 expression.errorString().toStdString());
    expression.optimize();
    return expression;
}

qsizetype CodePoints(const QString &value) {
    qsizetype count = 0;
    for (const QChar c : value) {
        if (!c.isLowSurrogate()) ++count;
    }
    return count;
}

bool Accepts(const LayoutTypes::Facets &f, const QString &value) {
    const qsizetype size = CodePoints(value);
    if (f.length && size != *f.length) return false;
    if (f.minLength && size < *f.minLength) return false;
    if (f.maxLength && size > *f.maxLength) return false;
    if (!f.enumeration.isEmpty() && !f.enumeration.contains(value)) return false;
    if (f.patterns.isEmpty()) return true;
    for (const QRegularExpression &p : f.patterns) {
        if (p.match(value).hasMatch()) return true;
    }
    return false;
}

}  // namespace

// Reads the schema's declarations from the NFe down, resolving the named types of both files.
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
                                            XML_PARSE_NONET | XML_PARSE_NOBLANKS),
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
        LayoutTypes::Element element;
        element.documentation = Documentation(root);
        declare(rootName, element);
        group(root, rootName, 0);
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
        bool any = false;
        for (const xmlNode *facet : Children(restriction)) {
            const QString value = Attribute(facet, "value");
            any = any || !Is(facet, "whiteSpace");
            if (Is(facet, "pattern")) facets.patterns.append(Pattern(value));
            if (Is(facet, "enumeration")) facets.enumeration.append(value);
            if (Is(facet, "length")) facets.length = value.toInt();
            if (Is(facet, "minLength")) facets.minLength = value.toInt();
            if (Is(facet, "maxLength")) facets.maxLength = value.toInt();
        }
        if (any) type->steps.append(facets);
        return type;
    }

    void declare(const QString &path, const LayoutTypes::Element &element) {
        if (types_.elements_.contains(path)) return;  // the same element in another branch of a choice
        types_.elements_.insert(path, element);
        types_.order_.append(path);
    }

    // The content of a complex type: its elements (in sequences and choices) and attributes.
    void group(const xmlNode *complexType, const QString &path, int depth) {
        if (depth > 40) throw std::runtime_error("layout nested too deep at " + path.toStdString());
        for (const xmlNode *c : Children(complexType)) {
            if (Is(c, "sequence") || Is(c, "choice")) particles(c, path, depth);
            if (Is(c, "attribute")) attribute(c, path);
        }
    }

    void particles(const xmlNode *model, const QString &path, int depth) {
        for (const xmlNode *c : Children(model)) {
            if (Is(c, "sequence") || Is(c, "choice")) particles(c, path, depth);
            if (Is(c, "element") && !Attribute(c, "name").isEmpty()) element(c, path, depth);
        }
    }

    void element(const xmlNode *node, const QString &parent, int depth) {
        const QString path = parent + QLatin1Char('/') + Attribute(node, "name");
        LayoutTypes::Element e;
        e.documentation = Documentation(node);
        const QString minOccurs = Attribute(node, "minOccurs");
        const QString maxOccurs = Attribute(node, "maxOccurs");
        e.minOccurs = minOccurs.isEmpty() ? 1 : minOccurs.toInt();
        e.maxOccurs = maxOccurs.isEmpty() ? 1 : maxOccurs == QLatin1String("unbounded") ? -1 : maxOccurs.toInt();
        const QString typeName = Attribute(node, "type");
        const xmlNode *complex =
            typeName.isEmpty() ? Child(node, "complexType") : complexNodes_.value(LocalName(typeName));
        if (!typeName.isEmpty() && !complex) {
            e.type = named(typeName);
            if (!e.type) throw std::runtime_error("layout type missing: " + typeName.toStdString());
        } else if (const xmlNode *simple = Child(node, "simpleType")) {
            e.type = compile(simple);
        }
        declare(path, e);
        if (complex) group(complex, path, depth + 1);
    }

    void attribute(const xmlNode *node, const QString &parent) {
        LayoutTypes::Element a;
        a.documentation = Documentation(node);
        a.minOccurs = Attribute(node, "use") == QLatin1String("required") ? 1 : 0;
        const QString typeName = Attribute(node, "type");
        if (!typeName.isEmpty()) {
            a.type = named(typeName);
        } else if (const xmlNode *simple = Child(node, "simpleType")) {
            a.type = compile(simple);
        }
        if (!a.type) a.type = std::make_shared<LayoutTypes::SimpleType>();
        declare(parent + QStringLiteral("/@") + Attribute(node, "name"), a);
    }

    LayoutTypes &types_;
    std::vector<Document> documents_;
    QHash<QString, const xmlNode *> simpleNodes_, complexNodes_;
    QHash<QString, std::shared_ptr<const LayoutTypes::SimpleType>> namedTypes_;
};

const LayoutTypes &LayoutTypes::nfe() {
    static const LayoutTypes types = [] {
        LayoutTypes t;
        LayoutReader(t).read({QStringLiteral(":/qvnfe/leiaute/tiposBasico_v3.10.xsd"),
                              QStringLiteral(":/qvnfe/leiaute/leiauteNFe_v3.10.xsd")},
                             QStringLiteral("TNFe"), QStringLiteral("NFe"));
        return t;
    }();
    return types;
}

const LayoutTypes::Element *LayoutTypes::element(const QString &path) const {
    const auto it = elements_.constFind(path);
    return it == elements_.cend() ? nullptr : &it.value();
}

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

int LayoutTypes::maxOccurs(const QString &path) const {
    const Element *e = element(path);
    return e ? e->maxOccurs : 0;
}
