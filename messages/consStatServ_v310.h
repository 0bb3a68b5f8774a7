// The service-status request consStatServ.
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/xml_binding.h"

namespace consStatServ_v310 {

// clang-format off
#define QVNFE_MEMBERS_TConsStatServ(A, T, E, L, S, N) \
    A(versao) \
    T(tpAmb) \
    T(cUF) \
    T(xServ)
QVNFE_NODE(TConsStatServ)
// clang-format on

// A new document holding the XML declaration (version 1.0) and an empty consStatServ that declares the
// NF-e namespace as its default namespace.
std::shared_ptr<IXMLTConsStatServ> NewConsStatServ();

}  // namespace consStatServ_v310

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_consStatServ_v310
#undef QVNFE_MEMBERS_TConsStatServ
#endif
