// ICMS sharing (ICMSPart), substitution (ICMSST) and the Simples Nacional groups.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_ICMSPart(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(modBC) \
    T(vBC) \
    T(pRedBC) \
    T(pICMS) \
    T(vICMS) \
    T(modBCST) \
    T(pMVAST) \
    T(pRedBCST) \
    T(vBCST) \
    T(pICMSST) \
    T(vICMSST) \
    T(vBCFCPST) \
    T(pFCPST) \
    T(vFCPST) \
    T(pBCOp) \
    T(UFST) \
    T(vICMSDeson) \
    T(motDesICMS) \
    T(indDeduzDeson)
QVNFE_NODE(ICMSPart)

#define QVNFE_MEMBERS_ICMSST(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(vBCSTRet) \
    T(pST) \
    T(vICMSSubstituto) \
    T(vICMSSTRet) \
    T(vBCFCPSTRet) \
    T(pFCPSTRet) \
    T(vFCPSTRet) \
    T(vBCSTDest) \
    T(vICMSSTDest) \
    T(pRedBCEfet) \
    T(vBCEfet) \
    T(pICMSEfet) \
    T(vICMSEfet)
QVNFE_NODE(ICMSST)

#define QVNFE_MEMBERS_ICMSSN101(A, T, E, L, S, N) \
    T(orig) \
    T(CSOSN) \
    T(pCredSN) \
    T(vCredICMSSN)
QVNFE_NODE(ICMSSN101)

#define QVNFE_MEMBERS_ICMSSN102(A, T, E, L, S, N) \
    T(orig) \
    T(CSOSN)
QVNFE_NODE(ICMSSN102)

#define QVNFE_MEMBERS_ICMSSN201(A, T, E, L, S, N) \
    T(orig) \
    T(CSOSN) \
    T(modBCST) \
    T(pMVAST) \
    T(pRedBCST) \
    T(vBCST) \
    T(pICMSST) \
    T(vICMSST) \
    T(vBCFCPST) \
    T(pFCPST) \
    T(vFCPST) \
    T(pCredSN) \
    T(vCredICMSSN)
QVNFE_NODE(ICMSSN201)

#define QVNFE_MEMBERS_ICMSSN202(A, T, E, L, S, N) \
    T(orig) \
    T(CSOSN) \
    T(modBCST) \
    T(pMVAST) \
    T(pRedBCST) \
    T(vBCST) \
    T(pICMSST) \
    T(vICMSST) \
    T(vBCFCPST) \
    T(pFCPST) \
    T(vFCPST)
QVNFE_NODE(ICMSSN202)

#define QVNFE_MEMBERS_ICMSSN500(A, T, E, L, S, N) \
    T(orig) \
    T(CSOSN) \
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
QVNFE_NODE(ICMSSN500)

#define QVNFE_MEMBERS_ICMSSN900(A, T, E, L, S, N) \
    T(orig) \
    T(CSOSN) \
    T(modBC) \
    T(vBC) \
    T(pRedBC) \
    T(pICMS) \
    T(vICMS) \
    T(modBCST) \
    T(pMVAST) \
    T(pRedBCST) \
    T(vBCST) \
    T(pICMSST) \
    T(vICMSST) \
    T(vBCFCPST) \
    T(pFCPST) \
    T(vFCPST) \
    T(pCredSN) \
    T(vCredICMSSN)
QVNFE_NODE(ICMSSN900)
// clang-format on
