// The XML node layer under every binding class: documents, nodes and lists over libxml2.
//
// Ownership: a document owns its libxml2 tree and every node object made for it. Callers hold
// std::shared_ptr handles that share the document's control block (aliasing constructor), so any
// handle keeps the whole document alive and node objects never own the document (no cycles).
#pragma once

#include <QByteArrayList>

#include <QByteArray>
#include <QString>

#include "nfe_model/xml_error.h"

#include <deque>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

class IXMLDocument;
class TXMLDocument;
class TXMLNode;
class TXMLBoundNode;
class TXMLNodeCollection;

class IXMLNode {
public:
    virtual ~IXMLNode() = default;

    virtual QString NodeName() const = 0;  // qualified name (prefix:local)
    virtual QString LocalName() const = 0;
    virtual QString NamespaceURI() const = 0;
    virtual QString Prefix() const = 0;
    virtual bool IsTextElement() const = 0;
    virtual QString Text() = 0;
    virtual void SetText(const QString &text) = 0;
    virtual QString NodeValue() = 0;
    virtual void SetNodeValue(const QString &value) = 0;
    virtual bool HasChildNodes() const = 0;
    virtual int ChildNodeCount() const = 0;
    virtual std::shared_ptr<IXMLNode> ChildNode(int index) = 0;
    virtual std::shared_ptr<IXMLNode> ParentNode() = 0;
    virtual bool HasAttribute(const QString &name) const = 0;
    virtual QString GetAttribute(const QString &name) const = 0;
    virtual void SetAttribute(const QString &name, const QString &value) = 0;
    virtual std::shared_ptr<IXMLDocument> OwnerDocument() = 0;
    virtual QByteArray XML() const = 0;
};

class IXMLNodeCollection : public virtual IXMLNode {
public:
    virtual int Count() = 0;
    virtual std::shared_ptr<IXMLNode> Nodes(int index) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual int Remove(const std::shared_ptr<IXMLNode> &item) = 0;
};

class IXMLDocument {
public:
    virtual ~IXMLDocument() = default;

    virtual QString Version() const = 0;
    virtual QString Encoding() const = 0;
    virtual void SetEncoding(const QString &encoding) = 0;
    virtual bool HasDeclaration() const = 0;
    virtual std::shared_ptr<IXMLNode> DocumentElement() = 0;
    // Whole document as bytes in its declared encoding (UTF-8 when none is declared).
    virtual QByteArray SaveToXML() const = 0;
    // Writes to a temporary file beside the target and renames it over the target; returns the
    // bytes written. They are written into the memory of `memory` (what it holds is dropped), so
    // that a caller who saves one large document after another touches no fresh memory for each.
    virtual QByteArray SaveToFile(const QString &fileName, QByteArray memory = {}) const = 0;
};

struct XmlNodeInit {
    TXMLDocument *document;
    _xmlNode *node;
};

using XmlNodeFactory = TXMLNode *(*)(const XmlNodeInit &);
using XmlListFactory = TXMLNodeCollection *(*)(const XmlNodeInit &, TXMLBoundNode *host,
                                                               const char *itemTag);

// What a binding class knows of its members, made once per class and shared by its objects: the
// class of each child element it binds (by tag, in `ns`; nullptr: the element's own namespace) and
// the factory of each of its lists, made when the list is first asked for.
struct XmlClassMembers {
    struct Child {
        const char *tag;
        XmlNodeFactory factory;
        const char *ns;
    };
    struct List {
        const char *member;
        XmlListFactory factory;
    };
    // A tag given twice keeps its first place and its last class.
    XmlClassMembers(std::initializer_list<Child> children, std::initializer_list<List> lists);

    std::vector<Child> children;
    std::vector<List> lists;
};

// --- member descriptors, read by the conformance tests -------------------------------------------

enum class XmlMemberForm { Attribute, TextElement, Element, RepeatedElement, RepeatedText };

struct XmlMemberInfo {
    const char *name;
    XmlMemberForm form;
    const char *typeName;  // bound class (without TXML), or list class for repeated members
    const char *ns;        // nullptr: the parent's namespace
};

struct XmlClassInfo {
    const char *className;
    std::vector<XmlMemberInfo> members;
    const char *itemTag = nullptr;  // collection nodes: the tag of their items
};

// Every binding class linked into the program, in registration order.
const std::vector<const XmlClassInfo *> &XmlClassRegistry();
bool RegisterXmlClass(const XmlClassInfo *info);

// --- node -----------------------------------------------------------------------------------------

// The node object of a node without a binding class. A document has an object for every node that
// was reached through the binding, thousands of them: they are kept as small as they can be.
class TXMLNode : public virtual IXMLNode {
public:
    explicit TXMLNode(const XmlNodeInit &init);
    ~TXMLNode() override;
    TXMLNode(const TXMLNode &) = delete;
    TXMLNode &operator=(const TXMLNode &) = delete;

    static TXMLNode *Create(const XmlNodeInit &init);

    QString NodeName() const override;
    QString LocalName() const override;
    QString NamespaceURI() const override;
    QString Prefix() const override;
    bool IsTextElement() const override;
    QString Text() override;
    void SetText(const QString &text) override;
    QString NodeValue() override;
    void SetNodeValue(const QString &value) override;
    bool HasChildNodes() const override;
    int ChildNodeCount() const override;
    std::shared_ptr<IXMLNode> ChildNode(int index) override;
    std::shared_ptr<IXMLNode> ParentNode() override;
    bool HasAttribute(const QString &name) const override;
    QString GetAttribute(const QString &name) const override;
    void SetAttribute(const QString &name, const QString &value) override;
    std::shared_ptr<IXMLDocument> OwnerDocument() override;
    QByteArray XML() const override;

    _xmlNode *DomNode() const { return node_; }
    // The document that owns the node's tree (kept by the libxml2 document).
    TXMLDocument *Document() const;

    // Told whenever the node layer adds or takes away a child of this node's element; a node that
    // hosts no list has nothing to do.
    virtual void NoteChildrenChanged() {}

    // A handle to an object of this document: shares the document's ownership.
    template <class I, class T>
    std::shared_ptr<I> Handle(T *object) const;

    // The node object of a child node: made once, of the class registered for its tag.
    TXMLNode *ObjectFor(_xmlNode *child);

    // Member access used by the generated accessors. `ns` nullptr means this element's namespace.
    // A text member is read and written on its element itself: no node object is made for it.
    QString AttributeValue(const char *name);
    void SetAttributeValue(const char *name, const QString &value);
    QString ChildText(const char *tag, const char *ns = nullptr);
    void SetChildText(const char *tag, const QString &value, const char *ns = nullptr);
    TXMLNode *ChildObject(const char *tag, const char *ns = nullptr);
    // Puts the child elements named in `order` into that order, before the others (which keep
    // theirs): a group written from a table comes out in the layout's order whatever wrote it first.
    void OrderChildElements(const QByteArrayList &order);
    template <class I>
    std::shared_ptr<I> ChildAs(const char *tag, const char *ns = nullptr) {
        return Handle<I>(ChildObject(tag, ns));
    }

protected:
    // The members of the object's class; a plain node has none.
    virtual const XmlClassMembers *ClassMembers() const { return nullptr; }

private:
    // The child element `tag`, made when the element has none.
    _xmlNode *ChildElement(const char *tag, const char *ns);
    _xmlNode *FindChildElement(const char *tag, const char *ns) const;
    _xmlNode *CreateChildElement(const char *tag, const char *ns);

    _xmlNode *node_;
};

// The node object of a binding class: the lists of its class are hosted on its element.
class TXMLBoundNode : public TXMLNode {
public:
    explicit TXMLBoundNode(const XmlNodeInit &init) : TXMLNode(init) {}

    // The lists on the element keep their items from one call to the next until this changes.
    void NoteChildrenChanged() override { ++childrenVersion_; }
    quint64 ChildrenVersion() const { return childrenVersion_; }

protected:
    // The list member `member` of the class, made the first time it is asked for.
    TXMLNodeCollection *List(const char *member);

private:
    quint64 childrenVersion_ = 0;
    TXMLNodeCollection *lists_ = nullptr;  // the list made last; each knows the one before
};

// A view of the child elements with one tag inside one element. A list held by a parent class is
// hosted on the parent's element; a class that is itself a collection is hosted on its own element.
class TXMLNodeCollection : public TXMLBoundNode, public virtual IXMLNodeCollection {
public:
    // `host` is the node object whose element holds the items (nullptr: this object itself);
    // `itemTag` lives as long as the program (a member table's name).
    TXMLNodeCollection(const XmlNodeInit &init, TXMLBoundNode *host, const char *itemTag);

    int Count() override;
    std::shared_ptr<IXMLNode> Nodes(int index) override;
    void Clear() override;
    void Delete(int index) override;
    int Remove(const std::shared_ptr<IXMLNode> &item) override;

    const char *ItemTag() const { return itemTag_; }

protected:
    // Whether a child element with the item tag is an item (its object offers the item interface).
    virtual bool IsItem(TXMLNode *object) const;
    TXMLNode *ItemAt(int index);
    TXMLNode *AddItem();
    TXMLNode *InsertItem(int index);
    // Text items: sets the new item's text through the node-value operation.
    TXMLNode *AddTextItem(const QString &text);
    TXMLNode *InsertTextItem(int index, const QString &text);
    QString ItemText(int index);

private:
    friend class TXMLBoundNode;

    const std::vector<_xmlNode *> &ItemNodes();
    bool ItemsKnown() const;
    void ItemsUpToDate();
    void DetachItem(size_t index);
    _xmlNode *NewItemElement();

    TXMLBoundNode *host_;  // this object itself for a collection on its own element
    const char *itemTag_;
    std::vector<_xmlNode *> items_;  // the item elements in document order, while itemsKnown_
    quint64 itemsVersion_ = 0;       // the host's children version that items_ reflects
    bool itemsKnown_ = false;
    TXMLNodeCollection *previousList_ = nullptr;  // of the same host
};

class TXMLDocument : public IXMLDocument, public std::enable_shared_from_this<TXMLDocument> {
public:
    TXMLDocument();
    ~TXMLDocument() override;
    TXMLDocument(const TXMLDocument &) = delete;
    TXMLDocument &operator=(const TXMLDocument &) = delete;

    QString Version() const override;
    QString Encoding() const override;
    void SetEncoding(const QString &encoding) override;
    bool HasDeclaration() const override;
    std::shared_ptr<IXMLNode> DocumentElement() override;
    QByteArray SaveToXML() const override;
    QByteArray SaveToFile(const QString &fileName, QByteArray memory = {}) const override;

    _xmlDoc *DomDocument() const { return doc_; }

    // Binds the document element: creates `tag` in `ns` (declared as default namespace) when the
    // document has no element, and gives the node object of the last element, of the class made by
    // `factory` when its name and namespace match, else of the plain node class.
    std::shared_ptr<IXMLNode> GetDocBinding(const char *tag, XmlNodeFactory factory, const char *ns);

    // A node object of this document (a factory's product), made in the document's own memory: node
    // objects live exactly as long as their document, and thousands of them take no heap chunk each.
    template <class T, class... Arguments>
    T *NewObject(Arguments &&...arguments);
    // Makes `object` the node object of its node.
    TXMLNode *Adopt(TXMLNode *object);
    // Keeps an unlinked subtree (and the node objects on it) alive until the document goes.
    void KeepDetached(_xmlNode *node);

    static std::shared_ptr<TXMLDocument> Make(_xmlDoc *doc, bool hasDeclaration);

private:
    QByteArray SaveInto(QByteArray memory) const;

    _xmlDoc *doc_ = nullptr;
    bool hasDeclaration_ = false;
    QString version_;
    QString encoding_;
    std::pmr::monotonic_buffer_resource objectMemory_{4096};
    std::deque<TXMLNode *> objects_;  // every object made, destroyed with the document
    std::vector<_xmlNode *> detached_;
};

// Loads and parses a whole file: no validation, no entity expansion, no network, and text nodes
// that hold only white space between elements are dropped. Fails with the parser's reason.
std::shared_ptr<IXMLDocument> LoadXMLDocument(const QString &fileName);
std::shared_ptr<IXMLDocument> LoadXMLData(const QByteArray &data);
// An empty document holding only the XML declaration with the given version.
std::shared_ptr<IXMLDocument> NewXMLDocument(const QString &version = QStringLiteral("1.0"));

// Binds the root of `document` (see TXMLDocument::GetDocBinding) and casts it to `I`.
template <class I>
std::shared_ptr<I> GetDocBinding(const std::shared_ptr<IXMLDocument> &document, const char *tag, XmlNodeFactory factory,
                                 const char *ns);

// The cast of the class library: nothing gives nothing; a node that does not implement the interface
// fails with "Interface not supported".
template <class I, class From>
std::shared_ptr<I> InterfaceCast(const std::shared_ptr<From> &node) {
    if (!node) return nullptr;
    auto cast = std::dynamic_pointer_cast<I>(node);
    if (!cast) throw XmlError(QStringLiteral("Interface not supported"));
    return cast;
}

template <class T, class... Arguments>
T *TXMLDocument::NewObject(Arguments &&...arguments) {
    objects_.push_back(nullptr);  // room first: an object that was made is always destroyed
    try {
        T *object = new (objectMemory_.allocate(sizeof(T), alignof(T))) T(std::forward<Arguments>(arguments)...);
        objects_.back() = object;
        return object;
    } catch (...) {
        objects_.pop_back();
        throw;
    }
}

template <class I, class T>
std::shared_ptr<I> TXMLNode::Handle(T *object) const {
    if (!object) return nullptr;
    I *target = dynamic_cast<I *>(object);
    if (!target) throw XmlError(QStringLiteral("Interface not supported"));
    return std::shared_ptr<I>(Document()->shared_from_this(), target);
}

template <class I>
std::shared_ptr<I> GetDocBinding(const std::shared_ptr<IXMLDocument> &document, const char *tag, XmlNodeFactory factory,
                                 const char *ns) {
    auto concrete = std::dynamic_pointer_cast<TXMLDocument>(document);
    return InterfaceCast<I>(concrete->GetDocBinding(tag, factory, ns));
}
