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
    T(pBCOp) \
    T(UFST)
QVNFE_NODE(ICMSPart)

#define QVNFE_MEMBERS_ICMSST(A, T, E, L, S, N) \
    T(orig) \
    T(CST) \
    T(vBCSTRet) \
    T(vICMSSTRet) \
    T(vBCSTDest) \
    T(vICMSSTDest)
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
    T(vICMSST)
QVNFE_NODE(ICMSSN202)

#define QVNFE_MEMBERS_ICMSSN500(A, T, E, L, S, N) \
    T(orig) \
    T(CSOSN) \
    T(vBCSTRet) \
    T(vICMSSTRet)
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
    T(pCredSN) \
    T(vCredICMSSN)
QVNFE_NODE(ICMSSN900)
// clang-format on
