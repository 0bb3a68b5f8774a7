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
    // Why nothing can be proposed though the situation taxes, in the clerk's words; empty otherwise.
    QString falta;
};

// The IBS and CBS of an item of classification `cClassTrib` in an order emitted in `ano`, by the
// table and the rates by year. Only an issuer in the normal regime (CRT 3) carries them: a Simples
// Nacional issuer is spared in 2026 (LC 214/2025 art. 348). A situation without taxation
// (immunity, exemption, 410 ...) carries no rates or values; a year without rates is told, never
// guessed; a deferral (gDif) is not worked out by the program and is told as such.
TributacaoIBSCBS TributacaoDoItemIBSCBS(const TabelaIBSCBS &tabela, const QString &cClassTrib, bool regimeNormal,
                                        int ano, const QList<AliquotasIBSCBS> &aliquotasPorAno);

// Why an item's classification `cClassTrib` is refused at "Adicionar", in the clerk's words after
// the field's caption: one the table lacks or does not mark for the NF-e (RecusaClassificacaoIBSCBS),
// or what `tributacao` lacks to work the item out (a year without rates, a deferral). Empty when
// taken, and for an item without a classification.
QString RecusaIBSCBSDoItem(const TabelaIBSCBS &tabela, const QString &cClassTrib, const TributacaoIBSCBS &tributacao);
