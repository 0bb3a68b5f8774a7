#define QVNFE_IMPLEMENTING_retInutNFe_v310
#include "messages/retInutNFe_v310.h"

namespace retInutNFe_v310 {

QVNFE_NODE_IMPL(TRetInutNFe)
QVNFE_NODE_IMPL(InfInut)

std::shared_ptr<IXMLTRetInutNFe> LoadRetInutNFe(const QString &fileName) {
    return GetDocBinding<IXMLTRetInutNFe>(LoadXMLDocument(fileName), "retInutNFe", &NewTXMLTRetInutNFe, NFE_NAMESPACE);
}

std::shared_ptr<IXMLTRetInutNFe> LoadRetInutNFeData(const QByteArray &data) {
    return GetDocBinding<IXMLTRetInutNFe>(LoadXMLData(data), "retInutNFe", &NewTXMLTRetInutNFe, NFE_NAMESPACE);
}

}  // namespace retInutNFe_v310
