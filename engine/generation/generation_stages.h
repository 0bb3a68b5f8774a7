// The stages of GerarXMLNFe after the identification, each writing its groups into the document in
// the schema's order (the binding appends every element when it is first set).
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "engine/generation/linha_geracao.h"
#include "nfe_model/nfe_v310.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>

#include <memory>
#include <optional>

// Issuer, recipient, pickup and delivery places, authorised reader. `tpAmb` is the order's
// environment: with 2 (homologação) both parties carry the homologação name.
void EscreverPartes(IXMLInfNFe &inf, const LinhaGeracao &pedido, int tpAmb);

// The most items one document numbers (nItem 1 to 990).
inline constexpr int kMaximoItens = 990;

// The item rows of an order with their import declarations and additions, read in one query each.
struct ItensPedido {
    BufferedQuery itens;                        // in NUM_ITEM order
    QHash<int, QList<QSqlRecord>> declaracoes;  // by COD_PEDIDOS_ITENS, each list in COD_IMPORTACAO order
    std::shared_ptr<const ColumnPositions> posicoesDeclaracoes;
    QHash<int, QList<QSqlRecord>> adicoes;  // by COD_IMPORTACAO, each list in key order
    std::shared_ptr<const ColumnPositions> posicoesAdicoes;
};
// Reads them. An order of more than kMaximoItens items stops the generation here, so that it is
// read before the order takes a number or a key.
ItensPedido LerItens(TDM1 &dm, int codPedidos);

// One det per item row of the order, with its product, import declarations and taxes. The order's
// `frete` (its vFrete total) is shared out over the items (RateioFrete).
void EscreverItens(IXMLInfNFe &inf, ItensPedido &itens, const std::optional<Decimal> &frete);
// The freight `frete` shared out by `valores` (the items' vProd) in whole cents: each share is
// rounded to the cent and the last item takes the remainder, so that the shares add up to `frete`
// rounded to the cent; no share is negative. With values that add up to nothing the last item
// carries it all.
QList<Decimal> RateioFrete(const Decimal &frete, const QList<Decimal> &valores);
// The taxes of one item; `temImportacao` when the last import declaration of the item has a number.
void EscreverImpostos(IXMLImposto &imposto, const LinhaGeracao &item, bool temImportacao);

// Totals, transport, billing (with the instalments of the order) and additional information.
void EscreverFechamento(TDM1 &dm, IXMLInfNFe &inf, const LinhaGeracao &pedido, int codPedidos);
