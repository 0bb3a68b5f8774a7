// The printed documents of an invoice: the DANFE and the PDFs of its correction letter and its
// cancellation. Each writes its PDF (temporary file, renamed into place) in the issuer's month
// folder of the moment of printing, then offers the document to the user through `output`.
// A failure throws ErroRelatorio, whose message begins "-1 ERRO: ", "-2 ERRO: " or "-3 ERRO: ".
#pragma once

#include "common/clock.h"
#include "reports/erro_relatorio.h"

#include <QString>

class TDM1;
class ReportOutput;

// The default layouts, built into the program, are written into the application folder when
// missing; a copy that is there (edited or not) is kept. Returns one line per file that could not
// be written.
QStringList InstalarLayouts();

// The layout file's full path in the application folder.
QString LayoutPath(const QString &fileName);

// DANFE of the order `codPedidos` from its signed NF-e `nfeFile`; PEDIDOS.PDF_PATH records the PDF
// ("mmyyyy/DANFE/<name>.pdf") once it is complete.
void GerarDANFE(TDM1 &dm, int codPedidos, const QString &nfeFile, const QString &logoPath, const QString &protocolo,
                ReportOutput &output, const Clock &clock = systemClock());

// The correction letter COD_EVENTO_NFE = `codEventoNfe` of the order `codPedidos`, from the
// authority's answer `answerFile`.
void GerarPDFCartaCorrecao(TDM1 &dm, int codPedidos, int codEventoNfe, const QString &answerFile,
                           const QString &logoPath, ReportOutput &output, const Clock &clock = systemClock());
// The cancellation COD_EVENTO_NFE = `codEventoNfe` of the order `codPedidos`.
void GerarPDFCancelamento(TDM1 &dm, int codPedidos, int codEventoNfe, const QString &answerFile,
                          const QString &logoPath, ReportOutput &output, const Clock &clock = systemClock());
