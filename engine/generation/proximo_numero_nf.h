// The invoice number of an order generated for the first time: for an order of production the
// issuer's next number (SINTEGRA_INFO.NUM_PROX_NF of the order's COD_EMITENTE), for one of
// homologação the test counter [NFe] Prox_NF_Hom of the configuration file.
#pragma once

#include "engine/database/dm1.h"

#include <QString>

struct NumeracaoNF {
    QString NumNFAtual;        // the number the order received; empty when none was given
    QString NumNFHomologacao;  // [NFe] Prox_NF_Hom as read
    QString NumeroEmitente;    // the issuer's next production number as read (the header's sEdit62)
};

// Gives the order COD_PEDIDOS = `codPedidos` its NUM_NF and advances the counter it came from, by
// the environment stored with the order, TP_AMB (1 production, 2 homologação), the one its document
// carries; the setting [NFe] AmbieteDestino, which may have changed since, does not decide.
//
// In production the issuer's counter moves in one statement (UPDATE ... RETURNING) inside the
// transaction that gives the order its number, and both are committed together: two workstations on
// one server never get the same number. In homologação the configuration's counter is advanced
// before the order takes its number, so that a failure may skip a test number but never hands one
// out twice.
//
// A number that an inutilização registered at the authority (INUTILIZACAO_NF, cStat 102) for the
// order's issuer, model, series and environment is never given: the counter moves past the range.
//
// Nor is a number at or below the highest that another order of the same issuer, model, series and
// environment holds (issued, rejected or denied), whatever the counter says: a counter put back from
// an older copy of the configuration file or of the issuer's row would hand out a number twice.
//
// Throws ConversionError when Prox_NF_Hom is not a whole number, ErroGeracao when the order or its
// issuer is missing, its TP_AMB is neither 1 nor 2, or the database or configuration file fails;
// nothing is changed then.
NumeracaoNF ProximoNumeroNF(TDM1 &dm, int codPedidos);
