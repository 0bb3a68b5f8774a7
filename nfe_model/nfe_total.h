// Totals: ICMSTot (with the invoice's overall sums), ISSQNtot and retTrib.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Total(A, T, E, L, S, N) \
    E(ICMSTot, ICMSTot) \
    E(ISSQNtot, ISSQNtot) \
    E(retTrib, RetTrib)
QVNFE_NODE(Total)

#define QVNFE_MEMBERS_ICMSTot(A, T, E, L, S, N) \
    T(vBC) \
    T(vICMS) \
    T(vICMSDeson) \
    T(vFCPUFDest) \
    T(vICMSUFDest) \
    T(vICMSUFRemet) \
    T(vFCP) \
    T(vBCST) \
    T(vST) \
    T(vFCPST) \
    T(vFCPSTRet) \
    T(qBCMono) \
    T(vICMSMono) \
    T(qBCMonoReten) \
    T(vICMSMonoReten) \
    T(qBCMonoRet) \
    T(vICMSMonoRet) \
    T(vProd) \
    T(vFrete) \
    T(vSeg) \
    T(vDesc) \
    T(vII) \
    T(vIPI) \
    T(vIPIDevol) \
    T(vPIS) \
    T(vCOFINS) \
    T(vOutro) \
    T(vNF) \
    T(vTotTrib)
QVNFE_NODE(ICMSTot)

#define QVNFE_MEMBERS_ISSQNtot(A, T, E, L, S, N) \
    T(vServ) \
    T(vBC) \
    T(vISS) \
    T(vPIS) \
    T(vCOFINS) \
    T(dCompet) \
    T(vDeducao) \
    T(vOutro) \
    T(vDescIncond) \
    T(vDescCond) \
    T(vISSRet) \
    T(cRegTrib)
QVNFE_NODE(ISSQNtot)

#define QVNFE_MEMBERS_RetTrib(A, T, E, L, S, N) \
    T(vRetPIS) \
    T(vRetCOFINS) \
    T(vRetCSLL) \
    T(vBCIRRF) \
    T(vIRRF) \
    T(vBCRetPrev) \
    T(vRetPrev)
QVNFE_NODE(RetTrib)
// clang-format on
