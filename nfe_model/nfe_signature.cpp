#include "nfe_model/nfe_v310.h"

QVNFE_NODE_IMPL(SignatureType)
QVNFE_NODE_IMPL(SignedInfoType)
QVNFE_NODE_IMPL(CanonicalizationMethod)
QVNFE_NODE_IMPL(SignatureMethod)
QVNFE_NODE_IMPL(ReferenceType)
QVNFE_NODE_IMPL(DigestMethod)
QVNFE_NODE_IMPL(SignatureValueType)
QVNFE_NODE_IMPL(KeyInfoType)
QVNFE_NODE_IMPL(X509DataType)

class TXMLTransformsType final : public ::TXMLNodeCollection, public IXMLTransformsType {
public:
    explicit TXMLTransformsType(const ::XmlNodeInit &init) : ::TXMLNodeCollection(init, nullptr, "Transform") {}
    const ::XmlClassMembers *ClassMembers() const override {
        static const ::XmlClassMembers members({{"Transform", &NewTXMLTransformType, nullptr}}, {});
        return &members;
    }
    static const ::XmlClassInfo &ClassInfo() {
        static const ::XmlClassInfo info{"TXMLTransformsType",
                                         {{"Transform", ::XmlMemberForm::RepeatedElement, "TransformType", nullptr}},
                                         "Transform"};
        return info;
    }
    std::shared_ptr<IXMLTransformType> Get_Transform(int index) override {
        return Handle<IXMLTransformType>(ItemAt(index));
    }
    std::shared_ptr<IXMLTransformType> Add() override { return Handle<IXMLTransformType>(AddItem()); }
    std::shared_ptr<IXMLTransformType> Insert(int index) override {
        return Handle<IXMLTransformType>(InsertItem(index));
    }

protected:
    bool IsItem(::TXMLNode *object) const override { return dynamic_cast<IXMLTransformType *>(object); }
};

::TXMLNode *NewTXMLTransformsType(const ::XmlNodeInit &init) {
    return init.document->NewObject<TXMLTransformsType>(init);
}
[[maybe_unused]] static const bool qvnfeRegisteredTransformsType = ::RegisterXmlClass(&TXMLTransformsType::ClassInfo());

class TXMLTransformType final : public ::TXMLNodeCollection, public IXMLTransformType {
public:
    // No class is registered for XPath: its items are plain nodes holding text.
    explicit TXMLTransformType(const ::XmlNodeInit &init) : ::TXMLNodeCollection(init, nullptr, "XPath") {}
    static const ::XmlClassInfo &ClassInfo() {
        static const ::XmlClassInfo info{"TXMLTransformType",
                                         {{"Algorithm", ::XmlMemberForm::Attribute, nullptr, nullptr},
                                          {"XPath", ::XmlMemberForm::RepeatedText, "TransformType", nullptr}},
                                         "XPath"};
        return info;
    }
    QString Get_Algorithm() override { return AttributeValue("Algorithm"); }
    QString Get_XPath(int index) override { return ItemText(index); }
    void Set_Algorithm(const QString &value) override { SetAttributeValue("Algorithm", value); }
    std::shared_ptr<::IXMLNode> Add(const QString &text) override { return Handle<::IXMLNode>(AddTextItem(text)); }
    std::shared_ptr<::IXMLNode> Insert(int index, const QString &text) override {
        return Handle<::IXMLNode>(InsertTextItem(index, text));
    }
};

::TXMLNode *NewTXMLTransformType(const ::XmlNodeInit &init) {
    return init.document->NewObject<TXMLTransformType>(init);
}
[[maybe_unused]] static const bool qvnfeRegisteredTransformType = ::RegisterXmlClass(&TXMLTransformType::ClassInfo());
