// Macros that turn one member table per binding class into its interface, its class, the
// registration of its child classes, its lists and its member descriptor.
//
// A member table is a function-like macro named QVNFE_MEMBERS_<Name> taking six callbacks, one per
// member form, and listing the members in table order:
//   A(name)             attribute
//   T(name)             text element
//   T(name, xmlName)    text element whose XML name differs from its accessor name
//   E(name, Class)      element bound to TXML<Class>
//   L(name, Class)      repeated element: list TXML<Class>List of TXML<Class> items
//   S(name, ListClass)  repeated text element: list TXML<ListClass> of plain text items
//   N(name, Class, ns)  element bound to TXML<Class> in another namespace than its parent's
//
//   #define QVNFE_MEMBERS_InfNFe(A, T, E, L, S, N) A(versao) A(Id) E(ide, Ide) L(det, Det)
//   QVNFE_NODE(InfNFe)          // header: the interface IXMLInfNFe and the class's factory
//   QVNFE_NODE_IMPL(InfNFe)     // one source file: the class TXMLInfNFe
//   QVNFE_LIST(Det)             // header: IXMLDetList;      QVNFE_LIST_IMPL(Det): TXMLDetList
//   QVNFE_TEXT_LIST(NVEList)    // header: IXMLNVEList;      QVNFE_TEXT_LIST_IMPL(NVEList)
//
// Interfaces hold the getters in table order, then the setters of attributes and text elements.
// Classes are defined in source files, where every interface they hand out is complete; callers
// only ever hold interfaces.
#pragma once

#include "nfe_model/xml_node.h"

#define QVNFE_NOTHING1(...)
#define QVNFE_NOTHING2(n, c)
#define QVNFE_NOTHING3(n, c, ns)

// The XML name of a text element: the name given after the accessor name, else the accessor name.
#define QVNFE_PICK_FIRST(first, ...) first
#define QVNFE_XML_NAME(n, ...) QVNFE_PICK_FIRST(__VA_OPT__(#__VA_ARGS__, ) #n)

// Forward declarations of the interfaces a table refers to.
#define QVNFE_FWD_E(n, C) class IXML##C;
#define QVNFE_FWD_L(n, C) \
    class IXML##C;        \
    class IXML##C##List;
#define QVNFE_FWD_S(n, LC) class IXML##LC;
// A member of another namespace is bound to a class of another layer as a rule (the signature
// classes of the NF-e model, used by the message units inside their own C++ namespaces). The
// elaborated type in an alias finds that class by ordinary lookup from any enclosing namespace and
// declares it in the current one only when none is visible yet; a plain `class IXML<C>;` would
// declare a second, unrelated interface inside a unit's namespace.
#define QVNFE_FWD_N(n, C, ns) using QvnfeForeign##C = class IXML##C;

// Interface operations.
#define QVNFE_IGET_V(n, ...) virtual QString Get_##n() = 0;
#define QVNFE_IGET_E(n, C) virtual std::shared_ptr<IXML##C> Get_##n() = 0;
#define QVNFE_IGET_L(n, C) virtual std::shared_ptr<IXML##C##List> Get_##n() = 0;
#define QVNFE_IGET_S(n, LC) virtual std::shared_ptr<IXML##LC> Get_##n() = 0;
#define QVNFE_IGET_N(n, C, ns) QVNFE_IGET_E(n, C)
#define QVNFE_ISET_V(n, ...) virtual void Set_##n(const QString &value) = 0;

#define QVNFE_NODE(Name)                                                                                       \
    QVNFE_MEMBERS_##Name(QVNFE_NOTHING1, QVNFE_NOTHING1, QVNFE_FWD_E, QVNFE_FWD_L, QVNFE_FWD_S,                \
                         QVNFE_FWD_N) class IXML##Name : public virtual ::IXMLNode {                           \
    public:                                                                                                    \
        QVNFE_MEMBERS_##Name(QVNFE_IGET_V, QVNFE_IGET_V, QVNFE_IGET_E, QVNFE_IGET_L, QVNFE_IGET_S,             \
                             QVNFE_IGET_N) QVNFE_MEMBERS_                                                      \
            ##Name(QVNFE_ISET_V, QVNFE_ISET_V, QVNFE_NOTHING2, QVNFE_NOTHING2, QVNFE_NOTHING2, QVNFE_NOTHING3) \
    };                                                                                                         \
    class TXML##Name;                                                                                          \
    ::TXMLNode *NewTXML##Name(const ::XmlNodeInit &init);

// Accessor bodies, written inside the class.
#define QVNFE_DGET_A(n) \
    QString Get_##n() override { return AttributeValue(#n); }
#define QVNFE_DSET_A(n) \
    void Set_##n(const QString &value) override { SetAttributeValue(#n, value); }
#define QVNFE_DGET_T(n, ...) \
    QString Get_##n() override { return ChildText(QVNFE_XML_NAME(n, __VA_ARGS__)); }
#define QVNFE_DSET_T(n, ...) \
    void Set_##n(const QString &value) override { SetChildText(QVNFE_XML_NAME(n, __VA_ARGS__), value); }
#define QVNFE_DGET_E(n, C) \
    std::shared_ptr<IXML##C> Get_##n() override { return ChildAs<IXML##C>(#n); }
#define QVNFE_DGET_L(n, C) \
    std::shared_ptr<IXML##C##List> Get_##n() override { return Handle<IXML##C##List>(List(#n)); }
#define QVNFE_DGET_S(n, LC) \
    std::shared_ptr<IXML##LC> Get_##n() override { return Handle<IXML##LC>(List(#n)); }
#define QVNFE_DGET_N(n, C, ns) \
    std::shared_ptr<IXML##C> Get_##n() override { return ChildAs<IXML##C>(#n, ns); }

// The class's members: the classes of its child elements in table order, then its lists.
#define QVNFE_CHILD_E(n, C) {#n, &NewTXML##C, nullptr},
#define QVNFE_CHILD_N(n, C, ns) {#n, &NewTXML##C, ns},
#define QVNFE_LIST_L(n, C) {#n, &NewTXML##C##List},
#define QVNFE_LIST_S(n, LC) {#n, &NewTXML##LC},

// Descriptor rows.
#define QVNFE_INFO_A(n) {#n, ::XmlMemberForm::Attribute, nullptr, nullptr},
#define QVNFE_INFO_T(n, ...) {QVNFE_XML_NAME(n, __VA_ARGS__), ::XmlMemberForm::TextElement, nullptr, nullptr},
#define QVNFE_INFO_E(n, C) {#n, ::XmlMemberForm::Element, #C, nullptr},
#define QVNFE_INFO_L(n, C) {#n, ::XmlMemberForm::RepeatedElement, #C, nullptr},
#define QVNFE_INFO_S(n, LC) {#n, ::XmlMemberForm::RepeatedText, #LC, nullptr},
#define QVNFE_INFO_N(n, C, ns) {#n, ::XmlMemberForm::Element, #C, ns},

#define QVNFE_NODE_IMPL(Name)                                                                                       \
    class TXML##Name final : public ::TXMLBoundNode, public IXML##Name {                                            \
    public:                                                                                                         \
        explicit TXML##Name(const ::XmlNodeInit &init) : ::TXMLBoundNode(init) {}                                   \
        static const ::XmlClassMembers &Members() {                                                                 \
            static const ::XmlClassMembers members(                                                                 \
                {QVNFE_MEMBERS_##Name(QVNFE_NOTHING1, QVNFE_NOTHING1, QVNFE_CHILD_E, QVNFE_CHILD_E, QVNFE_NOTHING2, \
                                      QVNFE_CHILD_N)},                                                              \
                {QVNFE_MEMBERS_##Name(QVNFE_NOTHING1, QVNFE_NOTHING1, QVNFE_NOTHING2, QVNFE_LIST_L, QVNFE_LIST_S,   \
                                      QVNFE_NOTHING3)});                                                            \
            return members;                                                                                         \
        }                                                                                                           \
        static const ::XmlClassInfo &ClassInfo() {                                                                  \
            static const ::XmlClassInfo info{"TXML" #Name,                                                          \
                                             {QVNFE_MEMBERS_##Name(QVNFE_INFO_A, QVNFE_INFO_T, QVNFE_INFO_E,        \
                                                                   QVNFE_INFO_L, QVNFE_INFO_S, QVNFE_INFO_N)}};     \
            return info;                                                                                            \
        }                                                                                                           \
        const ::XmlClassMembers *ClassMembers() const override { return &Members(); }                               \
        QVNFE_MEMBERS_##Name(QVNFE_DGET_A, QVNFE_DGET_T, QVNFE_DGET_E, QVNFE_DGET_L, QVNFE_DGET_S,                  \
                             QVNFE_DGET_N) QVNFE_MEMBERS_                                                           \
            ##Name(QVNFE_DSET_A, QVNFE_DSET_T, QVNFE_NOTHING2, QVNFE_NOTHING2, QVNFE_NOTHING2, QVNFE_NOTHING3)      \
    };                                                                                                              \
    ::TXMLNode *NewTXML##Name(const ::XmlNodeInit &init) {                                                          \
        return init.document->NewObject<TXML##Name>(init);                                                          \
    }                                                                                                               \
    [[maybe_unused]] static const bool qvnfeRegistered##Name = ::RegisterXmlClass(&TXML##Name::ClassInfo());

// A list of node items: IXML<Item>List with Add, Insert, Get_Item.
#define QVNFE_LIST(Item)                                                                                   \
    class IXML##Item;                                                                                      \
    class IXML##Item##List : public virtual ::IXMLNodeCollection {                                         \
    public:                                                                                                \
        virtual std::shared_ptr<IXML##Item> Add() = 0;                                                     \
        virtual std::shared_ptr<IXML##Item> Insert(int index) = 0;                                         \
        virtual std::shared_ptr<IXML##Item> Get_Item(int index) = 0;                                       \
    };                                                                                                     \
    class TXML##Item##List;                                                                                \
    ::TXMLNodeCollection *NewTXML##Item##List(const ::XmlNodeInit &init, ::TXMLBoundNode *host,                 \
                                                              const char *itemTag);

#define QVNFE_LIST_IMPL(Item)                                                                                    \
    class TXML##Item##List final : public ::TXMLNodeCollection, public IXML##Item##List {                        \
    public:                                                                                                      \
        TXML##Item##List(const ::XmlNodeInit &init, ::TXMLBoundNode *host, const char *itemTag)                       \
            : ::TXMLNodeCollection(init, host, itemTag) {}                                                       \
        std::shared_ptr<IXML##Item> Add() override { return Handle<IXML##Item>(AddItem()); }                     \
        std::shared_ptr<IXML##Item> Insert(int index) override { return Handle<IXML##Item>(InsertItem(index)); } \
        std::shared_ptr<IXML##Item> Get_Item(int index) override { return Handle<IXML##Item>(ItemAt(index)); }   \
                                                                                                                 \
    protected:                                                                                                   \
        bool IsItem(::TXMLNode *object) const override { return dynamic_cast<IXML##Item *>(object); }            \
    };                                                                                                           \
    ::TXMLNodeCollection *NewTXML##Item##List(const ::XmlNodeInit &init, ::TXMLBoundNode *host,                       \
                                              const char *itemTag) {                                             \
        return init.document->NewObject<TXML##Item##List>(init, host, itemTag);                                  \
    }

// A list of text items (plain nodes): Add and Insert take the text, Get_Item gives it.
#define QVNFE_TEXT_LIST(ListName)                                                                        \
    class IXML##ListName : public virtual ::IXMLNodeCollection {                                         \
    public:                                                                                              \
        virtual std::shared_ptr<::IXMLNode> Add(const QString &text) = 0;                                \
        virtual std::shared_ptr<::IXMLNode> Insert(int index, const QString &text) = 0;                  \
        virtual QString Get_Item(int index) = 0;                                                         \
    };                                                                                                   \
    class TXML##ListName;                                                                                \
    ::TXMLNodeCollection *NewTXML##ListName(const ::XmlNodeInit &init, ::TXMLBoundNode *host,                 \
                                            const char *itemTag);

#define QVNFE_TEXT_LIST_IMPL(ListName)                                                                   \
    class TXML##ListName final : public ::TXMLNodeCollection, public IXML##ListName {                    \
    public:                                                                                              \
        TXML##ListName(const ::XmlNodeInit &init, ::TXMLBoundNode *host, const char *itemTag)                 \
            : ::TXMLNodeCollection(init, host, itemTag) {}                                               \
        std::shared_ptr<::IXMLNode> Add(const QString &text) override {                                  \
            return Handle<::IXMLNode>(AddTextItem(text));                                                \
        }                                                                                                \
        std::shared_ptr<::IXMLNode> Insert(int index, const QString &text) override {                    \
            return Handle<::IXMLNode>(InsertTextItem(index, text));                                      \
        }                                                                                                \
        QString Get_Item(int index) override { return ItemText(index); }                                 \
    };                                                                                                   \
    ::TXMLNodeCollection *NewTXML##ListName(const ::XmlNodeInit &init, ::TXMLBoundNode *host,                 \
                                            const char *itemTag) {                                       \
        return init.document->NewObject<TXML##ListName>(init, host, itemTag);                            \
    }
