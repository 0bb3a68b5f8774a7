// The answer retConsSitNFe of layout 4.00 to a protocol query: the invoice's standing (cStat), its
// authorisation or denial protocol (protNFe), the cancellation of the old cancellation service
// (retCancNFe) and each event registered for it (procEventoNFe: the event as sent, with the
// authority's retEvento).
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/nfe_signature.h"
#include "nfe_model/xml_binding.h"

namespace retConsSitNFe_v400 {

// clang-format off
#define QVNFE_MEMBERS_TRetConsSitNFe(A, T, E, L, S, N) \
    A(versao) \
    T(tpAmb) \
    T(verAplic) \
    T(cStat) \
    T(xMotivo) \
    T(cUF) \
    T(dhRecbto) \
    T(chNFe) \
    E(protNFe, TProtNFe) \
    E(retCancNFe, TRetCancNFe) \
    L(procEventoNFe, TProcEvento)
QVNFE_NODE(TRetConsSitNFe)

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

#define QVNFE_MEMBERS_TRetCancNFe(A, T, E, L, S, N) \
    A(versao) \
    E(infCanc, InfCanc) \
    N(Signature, SignatureType, XMLDSIG_NAMESPACE)
QVNFE_NODE(TRetCancNFe)

#define QVNFE_MEMBERS_InfCanc(A, T, E, L, S, N) \
    A(Id) \
    T(tpAmb) \
    T(verAplic) \
    T(cStat) \
    T(xMotivo) \
    T(cUF) \
    T(chNFe) \
    T(dhRecbto) \
    T(nProt)
QVNFE_NODE(InfCanc)

#define QVNFE_MEMBERS_TProcEvento(A, T, E, L, S, N) \
    A(versao) \
    E(evento, TEvento) \
    E(retEvento, TRetEvento)
QVNFE_NODE(TProcEvento)
QVNFE_LIST(TProcEvento)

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

// The details of the two events the program registers: the correction letter and the cancellation.
#define QVNFE_MEMBERS_DetEvento(A, T, E, L, S, N) \
    A(versao) \
    T(descEvento) \
    T(xCorrecao) \
    T(xCondUso) \
    T(nProt) \
    T(xJust)
QVNFE_NODE(DetEvento)

#define QVNFE_MEMBERS_TRetEvento(A, T, E, L, S, N) \
    A(versao) \
    E(infEvento, InfRetEvento) \
    N(Signature, SignatureType, XMLDSIG_NAMESPACE)
QVNFE_NODE(TRetEvento)

#define QVNFE_MEMBERS_InfRetEvento(A, T, E, L, S, N) \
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
QVNFE_NODE(InfRetEvento)
// clang-format on

// Loads an answer file. Fails with the parser's reason when the file cannot be read or is not
// well-formed (an error line in place of the answer), and with "Interface not supported" when its
// element is not retConsSitNFe of the NF-e namespace.
std::shared_ptr<IXMLTRetConsSitNFe> LoadRetConsSitNFe(const QString &fileName);
// The same for an answer held in memory (the answer element cut out of an exchange).
std::shared_ptr<IXMLTRetConsSitNFe> LoadRetConsSitNFeData(const QByteArray &data);

}  // namespace retConsSitNFe_v400

// The member tables stay defined only for the unit's own source file: other units reuse their names.
#ifndef QVNFE_IMPLEMENTING_retConsSitNFe_v400
#undef QVNFE_MEMBERS_TRetConsSitNFe
#undef QVNFE_MEMBERS_TProtNFe
#undef QVNFE_MEMBERS_InfProt
#undef QVNFE_MEMBERS_TRetCancNFe
#undef QVNFE_MEMBERS_InfCanc
#undef QVNFE_MEMBERS_TProcEvento
#undef QVNFE_MEMBERS_TEvento
#undef QVNFE_MEMBERS_InfEvento
#undef QVNFE_MEMBERS_DetEvento
#undef QVNFE_MEMBERS_TRetEvento
#undef QVNFE_MEMBERS_InfRetEvento
#endif
