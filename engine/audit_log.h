// The audit log: one text file per month in the application folder, "VeltoLog" + "mmyyyy" + ".log",
// lines ended by CR LF. An error is written as two calls: "Erro :: " + what failed as a first line,
// then "Msg  :: " + the message the user saw as a continuation line.
#pragma once

#include "common/clock.h"

#include <QString>

// The month's log file for the clock's date.
QString auditLogFileName(const Clock &clock = systemClock());

// Appends one line: with `primeiraLinha` the date and time, " - " and the message; else 18 blanks,
// "- " and the message. A new file starts with the header. A failure is shown to the user and
// never reaches the caller.
void GravarLog(const QString &mensagem, bool primeiraLinha, const Clock &clock = systemClock());
