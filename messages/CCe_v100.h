// The correction-letter event request evento (event type 110110).
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/nfe_signature.h"
#include "nfe_model/xml_binding.h"

namespace CCe_v100 {

// clang-format off
#define QVNFE_MEMBERS_TEvento(A, T, E, L, S, N) \
    A(versao) \
    E(infEvento, InfEvento) \
    N(Signature, SignatureType, XMLDSIG_NAMESPACE)
QVNFE_NODE(TEvento)

#define QVNFE_MEMBERS_InfEvento(A, T, E, L, S, N) \
    A(Id) \
    T(cOrgao) \
    T(tpAmb) \
    T(CNPJ) \
    T(CPF) \
    T(chNFe) \
    T(dhEvento) \
    T(tpEvento) \
    T(nSeqEvento) \
    T(verEvento) \
    E(detEvento, DetEvento)
QVNFE_NODE(InfEvento)

#define QVNFE_MEMBERS_DetEvento(A, T, E, L, S, N) \
    A(versao) \
    T(descEvento) \
    T(xCorrecao) \
    T(xCondUso)
QVNFE_NODE(DetEvento)
// clang-format on

// A new document holding the XML declaration (version 1.0) and an empty evento that declares the
// NF-e namespace as its default namespace.
std::shared_ptr<IXMLTEvento> NewEventoCCe();

}  // namespace CCe_v100

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_CCe_v100
#undef QVNFE_MEMBERS_TEvento
#undef QVNFE_MEMBERS_InfEvento
#undef QVNFE_MEMBERS_DetEvento
#endif
