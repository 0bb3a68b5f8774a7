// The protocol query consSitNFe of layout 4.00: the standing of one invoice by its access key.
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/xml_binding.h"

namespace consSitNFe_v400 {

// clang-format off
#define QVNFE_MEMBERS_TConsSitNFe(A, T, E, L, S, N) \
    A(versao) \
    T(tpAmb) \
    T(xServ) \
    T(chNFe)
QVNFE_NODE(TConsSitNFe)
// clang-format on

// A new document holding the XML declaration (version 1.0) and an empty consSitNFe that declares the
// NF-e namespace as its default namespace.
std::shared_ptr<IXMLTConsSitNFe> NewConsSitNFe();

}  // namespace consSitNFe_v400

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_consSitNFe_v400
#undef QVNFE_MEMBERS_TConsSitNFe
#endif
