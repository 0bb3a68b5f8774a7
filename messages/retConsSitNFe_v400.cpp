#define QVNFE_IMPLEMENTING_retConsSitNFe_v400
#include "messages/retConsSitNFe_v400.h"

namespace retConsSitNFe_v400 {

QVNFE_NODE_IMPL(TRetConsSitNFe)
QVNFE_NODE_IMPL(TProtNFe)
QVNFE_NODE_IMPL(InfProt)
QVNFE_NODE_IMPL(TRetCancNFe)
QVNFE_NODE_IMPL(InfCanc)
QVNFE_NODE_IMPL(TProcEvento)
QVNFE_LIST_IMPL(TProcEvento)
QVNFE_NODE_IMPL(TEvento)
QVNFE_NODE_IMPL(InfEvento)
QVNFE_NODE_IMPL(DetEvento)
QVNFE_NODE_IMPL(TRetEvento)
QVNFE_NODE_IMPL(InfRetEvento)

std::shared_ptr<IXMLTRetConsSitNFe> LoadRetConsSitNFe(const QString &fileName) {
    return GetDocBinding<IXMLTRetConsSitNFe>(LoadXMLDocument(fileName), "retConsSitNFe", &NewTXMLTRetConsSitNFe,
                                             NFE_NAMESPACE);
}

std::shared_ptr<IXMLTRetConsSitNFe> LoadRetConsSitNFeData(const QByteArray &data) {
    return GetDocBinding<IXMLTRetConsSitNFe>(LoadXMLData(data), "retConsSitNFe", &NewTXMLTRetConsSitNFe,
                                             NFE_NAMESPACE);
}

}  // namespace retConsSitNFe_v400
