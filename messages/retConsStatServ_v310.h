// The service-status answer retConsStatServ.
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/xml_binding.h"

namespace retConsStatServ_v310 {

// clang-format off
#define QVNFE_MEMBERS_TRetConsStatServ(A, T, E, L, S, N) \
    A(versao) \
    T(tpAmb) \
    T(verAplic) \
    T(cStat) \
    T(xMotivo) \
    T(cUF) \
    T(dhRecbto) \
    T(tMed) \
    T(dhRetorno) \
    T(xObs)
QVNFE_NODE(TRetConsStatServ)
// clang-format on

// Loads an answer file. Fails with the parser's reason when the file cannot be read or is not
// well-formed (an error line in place of the answer), and with "Interface not supported" when its
// element is not retConsStatServ of the NF-e namespace.
std::shared_ptr<IXMLTRetConsStatServ> LoadRetConsStatServ(const QString &fileName);
// The same from the answer's bytes in memory.
std::shared_ptr<IXMLTRetConsStatServ> LoadRetConsStatServData(const QByteArray &data);

}  // namespace retConsStatServ_v310

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_retConsStatServ_v310
#undef QVNFE_MEMBERS_TRetConsStatServ
#endif
