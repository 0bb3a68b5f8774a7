#define QVNFE_IMPLEMENTING_consReciNFe_v310
#include "messages/consReciNFe_v310.h"

namespace consReciNFe_v310 {

QVNFE_NODE_IMPL(TConsReciNFe)

std::shared_ptr<IXMLTConsReciNFe> NewConsReciNFe() {
    return GetDocBinding<IXMLTConsReciNFe>(NewXMLDocument(QStringLiteral("1.0")), "consReciNFe", &NewTXMLTConsReciNFe,
                                           NFE_NAMESPACE);
}

}  // namespace consReciNFe_v310
