// An item's IBS and CBS (Lei Complementar 214/2025, technical note 2025.002-RTC): what its
// classification and the year of the order's emission give the proposals (ProporBases works the
// base and the values out), and the order's totals of the items' values, as IBSCBSTot adds them up.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/invoice/aliquotas_ibscbs.h"
#include "engine/invoice/tabela_ibscbs.h"

#include <QList>
#include <QString>

#include <optional>

// What the classification and the year give an item's IBS and CBS.
struct TributacaoIBSCBS {
    // The situation taxes: the item carries gIBSCBS, its base, rates and values.
    bool tributa = false;
    // The year's rates; nothing where the year has none (then `falta` says so) or nothing is taxed.
    std::optional<AliquotasIBSCBS> aliquotas;
    // gRed's reductions of the IBS rates (the state's and the municipality's) and of the CBS rate,
    // where the situation reduces.
    std::optional<Decimal> reducaoIBS, reducaoCBS;
    // The situation defers part of each tax (gDif, CST 510 and 515): the clerk types each one's
    // percentage (pDif), which the table does not give.
    bool diferimento = false;
    QString situacao;  // the CST, "510"
    // Why nothing can be proposed though the situation taxes, in the clerk's words; empty otherwise.
    QString falta;
};

// The IBS and CBS of an item of classification `cClassTrib` in an order emitted in `ano`, by the
// table and the rates by year. Only an issuer in the normal regime (CRT 3) carries them: a Simples
// Nacional issuer is spared in 2026 (LC 214/2025 art. 348). A situation without taxation
// (immunity, exemption, 410 ...) carries no rates or values; a year without rates is told, never
// guessed.
TributacaoIBSCBS TributacaoDoItemIBSCBS(const TabelaIBSCBS &tabela, const QString &cClassTrib, bool regimeNormal,
                                        int ano, const QList<AliquotasIBSCBS> &aliquotasPorAno);

// Why an item's classification `cClassTrib` is refused at "Adicionar", in the clerk's words after
// the field's caption: one the table lacks or does not mark for the NF-e (RecusaClassificacaoIBSCBS),
// or what `tributacao` lacks to work the item out (a year without rates). Empty when taken, and for
// an item without a classification.
QString RecusaIBSCBSDoItem(const TabelaIBSCBS &tabela, const QString &cClassTrib, const TributacaoIBSCBS &tributacao);

// The three taxes of gIBSCBS whose deferral the clerk types, in the document's order.
enum class TributoDiferido { IBSUF, IBSMun, CBS };

// The percentages of the deferral the clerk typed for an item (pDif of gIBSUF, gIBSMun, gCBS).
struct DiferimentoIBSCBS {
    Decimal pDifIBSUF, pDifIBSMun, pDifCBS;
};

// Why a percentage of the deferral is refused at "Adicionar", in the clerk's words after the
// field's caption: in a situation that defers, each tax's pDif is required (more than zero, the
// editor keeping zero in a field left empty) and at most 100 %. None for a situation that does
// not defer.
struct RecusaDiferimento {
    TributoDiferido tributo;
    QString motivo;
};
QList<RecusaDiferimento> RecusasDoDiferimentoIBSCBS(const TributacaoIBSCBS &tributacao,
                                                    const DiferimentoIBSCBS &diferimento);
