// PIS and COFINS with their alternatives, and their substitution groups PISST and COFINSST.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_PIS(A, T, E, L, S, N) \
    E(PISAliq, PISAliq) \
    E(PISQtde, PISQtde) \
    E(PISNT, PISNT) \
    E(PISOutr, PISOutr)
QVNFE_NODE(PIS)

#define QVNFE_MEMBERS_PISAliq(A, T, E, L, S, N) \
    T(CST) \
    T(vBC) \
    T(pPIS) \
    T(vPIS)
QVNFE_NODE(PISAliq)

#define QVNFE_MEMBERS_PISQtde(A, T, E, L, S, N) \
    T(CST) \
    T(qBCProd) \
    T(vAliqProd) \
    T(vPIS)
QVNFE_NODE(PISQtde)

#define QVNFE_MEMBERS_PISNT(A, T, E, L, S, N) \
    T(CST)
QVNFE_NODE(PISNT)

// Both pairs of the schema's choice (by value, by quantity) stand side by side.
#define QVNFE_MEMBERS_PISOutr(A, T, E, L, S, N) \
    T(CST) \
    T(vBC) \
    T(pPIS) \
    T(qBCProd) \
    T(vAliqProd) \
    T(vPIS)
QVNFE_NODE(PISOutr)

#define QVNFE_MEMBERS_PISST(A, T, E, L, S, N) \
    T(vBC) \
    T(pPIS) \
    T(qBCProd) \
    T(vAliqProd) \
    T(vPIS) \
    T(indSomaPISST)
QVNFE_NODE(PISST)

#define QVNFE_MEMBERS_COFINS(A, T, E, L, S, N) \
    E(COFINSAliq, COFINSAliq) \
    E(COFINSQtde, COFINSQtde) \
    E(COFINSNT, COFINSNT) \
    E(COFINSOutr, COFINSOutr)
QVNFE_NODE(COFINS)

#define QVNFE_MEMBERS_COFINSAliq(A, T, E, L, S, N) \
    T(CST) \
    T(vBC) \
    T(pCOFINS) \
    T(vCOFINS)
QVNFE_NODE(COFINSAliq)

#define QVNFE_MEMBERS_COFINSQtde(A, T, E, L, S, N) \
    T(CST) \
    T(qBCProd) \
    T(vAliqProd) \
    T(vCOFINS)
QVNFE_NODE(COFINSQtde)

#define QVNFE_MEMBERS_COFINSNT(A, T, E, L, S, N) \
    T(CST)
QVNFE_NODE(COFINSNT)

#define QVNFE_MEMBERS_COFINSOutr(A, T, E, L, S, N) \
    T(CST) \
    T(vBC) \
    T(pCOFINS) \
    T(qBCProd) \
    T(vAliqProd) \
    T(vCOFINS)
QVNFE_NODE(COFINSOutr)

#define QVNFE_MEMBERS_COFINSST(A, T, E, L, S, N) \
    T(vBC) \
    T(pCOFINS) \
    T(qBCProd) \
    T(vAliqProd) \
    T(vCOFINS) \
    T(indSomaCOFINSST)
QVNFE_NODE(COFINSST)
// clang-format on
