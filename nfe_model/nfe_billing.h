// Billing and payment.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Cobr(A, T, E, L, S, N) \
    E(fat, Fat) \
    L(dup, Dup)
QVNFE_NODE(Cobr)

#define QVNFE_MEMBERS_Fat(A, T, E, L, S, N) \
    T(nFat) \
    T(vOrig) \
    T(vDesc) \
    T(vLiq)
QVNFE_NODE(Fat)

#define QVNFE_MEMBERS_Dup(A, T, E, L, S, N) \
    T(nDup) \
    T(dVenc) \
    T(vDup)
QVNFE_NODE(Dup)

QVNFE_LIST(Dup)

#define QVNFE_MEMBERS_Pag(A, T, E, L, S, N) \
    T(tPag) \
    T(vPag) \
    E(card, Card)
QVNFE_NODE(Pag)

QVNFE_LIST(Pag)

// The schema names the first element tpIntegra; its accessors keep the name Get_TpIntegra/Set_TpIntegra.
#define QVNFE_MEMBERS_Card(A, T, E, L, S, N) \
    T(TpIntegra, tpIntegra) \
    T(CNPJ) \
    T(tBand) \
    T(cAut)
QVNFE_NODE(Card)
// clang-format on
