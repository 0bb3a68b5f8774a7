// Identification (ide) and referenced documents.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Ide(A, T, E, L, S, N) \
    T(cUF) \
    T(cNF) \
    T(natOp) \
    T(indPag) \
    T(mod) \
    T(serie) \
    T(nNF) \
    T(dhEmi) \
    T(dhSaiEnt) \
    T(tpNF) \
    T(idDest) \
    T(cMunFG) \
    T(tpImp) \
    T(tpEmis) \
    T(cDV) \
    T(tpAmb) \
    T(finNFe) \
    T(indFinal) \
    T(indPres) \
    T(indIntermed) \
    T(procEmi) \
    T(verProc) \
    T(dhCont) \
    T(xJust) \
    L(NFref, NFref)
QVNFE_NODE(Ide)

// A referenced document: the schema allows one of the five alternatives; all are bound side by side.
#define QVNFE_MEMBERS_NFref(A, T, E, L, S, N) \
    T(refNFe) \
    E(refNF, RefNF) \
    E(refNFP, RefNFP) \
    T(refCTe) \
    E(refECF, RefECF)
QVNFE_NODE(NFref)

QVNFE_LIST(NFref)

#define QVNFE_MEMBERS_RefNF(A, T, E, L, S, N) \
    T(cUF) \
    T(AAMM) \
    T(CNPJ) \
    T(mod) \
    T(serie) \
    T(nNF)
QVNFE_NODE(RefNF)

#define QVNFE_MEMBERS_RefNFP(A, T, E, L, S, N) \
    T(cUF) \
    T(AAMM) \
    T(CNPJ) \
    T(CPF) \
    T(IE) \
    T(mod) \
    T(serie) \
    T(nNF)
QVNFE_NODE(RefNFP)

#define QVNFE_MEMBERS_RefECF(A, T, E, L, S, N) \
    T(mod) \
    T(nECF) \
    T(nCOO)
QVNFE_NODE(RefECF)
// clang-format on
