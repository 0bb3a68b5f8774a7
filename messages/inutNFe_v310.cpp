#define QVNFE_IMPLEMENTING_inutNFe_v310
#include "messages/inutNFe_v310.h"

namespace inutNFe_v310 {

QVNFE_NODE_IMPL(TInutNFe)
QVNFE_NODE_IMPL(InfInut)

std::shared_ptr<IXMLTInutNFe> NewInutNFe() {
    return GetDocBinding<IXMLTInutNFe>(NewXMLDocument(QStringLiteral("1.0")), "inutNFe", &NewTXMLTInutNFe,
                                       NFE_NAMESPACE);
}

}  // namespace inutNFe_v310
