// Additional information, export, purchase and sugar cane; the intermediary of the sale and the
// technical responsible of the issuing program (layout 4.00).
#pragma once

#include "nfe_model/xml_binding.h"

// obsCont, obsFisco, procRef and deduc may repeat in a document; each is bound to its first element.
// clang-format off
#define QVNFE_MEMBERS_InfAdic(A, T, E, L, S, N) \
    T(infAdFisco) \
    T(infCpl) \
    E(obsCont, ObsCont) \
    E(obsFisco, ObsFisco) \
    E(procRef, ProcRef)
QVNFE_NODE(InfAdic)

#define QVNFE_MEMBERS_ObsCont(A, T, E, L, S, N) \
    A(xCampo) \
    T(xTexto)
QVNFE_NODE(ObsCont)

#define QVNFE_MEMBERS_ObsFisco(A, T, E, L, S, N) \
    A(xCampo) \
    T(xTexto)
QVNFE_NODE(ObsFisco)

#define QVNFE_MEMBERS_ProcRef(A, T, E, L, S, N) \
    T(nProc) \
    T(indProc) \
    T(tpAto)
QVNFE_NODE(ProcRef)

#define QVNFE_MEMBERS_Exporta(A, T, E, L, S, N) \
    T(UFSaidaPais) \
    T(xLocExporta) \
    T(xLocDespacho)
QVNFE_NODE(Exporta)

#define QVNFE_MEMBERS_Compra(A, T, E, L, S, N) \
    T(xNEmp) \
    T(xPed) \
    T(xCont)
QVNFE_NODE(Compra)

#define QVNFE_MEMBERS_Cana(A, T, E, L, S, N) \
    T(safra) \
    T(ref) \
    L(forDia, ForDia) \
    T(qTotMes) \
    T(qTotAnt) \
    T(qTotGer) \
    E(deduc, Deduc) \
    T(vFor) \
    T(vTotDed) \
    T(vLiqFor)
QVNFE_NODE(Cana)

#define QVNFE_MEMBERS_ForDia(A, T, E, L, S, N) \
    A(dia) \
    T(qtde)
QVNFE_NODE(ForDia)

QVNFE_LIST(ForDia)

#define QVNFE_MEMBERS_Deduc(A, T, E, L, S, N) \
    T(xDed) \
    T(vDed)
QVNFE_NODE(Deduc)
#define QVNFE_MEMBERS_InfIntermed(A, T, E, L, S, N) \
    T(CNPJ) \
    T(idCadIntTran)
QVNFE_NODE(InfIntermed)

#define QVNFE_MEMBERS_TInfRespTec(A, T, E, L, S, N) \
    T(CNPJ) \
    T(xContato) \
    T(email) \
    T(fone) \
    T(idCSRT) \
    T(hashCSRT)
QVNFE_NODE(TInfRespTec)
// clang-format on
