// Items (det) and products.
#pragma once

#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_Det(A, T, E, L, S, N) \
    A(nItem) \
    E(prod, Prod) \
    E(imposto, Imposto) \
    E(impostoDevol, ImpostoDevol) \
    T(infAdProd)
QVNFE_NODE(Det)

QVNFE_LIST(Det)

// veicProd, med, arma, comb and nRECOPI are alternatives of one choice in the schema; all are
// bound side by side and nothing keeps a product from holding several.
#define QVNFE_MEMBERS_Prod(A, T, E, L, S, N) \
    T(cProd) \
    T(cEAN) \
    T(cBarra) \
    T(xProd) \
    T(NCM) \
    S(NVE, NVEList) \
    T(CEST) \
    T(indEscala) \
    T(CNPJFab) \
    T(cBenef) \
    T(EXTIPI) \
    T(CFOP) \
    T(uCom) \
    T(qCom) \
    T(vUnCom) \
    T(vProd) \
    T(cEANTrib) \
    T(cBarraTrib) \
    T(uTrib) \
    T(qTrib) \
    T(vUnTrib) \
    T(vFrete) \
    T(vSeg) \
    T(vDesc) \
    T(vOutro) \
    T(indTot) \
    L(DI, DI) \
    L(detExport, DetExport) \
    T(xPed) \
    T(nItemPed) \
    T(nFCI) \
    L(rastro, Rastro) \
    E(veicProd, VeicProd) \
    L(med, Med) \
    L(arma, Arma) \
    E(comb, Comb) \
    T(nRECOPI)
QVNFE_NODE(Prod)

QVNFE_TEXT_LIST(NVEList)

#define QVNFE_MEMBERS_DI(A, T, E, L, S, N) \
    T(nDI) \
    T(dDI) \
    T(xLocDesemb) \
    T(UFDesemb) \
    T(dDesemb) \
    T(tpViaTransp) \
    T(vAFRMM) \
    T(tpIntermedio) \
    T(CNPJ) \
    T(CPF) \
    T(UFTerceiro) \
    T(cExportador) \
    L(adi, Adi)
QVNFE_NODE(DI)

QVNFE_LIST(DI)

#define QVNFE_MEMBERS_Adi(A, T, E, L, S, N) \
    T(nAdicao) \
    T(nSeqAdic) \
    T(cFabricante) \
    T(vDescDI) \
    T(nDraw)
QVNFE_NODE(Adi)

QVNFE_LIST(Adi)

#define QVNFE_MEMBERS_DetExport(A, T, E, L, S, N) \
    T(nDraw) \
    E(exportInd, ExportInd)
QVNFE_NODE(DetExport)

QVNFE_LIST(DetExport)

#define QVNFE_MEMBERS_ExportInd(A, T, E, L, S, N) \
    T(nRE) \
    T(chNFe) \
    T(qExport)
QVNFE_NODE(ExportInd)
// clang-format on
