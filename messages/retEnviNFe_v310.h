// The answer to a submitted batch, retEnviNFe: a receipt (infRec), or the protocol of its invoice
// (protNFe) where the answer is synchronous (indSinc 1, which layout 4.00 has every authority offer).
// One binding for both layouts: infProt holds the members of 3.10 and those 4.00 adds (cMsg, xMsg).
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/nfe_signature.h"
#include "nfe_model/xml_binding.h"

namespace retEnviNFe_v310 {

// clang-format off
#define QVNFE_MEMBERS_TRetEnviNFe(A, T, E, L, S, N) \
    A(versao) \
    T(tpAmb) \
    T(verAplic) \
    T(cStat) \
    T(xMotivo) \
    T(cUF) \
    T(dhRecbto) \
    E(infRec, InfRec) \
    E(protNFe, TProtNFe)
QVNFE_NODE(TRetEnviNFe)

#define QVNFE_MEMBERS_InfRec(A, T, E, L, S, N) \
    T(nRec) \
    T(tMed)
QVNFE_NODE(InfRec)

#define QVNFE_MEMBERS_TProtNFe(A, T, E, L, S, N) \
    A(versao) \
    E(infProt, InfProt) \
    N(Signature, SignatureType, XMLDSIG_NAMESPACE)
QVNFE_NODE(TProtNFe)

#define QVNFE_MEMBERS_InfProt(A, T, E, L, S, N) \
    A(Id) \
    T(tpAmb) \
    T(verAplic) \
    T(chNFe) \
    T(dhRecbto) \
    T(nProt) \
    T(digVal) \
    T(cStat) \
    T(xMotivo) \
    T(cMsg) \
    T(xMsg)
QVNFE_NODE(InfProt)
// clang-format on

// Loads an answer file. Fails with the parser's reason when the file cannot be read or is not
// well-formed (an error line in place of the answer), and with "Interface not supported" when its
// element is not retEnviNFe of the NF-e namespace.
std::shared_ptr<IXMLTRetEnviNFe> LoadRetEnviNFe(const QString &fileName);
// The same for an answer held in memory (the answer element cut out of an exchange).
std::shared_ptr<IXMLTRetEnviNFe> LoadRetEnviNFeData(const QByteArray &data);

}  // namespace retEnviNFe_v310

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_retEnviNFe_v310
#undef QVNFE_MEMBERS_TRetEnviNFe
#undef QVNFE_MEMBERS_InfRec
#undef QVNFE_MEMBERS_TProtNFe
#undef QVNFE_MEMBERS_InfProt
#endif
