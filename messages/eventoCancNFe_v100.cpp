#define QVNFE_IMPLEMENTING_eventoCancNFe_v100
#include "messages/eventoCancNFe_v100.h"

namespace eventoCancNFe_v100 {

QVNFE_NODE_IMPL(TEvento_Canc)
QVNFE_NODE_IMPL(InfEvento)
QVNFE_NODE_IMPL(DetEvento)

std::shared_ptr<IXMLTEvento_Canc> NewEventoCancNFe() {
    return GetDocBinding<IXMLTEvento_Canc>(NewXMLDocument(QStringLiteral("1.0")), "evento", &NewTXMLTEvento_Canc,
                                           NFE_NAMESPACE);
}

}  // namespace eventoCancNFe_v100
