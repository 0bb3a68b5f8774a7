#define QVNFE_IMPLEMENTING_CCe_v100
#include "messages/CCe_v100.h"

namespace CCe_v100 {

QVNFE_NODE_IMPL(TEvento)
QVNFE_NODE_IMPL(InfEvento)
QVNFE_NODE_IMPL(DetEvento)

std::shared_ptr<IXMLTEvento> NewEventoCCe() {
    return GetDocBinding<IXMLTEvento>(NewXMLDocument(QStringLiteral("1.0")), "evento", &NewTXMLTEvento, NFE_NAMESPACE);
}

}  // namespace CCe_v100
