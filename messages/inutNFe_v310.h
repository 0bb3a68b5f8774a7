// The inutilização request inutNFe, which voids a range of invoice numbers.
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/nfe_signature.h"
#include "nfe_model/xml_binding.h"

namespace inutNFe_v310 {

// clang-format off
#define QVNFE_MEMBERS_TInutNFe(A, T, E, L, S, N) \
    A(versao) \
    E(infInut, InfInut) \
    N(Signature, SignatureType, XMLDSIG_NAMESPACE)
QVNFE_NODE(TInutNFe)

#define QVNFE_MEMBERS_InfInut(A, T, E, L, S, N) \
    A(Id) \
    T(tpAmb) \
    T(xServ) \
    T(cUF) \
    T(ano) \
    T(CNPJ) \
    T(mod) \
    T(serie) \
    T(nNFIni) \
    T(nNFFin) \
    T(xJust)
QVNFE_NODE(InfInut)
// clang-format on

// A new document holding the XML declaration (version 1.0) and an empty inutNFe that declares the
// NF-e namespace as its default namespace.
std::shared_ptr<IXMLTInutNFe> NewInutNFe();

}  // namespace inutNFe_v310

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_inutNFe_v310
#undef QVNFE_MEMBERS_TInutNFe
#undef QVNFE_MEMBERS_InfInut
#endif
