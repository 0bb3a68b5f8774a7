// The binding classes against the authority's schemas, the one check of the model's members: from the
// member descriptors of the classes, walked from NFe down along the bound classes, and from each
// layout's schema (3.10 and 4.00) read as plain XML, every class must bind the element and attribute
// names of its schema type, with their letter case, in schema order, single or repeated as the schema
// has them, text or group, in the right namespace, and be named after its type (a list of text items
// after its element). One class binds both layouts: a member that only the other layout's schema has
// there is no fault, and every class is reached from NFe in one layout or the other.
#include "nfe_model/nfe_v310.h"
#include "tests/support/schema_validation.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QtTest>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

namespace {

constexpr char XS_NAMESPACE[] = "http://www.w3.org/2001/XMLSchema";

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
QString Q(const xmlChar *s) { return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString(); }

QString Attr(xmlNode *node, const char *name) {
    xmlChar *value = xmlGetNoNsProp(node, X(name));
    QString text = Q(value);
    xmlFree(value);
    return text;
}

bool IsXs(const xmlNode *node, const char *localName) {
    return node->type == XML_ELEMENT_NODE && node->ns && xmlStrEqual(node->ns->href, X(XS_NAMESPACE)) &&
           (!localName || xmlStrEqual(node->name, X(localName)));
}

QString Key(const QString &ns, const QString &name) { return QLatin1Char('{') + ns + QLatin1Char('}') + name; }

// --- the schema, read as plain XML ----------------------------------------------------------------

// One element the content model of a type allows, with the repetition of every group around it.
struct Particle {
    QString name;
    QString ns;
    bool repeated = false;
    bool complex = false;
    xmlNode *type = nullptr;  // the complexType that defines the element's content
    QString typeName;         // that type's name; empty for a type declared inside the element
};

struct Content {
    QStringList attributes;
    std::vector<Particle> elements;  // in document order, the alternatives of a choice side by side
};

class Schema {
public:
    Schema() = default;
    Schema(const Schema &) = delete;
    Schema &operator=(const Schema &) = delete;
    ~Schema() {
        for (xmlDoc *doc : docs_) xmlFreeDoc(doc);
    }

    // Reads a schema file and every file it includes or imports.
    bool Load(const QString &fileName) {
        const QString path = QFileInfo(fileName).canonicalFilePath();
        if (path.isEmpty()) return fail(QStringLiteral("schema file %1 not found").arg(fileName));
        if (loaded_.contains(path)) return true;
        loaded_.insert(path);
        xmlDoc *doc = xmlReadFile(QFile::encodeName(path).constData(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        if (!doc) return fail(QStringLiteral("schema file %1 is not well-formed").arg(path));
        docs_.push_back(doc);
        xmlNode *root = xmlDocGetRootElement(doc);
        const QString target = Attr(root, "targetNamespace");
        if (Attr(root, "elementFormDefault") != QLatin1String("qualified"))
            return fail(QStringLiteral("%1: local elements are not qualified").arg(path));
        targetNamespaces_.insert(doc, target);
        for (xmlNode *c = root->children; c; c = c->next) {
            if (IsXs(c, "include") || IsXs(c, "import")) {
                if (!Load(QFileInfo(path).dir().filePath(Attr(c, "schemaLocation")))) return false;
            } else if (IsXs(c, "complexType")) {
                complexTypes_.insert(Key(target, Attr(c, "name")), c);
            } else if (IsXs(c, "element")) {
                elements_.insert(Key(target, Attr(c, "name")), c);
            }
        }
        return true;
    }

    QString error() const { return error_; }

    // The global element `name` of namespace `ns` as a particle.
    std::optional<Particle> GlobalElement(const QString &ns, const QString &name, QStringList *problems) const {
        xmlNode *decl = elements_.value(Key(ns, name));
        if (!decl) return std::nullopt;
        return Declared(decl, false, problems);
    }

    Content Describe(xmlNode *complexType, QStringList *problems) const {
        Content content;
        for (xmlNode *c = complexType->children; c; c = c->next) {
            if (IsXs(c, "sequence") || IsXs(c, "choice") || IsXs(c, "all")) {
                Group(c, false, &content, problems);
            } else if (IsXs(c, "attribute")) {
                content.attributes << Attr(c, "name");
            } else if (IsXs(c, "simpleContent")) {
                for (xmlNode *d = c->children; d; d = d->next)
                    if (IsXs(d, "extension") || IsXs(d, "restriction"))
                        for (xmlNode *a = d->children; a; a = a->next)
                            if (IsXs(a, "attribute")) content.attributes << Attr(a, "name");
            } else if (!IsXs(c, "annotation")) {
                *problems << QStringLiteral("schema construct %1 in type %2 is not read by this check")
                                 .arg(Q(c->name), Attr(complexType, "name"));
            }
        }
        return content;
    }

private:
    bool fail(const QString &message) {
        error_ = message;
        return false;
    }

    static bool Repeats(xmlNode *node) {
        const QString max = Attr(node, "maxOccurs");
        return max == QLatin1String("unbounded") || max.toInt() > 1;
    }

    // Resolves a QName written in `context` to {namespace, local name}.
    static std::pair<QString, QString> Resolve(xmlNode *context, const QString &qname) {
        const qsizetype colon = qname.indexOf(QLatin1Char(':'));
        const QByteArray prefix = colon < 0 ? QByteArray() : qname.left(colon).toUtf8();
        xmlNs *ns = xmlSearchNs(context->doc, context, prefix.isEmpty() ? nullptr : X(prefix.constData()));
        return {ns ? Q(ns->href) : QString(), colon < 0 ? qname : qname.mid(colon + 1)};
    }

    void Group(xmlNode *group, bool repeated, Content *content, QStringList *problems) const {
        repeated = repeated || Repeats(group);
        for (xmlNode *c = group->children; c; c = c->next) {
            if (IsXs(c, "element")) {
                content->elements.push_back(Declared(c, repeated, problems));
            } else if (IsXs(c, "sequence") || IsXs(c, "choice")) {
                Group(c, repeated, content, problems);
            } else if (!IsXs(c, "annotation")) {
                *problems << QStringLiteral("schema construct %1 is not read by this check").arg(Q(c->name));
            }
        }
    }

    Particle Declared(xmlNode *decl, bool repeated, QStringList *problems) const {
        Particle p;
        p.repeated = repeated || Repeats(decl);
        const QString ref = Attr(decl, "ref");
        if (!ref.isEmpty()) {
            const auto [ns, name] = Resolve(decl, ref);
            xmlNode *global = elements_.value(Key(ns, name));
            if (!global) {
                *problems << QStringLiteral("schema element %1 not found").arg(ref);
                return p;
            }
            Particle target = Declared(global, false, problems);
            target.repeated = p.repeated;
            return target;
        }
        p.name = Attr(decl, "name");
        p.ns = targetNamespaces_.value(decl->doc);
        const QString type = Attr(decl, "type");
        if (!type.isEmpty()) {
            const auto [ns, name] = Resolve(decl, type);
            if (xmlNode *complexType = complexTypes_.value(Key(ns, name))) {
                p.complex = true;
                p.type = complexType;
                p.typeName = name;
            }
            return p;
        }
        for (xmlNode *c = decl->children; c; c = c->next) {
            if (IsXs(c, "complexType")) {
                p.complex = true;
                p.type = c;
            }
        }
        return p;
    }

    std::vector<xmlDoc *> docs_;
    QSet<QString> loaded_;
    QHash<xmlDoc *, QString> targetNamespaces_;
    QHash<QString, xmlNode *> complexTypes_;
    QHash<QString, xmlNode *> elements_;
    QString error_;
};

// --- the places where the binding departs from the schema on purpose ------------------------------

enum class Deviation {
    BoundSingle,      // the schema repeats the element; the binding gives its first one only
    OneMemberForAll,  // the schema gives the element several places; one member serves them all
    ListForSingle,    // the schema has the element once; the list that the other layout repeats serves it
    NotBound,         // the schema has the element; the model does not bind it
};

struct KnownDeviation {
    const char *className;  // without TXML
    const char *member;
    Deviation kind;
    const char *reason;
    const char *layout = nullptr;  // the layout whose schema it departs from ("4.00"); nullptr: both
};

// The alternatives of a choice are bound side by side, each with its own accessors, in schema order:
// the check reads a choice like a sequence of its alternatives, so they need no entry here.
std::vector<KnownDeviation> ModelDeviations() {
    std::vector<KnownDeviation> deviations{
        {"InfNFe", "autXML", Deviation::BoundSingle,
         "authorised readers: one is bound, further ones are reached as plain nodes"},
        {"InfAdic", "obsCont", Deviation::BoundSingle, "taxpayer remarks: the first one is bound"},
        {"InfAdic", "obsFisco", Deviation::BoundSingle, "remarks to the tax office: the first one is bound"},
        {"InfAdic", "procRef", Deviation::BoundSingle, "referenced processes: the first one is bound"},
        {"Cana", "deduc", Deviation::BoundSingle, "sugar cane deductions: the first one is bound"},
        {"Imposto", "IPI", Deviation::OneMemberForAll,
         "IPI stands beside ICMS and II or beside ISSQN; one member of the same class serves both places"},
        {"InfNFe", "pag", Deviation::ListForSingle, "4.00 has one pag, with its means as detPag items", "4.00"},
        {"Prod", "med", Deviation::ListForSingle, "4.00 has one med; its batches are in rastro", "4.00"},
    };
    // What layout 4.00 has that the program neither writes nor reads: the groups of the 2026 tax
    // reform (IBS, CBS, IS) and those of other kinds of business than the program's.
    const auto notBound = [&](const char *className, std::initializer_list<const char *> members, const char *reason) {
        for (const char *member : members) deviations.push_back({className, member, Deviation::NotBound, reason, "4.00"});
    };
    const char *reform = "a group or field of the 2026 tax reform (IBS, CBS, IS)";
    notBound("Ide", {"dPrevEntrega", "cMunFGIBS", "tpNFDebito", "tpNFCredito", "gCompraGov", "gPagAntecipado"}, reform);
    notBound("NFref", {"refNFeSig"}, reform);
    notBound("Prod", {"gCred", "tpCredPresIBSZFM", "indBemMovelUsado"}, reform);
    notBound("Det", {"vItem", "DFeReferenciado"}, reform);
    notBound("Imposto", {"IS", "IBSCBS"}, reform);
    notBound("Total", {"ISTot", "IBSCBSTot", "vNFTot"}, reform);
    notBound("Det", {"obsItem"}, "remarks of one item: the program has no field for them");
    notBound("Prod", {"infProdNFF", "infProdEmb"}, "the invoice of the fisco's own issue and the packaging of agricultural products");
    notBound("Comb", {"origComb"}, "the origin of fuel");
    notBound("ICMS", {"ICMS02", "ICMS15", "ICMS53", "ICMS61"}, "the single-phase ICMS of fuels");
    notBound("InfNFe", {"infSolicNFF", "agropecuario", "infPAA"},
             "the invoice of the fisco's own issue, agricultural products and the food acquisition programme");
    return deviations;
}

// --- the check ------------------------------------------------------------------------------------

QString FormName(XmlMemberForm form) {
    switch (form) {
        case XmlMemberForm::Attribute:
            return QStringLiteral("attribute");
        case XmlMemberForm::TextElement:
            return QStringLiteral("text element");
        case XmlMemberForm::Element:
            return QStringLiteral("element");
        case XmlMemberForm::RepeatedElement:
            return QStringLiteral("repeated element");
        case XmlMemberForm::RepeatedText:
            return QStringLiteral("repeated text element");
    }
    return {};
}

XmlMemberForm ExpectedForm(const Particle &p) {
    if (p.complex) return p.repeated ? XmlMemberForm::RepeatedElement : XmlMemberForm::Element;
    return p.repeated ? XmlMemberForm::RepeatedText : XmlMemberForm::TextElement;
}

QString ClassNameFor(const Particle &p) {
    if (!p.typeName.isEmpty()) return p.typeName;
    return p.name.left(1).toUpper() + p.name.mid(1);
}

// The names of the elements and attributes of each class's schema type, by class.
using NamesByClass = QHash<QString, QSet<QString>>;

struct CheckInput {
    std::vector<const XmlClassInfo *> classes;
    QString rootNamespace;
    QString rootElement;
    std::vector<KnownDeviation> deviations;
    // The members of each class that the other layout's schema has: bound, they are no fault here.
    NamesByClass otherLayout = {};
    // Whether a class that this schema does not reach is a fault (it may be the other layout's).
    bool everyClassReached = true;
};

class ConformanceCheck {
public:
    ConformanceCheck(const Schema &schema, const CheckInput &input) : schema_(schema), in_(input) {
        for (const XmlClassInfo *info : in_.classes) byName_.insert(QString::fromLatin1(info->className).mid(4), info);
    }

    QStringList run() {
        const auto root = schema_.GlobalElement(in_.rootNamespace, in_.rootElement, &problems_);
        if (!root) return {QStringLiteral("schema element %1 not found").arg(in_.rootElement)};
        CheckClass(ClassNameFor(*root), *root, root->name);
        for (const XmlClassInfo *info : in_.classes) {
            const QString name = QString::fromLatin1(info->className).mid(4);
            if (in_.everyClassReached && !reached_.contains(name))
                problems_ << QStringLiteral("TXML%1 is bound to no element reached from %2").arg(name, in_.rootElement);
        }
        for (const KnownDeviation &d : in_.deviations) {
            const QString owner = QString::fromLatin1(d.className);
            if (reached_.contains(owner) && !applied_.contains(&d))
                problems_ << QStringLiteral("known deviation %1.%2 (%3) no longer applies")
                                 .arg(owner, QLatin1String(d.member), QLatin1String(d.reason));
        }
        return problems_;
    }

    const QSet<QString> &reached() const { return reached_; }
    const NamesByClass &names() const { return names_; }

private:
    void CheckClass(const QString &className, const Particle &p, const QString &path) {
        if (className != ClassNameFor(p))
            problems_ << QStringLiteral("%1: bound to TXML%2, its schema type gives TXML%3")
                             .arg(path, className, ClassNameFor(p));
        const QString identity = p.typeName.isEmpty() ? QStringLiteral("the type declared in %1").arg(path)
                                                      : QStringLiteral("type %1").arg(p.typeName);
        if (identities_.contains(className)) {
            if (identities_.value(className) != identity)
                problems_ << QStringLiteral("TXML%1 binds two schema types: %2 and %3")
                                 .arg(className, identities_.value(className), identity);
            return;
        }
        identities_.insert(className, identity);
        reached_.insert(className);
        const XmlClassInfo *info = byName_.value(className);
        if (!info) {
            problems_ << QStringLiteral("%1: no descriptor of TXML%2").arg(path, className);
            return;
        }

        if (!p.type) {
            problems_ << QStringLiteral("%1: the schema gives this element no content type").arg(path);
            return;
        }
        Content content = schema_.Describe(p.type, &problems_);
        QSet<QString> &names = names_[className];
        for (const QString &a : content.attributes) names.insert(a);
        for (const Particle &e : content.elements) names.insert(e.name);
        ApplyDeviations(className, &content, path);

        QStringList attributes;
        QStringList elements;
        std::vector<const XmlMemberInfo *> elementMembers;
        bool elementSeen = false;
        const QSet<QString> otherLayout = in_.otherLayout.value(className);
        for (const XmlMemberInfo &m : info->members) {
            const QString name = QString::fromLatin1(m.name);
            if (otherLayout.contains(name) && !names.contains(name)) continue;
            if (m.form == XmlMemberForm::Attribute) {
                if (elementSeen)
                    problems_ << QStringLiteral("%1: attribute %2 stands after an element member").arg(path, name);
                attributes << name;
            } else {
                elementSeen = true;
                elements << name;
                elementMembers.push_back(&m);
            }
        }
        if (info->itemTag && !elements.contains(QString::fromLatin1(info->itemTag)))
            problems_ << QStringLiteral("%1: item tag %2 is no member").arg(path, QLatin1String(info->itemTag));

        CompareNames(path, QStringLiteral("attribute"), attributes, content.attributes);
        QStringList schemaElements;
        for (const Particle &e : content.elements) schemaElements << e.name;
        CompareNames(path, QStringLiteral("element"), elements, schemaElements);

        for (const XmlMemberInfo *m : elementMembers) {
            const QString name = QString::fromLatin1(m->name);
            const auto found = std::find_if(content.elements.begin(), content.elements.end(),
                                            [&](const Particle &e) { return e.name == name; });
            if (found == content.elements.end()) continue;
            const QString childPath = path + QLatin1Char('/') + name;
            const QString ns = m->ns ? QString::fromLatin1(m->ns) : p.ns;
            if (ns != found->ns)
                problems_
                    << QStringLiteral("%1: bound in namespace %2, the schema has %3").arg(childPath, ns, found->ns);
            const XmlMemberForm expected = ExpectedForm(*found);
            if (m->form != expected) {
                problems_ << QStringLiteral("%1: bound as %2; the schema has it as %3")
                                 .arg(childPath, FormName(m->form), FormName(expected));
                continue;
            }
            if (expected == XmlMemberForm::Element || expected == XmlMemberForm::RepeatedElement)
                CheckClass(QString::fromLatin1(m->typeName), *found, childPath);
            // A class that is itself the list of its text items (TransformType) names no list class.
            const QString listClass = QString::fromLatin1(m->typeName);
            if (expected == XmlMemberForm::RepeatedText && listClass != className &&
                listClass != ClassNameFor(*found) + QLatin1String("List"))
                problems_ << QStringLiteral("%1: text list TXML%2, its element gives TXML%3List")
                                 .arg(childPath, listClass, ClassNameFor(*found));
        }
    }

    void ApplyDeviations(const QString &className, Content *content, const QString &path) {
        for (const KnownDeviation &d : in_.deviations) {
            if (className != QLatin1String(d.className)) continue;
            const QString member = QString::fromLatin1(d.member);
            std::vector<size_t> places;
            for (size_t i = 0; i < content->elements.size(); ++i)
                if (content->elements[i].name == member) places.push_back(i);
            if (d.kind == Deviation::BoundSingle && places.size() == 1 && content->elements[places[0]].repeated) {
                content->elements[places[0]].repeated = false;
                applied_.insert(&d);
            } else if (d.kind == Deviation::ListForSingle && places.size() == 1 &&
                       !content->elements[places[0]].repeated) {
                content->elements[places[0]].repeated = true;
                applied_.insert(&d);
            } else if (d.kind == Deviation::NotBound && !places.empty()) {
                for (size_t i = places.size(); i > 0; --i)
                    content->elements.erase(content->elements.begin() + static_cast<std::ptrdiff_t>(places[i - 1]));
                applied_.insert(&d);
            } else if (d.kind == Deviation::OneMemberForAll && places.size() > 1) {
                for (size_t i = places.size() - 1; i > 0; --i) {
                    const Particle &other = content->elements[places[i]];
                    if (other.typeName.isEmpty() || other.typeName != content->elements[places[0]].typeName)
                        problems_ << QStringLiteral("%1/%2: its places have different types").arg(path, member);
                    content->elements.erase(content->elements.begin() + static_cast<std::ptrdiff_t>(places[i]));
                }
                applied_.insert(&d);
            }
        }
    }

    void CompareNames(const QString &path, const QString &kind, const QStringList &bound, const QStringList &schema) {
        QStringList common;
        QStringList distinct = bound;
        distinct.removeDuplicates();
        for (const QString &name : distinct) {
            if (schema.contains(name)) {
                if (!common.contains(name)) common << name;
                continue;
            }
            const auto other = std::find_if(schema.begin(), schema.end(), [&](const QString &s) {
                return s.compare(name, Qt::CaseInsensitive) == 0 && !bound.contains(s);
            });
            if (other != schema.end())
                problems_ << QStringLiteral("%1: %2 %3 differs in letter case from the schema's %4")
                                 .arg(path, kind, name, *other);
            else
                problems_ << QStringLiteral("%1: %2 %3 is not in the schema").arg(path, kind, name);
        }
        QSet<QString> seen;
        for (const QString &name : bound) {
            if (seen.contains(name)) problems_ << QStringLiteral("%1: %2 %3 is bound twice").arg(path, kind, name);
            seen.insert(name);
        }
        QStringList schemaOrder;
        for (const QString &name : schema) {
            if (bound.contains(name)) {
                if (!schemaOrder.contains(name)) schemaOrder << name;
                continue;
            }
            const bool caseOnly = std::any_of(bound.begin(), bound.end(), [&](const QString &b) {
                return b.compare(name, Qt::CaseInsensitive) == 0 && !schema.contains(b);
            });
            if (!caseOnly) problems_ << QStringLiteral("%1: %2 %3 of the schema is not bound").arg(path, kind, name);
        }
        if (common != schemaOrder)
            problems_ << QStringLiteral("%1: %2s bound in the order %3, the schema's order is %4")
                             .arg(path, kind, common.join(QLatin1String(", ")), schemaOrder.join(QLatin1String(", ")));
    }

    const Schema &schema_;
    const CheckInput &in_;
    QHash<QString, const XmlClassInfo *> byName_;
    QHash<QString, QString> identities_;
    QSet<QString> reached_;
    QSet<const KnownDeviation *> applied_;
    QStringList problems_;
    NamesByClass names_;
};

// --- descriptors written as text, for checking the check ----------------------------------------

// "TRaiz = A:versao T:nome L:grupo:Grupo | Grupo = T:valor"
class Descriptors {
public:
    explicit Descriptors(const QString &text) {
        for (const QString &classText : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const QStringList sides = classText.split(QLatin1Char('='));
            auto info = std::make_unique<XmlClassInfo>();
            info->className = Keep(QStringLiteral("TXML") + sides[0].trimmed());
            for (const QString &member : sides[1].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QStringList parts = member.split(QLatin1Char(':'));
                static const QHash<QString, XmlMemberForm> forms{{QStringLiteral("A"), XmlMemberForm::Attribute},
                                                                 {QStringLiteral("T"), XmlMemberForm::TextElement},
                                                                 {QStringLiteral("E"), XmlMemberForm::Element},
                                                                 {QStringLiteral("L"), XmlMemberForm::RepeatedElement},
                                                                 {QStringLiteral("S"), XmlMemberForm::RepeatedText}};
                info->members.push_back(
                    {Keep(parts[1]), forms.value(parts[0]), parts.size() > 2 ? Keep(parts[2]) : nullptr, nullptr});
            }
            infos_.push_back(std::move(info));
        }
    }
    std::vector<const XmlClassInfo *> Classes() const {
        std::vector<const XmlClassInfo *> out;
        for (const auto &info : infos_) out.push_back(info.get());
        return out;
    }

private:
    const char *Keep(const QString &text) { return strings_.emplace_back(text.toUtf8()).constData(); }
    std::deque<QByteArray> strings_;
    std::vector<std::unique_ptr<XmlClassInfo>> infos_;
};

const char CONFORMING[] =
    "TRaiz = A:versao T:nome S:codigo:CodigoList T:CNPJ T:CPF L:grupo:Grupo S:nota:NotaList E:origem:TLugar "
    "E:destino:TLugar E:extra:Extra | Grupo = A:n T:valor | TLugar = T:UF | Extra = T:UF";

}  // namespace

class TestConformance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checkFindsEveryKindOfMismatch_data();
    void checkFindsEveryKindOfMismatch();
    void knownDeviationsAreAcceptedAndMustStillApply();
    void membersOfTheOtherLayoutAreNoFault();
    void modelMatchesTheSchema();

private:
    QString checkSchema_;
};

void TestConformance::initTestCase() {
    checkSchema_ = QStringLiteral(QVNFE_FIXTURES_DIR "/conformance_check.xsd");
    QVERIFY(QFile::exists(checkSchema_));
}

void TestConformance::checkFindsEveryKindOfMismatch_data() {
    QTest::addColumn<QString>("descriptors");
    QTest::addColumn<QStringList>("expected");
    const QString ok = QString::fromLatin1(CONFORMING);
    auto with = [&](const char *from, const char *to) {
        return QString(ok).replace(QLatin1String(from), QLatin1String(to));
    };

    QTest::newRow("conforming, choice side by side, shared named type") << ok << QStringList();
    QTest::newRow("letter case") << with("T:nome", "T:Nome")
                                 << QStringList{"raiz: element Nome differs in letter case from the schema's nome"};
    QTest::newRow("order") << with("T:CNPJ T:CPF", "T:CPF T:CNPJ")
                           << QStringList{
                                  "raiz: elements bound in the order nome, codigo, CPF, CNPJ, grupo, nota, origem, "
                                  "destino, extra, the schema's order is nome, codigo, CNPJ, CPF, grupo, nota, "
                                  "origem, destino, extra"};
    QTest::newRow("member missing") << with(" E:destino:TLugar", "")
                                    << QStringList{"raiz: element destino of the schema is not bound"};
    QTest::newRow("member not in the schema")
        << with("T:valor", "T:valor T:outro") << QStringList{"raiz/grupo: element outro is not in the schema"};
    QTest::newRow("bound twice") << with("T:valor", "T:valor T:valor")
                                 << QStringList{"raiz/grupo: element valor is bound twice"};
    QTest::newRow("single for repeated") << with("L:grupo:Grupo", "E:grupo:Grupo")
                                         << QStringList{
                                                "raiz/grupo: bound as element; the schema has it as repeated element",
                                                "TXMLGrupo is bound to no element reached from raiz"};
    QTest::newRow("text list not named after its element")
        << with("S:codigo:CodigoList", "S:codigo:Codigos")
        << QStringList{"raiz/codigo: text list TXMLCodigos, its element gives TXMLCodigoList"};
    QTest::newRow("repetition of the enclosing group")
        << with("S:nota:NotaList", "T:nota")
        << QStringList{"raiz/nota: bound as text element; the schema has it as repeated text element"};
    QTest::newRow("text for group") << with("E:origem:TLugar", "T:origem")
                                    << QStringList{"raiz/origem: bound as text element; the schema has it as element"};
    QTest::newRow("attribute as element") << with("A:versao T:nome", "T:versao T:nome")
                                          << QStringList{"raiz: attribute versao of the schema is not bound",
                                                         "raiz: element versao is not in the schema"};
    QTest::newRow("attribute after elements") << with("Grupo = A:n T:valor", "Grupo = T:valor A:n")
                                              << QStringList{"raiz/grupo: attribute n stands after an element member"};
    QTest::newRow("class not named after its type")
        << with("E:destino:TLugar", "E:destino:Destino") + QStringLiteral(" | Destino = T:UF")
        << QStringList{"raiz/destino: bound to TXMLDestino, its schema type gives TXMLTLugar"};
    QTest::newRow("one class for two types")
        << with("E:extra:Extra", "E:extra:TLugar")
        << QStringList{"raiz/extra: bound to TXMLTLugar, its schema type gives TXMLExtra",
                       "TXMLTLugar binds two schema types: type TLugar and the type declared in raiz/extra",
                       "TXMLExtra is bound to no element reached from raiz"};
    QTest::newRow("member of a class further down")
        << with("TLugar = T:UF", "TLugar = T:uf")
        << QStringList{"raiz/origem: element uf differs in letter case from the schema's UF"};
    QTest::newRow("class without descriptor")
        << with(" | Extra = T:UF", "") << QStringList{"raiz/extra: no descriptor of TXMLExtra"};
}

void TestConformance::checkFindsEveryKindOfMismatch() {
    QFETCH(QString, descriptors);
    QFETCH(QStringList, expected);
    Schema schema;
    QVERIFY2(schema.Load(checkSchema_), qPrintable(schema.error()));
    const Descriptors classes(descriptors);
    const CheckInput input{classes.Classes(), QStringLiteral("urn:qvnfe:check"), QStringLiteral("raiz"), {}};
    QCOMPARE(ConformanceCheck(schema, input).run().join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

void TestConformance::knownDeviationsAreAcceptedAndMustStillApply() {
    Schema schema;
    QVERIFY2(schema.Load(checkSchema_), qPrintable(schema.error()));
    const QString ok = QString::fromLatin1(CONFORMING);
    const std::vector<KnownDeviation> deviations{{"TRaiz", "grupo", Deviation::BoundSingle, "first one only"}};

    const Descriptors single(QString(ok).replace(QLatin1String("L:grupo"), QLatin1String("E:grupo")));
    QCOMPARE(ConformanceCheck(schema, {single.Classes(), "urn:qvnfe:check", "raiz", deviations}).run(), QStringList());

    // An element the model leaves out, and a single element bound as the other layout's list.
    const std::vector<KnownDeviation> layoutDeviations{{"TRaiz", "extra", Deviation::NotBound, "not bound"},
                                                       {"TRaiz", "origem", Deviation::ListForSingle, "one list"}};
    const Descriptors departing(QString(ok)
                                    .replace(QLatin1String(" E:extra:Extra | Grupo"), QLatin1String(" | Grupo"))
                                    .replace(QLatin1String(" | Extra = T:UF"), QString())
                                    .replace(QLatin1String("E:origem:TLugar"), QLatin1String("L:origem:TLugar")));
    QCOMPARE(ConformanceCheck(schema, {departing.Classes(), "urn:qvnfe:check", "raiz", layoutDeviations}).run(),
             QStringList());

    const std::vector<KnownDeviation> stale{{"TRaiz", "nome", Deviation::BoundSingle, "not repeated at all"}};
    const Descriptors plain(ok);
    QCOMPARE(ConformanceCheck(schema, {plain.Classes(), "urn:qvnfe:check", "raiz", stale}).run(),
             QStringList{"known deviation TRaiz.nome (not repeated at all) no longer applies"});
}

namespace {

// The deviations that apply to the schema of `layout`.
std::vector<KnownDeviation> DeviationsOf(const QString &layout) {
    std::vector<KnownDeviation> out;
    for (const KnownDeviation &d : ModelDeviations()) {
        if (!d.layout || layout == QLatin1String(d.layout)) out.push_back(d);
    }
    return out;
}

}  // namespace

// A member that the other layout's schema has in the class is no fault; one that neither has is.
void TestConformance::membersOfTheOtherLayoutAreNoFault() {
    Schema schema;
    QVERIFY2(schema.Load(checkSchema_), qPrintable(schema.error()));
    const Descriptors classes(QString::fromLatin1(CONFORMING).replace(QLatin1String("T:valor"),
                                                                      QLatin1String("T:outro T:valor")));
    CheckInput input{classes.Classes(), QStringLiteral("urn:qvnfe:check"), QStringLiteral("raiz"), {}};
    QCOMPARE(ConformanceCheck(schema, input).run(),
             QStringList{"raiz/grupo: element outro is not in the schema"});
    input.otherLayout = {{QStringLiteral("Grupo"), {QStringLiteral("outro")}}};
    QCOMPARE(ConformanceCheck(schema, input).run(), QStringList());
    input.otherLayout = {{QStringLiteral("TLugar"), {QStringLiteral("outro")}}};
    QCOMPARE(ConformanceCheck(schema, input).run(),
             QStringList{"raiz/grupo: element outro is not in the schema"});
}

void TestConformance::modelMatchesTheSchema() {
    NewNFe();  // links the model in, as the program has it
    struct Layout {
        QString version;
        QString file;
        Schema schema;
    };
    Layout layouts[2] = {{QStringLiteral("3.10"), QStringLiteral("/PL_008i2/nfe_v3.10.xsd"), {}},
                         {QStringLiteral("4.00"), QStringLiteral("/PL_010_V1.30/nfe_v4.00.xsd"), {}}};
    NamesByClass names[2];
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(layouts[i].schema.Load(testsupport::SchemasDir() + layouts[i].file),
                 qPrintable(layouts[i].schema.error()));
        CheckInput input{XmlClassRegistry(), QString::fromLatin1(NFE_NAMESPACE), QStringLiteral("NFe"),
                         DeviationsOf(layouts[i].version)};
        input.everyClassReached = false;
        ConformanceCheck names_of(layouts[i].schema, input);
        names_of.run();
        names[i] = names_of.names();
    }
    QStringList mismatches;
    QSet<QString> reached;
    for (int i = 0; i < 2; ++i) {
        CheckInput input{XmlClassRegistry(), QString::fromLatin1(NFE_NAMESPACE), QStringLiteral("NFe"),
                         DeviationsOf(layouts[i].version), names[1 - i], false};
        ConformanceCheck check(layouts[i].schema, input);
        for (const QString &problem : check.run()) mismatches << layouts[i].version + QStringLiteral(": ") + problem;
        reached.unite(check.reached());
    }
    for (const XmlClassInfo *info : XmlClassRegistry()) {
        const QString name = QString::fromLatin1(info->className).mid(4);
        if (!reached.contains(name)) mismatches << QStringLiteral("TXML%1 is bound to no element of either layout").arg(name);
    }
    if (!mismatches.isEmpty()) {
        qWarning().noquote() << mismatches.join(QLatin1Char('\n'));
        QFAIL(qPrintable(QStringLiteral("%1 mismatches with the schemas, listed above").arg(mismatches.size())));
    }
}

QTEST_GUILESS_MAIN(TestConformance)
#include "test_conformance.moc"
