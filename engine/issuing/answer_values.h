// The values of the authority's answers that the program stores, checked against the authority's own
// types before anything is written.
#pragma once

#include <QString>

// The values of an answer that the program stores, each of the authority's own type: the status code
// (TStat), the batch's receipt (TRec) and a protocol number (TProt).
enum class ValorDaResposta { cStat, nRec, nProt };
// Why `valor`, as the answer carries it, is not of its type, in the clerk's words and naming what the
// authority sent; empty when it is of its type or empty (an answer that leaves a value out is judged
// by what it means). Such a value is never stored: the database would refuse it in its own words, or
// keep what the authority never meant.
QString ForaDoTipo(ValorDaResposta campo, const QString &valor);
