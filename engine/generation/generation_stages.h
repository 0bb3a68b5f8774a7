// The stages of GerarXMLNFe after the identification, each writing its groups into the document in
// the schema's order (the binding appends every element when it is first set).
#pragma once

#include "dm1.h"
#include "linha_geracao.h"
#include "nfe_v310.h"

#include <memory>

// Issuer, recipient, pickup and delivery places, authorised reader. `ambiente` is [NFe]
// AmbieteDestino + 1: with 2 (homologação) both parties carry the homologação name.
void EscreverPartes(IXMLInfNFe &inf, const LinhaGeracao &pedido, int ambiente);

// One det per item row of the order, with its product, import declarations and taxes.
void EscreverItens(TDM1 &dm, IXMLInfNFe &inf, int codPedidos);
// The taxes of one item; `temImportacao` when the last import declaration of the item has a number.
void EscreverImpostos(IXMLImposto &imposto, const LinhaGeracao &item, bool temImportacao);

// Totals, transport, billing (with the instalments of the order) and additional information.
void EscreverFechamento(TDM1 &dm, IXMLInfNFe &inf, const LinhaGeracao &pedido, int codPedidos);
