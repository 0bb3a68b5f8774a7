#include "xml_node.h"

#include "atomic_file.h"

#include <QFile>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

namespace {

const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }
const char *C(const xmlChar *s) { return reinterpret_cast<const char *>(s); }
QString Q(const xmlChar *s) { return s ? QString::fromUtf8(C(s)) : QString(); }

QString ListIndexError(int index) { return QStringLiteral("List index out of bounds (%1)").arg(index); }

bool IsElement(const xmlNode *n) { return n && n->type == XML_ELEMENT_NODE; }

QByteArray QualifiedName(const xmlNode *n) {
    QByteArray name(C(n->name));
    if (n->ns && n->ns->prefix) return QByteArray(C(n->ns->prefix)) + ':' + name;
    return name;
}

QByteArray NamespaceOf(const xmlNode *n) { return (n->ns && n->ns->href) ? QByteArray(C(n->ns->href)) : QByteArray(); }

bool NameMatches(const xmlNode *n, const QByteArray &tag) { return tag == C(n->name) || tag == QualifiedName(n); }

// A member matches by qualified or local name; the namespace counts only when one is required.
bool ElementMatches(const xmlNode *n, const QByteArray &tag, const QByteArray &ns) {
    if (!IsElement(n) || !NameMatches(n, tag)) return false;
    if (ns.isEmpty()) return true;
    return QString::fromUtf8(NamespaceOf(n)).compare(QString::fromUtf8(ns), Qt::CaseInsensitive) == 0;
}

bool IsTextLike(const xmlNode *n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

xmlAttr *FindAttribute(const xmlNode *n, const QByteArray &name) {
    for (xmlAttr *a = n->properties; a; a = a->next) {
        QByteArray local(C(a->name));
        QByteArray qualified = (a->ns && a->ns->prefix) ? QByteArray(C(a->ns->prefix)) + ':' + local : local;
        if (name == local || name == qualified) return a;
    }
    return nullptr;
}

void SetAttributeText(xmlNode *n, const QByteArray &name, const QString &value) {
    const QByteArray utf8 = value.toUtf8();
    if (xmlAttr *a = FindAttribute(n, name)) {
        xmlFreeNodeList(a->children);
        a->children = a->last = nullptr;
        xmlNode *text = xmlNewDocText(n->doc, X(utf8.constData()));
        text->parent = reinterpret_cast<xmlNode *>(a);
        text->doc = n->doc;
        a->children = a->last = text;
        return;
    }
    // xmlNewProp stores the value as a text node: '&' and '<' are not taken as markup.
    xmlNewProp(n, X(name.constData()), X(utf8.constData()));
}

// The single text child of an element, made when it has no child; fails otherwise.
xmlNode *SingleTextChild(xmlNode *element) {
    if (!element->children) {
        xmlNode *text = xmlNewDocText(element->doc, X(""));
        xmlAddChild(element, text);
        return text;
    }
    xmlNode *only = element->children;
    if (only->next || !IsTextLike(only))
        throw XmlError(QStringLiteral("Element \"%1\" does not contain a single text node")
                           .arg(QString::fromUtf8(QualifiedName(element))));
    return only;
}

QString ContentOf(const xmlNode *n) {
    xmlChar *content = xmlNodeGetContent(n);
    QString value = Q(content);
    xmlFree(content);
    return value;
}

void SetTextContent(xmlNode *text, const QString &value) {
    // On a text node the content is stored as given, never parsed for entities.
    const QByteArray utf8 = value.toUtf8();
    xmlNodeSetContentLen(text, X(utf8.constData()), utf8.size());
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

QString ParseErrorText(const xmlError *error, const QByteArray &source) {
    QString reason =
        error && error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("Invalid XML document");
    const int line = error ? error->line : 0;
    QString sourceText;
    if (line > 0) {
        const QList<QByteArray> lines = source.split('\n');
        if (line <= lines.size()) sourceText = QString::fromUtf8(lines[line - 1]).trimmed().left(40);
    }
    return QStringLiteral("%1\nLine: %2\n%3").arg(reason).arg(line).arg(sourceText);
}

bool StartsWithDeclaration(const QByteArray &data) {
    QByteArray head = data.left(8);
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
    return head.startsWith("<?xml");
}

struct ParserContext {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    ~ParserContext() { xmlFreeParserCtxt(ctxt); }
};

std::shared_ptr<IXMLDocument> Parse(const QByteArray &data) {
    ParserContext parser;
    if (!parser.ctxt) throw XmlError(QStringLiteral("Out of memory"));
    // No entity expansion, no DTD loading, no network, and no huge-document relaxation.
    const int options = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
    xmlDocPtr doc = xmlCtxtReadMemory(parser.ctxt, data.constData(), data.size(), nullptr, nullptr, options);
    if (!doc || !parser.ctxt->wellFormed) {
        const QString text = ParseErrorText(xmlCtxtGetLastError(parser.ctxt), data);
        if (doc) xmlFreeDoc(doc);
        throw XmlError(text);
    }
    StripBlankText(reinterpret_cast<xmlNode *>(doc));
    return TXMLDocument::Make(doc, StartsWithDeclaration(data));
}

}  // namespace

XmlError::XmlError(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}

namespace {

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

TXMLNode::TXMLNode(const XmlNodeInit &init) : document_(init.document), node_(init.node) {}
TXMLNode::~TXMLNode() = default;

std::unique_ptr<TXMLNode> TXMLNode::Create(const XmlNodeInit &init) { return std::make_unique<TXMLNode>(init); }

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

bool TXMLNode::HasChildNodes() const { return node_->children != nullptr; }

int TXMLNode::ChildNodeCount() const {
    int count = 0;
    for (xmlNode *c = node_->children; c; c = c->next) ++count;
    return count;
}

std::shared_ptr<IXMLNode> TXMLNode::ChildNode(int index) {
    int i = 0;
    for (xmlNode *c = node_->children; c; c = c->next, ++i)
        if (i == index) return Handle<IXMLNode>(ObjectFor(c));
    throw XmlError(ListIndexError(index));
}

std::shared_ptr<IXMLNode> TXMLNode::ParentNode() {
    xmlNode *parent = node_->parent;
    if (!parent || !IsElement(parent) || !parent->_private) return nullptr;
    return Handle<IXMLNode>(static_cast<TXMLNode *>(parent->_private));
}

bool TXMLNode::HasAttribute(const QString &name) const { return FindAttribute(node_, name.toUtf8()) != nullptr; }

QString TXMLNode::GetAttribute(const QString &name) const {
    xmlAttr *a = FindAttribute(node_, name.toUtf8());
    return a ? ContentOf(reinterpret_cast<xmlNode *>(a)) : QString();
}

void TXMLNode::SetAttribute(const QString &name, const QString &value) {
    SetAttributeText(node_, name.toUtf8(), value);
}

std::shared_ptr<IXMLDocument> TXMLNode::OwnerDocument() { return document_->shared_from_this(); }

QByteArray TXMLNode::XML() const {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    xmlSaveTree(save, node_);
    xmlSaveClose(save);
    QByteArray out(C(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return out;
}

void TXMLNode::RegisterChildNode(const char *tag, XmlNodeFactory factory, const char *ns) {
    Registration entry{tag, ns ? QByteArray(ns) : QByteArray(), ns == nullptr, factory};
    for (Registration &existing : registrations_) {
        if (existing.tag == entry.tag && existing.ns == entry.ns && existing.ownNamespace == entry.ownNamespace) {
            existing = entry;
            return;
        }
    }
    registrations_.push_back(entry);
}

void TXMLNode::AddList(const char *member, std::unique_ptr<TXMLNodeCollection> list) {
    lists_.emplace_back(member, std::move(list));
}

TXMLNodeCollection *TXMLNode::List(const char *member) const {
    for (const auto &[name, list] : lists_)
        if (qstrcmp(name, member) == 0) return list.get();
    return nullptr;
}

TXMLNode *TXMLNode::ObjectFor(xmlNode *child) {
    if (child->_private) return static_cast<TXMLNode *>(child->_private);
    XmlNodeFactory factory = &TXMLNode::Create;
    if (IsElement(child)) {
        for (const Registration &r : registrations_) {
            if (ElementMatches(child, r.tag, r.ownNamespace ? NamespaceOf(node_) : r.ns)) {
                factory = r.factory;
                break;
            }
        }
    }
    return document_->Adopt(factory(XmlNodeInit{document_, child}));
}

xmlNode *TXMLNode::FindChildElement(const char *tag, const char *ns) const {
    const QByteArray wantedNs = ns ? QByteArray(ns) : NamespaceOf(node_);
    for (xmlNode *c = node_->children; c; c = c->next)
        if (ElementMatches(c, tag, wantedNs)) return c;
    return nullptr;
}

xmlNode *TXMLNode::CreateChildElement(const char *tag, const char *ns) {
    xmlNs *childNs = node_->ns;
    if (ns && QByteArray(ns) != NamespaceOf(node_)) {
        childNs = xmlSearchNsByHref(node_->doc, node_, X(ns));
        if (!childNs) {
            // A member of another namespace, not yet declared above: it declares its own default.
            xmlNode *element = xmlNewDocNode(node_->doc, nullptr, X(tag), nullptr);
            xmlSetNs(element, xmlNewNs(element, X(ns), nullptr));
            return xmlAddChild(node_, element);
        }
    }
    return xmlAddChild(node_, xmlNewDocNode(node_->doc, childNs, X(tag), nullptr));
}

TXMLNode *TXMLNode::ChildObject(const char *tag, const char *ns) {
    xmlNode *child = FindChildElement(tag, ns);
    if (!child) child = CreateChildElement(tag, ns);
    return ObjectFor(child);
}

QString TXMLNode::AttributeValue(const char *name) {
    if (xmlAttr *a = FindAttribute(node_, name)) return ContentOf(reinterpret_cast<xmlNode *>(a));
    xmlNewProp(node_, X(name), X(""));
    return QString();
}

void TXMLNode::SetAttributeValue(const char *name, const QString &value) { SetAttributeText(node_, name, value); }

QString TXMLNode::ChildText(const char *tag, const char *ns) { return ChildObject(tag, ns)->Text(); }

void TXMLNode::SetChildText(const char *tag, const QString &value, const char *ns) {
    ChildObject(tag, ns)->SetText(value);
}

// --- TXMLNodeCollection ---------------------------------------------------------------------------

TXMLNodeCollection::TXMLNodeCollection(const XmlNodeInit &init, TXMLNode *host, const char *itemTag)
    : TXMLNode(init), host_(host), itemTag_(itemTag) {}

bool TXMLNodeCollection::IsItem(TXMLNode *) const { return true; }

std::vector<xmlNode *> TXMLNodeCollection::ItemNodes() {
    std::vector<xmlNode *> items;
    for (xmlNode *c = DomNode()->children; c; c = c->next)
        if (IsElement(c) && itemTag_ == C(c->name) && IsItem(Host()->ObjectFor(c))) items.push_back(c);
    return items;
}

int TXMLNodeCollection::Count() { return static_cast<int>(ItemNodes().size()); }

TXMLNode *TXMLNodeCollection::ItemAt(int index) {
    const auto items = ItemNodes();
    if (index < 0 || index >= static_cast<int>(items.size())) throw XmlError(ListIndexError(index));
    return Host()->ObjectFor(items[static_cast<size_t>(index)]);
}

std::shared_ptr<IXMLNode> TXMLNodeCollection::Nodes(int index) { return Handle<IXMLNode>(ItemAt(index)); }

void TXMLNodeCollection::Clear() {
    for (xmlNode *item : ItemNodes()) Document()->KeepDetached(item);
}

void TXMLNodeCollection::Delete(int index) {
    const auto items = ItemNodes();
    if (index < 0 || index >= static_cast<int>(items.size())) throw XmlError(ListIndexError(index));
    Document()->KeepDetached(items[static_cast<size_t>(index)]);
}

int TXMLNodeCollection::Remove(const std::shared_ptr<IXMLNode> &item) {
    auto object = std::dynamic_pointer_cast<TXMLNode>(item);
    if (!object) return -1;
    const auto items = ItemNodes();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == object->DomNode()) {
            Document()->KeepDetached(items[i]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

xmlNode *TXMLNodeCollection::NewItemElement() {
    xmlNode *parent = DomNode();
    const QByteArray ns = NamespaceOf(parent);
    if (ns.isEmpty()) return xmlNewDocNode(parent->doc, nullptr, X(itemTag_.constData()), nullptr);
    if (xmlNs *declared = xmlSearchNsByHref(parent->doc, parent, X(ns.constData())))
        return xmlNewDocNode(parent->doc, declared, X(itemTag_.constData()), nullptr);
    xmlNode *element = xmlNewDocNode(parent->doc, nullptr, X(itemTag_.constData()), nullptr);
    xmlSetNs(element, xmlNewNs(element, X(ns.constData()), nullptr));
    return element;
}

TXMLNode *TXMLNodeCollection::AddItem() { return Host()->ObjectFor(xmlAddChild(DomNode(), NewItemElement())); }

TXMLNode *TXMLNodeCollection::InsertItem(int index) {
    const int childCount = ChildNodeCount();
    if (index == -1 || index == childCount) return AddItem();
    if (index < 0 || index > childCount) throw XmlError(ListIndexError(index));
    xmlNode *before = DomNode()->children;
    for (int i = 0; i < index; ++i) before = before->next;
    return Host()->ObjectFor(xmlAddPrevSibling(before, NewItemElement()));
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
    objects_.clear();
    for (xmlNode *n : detached_) xmlFreeNode(n);
    if (doc_) xmlFreeDoc(doc_);
}

std::shared_ptr<TXMLDocument> TXMLDocument::Make(xmlDoc *doc, bool hasDeclaration) {
    auto document = std::make_shared<TXMLDocument>();
    document->doc_ = doc;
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
        const bool matches = ElementMatches(root, tag, ns) && !NamespaceOf(root).isEmpty();
        Adopt((matches ? factory : &TXMLNode::Create)(XmlNodeInit{this, root}));
    }
    return std::shared_ptr<IXMLNode>(shared_from_this(), static_cast<TXMLNode *>(root->_private));
}

TXMLNode *TXMLDocument::Adopt(std::unique_ptr<TXMLNode> object) {
    TXMLNode *raw = object.get();
    raw->DomNode()->_private = raw;
    objects_.push_back(std::move(object));
    return raw;
}

void TXMLDocument::KeepDetached(xmlNode *node) {
    xmlUnlinkNode(node);
    detached_.push_back(node);
}

QByteArray TXMLDocument::SaveToXML() const {
    const QByteArray encoding = encoding_.isEmpty() ? QByteArray("UTF-8") : encoding_.toLatin1();
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.constData());
    if (!handler) throw XmlError(QStringLiteral("Unsupported encoding \"%1\"").arg(encoding_));
    xmlCharEncCloseFunc(handler);
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding.constData(), XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    for (xmlNode *c = doc_->children; c; c = c->next) xmlSaveTree(save, c);
    xmlSaveClose(save);
    QByteArray body(C(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    if (!hasDeclaration_) return body;
    QByteArray declaration = "<?xml version=\"" + version_.toLatin1() + '"';
    if (!encoding_.isEmpty()) declaration += " encoding=\"" + encoding_.toLatin1() + '"';
    return declaration + "?>\n" + body;
}

void TXMLDocument::SaveToFile(const QString &fileName) const {
    QString reason;
    if (!WriteFileAtomically(fileName, SaveToXML(), &reason))
        throw XmlError(QStringLiteral("Cannot save \"%1\": %2").arg(fileName, reason));
}

// --- loading --------------------------------------------------------------------------------------

std::shared_ptr<IXMLDocument> LoadXMLDocument(const QString &fileName) {
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        const QString reason = fileName.isEmpty()
                                   ? QStringLiteral("No file name given")
                                   : QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString());
        throw XmlError(QStringLiteral("%1\nLine: 0\n").arg(reason));
    }
    return Parse(file.readAll());
}

std::shared_ptr<IXMLDocument> LoadXMLData(const QByteArray &data) { return Parse(data); }

std::shared_ptr<IXMLDocument> NewXMLDocument(const QString &version) {
    xmlDocPtr doc = xmlNewDoc(X(version.toUtf8().constData()));
    return TXMLDocument::Make(doc, true);
}
