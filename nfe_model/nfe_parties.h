// Issuer, recipient, pickup and delivery places, authorised readers.
//
// CNPJ, CPF and idEstrangeiro are alternatives of one choice in the schema; they are bound side by
// side and the caller decides which one it writes. Reading an absent one creates it empty, which is
// how an empty idEstrangeiro is put into the recipient of a foreign sale.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Emit(A, T, E, L, S, N) \
    T(CNPJ) \
    T(CPF) \
    T(xNome) \
    T(xFant) \
    E(enderEmit, TEnderEmi) \
    T(IE) \
    T(IEST) \
    T(IM) \
    T(CNAE) \
    T(CRT)
QVNFE_NODE(Emit)

#define QVNFE_MEMBERS_TEnderEmi(A, T, E, L, S, N) \
    T(xLgr) \
    T(nro) \
    T(xCpl) \
    T(xBairro) \
    T(cMun) \
    T(xMun) \
    T(UF) \
    T(CEP) \
    T(cPais) \
    T(xPais) \
    T(fone)
QVNFE_NODE(TEnderEmi)

#define QVNFE_MEMBERS_Avulsa(A, T, E, L, S, N) \
    T(CNPJ) \
    T(xOrgao) \
    T(matr) \
    T(xAgente) \
    T(fone) \
    T(UF) \
    T(nDAR) \
    T(dEmi) \
    T(vDAR) \
    T(repEmi) \
    T(dPag)
QVNFE_NODE(Avulsa)

#define QVNFE_MEMBERS_Dest(A, T, E, L, S, N) \
    T(CNPJ) \
    T(CPF) \
    T(idEstrangeiro) \
    T(xNome) \
    E(enderDest, TEndereco) \
    T(indIEDest) \
    T(IE) \
    T(ISUF) \
    T(IM) \
    T(email)
QVNFE_NODE(Dest)

// Same members as TEnderEmi, but another schema type: a class of its own.
#define QVNFE_MEMBERS_TEndereco(A, T, E, L, S, N) \
    T(xLgr) \
    T(nro) \
    T(xCpl) \
    T(xBairro) \
    T(cMun) \
    T(xMun) \
    T(UF) \
    T(CEP) \
    T(cPais) \
    T(xPais) \
    T(fone)
QVNFE_NODE(TEndereco)

// Serves both retirada and entrega.
#define QVNFE_MEMBERS_TLocal(A, T, E, L, S, N) \
    T(CNPJ) \
    T(CPF) \
    T(xNome) \
    T(xLgr) \
    T(nro) \
    T(xCpl) \
    T(xBairro) \
    T(cMun) \
    T(xMun) \
    T(UF) \
    T(CEP) \
    T(cPais) \
    T(xPais) \
    T(fone) \
    T(email) \
    T(IE)
QVNFE_NODE(TLocal)

#define QVNFE_MEMBERS_AutXML(A, T, E, L, S, N) \
    T(CNPJ) \
    T(CPF)
QVNFE_NODE(AutXML)
// clang-format on
