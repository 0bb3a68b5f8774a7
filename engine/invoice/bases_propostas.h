// The tax bases and values the item editor proposes from the item: what the clerk would otherwise
// work out by hand. Each proposal follows the authority's rules for the item's situation; the
// editor shows it and the clerk may type over it.
#pragma once

#include "engine/database/decimal.h"
#include "engine/invoice/aliquotas_ibscbs.h"

#include <QString>

#include <optional>

// What the proposals are worked out from: the item's values as the editor holds them. Rates are
// percentages (18 for 18 %); an empty situation proposes nothing for its tax.
struct EntradaBases {
    QString situacaoICMS{};  // S_TRIB: "00" .. "90", "101" .. "900"
    Decimal quantidade{};
    Decimal valorProduto{};        // vProd: quantity × unit price, rounded to the cent
    Decimal desconto{};            // vDesc
    Decimal frete{};               // the item's share of the order's freight
    Decimal seguro{};              // the item's share of the insurance
    Decimal outras{};              // vOutro
    bool consumidorFinal = false;  // the IPI enters the ICMS base of a sale to a final consumer

    Decimal reducaoICMS{};   // pRedBC
    Decimal aliquotaICMS{};  // pICMS (for 201, 202, 203: the own operation's rate the ST deducts)
    Decimal diferimento{};   // pDif of 51 and 90
    Decimal aliquotaCreditoSN{};  // pCredSN of 101, 201 and 900

    int modalidadeST = -1;  // modBCST: 0 list price, 1-3 lists, 4 margin, 5 pauta, 6 operation value
    Decimal margemST{};     // pMVAST
    Decimal reducaoST{};    // pRedBCST
    Decimal aliquotaST{};   // pICMSST
    Decimal pautaST{};      // the unit price of the list for modes 0 and 5

    Decimal aliquotaFCP{};    // pFCP
    Decimal aliquotaFCPST{};  // pFCPST

    QString situacaoIPI{};
    Decimal aliquotaIPI{};

    // The issuer's convention for the PIS and COFINS base, chosen once in the settings: without the
    // ICMS the invoice shows (the STF's reading, RE 574.706) or with it.
    bool contribuicaoSemICMS = true;
    QString situacaoPIS{};
    Decimal aliquotaPIS{};       // pPIS
    Decimal aliquotaPISReais{};  // vAliqProd of PISQtde
    QString situacaoCOFINS{};
    Decimal aliquotaCOFINS{};
    Decimal aliquotaCOFINSReais{};

    // ICMSUFDest: an interstate sale to a final consumer who pays no ICMS.
    bool partilhaDestino = false;
    Decimal aliquotaInterna{};        // pICMSUFDest
    Decimal aliquotaInterestadual{};  // pICMSInter
    Decimal aliquotaFCPDestino{};     // pFCPUFDest

    Decimal importacao{};  // vII: the import tax enters the IBS and CBS base
    // IBS and CBS (Lei Complementar 214/2025), as TributacaoDoItemIBSCBS gives them: the rates in
    // force (the year's, or what the clerk typed over them) where the item's situation taxes,
    // nothing otherwise; the reductions of gRed where the situation has them.
    std::optional<AliquotasIBSCBS> aliquotasIBSCBS{};
    std::optional<Decimal> reducaoIBSUF{}, reducaoIBSMun{}, reducaoCBS{};
    // The deferral's percentages (gDif's pDif) the clerk typed, where the situation defers.
    std::optional<Decimal> diferimentoIBSUF{}, diferimentoIBSMun{}, diferimentoCBS{};

    // Bases the clerk typed over a proposal: the values and the bases that follow from them (the
    // FCP's from the ICMS's, the FCP ST's from the ST's) are worked out from these.
    std::optional<Decimal> baseICMSDigitada{};
    std::optional<Decimal> baseFCPDigitada{};
    std::optional<Decimal> baseSTDigitada{};
    std::optional<Decimal> baseFCPSTDigitada{};
    std::optional<Decimal> baseIBSCBSDigitada{};
};

// What is proposed; nothing where the situation has no such field.
struct BasesPropostas {
    std::optional<Decimal> baseICMS{}, valorICMS{};
    std::optional<Decimal> valorICMSOperacao{}, valorICMSDiferido{};  // vICMSOp, vICMSDif
    std::optional<Decimal> baseST{}, valorST{};
    std::optional<Decimal> baseFCP{}, valorFCP{};
    std::optional<Decimal> baseFCPST{}, valorFCPST{};
    std::optional<Decimal> baseIPI{}, valorIPI{};
    std::optional<Decimal> basePIS{}, quantidadePIS{}, valorPIS{};
    std::optional<Decimal> baseCOFINS{}, quantidadeCOFINS{}, valorCOFINS{};
    std::optional<Decimal> baseUFDestino{}, valorUFDestino{}, valorFCPUFDestino{}, valorUFRemetente{};
    std::optional<Decimal> valorCreditoSN{};  // vCredICMSSN
    // gIBSCBS: its vBC; of the state's IBS, the municipality's and the CBS the rate, gRed's reduction
    // and effective rate (where the situation reduces), the value deferred (gDif's vDif, where the
    // situation defers) and the value less it; vIBS the two IBS together.
    std::optional<Decimal> baseIBSCBS{};
    std::optional<Decimal> aliquotaIBSUF{}, reducaoIBSUF{}, efetivaIBSUF{}, diferidoIBSUF{}, valorIBSUF{};
    std::optional<Decimal> aliquotaIBSMun{}, reducaoIBSMun{}, efetivaIBSMun{}, diferidoIBSMun{}, valorIBSMun{};
    std::optional<Decimal> valorIBS{};
    std::optional<Decimal> aliquotaCBS{}, reducaoCBS{}, efetivaCBS{}, diferidoCBS{}, valorCBS{};

    bool operator==(const BasesPropostas &) const = default;
};

BasesPropostas ProporBases(const EntradaBases &entrada);
