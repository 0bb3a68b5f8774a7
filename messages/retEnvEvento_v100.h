// The answer to a batch of events, retEnvEvento, with one retEvento per event (both event types).
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/nfe_signature.h"
#include "nfe_model/xml_binding.h"

namespace retEnvEvento_v100 {

// clang-format off
#define QVNFE_MEMBERS_TRetEnvEvento(A, T, E, L, S, N) \
    A(versao) \
    T(idLote) \
    T(tpAmb) \
    T(verAplic) \
    T(cOrgao) \
    T(cStat) \
    T(xMotivo) \
    L(retEvento, TRetEvento)
QVNFE_NODE(TRetEnvEvento)

#define QVNFE_MEMBERS_TRetEvento(A, T, E, L, S, N) \
    A(versao) \
    E(infEvento, InfEvento) \
    N(Signature, SignatureType, XMLDSIG_NAMESPACE)
QVNFE_NODE(TRetEvento)
QVNFE_LIST(TRetEvento)

#define QVNFE_MEMBERS_InfEvento(A, T, E, L, S, N) \
    A(Id) \
    T(tpAmb) \
    T(verAplic) \
    T(cOrgao) \
    T(cStat) \
    T(xMotivo) \
    T(chNFe) \
    T(tpEvento) \
    T(xEvento) \
    T(nSeqEvento) \
    T(CNPJDest) \
    T(CPFDest) \
    T(emailDest) \
    T(dhRegEvento) \
    T(nProt)
QVNFE_NODE(InfEvento)
// clang-format on

// Loads an answer file. Fails with the parser's reason when the file cannot be read or is not
// well-formed (an error line in place of the answer), and with "Interface not supported" when its
// element is not retEnvEvento of the NF-e namespace.
std::shared_ptr<IXMLTRetEnvEvento> LoadRetEnvEvento(const QString &fileName);
// The same from the answer element's text.
std::shared_ptr<IXMLTRetEnvEvento> LoadRetEnvEventoData(const QByteArray &data);

}  // namespace retEnvEvento_v100

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_retEnvEvento_v100
#undef QVNFE_MEMBERS_TRetEnvEvento
#undef QVNFE_MEMBERS_TRetEvento
#undef QVNFE_MEMBERS_InfEvento
#endif
