// IPI, import tax, ISSQN, interstate ICMS and returned tax.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
// The IPI group of imposto, named after its schema type: impostoDevol has an IPI of its own (TXMLIPI),
// and each parent registers its class for the tag.
#define QVNFE_MEMBERS_TIpi(A, T, E, L, S, N) \
    T(clEnq) \
    T(CNPJProd) \
    T(cSelo) \
    T(qSelo) \
    T(cEnq) \
    E(IPITrib, IPITrib) \
    E(IPINT, IPINT)
QVNFE_NODE(TIpi)

// Both pairs of the schema's choice (vBC with pIPI, qUnid with vUnid) stand side by side.
#define QVNFE_MEMBERS_IPITrib(A, T, E, L, S, N) \
    T(CST) \
    T(vBC) \
    T(pIPI) \
    T(qUnid) \
    T(vUnid) \
    T(vIPI)
QVNFE_NODE(IPITrib)

#define QVNFE_MEMBERS_IPINT(A, T, E, L, S, N) \
    T(CST)
QVNFE_NODE(IPINT)

#define QVNFE_MEMBERS_II(A, T, E, L, S, N) \
    T(vBC) \
    T(vDespAdu) \
    T(vII) \
    T(vIOF)
QVNFE_NODE(II)

#define QVNFE_MEMBERS_ISSQN(A, T, E, L, S, N) \
    T(vBC) \
    T(vAliq) \
    T(vISSQN) \
    T(cMunFG) \
    T(cListServ) \
    T(vDeducao) \
    T(vOutro) \
    T(vDescIncond) \
    T(vDescCond) \
    T(vISSRet) \
    T(indISS) \
    T(cServico) \
    T(cMun) \
    T(cPais) \
    T(nProcesso) \
    T(indIncentivo)
QVNFE_NODE(ISSQN)

#define QVNFE_MEMBERS_ICMSUFDest(A, T, E, L, S, N) \
    T(vBCUFDest) \
    T(vBCFCPUFDest) \
    T(pFCPUFDest) \
    T(pICMSUFDest) \
    T(pICMSInter) \
    T(pICMSInterPart) \
    T(vFCPUFDest) \
    T(vICMSUFDest) \
    T(vICMSUFRemet)
QVNFE_NODE(ICMSUFDest)

#define QVNFE_MEMBERS_ImpostoDevol(A, T, E, L, S, N) \
    T(pDevol) \
    E(IPI, IPI)
QVNFE_NODE(ImpostoDevol)

#define QVNFE_MEMBERS_IPI(A, T, E, L, S, N) \
    T(vIPIDevol)
QVNFE_NODE(IPI)
// clang-format on
