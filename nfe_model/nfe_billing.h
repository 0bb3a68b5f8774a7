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

// Layout 3.10 repeats pag, each one a means of payment (tPag, vPag, card); 4.00 has one pag that
// holds its means as detPag items and the change (vTroco). The list serves both: a 4.00 document
// has one item in it.
#define QVNFE_MEMBERS_Pag(A, T, E, L, S, N) \
    T(tPag) \
    T(vPag) \
    E(card, Card) \
    L(detPag, DetPag) \
    T(vTroco)
QVNFE_NODE(Pag)

QVNFE_LIST(Pag)

// A means of payment of layout 4.00.
#define QVNFE_MEMBERS_DetPag(A, T, E, L, S, N) \
    T(indPag) \
    T(tPag) \
    T(xPag) \
    T(vPag) \
    T(dPag) \
    T(CNPJPag) \
    T(UFPag) \
    E(card, Card)
QVNFE_NODE(DetPag)

QVNFE_LIST(DetPag)

// The schema names the first element tpIntegra; its accessors keep the name Get_TpIntegra/Set_TpIntegra.
#define QVNFE_MEMBERS_Card(A, T, E, L, S, N) \
    T(TpIntegra, tpIntegra) \
    T(CNPJ) \
    T(tBand) \
    T(cAut) \
    T(CNPJReceb) \
    T(idTermPag)
QVNFE_NODE(Card)
// clang-format on
