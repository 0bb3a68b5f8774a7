// Item taxes (imposto) and the regular ICMS groups.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Imposto(A, T, E, L, S, N) \
    T(vTotTrib) \
    E(ICMS, ICMS) \
    E(IPI, TIpi) \
    E(II, II) \
    E(ISSQN, ISSQN) \
    E(PIS, PIS) \
    E(PISST, PISST) \
    E(COFINS, COFINS) \
    E(COFINSST, COFINSST) \
    E(ICMSUFDest, ICMSUFDest)
QVNFE_NODE(Imposto)

// One getter per alternative group: the schema's choice is not enforced, and each getter creates its
// group when absent, so callers tell the present group by whether it has child nodes.
#define QVNFE_MEMBERS_ICMS(A, T, E, L, S, N) \
    E(ICMS00, ICMS00) \
    E(ICMS10, ICMS10) \
    E(ICMS20, ICMS20) \
    E(ICMS30, ICMS30) \
    E(ICMS40, ICMS40) \
    E(ICMS51, ICMS51) \
    E(ICMS60, ICMS60) \
    E(ICMS70, ICMS70) \
    E(ICMS90, ICMS90) \
    E(ICMSPart, ICMSPart) \
    E(ICMSST, ICMSST) \
    E(ICMSSN101, ICMSSN101) \
    E(ICMSSN102, ICMSSN102) \
    E(ICMSSN201, ICMSSN201) \
    E(ICMSSN202, ICMSSN202) \
    E(ICMSSN500, ICMSSN500) \
    E(ICMSSN900, ICMSSN900)
QVNFE_NODE(ICMS)

#define QVNFE_MEMBERS_ICMS00(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(modBC) \
    T(vBC) \
    T(pICMS) \
    T(vICMS) \
    T(pFCP) \
    T(vFCP)
QVNFE_NODE(ICMS00)

#define QVNFE_MEMBERS_ICMS10(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(modBC) \
    T(vBC) \
    T(pICMS) \
    T(vICMS) \
    T(vBCFCP) \
    T(pFCP) \
    T(vFCP) \
    T(modBCST) \
    T(pMVAST) \
    T(pRedBCST) \
    T(vBCST) \
    T(pICMSST) \
    T(vICMSST) \
    T(vBCFCPST) \
    T(pFCPST) \
    T(vFCPST) \
    T(vICMSSTDeson) \
    T(motDesICMSST)
QVNFE_NODE(ICMS10)

#define QVNFE_MEMBERS_ICMS20(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(modBC) \
    T(pRedBC) \
    T(vBC) \
    T(pICMS) \
    T(vICMS) \
    T(vBCFCP) \
    T(pFCP) \
    T(vFCP) \
    T(vICMSDeson) \
    T(motDesICMS) \
    T(indDeduzDeson)
QVNFE_NODE(ICMS20)

#define QVNFE_MEMBERS_ICMS30(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(modBCST) \
    T(pMVAST) \
    T(pRedBCST) \
    T(vBCST) \
    T(pICMSST) \
    T(vICMSST) \
    T(vBCFCPST) \
    T(pFCPST) \
    T(vFCPST) \
    T(vICMSDeson) \
    T(motDesICMS) \
    T(indDeduzDeson)
QVNFE_NODE(ICMS30)

#define QVNFE_MEMBERS_ICMS40(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(vICMSDeson) \
    T(motDesICMS) \
    T(indDeduzDeson)
QVNFE_NODE(ICMS40)

#define QVNFE_MEMBERS_ICMS51(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(modBC) \
    T(pRedBC) \
    T(cBenefRBC) \
    T(vBC) \
    T(pICMS) \
    T(vICMSOp) \
    T(pDif) \
    T(vICMSDif) \
    T(vICMS) \
    T(vBCFCP) \
    T(pFCP) \
    T(vFCP) \
    T(pFCPDif) \
    T(vFCPDif) \
    T(vFCPEfet)
QVNFE_NODE(ICMS51)

#define QVNFE_MEMBERS_ICMS60(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(vBCSTRet) \
    T(pST) \
    T(vICMSSubstituto) \
    T(vICMSSTRet) \
    T(vBCFCPSTRet) \
    T(pFCPSTRet) \
    T(vFCPSTRet) \
    T(pRedBCEfet) \
    T(vBCEfet) \
    T(pICMSEfet) \
    T(vICMSEfet)
QVNFE_NODE(ICMS60)

#define QVNFE_MEMBERS_ICMS70(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(modBC) \
    T(pRedBC) \
    T(vBC) \
    T(pICMS) \
    T(vICMS) \
    T(vBCFCP) \
    T(pFCP) \
    T(vFCP) \
    T(modBCST) \
    T(pMVAST) \
    T(pRedBCST) \
    T(vBCST) \
    T(pICMSST) \
    T(vICMSST) \
    T(vBCFCPST) \
    T(pFCPST) \
    T(vFCPST) \
    T(vICMSDeson) \
    T(motDesICMS) \
    T(indDeduzDeson) \
    T(vICMSSTDeson) \
    T(motDesICMSST)
QVNFE_NODE(ICMS70)

#define QVNFE_MEMBERS_ICMS90(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(modBC) \
    T(vBC) \
    T(pRedBC) \
    T(cBenefRBC) \
    T(pICMS) \
    T(vICMSOp) \
    T(pDif) \
    T(vICMSDif) \
    T(vICMS) \
    T(vBCFCP) \
    T(pFCP) \
    T(vFCP) \
    T(pFCPDif) \
    T(vFCPDif) \
    T(vFCPEfet) \
    T(modBCST) \
    T(pMVAST) \
    T(pRedBCST) \
    T(vBCST) \
    T(pICMSST) \
    T(vICMSST) \
    T(vBCFCPST) \
    T(pFCPST) \
    T(vFCPST) \
    T(vICMSDeson) \
    T(motDesICMS) \
    T(indDeduzDeson) \
    T(vICMSSTDeson) \
    T(motDesICMSST)
QVNFE_NODE(ICMS90)
// clang-format on
