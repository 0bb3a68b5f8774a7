#include "nfe_model/nfe_v310.h"

#include <libxml/tree.h>

#include <cstring>

QVNFE_NODE_IMPL(TNFe)
QVNFE_NODE_IMPL(InfNFe)
QVNFE_NODE_IMPL(InfNFeSupl)

std::shared_ptr<IXMLTNFe> LoadNFe(const QString &fileName) {
    return GetDocBinding<IXMLTNFe>(LoadXMLDocument(fileName), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
}

namespace {

bool IsNFeElement(const xmlNode *node, const char *name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0 &&
           node->ns && std::strcmp(reinterpret_cast<const char *>(node->ns->href), NFE_NAMESPACE) == 0;
}

}  // namespace

std::shared_ptr<IXMLTNFe> LoadNFeOrProc(const QString &fileName) {
    const std::shared_ptr<IXMLDocument> loaded = LoadXMLDocument(fileName);
    const auto *file = dynamic_cast<const TXMLDocument *>(loaded.get());
    const xmlNode *root = file ? xmlDocGetRootElement(file->DomDocument()) : nullptr;
    if (!root || !IsNFeElement(root, "nfeProc")) return GetDocBinding<IXMLTNFe>(loaded, "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
    for (const xmlNode *child = root->children; child; child = child->next) {
        if (!IsNFeElement(child, "NFe")) continue;
        // The copy declares on itself the namespaces it used from the nfeProc around it.
        xmlDoc *own = xmlNewDoc(BAD_CAST "1.0");
        xmlNode *nfe = own ? xmlDocCopyNode(const_cast<xmlNode *>(child), own, 1) : nullptr;
        if (!nfe) {
            xmlFreeDoc(own);
            throw XmlError(QStringLiteral("Out of memory"));
        }
        xmlDocSetRootElement(own, nfe);
        return GetDocBinding<IXMLTNFe>(TXMLDocument::Make(own, true), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
    }
    throw XmlError(QStringLiteral("Interface not supported"));
}

std::shared_ptr<IXMLTNFe> NewNFe() {
    return GetDocBinding<IXMLTNFe>(NewXMLDocument(QStringLiteral("1.0")), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
}
