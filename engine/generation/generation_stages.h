// The stages of GerarXMLNFe after the identification, each writing its groups into the document in
// the schema's order (the binding appends every element when it is first set).
#pragma once

#include "common/layout_version.h"
#include "engine/database/cobranca_records.h"
#include "engine/database/dm1.h"
#include "engine/database/importacao_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/referenciada_records.h"
#include "engine/generation/linha_geracao.h"
#include "engine/invoice/rateio_frete.h"
#include "engine/invoice/totais_ibscbs.h"
#include "nfe_model/nfe_v310.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

// A document the order refers to, checked and in the forms the document writes: `chave` for an
// NF-e (TIPO_DOC 0) or a CT-e (1); the paper invoice's fields for a Nota Fiscal (2).
struct ReferenciaNFe {
    int TIPO_DOC = -1;
    QString chave;
    QString cUF;
    QString AAMM;  // year first, from the stored "mmaa"
    QString CNPJ;
    QString mod;
    QString serie;
    QString nNF;
};
// The order's referenced documents, in the order they were saved. A reference the document cannot
// carry (no type, a key without 44 digits, a paper invoice without its state, month, CNPJ, model 01,
// series or number) stops the generation, naming the reference.
QList<ReferenciaNFe> LerReferencias(TDM1 &dm, int codPedidos);
// One NFref per reference, after the identification's other elements.
void EscreverReferencias(IXMLIde &ide, const QList<ReferenciaNFe> &referencias);

using LinhaPedido = LinhaGeracao<Pedido>;
using LinhaItem = LinhaGeracao<ItemPedido>;

// The order's columns that the document reads, and the order as stored with them alone.
const records::ColumnTable<Pedido> &ColunasDoDocumento();
Pedido LerPedidoDoDocumento(TDM1 &dm, int codPedidos);

// A sale not made in person (indPres 2 internet, 3 telephone, 9 others) says in 4.00 whether an
// intermediary's platform took part (ide/indIntermed); it did where the order says so (IND_INTERMED
// 1), and the document then names the platform (infIntermed).
bool IndicaIntermediador(const QString &indPres);
bool VendaComIntermediador(const LinhaPedido &pedido);

// Issuer, recipient, pickup and delivery places, authorised reader. `tpAmb` is the order's
// environment: with 2 (homologação) both parties carry the homologação name.
void EscreverPartes(IXMLInfNFe &inf, const LinhaPedido &pedido, int tpAmb);

// The most items one document numbers (nItem 1 to 990).
inline constexpr int kMaximoItens = 990;

// The item rows of an order with their import declarations and additions, read in one query each
// and with the columns the document reads alone.
struct ItensPedido {
    QList<ItemPedido> itens;                       // in NUM_ITEM order
    QHash<int, QList<ImportacaoNFe>> declaracoes;  // by COD_PEDIDOS_ITENS, each list in COD_IMPORTACAO order
    QHash<int, QList<AdicaoImportacao>> adicoes;   // by COD_IMPORTACAO, each list in key order
};
// Reads them. An order of more than kMaximoItens items stops the generation here, so that it is
// read before the order takes a number or a key; so does an item with an import tax, IOF or customs
// value but no numbered import declaration (its import group would not be written, while the order's
// totals count it).
ItensPedido LerItens(TDM1 &dm, int codPedidos);

// What the document carries of the reform's IBS and CBS (Lei Complementar 214/2025): nothing in a
// layout without them (3.10), nor for an issuer other than of the normal regime (CRT 3): the Simples
// Nacional is spared them in 2026 (art. 348). Otherwise each item with a situation and
// classification writes imposto/IBSCBS; where any does, every item its vItem and the totals
// IBSCBSTot and vNFTot. `ano`, of the emission, says whether vItem and vNFTot add the taxes.
struct IBSCBSDoDocumento {
    bool escrito = false;
    int ano = 0;
    // The table of situations and classifications as it stood when the document began, when
    // escrito: every item is written by the same table that summed the totals, even if the file
    // is replaced meanwhile.
    TabelaIBSCBS tabela;
    TotalIBSCBS totais;  // of the items, when escrito
    // The members of IBSCBSTot by their path ("IBSCBSTot/gIBS/vIBS"), summed over the items.
    QHash<QString, Decimal> somas;
};
IBSCBSDoDocumento IBSCBSDaNota(const LinhaPedido &pedido, const QList<ItemPedido> &itens, Leiaute leiaute);

// One det per item row of the order, with its product, import declarations and taxes, in the form
// of `leiaute`. The order's `frete` (its vFrete total) and `seguro` (vSeg) are shared out over the
// items (RateioFrete).
void EscreverItens(IXMLInfNFe &inf, ItensPedido &itens, const std::optional<Decimal> &frete,
                   const std::optional<Decimal> &seguro, Leiaute leiaute, const IBSCBSDoDocumento &ibscbs);
// Whether `item` carries the import tax group: the last of its import declarations has a number.
bool TemDeclaracaoNumerada(const ItensPedido &itens, const ItemPedido &item);
// The taxes of one item; `temImportacao` when the last import declaration of the item has a number.
void EscreverImpostos(IXMLImposto &imposto, const LinhaItem &item, bool temImportacao, Leiaute leiaute);
// The item's imposto/IBSCBS from its columns, as the table of the IBS/CBS groups lists them: gIBSCBS
// where its situation has `tributacao`, each gRed where it reduces the rates. Stops the generation,
// naming the column, for a situation and classification that disagree or that the table lacks, a
// situation whose groups the program does not write (deferral, monophasic taxation, credit
// transfers and adjustments), or a value missing. An item with neither writes nothing.
void EscreverIBSCBS(IXMLImposto &imposto, const LinhaItem &item, const TabelaIBSCBS &tabela);

// The document as written against the layout (types, required elements, occurrences, order): the
// first fault stops the generation, naming the field by its caption and page where the order's
// window shows it (else by its element), the value and what the layout asks of it.
void ConferirLeiaute(IXMLTNFe &nfe);

// Totals, transport, billing (with the instalments of the order), the payment (4.00) and additional
// information.
void EscreverFechamento(TDM1 &dm, IXMLInfNFe &inf, const LinhaPedido &pedido, int codPedidos, Leiaute leiaute,
                        const IBSCBSDoDocumento &ibscbs);
