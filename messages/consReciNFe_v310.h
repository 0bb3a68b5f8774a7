// The receipt query consReciNFe.
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/xml_binding.h"

namespace consReciNFe_v310 {

// clang-format off
#define QVNFE_MEMBERS_TConsReciNFe(A, T, E, L, S, N) \
    A(versao) \
    T(tpAmb) \
    T(nRec)
QVNFE_NODE(TConsReciNFe)
// clang-format on

// A new document holding the XML declaration (version 1.0) and an empty consReciNFe that declares the
// NF-e namespace as its default namespace.
std::shared_ptr<IXMLTConsReciNFe> NewConsReciNFe();

}  // namespace consReciNFe_v310

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_consReciNFe_v310
#undef QVNFE_MEMBERS_TConsReciNFe
#endif
