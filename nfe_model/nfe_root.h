// The document element NFe, infNFe and infNFeSupl.
#pragma once

#include "nfe_model/nfe_namespaces.h"
#include "nfe_model/xml_binding.h"

// clang-format off
#define QVNFE_MEMBERS_TNFe(A, T, E, L, S, N) \
    E(infNFe, InfNFe) \
    E(infNFeSupl, InfNFeSupl) \
    N(Signature, SignatureType, XMLDSIG_NAMESPACE)
QVNFE_NODE(TNFe)

#define QVNFE_MEMBERS_InfNFe(A, T, E, L, S, N) \
    A(versao) \
    A(Id) \
    E(ide, Ide) \
    E(emit, Emit) \
    E(avulsa, Avulsa) \
    E(dest, Dest) \
    E(retirada, TLocal) \
    E(entrega, TLocal) \
    E(autXML, AutXML) \
    L(det, Det) \
    E(total, Total) \
    E(transp, Transp) \
    E(cobr, Cobr) \
    L(pag, Pag) \
    E(infIntermed, InfIntermed) \
    E(infAdic, InfAdic) \
    E(exporta, Exporta) \
    E(compra, Compra) \
    E(cana, Cana) \
    E(infRespTec, TInfRespTec)
QVNFE_NODE(InfNFe)

#define QVNFE_MEMBERS_InfNFeSupl(A, T, E, L, S, N) \
    T(qrCode) \
    T(urlChave)
QVNFE_NODE(InfNFeSupl)
// clang-format on

// Loads an NF-e file. Fails with the parser's reason when the file cannot be read or is not
// well-formed, and with "Interface not supported" when its element is not NFe of the NF-e namespace.
std::shared_ptr<IXMLTNFe> LoadNFe(const QString &fileName);
// A new document holding the XML declaration and an empty NFe that declares the NF-e namespace.
std::shared_ptr<IXMLTNFe> NewNFe();
