#define QVNFE_IMPLEMENTING_retConsReciNFe_v310
#include "messages/retConsReciNFe_v310.h"

namespace retConsReciNFe_v310 {

QVNFE_NODE_IMPL(TRetConsReciNFe)
QVNFE_NODE_IMPL(TProtNFe)
QVNFE_LIST_IMPL(TProtNFe)
QVNFE_NODE_IMPL(InfProt)

std::shared_ptr<IXMLTRetConsReciNFe> LoadRetConsReciNFe(const QString &fileName) {
    return GetDocBinding<IXMLTRetConsReciNFe>(LoadXMLDocument(fileName), "retConsReciNFe", &NewTXMLTRetConsReciNFe,
                                              NFE_NAMESPACE);
}

std::shared_ptr<IXMLTRetConsReciNFe> LoadRetConsReciNFeData(const QByteArray &data) {
    return GetDocBinding<IXMLTRetConsReciNFe>(LoadXMLData(data), "retConsReciNFe", &NewTXMLTRetConsReciNFe,
                                              NFE_NAMESPACE);
}

}  // namespace retConsReciNFe_v310
