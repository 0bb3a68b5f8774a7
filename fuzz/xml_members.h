// Reading every member of a bound document the way the generated getters do, driven by the member
// descriptors of the class registry, into a flat list of "path = value" lines.
#pragma once

#include "nfe_model/xml_node.h"

#include <QHash>
#include <QStringList>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace fuzzing {

// The descriptor of a node object's class: the registry names classes without their C++ namespace.
inline const XmlClassInfo *ClassInfoOf(TXMLNode *node) {
    static const QHash<QByteArray, const XmlClassInfo *> byName = [] {
        QHash<QByteArray, const XmlClassInfo *> names;
        for (const XmlClassInfo *info : XmlClassRegistry()) {
            if (!names.contains(info->className)) names.insert(info->className, info);
        }
        return names;
    }();
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(*node).name(), nullptr, nullptr, &status);
    QByteArray name = status == 0 ? QByteArray(demangled) : QByteArray(typeid(*node).name());
    std::free(demangled);
    const qsizetype separator = name.lastIndexOf("::");
    if (separator >= 0) name = name.mid(separator + 2);
    return byName.value(name, nullptr);
}

// One value, or the error its getter gave: a getter that fails must fail the same way again.
template <class Read>
QString Attempt(Read read) {
    try {
        return read();
    } catch (const XmlError &error) {
        return QStringLiteral("<error> ") + error.message();
    }
}

// Every member of `node` and below: attributes, text elements, elements (made when missing, as a
// getter does), and the items present of repeated members.
inline void ReadMembers(TXMLNode *node, const QString &path, QStringList &out, int depth = 0) {
    if (depth > 40) return;
    const XmlClassInfo *info = ClassInfoOf(node);
    if (!info) return;
    for (const XmlMemberInfo &member : info->members) {
        const QString memberPath = path + QLatin1Char('/') + QString::fromLatin1(member.name);
        switch (member.form) {
            case XmlMemberForm::Attribute:
                out << memberPath + QStringLiteral("@ = ") + Attempt([&] { return node->AttributeValue(member.name); });
                break;
            case XmlMemberForm::TextElement:
                out << memberPath + QStringLiteral(" = ") +
                           Attempt([&] { return node->ChildText(member.name, member.ns); });
                break;
            case XmlMemberForm::Element: {
                TXMLNode *child = nullptr;
                const QString failure = Attempt([&] {
                    child = node->ChildObject(member.name, member.ns);
                    return QString();
                });
                if (!failure.isEmpty()) out << memberPath + QStringLiteral(" = ") + failure;
                if (child) ReadMembers(child, memberPath, out, depth + 1);
                break;
            }
            case XmlMemberForm::RepeatedElement:
            case XmlMemberForm::RepeatedText: {
                int index = 0;
                const int count = node->ChildNodeCount();
                for (int i = 0; i < count; ++i) {
                    auto item = std::dynamic_pointer_cast<TXMLNode>(node->ChildNode(i));
                    if (!item || item->LocalName() != QLatin1String(member.name)) continue;
                    const QString itemPath =
                        memberPath + QLatin1Char('[') + QString::number(index++) + QLatin1Char(']');
                    if (member.form == XmlMemberForm::RepeatedText) {
                        out << itemPath + QStringLiteral(" = ") + Attempt([&] { return item->Text(); });
                    } else {
                        ReadMembers(item.get(), itemPath, out, depth + 1);
                    }
                }
                break;
            }
        }
    }
}

}  // namespace fuzzing
