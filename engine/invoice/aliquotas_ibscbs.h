// The rates of IBS and CBS in force in each year. Lei Complementar 214/2025 fixes those of 2026, its
// test year (CBS 0,9 %, IBS of the state 0,1 %, IBS of the municipality 0 %); the rates of later
// years are set by each government and are the user's to enter, never guessed. The table is kept in
// the application folder ("ibscbs_aliquotas.csv": ano;pCBS;pIBSUF;pIBSMun), installed with 2026's
// row and edited in the settings.
#pragma once

#include "engine/database/decimal.h"
#include "engine/invoice/tabela_ibscbs.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct AliquotasIBSCBS {
    int ano = 0;
    Decimal pCBS;
    Decimal pIBSUF;
    Decimal pIBSMun;
    bool operator==(const AliquotasIBSCBS &) const = default;
};

QString aliquotasIBSCBSFile();
// Copies the table installed with the program into the application folder where it holds none.
// False when it could not be written.
bool installAliquotasIBSCBS();

// The rows of the table's text, by year; throws ErroTabelaIBSCBS naming the file, line and column
// of a year that is not one of four digits or given twice, or a rate that is not a percentage from
// 0 to 100 of up to four decimals. `nome` names the file in the refusals.
QList<AliquotasIBSCBS> LerAliquotasIBSCBS(const QByteArray &texto, const QString &nome);
// The table in the application folder (installed first when missing, read again when it changed), by
// year. Throws ErroTabelaIBSCBS when it cannot be used.
QList<AliquotasIBSCBS> TabelaAliquotasIBSCBS();
// The rates of `ano`; nothing where the table lacks the year, so the caller asks.
std::optional<AliquotasIBSCBS> AliquotasDoAno(int ano);
// The table as the settings leave it written, by year, in place of the application folder's, whole
// or not at all; refused as the reader would refuse the file written.
void SalvarAliquotasIBSCBS(const QList<AliquotasIBSCBS> &aliquotas);
// The rows the clerk typed in the settings (year and the three rates, each as typed, with a decimal
// comma or point) as rates; refused as a file would be, "linha" the row as the clerk counts it.
QList<AliquotasIBSCBS> AliquotasDigitadas(const QList<QStringList> &linhas);
// Why the year has no rates, in the clerk's words.
QString FaltamAliquotasIBSCBS(int ano);
