// The named text parameters of the printed documents: the DANFE of an NF-e and the two event
// reports (correction letter, cancellation). The layouts only bind these names; every value is
// already written as the page shows it (pt_BR numbers, masked documents, day-first dates).
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/pedido_records.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class TDM1;

// Parameters of one report run: the fixed ones by name, one record per item (names without the
// item number: "cProd_Prod", "xDesc_Prod" ...) and one per duplicata ("nDup").
struct ReportParameters {
    QMap<QString, QString> values;
    QList<QMap<QString, QString>> itens;
    QList<QMap<QString, QString>> duplicatas;
    QString error;  // why the parameters could not be built; empty on success

    bool ok() const { return error.isEmpty(); }
};

// pt_BR presentation, the same whatever the system locale: "." between groups of three integer
// digits, "," before the decimals. The value is rounded once, half away from zero.
QString formatoBrasileiro(Decimal value, int decimals);
// A number of the document (decimal point, any count of decimals) as money ("#,###,##0.00") or as
// quantity and weight ("#,###,##0.000"). Nothing for a text that is no number.
std::optional<QString> formatoMoeda(const QString &documentText);
std::optional<QString> formatoQuantidade(const QString &documentText);
// CNPJ of 14 characters "12.345.678/0001-95", CPF of 11 "123.456.789-01", any other length "";
// punctuation already in the text is left out first.
QString mascaraCpfCnpj(const QString &document);
// "YYYY-MM-DD..." as "DD/MM/YYYY"; an empty date gives "//".
QString dataDocumento(const QString &documentDate);
// Timestamps of the database as printed: "dd/MM/yyyy HH:mm:ss"; an invalid one gives "".
QString dataHoraImpressa(const QDateTime &moment);

// The protocol text of the DANFE: NUM_PROT + " - " + DATAHORA_AUTORIZACAO.
QString textoProtocolo(const Pedido &pedido);

// The DANFE's parameters from the NF-e file (of either layout), the order row (XML, place flags,
// trailer plates), the logo path and the protocol text. "Fat_Cobr" carries the bill and the
// payment's means. The file is only read.
ReportParameters DanfeParameters(const QString &nfeFile, const Pedido &pedido, const QString &logoPath,
                                 const QString &protocolo);

// One row of EVENTO_NFE, as the event reports read it.
struct EventoNfeRow {
    int COD_EVENTO_NFE = 0;
    int COD_PEDIDOS = 0;
    QString TP_EVENTO;
    int NSEQEVENTO = 0;
    QString CHAVE_NFE;
    QDateTime DATAHORA_EVENTO;
    QDateTime DATAHORA_REGEVENTO;
    QString XCORRECAO;
    QString XCOND_USO;
    QString XJUSTIFICATIVA;
    QString XML_RETORNO;
    QString NUM_PROT_RET_EVENTO;  // empty: registered, its protocol not at hand
};

// The EVENTO_NFE row `codEventoNfe`. These readers throw DatabaseError with the reason (a missing
// event too).
EventoNfeRow LerEventoNfe(TDM1 &dm, int codEventoNfe);
// The event of the order `codPedidos` and type `tpEvento` with the highest NSEQEVENTO (the latest
// letter); 0 when it has none.
int UltimoEventoNfe(TDM1 &dm, int codPedidos, const QString &tpEvento);
// DESC_UF of the state whose IBGE code is `codUfIbge`; empty when unknown.
QString DescricaoUf(TDM1 &dm, int codUfIbge);

enum class EventReportKind { CartaCorrecao, Cancelamento };

// The parameters of an event report from the authority's answer file, the order row, the event
// row and the state's name. Values of the answer come from the retEvento of this event (its chNFe,
// tpEvento and nSeqEvento). `condUsoConfigurada` (the configuration's five lines joined) serves a
// correction letter whose row has no XCOND_USO.
ReportParameters EventReportParameters(EventReportKind kind, const QString &answerFile, const Pedido &pedido,
                                       const EventoNfeRow &evento, const QString &descUf, const QString &logoPath,
                                       const QString &condUsoConfigurada);
