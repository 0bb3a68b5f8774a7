#define QVNFE_IMPLEMENTING_consSitNFe_v400
#include "messages/consSitNFe_v400.h"

namespace consSitNFe_v400 {

QVNFE_NODE_IMPL(TConsSitNFe)

std::shared_ptr<IXMLTConsSitNFe> NewConsSitNFe() {
    return GetDocBinding<IXMLTConsSitNFe>(NewXMLDocument(QStringLiteral("1.0")), "consSitNFe", &NewTXMLTConsSitNFe,
                                          NFE_NAMESPACE);
}

}  // namespace consSitNFe_v400
