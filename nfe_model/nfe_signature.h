// The XML signature (W3C XML-DSig element names). These classes carry no namespace of their own: they
// bind their members in the namespace of the element they are bound to, so that every document that
// holds a Signature binds it with them.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_SignatureType(A, T, E, L, S, N) \
    A(Id) \
    E(SignedInfo, SignedInfoType) \
    E(SignatureValue, SignatureValueType) \
    E(KeyInfo, KeyInfoType)
QVNFE_NODE(SignatureType)

// Reference is bound to the first Reference of SignedInfo; further ones are reached as plain nodes.
#define QVNFE_MEMBERS_SignedInfoType(A, T, E, L, S, N) \
    A(Id) \
    E(CanonicalizationMethod, CanonicalizationMethod) \
    E(SignatureMethod, SignatureMethod) \
    E(Reference, ReferenceType)
QVNFE_NODE(SignedInfoType)

#define QVNFE_MEMBERS_CanonicalizationMethod(A, T, E, L, S, N) \
    A(Algorithm)
QVNFE_NODE(CanonicalizationMethod)

#define QVNFE_MEMBERS_SignatureMethod(A, T, E, L, S, N) \
    A(Algorithm)
QVNFE_NODE(SignatureMethod)

#define QVNFE_MEMBERS_ReferenceType(A, T, E, L, S, N) \
    A(Id) \
    A(URI) \
    A(Type) \
    E(Transforms, TransformsType) \
    E(DigestMethod, DigestMethod) \
    T(DigestValue)
QVNFE_NODE(ReferenceType)

#define QVNFE_MEMBERS_DigestMethod(A, T, E, L, S, N) \
    A(Algorithm)
QVNFE_NODE(DigestMethod)

// The signature value itself is the element's own text (IXMLNode::Text).
#define QVNFE_MEMBERS_SignatureValueType(A, T, E, L, S, N) \
    A(Id)
QVNFE_NODE(SignatureValueType)

#define QVNFE_MEMBERS_KeyInfoType(A, T, E, L, S, N) \
    A(Id) \
    E(X509Data, X509DataType)
QVNFE_NODE(KeyInfoType)

#define QVNFE_MEMBERS_X509DataType(A, T, E, L, S, N) \
    T(X509Certificate)
QVNFE_NODE(X509DataType)
// clang-format on

// Transforms is itself the list of its Transform children, and each Transform the list of its XPath
// texts: both are collections hosted on their own element, with the item getter before Add and Insert.
class IXMLTransformType;

class IXMLTransformsType : public virtual ::IXMLNodeCollection {
public:
    virtual std::shared_ptr<IXMLTransformType> Get_Transform(int index) = 0;
    virtual std::shared_ptr<IXMLTransformType> Add() = 0;
    virtual std::shared_ptr<IXMLTransformType> Insert(int index) = 0;
};
class TXMLTransformsType;
::TXMLNode *NewTXMLTransformsType(const ::XmlNodeInit &init);

class IXMLTransformType : public virtual ::IXMLNodeCollection {
public:
    virtual QString Get_Algorithm() = 0;
    virtual QString Get_XPath(int index) = 0;
    virtual void Set_Algorithm(const QString &value) = 0;
    virtual std::shared_ptr<::IXMLNode> Add(const QString &text) = 0;
    virtual std::shared_ptr<::IXMLNode> Insert(int index, const QString &text) = 0;
};
class TXMLTransformType;
::TXMLNode *NewTXMLTransformType(const ::XmlNodeInit &init);
