#define QVNFE_IMPLEMENTING_retEnviNFe_v310
#include "messages/retEnviNFe_v310.h"

namespace retEnviNFe_v310 {

QVNFE_NODE_IMPL(TRetEnviNFe)
QVNFE_NODE_IMPL(InfRec)
QVNFE_NODE_IMPL(TProtNFe)
QVNFE_NODE_IMPL(InfProt)

std::shared_ptr<IXMLTRetEnviNFe> LoadRetEnviNFe(const QString &fileName) {
    return GetDocBinding<IXMLTRetEnviNFe>(LoadXMLDocument(fileName), "retEnviNFe", &NewTXMLTRetEnviNFe, NFE_NAMESPACE);
}

std::shared_ptr<IXMLTRetEnviNFe> LoadRetEnviNFeData(const QByteArray &data) {
    return GetDocBinding<IXMLTRetEnviNFe>(LoadXMLData(data), "retEnviNFe", &NewTXMLTRetEnviNFe, NFE_NAMESPACE);
}

}  // namespace retEnviNFe_v310
