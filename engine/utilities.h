// Digit filter, CPF and CNPJ check digits, text removal, state codes, and the date texts of logs
// and month folders.
#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

// True for the digits 0-9 and the comma.
bool CaracterNumerico(QChar c);
// The characters of `s` for which CaracterNumerico is true.
QString SomenteNumeros(const QString &s);
// Check digits of a CPF, judged on its first 11 digits (fewer are padded with zeros on the right).
// An empty CPF is invalid.
bool ValidarCPF(const QString &s);
// Check digits of a CNPJ, judged on its first 14 digits (fewer are padded with zeros on the right).
// An empty CNPJ passes: the register pages check required fields themselves.
bool ValidarCNPJ(const QString &s);
// `s` without the character `c`; a `c` of other than one character removes nothing.
QString RemoverCaracter(const QString &c, const QString &s);
// `s` without the occurrences of `sub`, found left to right without overlapping.
QString RemoverTexto(const QString &sub, const QString &s);
// The IBGE code of a state abbreviation (exact, case-sensitive); -1 when none matches, and the
// markers -1, -2, -3 of CO, VN, VR.
int CodigoUF(const QString &sigla);

// "mmyyyy" of a date, the month text of log files and month folders, whatever the locale.
QString MonthText(const QDate &date);
// The date and time of messages and log lines: "dd/mm/yyyy hh:nn:ss", whatever the locale; the
// time is left out at exactly midnight, as the Windows program wrote it.
QString DateTimeText(const QDateTime &moment);
