#define QVNFE_IMPLEMENTING_consStatServ_v310
#include "messages/consStatServ_v310.h"

namespace consStatServ_v310 {

QVNFE_NODE_IMPL(TConsStatServ)

std::shared_ptr<IXMLTConsStatServ> NewConsStatServ() {
    return GetDocBinding<IXMLTConsStatServ>(NewXMLDocument(QStringLiteral("1.0")), "consStatServ",
                                            &NewTXMLTConsStatServ, NFE_NAMESPACE);
}

}  // namespace consStatServ_v310
