#include "nfe_model/nfe_v310.h"

QVNFE_NODE_IMPL(TNFe)
QVNFE_NODE_IMPL(InfNFe)
QVNFE_NODE_IMPL(InfNFeSupl)

std::shared_ptr<IXMLTNFe> LoadNFe(const QString &fileName) {
    return GetDocBinding<IXMLTNFe>(LoadXMLDocument(fileName), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
}

std::shared_ptr<IXMLTNFe> NewNFe() {
    return GetDocBinding<IXMLTNFe>(NewXMLDocument(QStringLiteral("1.0")), "NFe", &NewTXMLTNFe, NFE_NAMESPACE);
}
