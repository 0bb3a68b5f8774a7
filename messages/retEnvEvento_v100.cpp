#define QVNFE_IMPLEMENTING_retEnvEvento_v100
#include "messages/retEnvEvento_v100.h"

namespace retEnvEvento_v100 {

QVNFE_NODE_IMPL(TRetEnvEvento)
QVNFE_NODE_IMPL(TRetEvento)
QVNFE_LIST_IMPL(TRetEvento)
QVNFE_NODE_IMPL(InfEvento)

std::shared_ptr<IXMLTRetEnvEvento> LoadRetEnvEvento(const QString &fileName) {
    return GetDocBinding<IXMLTRetEnvEvento>(LoadXMLDocument(fileName), "retEnvEvento", &NewTXMLTRetEnvEvento,
                                            NFE_NAMESPACE);
}

std::shared_ptr<IXMLTRetEnvEvento> LoadRetEnvEventoData(const QByteArray &data) {
    return GetDocBinding<IXMLTRetEnvEvento>(LoadXMLData(data), "retEnvEvento", &NewTXMLTRetEnvEvento, NFE_NAMESPACE);
}

}  // namespace retEnvEvento_v100
