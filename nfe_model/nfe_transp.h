// Transport.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
// The vehicle group (veicTransp with its reboque items), vagao and balsa are alternatives of one
// choice in the schema; all are bound side by side.
#define QVNFE_MEMBERS_Transp(A, T, E, L, S, N) \
    T(modFrete) \
    E(transporta, Transporta) \
    E(retTransp, RetTransp) \
    E(veicTransp, TVeiculo) \
    L(reboque, TVeiculo) \
    T(vagao) \
    T(balsa) \
    L(vol, Vol)
QVNFE_NODE(Transp)

#define QVNFE_MEMBERS_Transporta(A, T, E, L, S, N) \
    T(CNPJ) \
    T(CPF) \
    T(xNome) \
    T(IE) \
    T(xEnder) \
    T(xMun) \
    T(UF)
QVNFE_NODE(Transporta)

#define QVNFE_MEMBERS_RetTransp(A, T, E, L, S, N) \
    T(vServ) \
    T(vBCRet) \
    T(pICMSRet) \
    T(vICMSRet) \
    T(CFOP) \
    T(cMunFG)
QVNFE_NODE(RetTransp)

// Serves veicTransp and every reboque item.
#define QVNFE_MEMBERS_TVeiculo(A, T, E, L, S, N) \
    T(placa) \
    T(UF) \
    T(RNTC)
QVNFE_NODE(TVeiculo)

QVNFE_LIST(TVeiculo)

#define QVNFE_MEMBERS_Vol(A, T, E, L, S, N) \
    T(qVol) \
    T(esp) \
    T(marca) \
    T(nVol) \
    T(pesoL) \
    T(pesoB) \
    L(lacres, Lacres)
QVNFE_NODE(Vol)

QVNFE_LIST(Vol)

#define QVNFE_MEMBERS_Lacres(A, T, E, L, S, N) \
    T(nLacre)
QVNFE_NODE(Lacres)

QVNFE_LIST(Lacres)
// clang-format on
