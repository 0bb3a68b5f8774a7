// The inutilização answer retInutNFe.
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/nfe_signature.h"
#include "nfe_model/xml_binding.h"

namespace retInutNFe_v310 {

// clang-format off
#define QVNFE_MEMBERS_TRetInutNFe(A, T, E, L, S, N) \
    A(versao) \
    E(infInut, InfInut) \
    N(Signature, SignatureType, XMLDSIG_NAMESPACE)
QVNFE_NODE(TRetInutNFe)

#define QVNFE_MEMBERS_InfInut(A, T, E, L, S, N) \
    A(Id) \
    T(tpAmb) \
    T(verAplic) \
    T(cStat) \
    T(xMotivo) \
    T(cUF) \
    T(ano) \
    T(CNPJ) \
    T(mod) \
    T(serie) \
    T(nNFIni) \
    T(nNFFin) \
    T(dhRecbto) \
    T(nProt)
QVNFE_NODE(InfInut)
// clang-format on

// Loads an answer file. Fails with the parser's reason when the file cannot be read or is not
// well-formed (an error line in place of the answer), and with "Interface not supported" when its
// element is not retInutNFe of the NF-e namespace.
std::shared_ptr<IXMLTRetInutNFe> LoadRetInutNFe(const QString &fileName);
// The same from the answer's bytes in memory.
std::shared_ptr<IXMLTRetInutNFe> LoadRetInutNFeData(const QByteArray &data);

}  // namespace retInutNFe_v310

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_retInutNFe_v310
#undef QVNFE_MEMBERS_TRetInutNFe
#undef QVNFE_MEMBERS_InfInut
#endif
