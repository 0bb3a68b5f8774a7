#define QVNFE_IMPLEMENTING_retConsStatServ_v310
#include "messages/retConsStatServ_v310.h"

namespace retConsStatServ_v310 {

QVNFE_NODE_IMPL(TRetConsStatServ)

std::shared_ptr<IXMLTRetConsStatServ> LoadRetConsStatServ(const QString &fileName) {
    return GetDocBinding<IXMLTRetConsStatServ>(LoadXMLDocument(fileName), "retConsStatServ", &NewTXMLTRetConsStatServ,
                                               NFE_NAMESPACE);
}

std::shared_ptr<IXMLTRetConsStatServ> LoadRetConsStatServData(const QByteArray &data) {
    return GetDocBinding<IXMLTRetConsStatServ>(LoadXMLData(data), "retConsStatServ", &NewTXMLTRetConsStatServ,
                                               NFE_NAMESPACE);
}

}  // namespace retConsStatServ_v310
