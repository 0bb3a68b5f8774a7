#include "nfe_model/xml_node.h"

#include "common/atomic_file.h"
#include "nfe_model/xml_writer.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cstring>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/dict.h>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
const char *C(const xmlChar *s) { return reinterpret_cast<const char *>(s); }
QString Q(const xmlChar *s) { return s ? QString::fromUtf8(C(s)) : QString(); }

QString ListIndexError(int index) { return QStringLiteral("List index out of bounds (%1)").arg(index); }

bool IsElement(const xmlNode *n) { return n && n->type == XML_ELEMENT_NODE; }

// The node kinds that are libxml2 node records: only these get node objects. Entity references,
// entity and DTD declarations and the rest have other layouts, which a node object would misread.
bool IsWrappable(const xmlNode *n) {
    switch (n->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            return true;
        default:
            return false;
    }
}

// The child list of a node: only an element's children are nodes of the tree (an entity
// reference's "children" are the entity's declaration).
xmlNode *FirstChild(const xmlNode *n) { return IsElement(n) ? n->children : nullptr; }

QByteArray QualifiedName(const xmlNode *n) {
    QByteArray name(C(n->name));
    if (n->ns && n->ns->prefix) return QByteArray(C(n->ns->prefix)) + ':' + name;
    return name;
}

const xmlChar *NamespaceHref(const xmlNode *n) { return n->ns ? n->ns->href : nullptr; }
QByteArray NamespaceOf(const xmlNode *n) { return QByteArray(C(NamespaceHref(n))); }

// `wanted` equals `name` or `prefix:name`, compared in place.
bool NameMatches(const xmlChar *name, const xmlNs *ns, const char *wanted) {
    if (xmlStrEqual(name, X(wanted))) return true;
    if (!ns || !ns->prefix) return false;
    const int prefixLength = xmlStrlen(ns->prefix);
    return xmlStrncmp(ns->prefix, X(wanted), prefixLength) == 0 && wanted[prefixLength] == ':' &&
           xmlStrEqual(name, X(wanted + prefixLength + 1));
}

bool IsAscii(const xmlChar *s) {
    for (; s && *s; ++s)
        if (*s & 0x80) return false;
    return true;
}

// Namespace names compare without regard to case, non-ASCII letters included.
bool NamespaceMatches(const xmlChar *href, const xmlChar *wanted) {
    if (href == wanted) return true;  // the same declaration, as between an element and its children
    if (!href) href = X("");
    if (xmlStrcasecmp(href, wanted) == 0) return true;
    if (IsAscii(href) && IsAscii(wanted)) return false;
    return QString::fromUtf8(C(href)).compare(QString::fromUtf8(C(wanted)), Qt::CaseInsensitive) == 0;
}

// A member matches by qualified or local name; the namespace counts only when one is required.
bool ElementMatches(const xmlNode *n, const char *tag, const xmlChar *ns) {
    if (!IsElement(n) || !NameMatches(n->name, n->ns, tag)) return false;
    return !ns || !*ns || NamespaceMatches(NamespaceHref(n), ns);
}

bool IsTextLike(const xmlNode *n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

// Only an element has attributes: a text node may hold its text where an element keeps them.
xmlAttr *FindAttribute(const xmlNode *n, const char *name) {
    if (!IsElement(n)) return nullptr;
    for (xmlAttr *a = n->properties; a; a = a->next)
        if (NameMatches(a->name, a->ns, name)) return a;
    return nullptr;
}

// A text as UTF-8 for libxml2: an ASCII text of up to a line's length is copied into the object
// itself, so that the many short values of a document take no allocation of their own.
class Utf8Text {
public:
    explicit Utf8Text(const QString &text) {
        if (text.size() < qsizetype(sizeof ascii_)) {
            qsizetype i = 0;
            for (; i < text.size() && text[i].unicode() != 0 && text[i].unicode() < 0x80; ++i)
                ascii_[i] = char(text[i].unicode());
            if (i == text.size()) {
                ascii_[i] = 0;
                data_ = ascii_;
                size_ = i;
                return;
            }
        }
        other_ = text.toUtf8();
        data_ = other_.constData();
        size_ = other_.size();
    }
    Utf8Text(const Utf8Text &) = delete;
    Utf8Text &operator=(const Utf8Text &) = delete;

    const xmlChar *data() const { return X(data_); }
    int size() const { return int(size_); }

private:
    char ascii_[160];
    QByteArray other_;
    const char *data_ = nullptr;
    qsizetype size_ = 0;
};

// A text node of `doc` holding `text`. A short text is kept once in the document's dictionary, as
// the parser keeps its shortest ones: a document's codes, amounts and dates repeat from item to item.
xmlNode *NewTextNode(xmlDoc *doc, const Utf8Text &text) {
    constexpr int kLongestShared = 24;
    xmlNode *node = nullptr;
    if (doc->dict && text.size() <= kLongestShared) {
        node = xmlNewDocText(doc, nullptr);
        if (node) node->content = const_cast<xmlChar *>(xmlDictLookup(doc->dict, text.data(), text.size()));
    } else {
        node = xmlNewDocTextLen(doc, text.data(), text.size());
    }
    if (!node || !node->content) {
        xmlFreeNode(node);
        throw XmlError(QStringLiteral("Out of memory"));
    }
    return node;
}

void SetAttributeText(xmlNode *n, const char *name, const QString &value) {
    const Utf8Text utf8(value);
    if (xmlAttr *a = FindAttribute(n, name)) {
        xmlFreeNodeList(a->children);
        a->children = a->last = nullptr;
        xmlNode *text = xmlNewDocText(n->doc, utf8.data());
        text->parent = reinterpret_cast<xmlNode *>(a);
        text->doc = n->doc;
        a->children = a->last = text;
        return;
    }
    // xmlNewProp stores the value as a text node: '&' and '<' are not taken as markup.
    xmlNewProp(n, X(name), utf8.data());
}

// Every change of an element's child list made through the node layer is told to the element's
// node object, whose lists keep their items until then.
void ChildrenChanged(xmlNode *element) {
    if (element && IsElement(element) && element->_private)
        static_cast<TXMLNode *>(element->_private)->NoteChildrenChanged();
}

// The single text child of an element, made when it has no child; fails otherwise.
xmlNode *SingleTextChild(xmlNode *element) {
    if (!element->children) {
        xmlNode *text = NewTextNode(element->doc, Utf8Text(QString()));
        xmlAddChild(element, text);
        ChildrenChanged(element);
        return text;
    }
    xmlNode *only = element->children;
    if (only->next || !IsTextLike(only))
        throw XmlError(QStringLiteral("Element \"%1\" does not contain a single text node")
                           .arg(QString::fromUtf8(QualifiedName(element))));
    return only;
}

QString ContentOf(const xmlNode *n) {
    // A text, or an attribute holding one text, is read in place rather than through a copy.
    if (IsTextLike(n)) return Q(n->content);
    if (n->type == XML_ATTRIBUTE_NODE && n->children && !n->children->next && IsTextLike(n->children))
        return Q(n->children->content);
    xmlChar *content = xmlNodeGetContent(n);
    QString value = Q(content);
    xmlFree(content);
    return value;
}

void SetTextContent(xmlNode *text, const QString &value) {
    // On a text node the content is stored as given, never parsed for entities.
    const Utf8Text utf8(value);
    xmlNodeSetContentLen(text, utf8.data(), utf8.size());
}

bool IsBlank(const xmlNode *n) {
    if (n->type != XML_TEXT_NODE) return false;
    for (const xmlChar *p = n->content; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
    return true;
}

// Drops white-space text between elements; a value made only of blanks (an element's one child) stays.
void StripBlankText(xmlNode *parent) {
    bool hasElement = false;
    for (xmlNode *c = parent->children; c; c = c->next)
        if (IsElement(c)) hasElement = true;
    for (xmlNode *c = parent->children; c;) {
        xmlNode *next = c->next;
        if (IsElement(c))
            StripBlankText(c);
        else if (hasElement && IsBlank(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
}

QString SourceLine(const QByteArray &source, int line) {
    if (line <= 0) return {};
    const QList<QByteArray> lines = source.split('\n');
    return line <= lines.size() ? QString::fromUtf8(lines[line - 1]).trimmed().left(40) : QString();
}

QString LoadErrorText(const QString &reason, int line, const QByteArray &source) {
    return QStringLiteral("%1\nLine: %2\n%3").arg(reason).arg(line).arg(SourceLine(source, line));
}

QString ParseErrorText(const xmlError *error, const QByteArray &source) {
    QString reason =
        error && error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("Invalid XML document");
    return LoadErrorText(reason, error ? error->line : 0, source);
}

bool StartsWithDeclaration(const QByteArray &data) {
    if (data.startsWith("\xFF\xFE")) return data.mid(2, 10) == QByteArray("<\0?\0x\0m\0l\0", 10);
    if (data.startsWith("\xFE\xFF")) return data.mid(2, 10) == QByteArray("\0<\0?\0x\0m\0l", 10);
    QByteArray head = data.left(8);
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
    return head.startsWith("<?xml");
}

struct ParserContext {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    int doctypeLine = 0;  // where a document type declaration was met and parsing stopped
    ~ParserContext() { xmlFreeParserCtxt(ctxt); }
};

// NF-e documents and the authority's answers carry no document type declaration. One in a file
// brings entity definitions whose expansion can take any time and memory: parsing stops at it,
// before its internal subset is read.
void RefuseDocumentType(void *context, const xmlChar *, const xmlChar *, const xmlChar *) {
    auto ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto parser = static_cast<ParserContext *>(ctxt->_private);
    parser->doctypeLine = ctxt->input ? ctxt->input->line : 0;
    if (parser->doctypeLine <= 0) parser->doctypeLine = 1;
    xmlStopParser(ctxt);
}

// libxml2 reads the source a chunk at a time, as it parses: no copy of the whole document is made,
// neither by the program nor by libxml2.
int ReadChunk(void *context, char *buffer, int length) {
    const qint64 read = static_cast<QIODevice *>(context)->read(buffer, length);
    return read < 0 ? -1 : int(read);
}

// The whole source again, for the line an error names.
QByteArray Reread(QIODevice &source) { return source.seek(0) ? source.readAll() : QByteArray(); }

std::shared_ptr<IXMLDocument> Parse(QIODevice &source) {
    ParserContext parser;
    if (!parser.ctxt) throw XmlError(QStringLiteral("Out of memory"));
    parser.ctxt->_private = &parser;
    parser.ctxt->sax->internalSubset = RefuseDocumentType;
    const bool declared = StartsWithDeclaration(source.peek(12));
    // No DTD (refused above), no network, and no huge-document relaxation. With no DTD there is no
    // entity to expand: NOENT only makes the parser give namespace names with "&amp;" decoded, as
    // it gives every other attribute value (without it a namespace name keeps "&#38;"). COMPACT
    // keeps a short text inside its node instead of a copy of its own, as xmllint does: most of a
    // document's values are short, and memory touched is what a load costs most.
    const int options =
        XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_COMPACT;
    xmlDocPtr doc = xmlCtxtReadIO(parser.ctxt, ReadChunk, nullptr, &source, nullptr, nullptr, options);
    if (parser.doctypeLine > 0) {
        if (doc) xmlFreeDoc(doc);
        throw XmlError(LoadErrorText(QStringLiteral("A document type declaration (<!DOCTYPE>) is not accepted"),
                                     parser.doctypeLine, Reread(source)));
    }
    if (!doc || !parser.ctxt->wellFormed) {
        const QString text = ParseErrorText(xmlCtxtGetLastError(parser.ctxt), Reread(source));
        if (doc) xmlFreeDoc(doc);
        throw XmlError(text);
    }
    StripBlankText(reinterpret_cast<xmlNode *>(doc));
    return TXMLDocument::Make(doc, declared);
}

std::vector<const XmlClassInfo *> &RegisteredClasses() {
    static std::vector<const XmlClassInfo *> classes;
    return classes;
}

}  // namespace

const std::vector<const XmlClassInfo *> &XmlClassRegistry() { return RegisteredClasses(); }

bool RegisterXmlClass(const XmlClassInfo *info) {
    RegisteredClasses().push_back(info);
    return true;
}

// --- TXMLNode -------------------------------------------------------------------------------------

TXMLNode::TXMLNode(const XmlNodeInit &init) : node_(init.node) {}
TXMLNode::~TXMLNode() = default;

TXMLDocument *TXMLNode::Document() const { return static_cast<TXMLDocument *>(node_->doc->_private); }

TXMLNode *TXMLNode::Create(const XmlNodeInit &init) { return init.document->NewObject<TXMLNode>(init); }

QString TXMLNode::NodeName() const { return QString::fromUtf8(QualifiedName(node_)); }
QString TXMLNode::LocalName() const { return Q(node_->name); }
QString TXMLNode::NamespaceURI() const { return QString::fromUtf8(NamespaceOf(node_)); }
QString TXMLNode::Prefix() const { return (node_->ns && node_->ns->prefix) ? Q(node_->ns->prefix) : QString(); }

bool TXMLNode::IsTextElement() const {
    return IsElement(node_) && node_->children && !node_->children->next && IsTextLike(node_->children);
}

QString TXMLNode::Text() {
    if (!IsElement(node_)) return ContentOf(node_);
    return ContentOf(SingleTextChild(node_));
}

void TXMLNode::SetText(const QString &text) {
    if (!IsElement(node_)) return SetTextContent(node_, text);
    SetTextContent(SingleTextChild(node_), text);
}

QString TXMLNode::NodeValue() { return Text(); }
void TXMLNode::SetNodeValue(const QString &value) { SetText(value); }

bool TXMLNode::HasChildNodes() const { return FirstChild(node_) != nullptr; }

int TXMLNode::ChildNodeCount() const {
    int count = 0;
    for (xmlNode *c = FirstChild(node_); c; c = c->next) ++count;
    return count;
}

std::shared_ptr<IXMLNode> TXMLNode::ChildNode(int index) {
    int i = 0;
    for (xmlNode *c = FirstChild(node_); c; c = c->next, ++i)
        if (i == index) return Handle<IXMLNode>(ObjectFor(c));
    throw XmlError(ListIndexError(index));
}

std::shared_ptr<IXMLNode> TXMLNode::ParentNode() {
    xmlNode *parent = node_->parent;
    if (!parent || !IsElement(parent) || !parent->_private) return nullptr;
    return Handle<IXMLNode>(static_cast<TXMLNode *>(parent->_private));
}

bool TXMLNode::HasAttribute(const QString &name) const {
    return FindAttribute(node_, name.toUtf8().constData()) != nullptr;
}

QString TXMLNode::GetAttribute(const QString &name) const {
    xmlAttr *a = FindAttribute(node_, name.toUtf8().constData());
    return a ? ContentOf(reinterpret_cast<xmlNode *>(a)) : QString();
}

void TXMLNode::SetAttribute(const QString &name, const QString &value) {
    SetAttributeText(node_, name.toUtf8().constData(), value);
}

std::shared_ptr<IXMLDocument> TXMLNode::OwnerDocument() { return Document()->shared_from_this(); }

QByteArray TXMLNode::XML() const {
    QByteArray out;
    WriteXmlNodes(node_, false, &out);
    return out;
}

XmlClassMembers::XmlClassMembers(std::initializer_list<Child> childClasses, std::initializer_list<List> listMembers)
    : lists(listMembers) {
    for (const Child &child : childClasses) {
        const auto same = [&](const Child &known) {
            return qstrcmp(known.tag, child.tag) == 0 && qstrcmp(known.ns, child.ns) == 0 &&
                   (known.ns == nullptr) == (child.ns == nullptr);
        };
        const auto known = std::find_if(children.begin(), children.end(), same);
        if (known != children.end())
            *known = child;
        else
            children.push_back(child);
    }
}

TXMLNodeCollection *TXMLBoundNode::List(const char *member) {
    for (TXMLNodeCollection *list = lists_; list; list = list->previousList_)
        if (qstrcmp(list->ItemTag(), member) == 0) return list;
    const XmlClassMembers *members = ClassMembers();
    if (!members) return nullptr;
    for (const XmlClassMembers::List &list : members->lists) {
        if (qstrcmp(list.member, member) != 0) continue;
        TXMLNodeCollection *made = list.factory(XmlNodeInit{Document(), DomNode()}, this, list.member);
        made->previousList_ = lists_;
        lists_ = made;
        return made;
    }
    return nullptr;
}

TXMLNode *TXMLNode::ObjectFor(xmlNode *child) {
    if (child->_private) return static_cast<TXMLNode *>(child->_private);
    // A list shares its parent's element: the parent's registrations choose the class.
    if (node_->_private && node_->_private != this) return static_cast<TXMLNode *>(node_->_private)->ObjectFor(child);
    if (!IsWrappable(child))
        throw XmlError(QStringLiteral("Unsupported node \"%1\" (type %2)").arg(Q(child->name)).arg(child->type));
    XmlNodeFactory factory = &TXMLNode::Create;
    const XmlClassMembers *members = ClassMembers();
    if (IsElement(child) && members) {
        for (const XmlClassMembers::Child &c : members->children) {
            if (ElementMatches(child, c.tag, c.ns ? X(c.ns) : NamespaceHref(node_))) {
                factory = c.factory;
                break;
            }
        }
    }
    return Document()->Adopt(factory(XmlNodeInit{Document(), child}));
}

xmlNode *TXMLNode::FindChildElement(const char *tag, const char *ns) const {
    const xmlChar *wantedNs = ns ? X(ns) : NamespaceHref(node_);
    for (xmlNode *c = FirstChild(node_); c; c = c->next)
        if (ElementMatches(c, tag, wantedNs)) return c;
    return nullptr;
}

xmlNode *TXMLNode::CreateChildElement(const char *tag, const char *ns) {
    xmlNs *childNs = node_->ns;
    xmlNode *element = nullptr;
    if (ns && !xmlStrEqual(X(ns), NamespaceHref(node_))) {
        childNs = xmlSearchNsByHref(node_->doc, node_, X(ns));
        if (!childNs) {
            // A member of another namespace, not yet declared above: it declares its own default.
            element = xmlNewDocNode(node_->doc, nullptr, X(tag), nullptr);
            xmlSetNs(element, xmlNewNs(element, X(ns), nullptr));
        }
    }
    if (!element) element = xmlNewDocNode(node_->doc, childNs, X(tag), nullptr);
    xmlAddChild(node_, element);
    ChildrenChanged(node_);
    return element;
}

xmlNode *TXMLNode::ChildElement(const char *tag, const char *ns) {
    xmlNode *child = FindChildElement(tag, ns);
    return child ? child : CreateChildElement(tag, ns);
}

TXMLNode *TXMLNode::ChildObject(const char *tag, const char *ns) { return ObjectFor(ChildElement(tag, ns)); }

void TXMLNode::OrderChildElements(const QByteArrayList &order) {
    std::vector<xmlNode *> named;
    for (const QByteArray &name : order) {
        for (xmlNode *c = node_->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, X(name.constData()))) named.push_back(c);
        }
    }
    if (named.empty()) return;
    xmlNode *first = node_->children;
    while (first && first->type != XML_ELEMENT_NODE) first = first->next;
    // Each named element in turn goes after the one before it, the first before every other.
    xmlNode *anterior = nullptr;
    for (xmlNode *n : named) {
        if (n == (anterior ? anterior->next : first)) {
            anterior = n;
            continue;
        }
        xmlUnlinkNode(n);
        if (anterior) {
            xmlAddNextSibling(anterior, n);
        } else if (first) {
            xmlAddPrevSibling(first, n);
        } else {
            xmlAddChild(node_, n);
        }
        if (!anterior) first = n;
        anterior = n;
    }
    ChildrenChanged(node_);
}

QString TXMLNode::AttributeValue(const char *name) {
    if (xmlAttr *a = FindAttribute(node_, name)) return ContentOf(reinterpret_cast<xmlNode *>(a));
    xmlNewProp(node_, X(name), X(""));
    return QString();
}

void TXMLNode::SetAttributeValue(const char *name, const QString &value) { SetAttributeText(node_, name, value); }

QString TXMLNode::ChildText(const char *tag, const char *ns) {
    return ContentOf(SingleTextChild(ChildElement(tag, ns)));
}

void TXMLNode::SetChildText(const char *tag, const QString &value, const char *ns) {
    if (xmlNode *element = FindChildElement(tag, ns)) return SetTextContent(SingleTextChild(element), value);
    // A new element gets its text at once: the document's elements are mostly written this way.
    const Utf8Text utf8(value);
    xmlNode *element = CreateChildElement(tag, ns);
    xmlAddChild(element, NewTextNode(element->doc, utf8));
}

// --- TXMLNodeCollection ---------------------------------------------------------------------------

TXMLNodeCollection::TXMLNodeCollection(const XmlNodeInit &init, TXMLBoundNode *host, const char *itemTag)
    : TXMLBoundNode(init), host_(host ? host : this), itemTag_(itemTag) {}

bool TXMLNodeCollection::IsItem(TXMLNode *) const { return true; }

bool TXMLNodeCollection::ItemsKnown() const { return itemsKnown_ && itemsVersion_ == host_->ChildrenVersion(); }

void TXMLNodeCollection::ItemsUpToDate() {
    itemsKnown_ = true;
    itemsVersion_ = host_->ChildrenVersion();
}

// Items are kept from one call to the next until the host's children change.
const std::vector<xmlNode *> &TXMLNodeCollection::ItemNodes() {
    if (ItemsKnown()) return items_;
    items_.clear();
    for (xmlNode *c = DomNode()->children; c; c = c->next)
        if (IsElement(c) && xmlStrEqual(c->name, X(itemTag_)) && IsItem(host_->ObjectFor(c)))
            items_.push_back(c);
    ItemsUpToDate();
    return items_;
}

int TXMLNodeCollection::Count() { return static_cast<int>(ItemNodes().size()); }

TXMLNode *TXMLNodeCollection::ItemAt(int index) {
    const auto &items = ItemNodes();
    if (index < 0 || index >= static_cast<int>(items.size())) throw XmlError(ListIndexError(index));
    return host_->ObjectFor(items[static_cast<size_t>(index)]);
}

std::shared_ptr<IXMLNode> TXMLNodeCollection::Nodes(int index) { return Handle<IXMLNode>(ItemAt(index)); }

void TXMLNodeCollection::Clear() {
    for (xmlNode *item : ItemNodes()) Document()->KeepDetached(item);
    items_.clear();
    ItemsUpToDate();
}

void TXMLNodeCollection::DetachItem(size_t index) {
    xmlNode *item = items_[index];
    Document()->KeepDetached(item);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    ItemsUpToDate();
}

void TXMLNodeCollection::Delete(int index) {
    const auto &items = ItemNodes();
    if (index < 0 || index >= static_cast<int>(items.size())) throw XmlError(ListIndexError(index));
    DetachItem(static_cast<size_t>(index));
}

int TXMLNodeCollection::Remove(const std::shared_ptr<IXMLNode> &item) {
    auto object = std::dynamic_pointer_cast<TXMLNode>(item);
    if (!object) return -1;
    const auto &items = ItemNodes();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == object->DomNode()) {
            DetachItem(i);
            return static_cast<int>(i);
        }
    }
    return -1;
}

xmlNode *TXMLNodeCollection::NewItemElement() {
    xmlNode *parent = DomNode();
    const QByteArray ns = NamespaceOf(parent);
    if (ns.isEmpty()) return xmlNewDocNode(parent->doc, nullptr, X(itemTag_), nullptr);
    if (xmlNs *declared = xmlSearchNsByHref(parent->doc, parent, X(ns.constData())))
        return xmlNewDocNode(parent->doc, declared, X(itemTag_), nullptr);
    xmlNode *element = xmlNewDocNode(parent->doc, nullptr, X(itemTag_), nullptr);
    xmlSetNs(element, xmlNewNs(element, X(ns.constData()), nullptr));
    return element;
}

TXMLNode *TXMLNodeCollection::AddItem() {
    const bool known = ItemsKnown();
    xmlNode *element = xmlAddChild(DomNode(), NewItemElement());
    ChildrenChanged(DomNode());
    TXMLNode *object = host_->ObjectFor(element);
    // Appended after every other child, the new item is the last one.
    if (known && IsItem(object)) {
        items_.push_back(element);
        ItemsUpToDate();
    }
    return object;
}

TXMLNode *TXMLNodeCollection::InsertItem(int index) {
    const int childCount = ChildNodeCount();
    if (index == -1 || index == childCount) return AddItem();
    if (index < 0 || index > childCount) throw XmlError(ListIndexError(index));
    xmlNode *before = DomNode()->children;
    for (int i = 0; i < index; ++i) before = before->next;
    xmlNode *element = xmlAddPrevSibling(before, NewItemElement());
    ChildrenChanged(DomNode());
    return host_->ObjectFor(element);
}

TXMLNode *TXMLNodeCollection::AddTextItem(const QString &text) {
    TXMLNode *item = AddItem();
    item->SetNodeValue(text);
    return item;
}

TXMLNode *TXMLNodeCollection::InsertTextItem(int index, const QString &text) {
    TXMLNode *item = InsertItem(index);
    item->SetNodeValue(text);
    return item;
}

QString TXMLNodeCollection::ItemText(int index) { return ItemAt(index)->Text(); }

// --- TXMLDocument ---------------------------------------------------------------------------------

TXMLDocument::TXMLDocument() = default;

TXMLDocument::~TXMLDocument() {
    for (TXMLNode *object : objects_) object->~TXMLNode();
    objects_.clear();
    for (xmlNode *n : detached_) xmlFreeNode(n);
    if (doc_) xmlFreeDoc(doc_);
}

std::shared_ptr<TXMLDocument> TXMLDocument::Make(xmlDoc *doc, bool hasDeclaration) {
    auto document = std::make_shared<TXMLDocument>();
    document->doc_ = doc;
    if (doc) doc->_private = document.get();
    document->hasDeclaration_ = hasDeclaration;
    if (hasDeclaration) {
        document->version_ = doc->version ? Q(doc->version) : QStringLiteral("1.0");
        document->encoding_ = Q(doc->encoding);
    }
    return document;
}

QString TXMLDocument::Version() const { return version_; }
QString TXMLDocument::Encoding() const { return encoding_; }
bool TXMLDocument::HasDeclaration() const { return hasDeclaration_; }

void TXMLDocument::SetEncoding(const QString &encoding) {
    if (!hasDeclaration_) {
        hasDeclaration_ = true;
        version_ = QStringLiteral("1.0");
    }
    encoding_ = encoding;
}

std::shared_ptr<IXMLNode> TXMLDocument::DocumentElement() {
    xmlNode *root = xmlDocGetRootElement(doc_);
    if (!root) return nullptr;
    if (root->_private) return std::shared_ptr<IXMLNode>(shared_from_this(), static_cast<TXMLNode *>(root->_private));
    TXMLNode *object = Adopt(TXMLNode::Create(XmlNodeInit{this, root}));
    return std::shared_ptr<IXMLNode>(shared_from_this(), object);
}

std::shared_ptr<IXMLNode> TXMLDocument::GetDocBinding(const char *tag, XmlNodeFactory factory, const char *ns) {
    xmlNode *root = nullptr;
    for (xmlNode *c = doc_->children; c; c = c->next)
        if (IsElement(c)) root = c;
    if (!root) {
        root = xmlNewDocNode(doc_, nullptr, X(tag), nullptr);
        xmlSetNs(root, xmlNewNs(root, X(ns), nullptr));
        xmlAddChild(reinterpret_cast<xmlNode *>(doc_), root);
    }
    if (!root->_private) {
        const bool matches = ElementMatches(root, tag, X(ns)) && NamespaceHref(root) && *NamespaceHref(root);
        Adopt((matches ? factory : &TXMLNode::Create)(XmlNodeInit{this, root}));
    }
    return std::shared_ptr<IXMLNode>(shared_from_this(), static_cast<TXMLNode *>(root->_private));
}

TXMLNode *TXMLDocument::Adopt(TXMLNode *object) {
    object->DomNode()->_private = object;
    return object;
}

void TXMLDocument::KeepDetached(xmlNode *node) {
    ChildrenChanged(node->parent);
    xmlUnlinkNode(node);
    detached_.push_back(node);
}

// Always UTF-8, which is what the program's documents and the authority use: an encoding that was
// declared or set other than that is written as UTF-8 and declared so. A name that is no encoding at
// all is a caller's mistake and refused.
QByteArray TXMLDocument::SaveToXML() const { return SaveInto(QByteArray()); }

QByteArray TXMLDocument::SaveInto(QByteArray memory) const {
    if (!encoding_.isEmpty()) {
        xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding_.toLatin1().constData());
        if (!handler) throw XmlError(QStringLiteral("Unsupported encoding \"%1\"").arg(encoding_));
        xmlCharEncCloseFunc(handler);
    }
    QByteArray out = std::move(memory);
    out.truncate(0);  // keeps the memory
    if (hasDeclaration_) {
        out += "<?xml version=\"" + version_.toLatin1() + '"';
        if (!encoding_.isEmpty()) out += " encoding=\"UTF-8\"";
        out += "?>\n";
    }
    WriteXmlNodes(doc_->children, true, &out);
    return out;
}

QByteArray TXMLDocument::SaveToFile(const QString &fileName, QByteArray memory) const {
    const QByteArray bytes = SaveInto(std::move(memory));
    const QString reason = reasonOf<FileError>([&] { writeFileAtomically(fileName, bytes); });
    if (!reason.isEmpty()) throw XmlError(QStringLiteral("Cannot save \"%1\": %2").arg(fileName, reason));
    return bytes;
}

// --- loading --------------------------------------------------------------------------------------

std::shared_ptr<IXMLDocument> LoadXMLDocument(const QString &fileName) {
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        const QString reason = fileName.isEmpty()
                                   ? QStringLiteral("No file name given")
                                   : QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString());
        throw XmlError(QStringLiteral("%1\nLine: 0\n").arg(reason));
    }
    return Parse(file);
}

std::shared_ptr<IXMLDocument> LoadXMLData(const QByteArray &data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return Parse(buffer);
}

std::shared_ptr<IXMLDocument> NewXMLDocument(const QString &version) {
    xmlDocPtr doc = xmlNewDoc(X(version.toUtf8().constData()));
    // Element names are kept once in the document's dictionary, as a parsed document keeps them,
    // instead of a copy of its name in every element.
    if (doc) doc->dict = xmlDictCreate();
    return TXMLDocument::Make(doc, true);
}
