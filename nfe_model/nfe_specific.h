// Specific products: vehicles, medicines, arms and fuel, and the batches of a product (rastro).
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_VeicProd(A, T, E, L, S, N) \
    T(tpOp) \
    T(chassi) \
    T(cCor) \
    T(xCor) \
    T(pot) \
    T(cilin) \
    T(pesoL) \
    T(pesoB) \
    T(nSerie) \
    T(tpComb) \
    T(nMotor) \
    T(CMT) \
    T(dist) \
    T(anoMod) \
    T(anoFab) \
    T(tpPint) \
    T(tpVeic) \
    T(espVeic) \
    T(VIN) \
    T(condVeic) \
    T(cMod) \
    T(cCorDENATRAN) \
    T(lota) \
    T(tpRest)
QVNFE_NODE(VeicProd)

// Layout 3.10 repeats med, each with its batch; 4.00 has one med (its ANVISA code and maximum
// price) and puts the batches into rastro. The list serves both.
#define QVNFE_MEMBERS_Med(A, T, E, L, S, N) \
    T(nLote) \
    T(qLote) \
    T(dFab) \
    T(dVal) \
    T(cProdANVISA) \
    T(xMotivoIsencao) \
    T(vPMC)
QVNFE_NODE(Med)

QVNFE_LIST(Med)

#define QVNFE_MEMBERS_Rastro(A, T, E, L, S, N) \
    T(nLote) \
    T(qLote) \
    T(dFab) \
    T(dVal) \
    T(cAgreg)
QVNFE_NODE(Rastro)

QVNFE_LIST(Rastro)

#define QVNFE_MEMBERS_Arma(A, T, E, L, S, N) \
    T(tpArma) \
    T(nSerie) \
    T(nCano) \
    T(descr)
QVNFE_NODE(Arma)

QVNFE_LIST(Arma)

#define QVNFE_MEMBERS_Comb(A, T, E, L, S, N) \
    T(cProdANP) \
    T(pMixGN) \
    T(descANP) \
    T(pGLP) \
    T(pGNn) \
    T(pGNi) \
    T(vPart) \
    T(CODIF) \
    T(qTemp) \
    T(UFCons) \
    E(CIDE, CIDE) \
    E(encerrante, Encerrante) \
    T(pBio)
QVNFE_NODE(Comb)

#define QVNFE_MEMBERS_CIDE(A, T, E, L, S, N) \
    T(qBCProd) \
    T(vAliqProd) \
    T(vCIDE)
QVNFE_NODE(CIDE)

#define QVNFE_MEMBERS_Encerrante(A, T, E, L, S, N) \
    T(nBico) \
    T(nBomba) \
    T(nTanque) \
    T(vEncIni) \
    T(vEncFin)
QVNFE_NODE(Encerrante)
// clang-format on
