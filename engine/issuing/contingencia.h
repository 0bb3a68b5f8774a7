// Contingency by the authorities' virtual services (SVC-AN, SVC-RS): entering it with the clerk's
// justification and the moment it began, leaving it, the service each state falls back on, and
// which service an order and its events go to.
//
// The state lives in QvNFeConfig.ini ([NFe] ModoTransmissao 2 or 3, InicioContingencia,
// JustificativaContingencia); an order carries its own service in its emission type
// (TIPO_EMIS_NFE 5 SVC-AN, 6 SVC-RS) once its document is generated, so the invoices of a
// contingency period keep their service after it ends.
#pragma once

#include "engine/configuration.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The transmission modes of [NFe] ModoTransmissao ("Modo de Transmissão").
inline constexpr int kModoNormal = 0, kModoScan = 1, kModoSvcAn = 2, kModoSvcRs = 3;
// The justification's length the layout allows (xJust).
inline constexpr int kJustificativaMinima = 15, kJustificativaMaxima = 256;

struct Contingencia {
    int modo = kModoNormal;  // kModoSvcAn or kModoSvcRs while in contingency
    QDateTime inicio;        // when it began: the documents' dhCont
    QString justificativa;   // why: the documents' xJust

    bool ativa() const { return modo == kModoSvcAn || modo == kModoSvcRs; }
};

// The contingency as the configuration file holds it.
Contingencia ContingenciaConfigurada();

// Why `justificativa` cannot be the contingency's (blanks around it do not count); empty when it can.
QString MotivoJustificativaRecusada(const QString &justificativa);

// Enters contingency by `modo` (kModoSvcAn or kModoSvcRs) from `inicio`, for `justificativa`:
// the configuration file written whole. Throws ErroConfiguracao (the reason) for another mode, a
// justification the layout refuses or a file that cannot be written; nothing is changed then.
void EntrarEmContingencia(int modo, const QString &justificativa, const QDateTime &inicio);
// Back to the state's own service for the next invoices. Throws ErroConfiguracao when the file
// cannot be written.
void SairDaContingencia();

// The contingency service of a state, as the table of the authorities gives it; `incerto` when
// the table does not confirm it (its note says why), so that the clerk checks and may change it.
struct SvcDoEstado {
    int modo = kModoSvcRs;
    bool incerto = false;
    QString nota;
};
std::optional<SvcDoEstado> SvcDaUF(const QString &uf);

// The caption of a mode ("SVC-AN", "SVC-RS", "Transmissão Normal").
QString NomeDoModo(int modo);

// The service an order goes to: the one its emission type names (TIPO_EMIS_NFE 5 SVC-AN, 6 SVC-RS),
// otherwise the state's own.
int ModoDaEmissao(std::optional<int> tipoEmissao);
// The emission type (TIPO_EMIS_NFE) of an invoice issued in `modo`: 5, 6, or 1 (normal).
int TipoEmissaoDoModo(int modo);

// What the contingency services do not take, said before anything is sent.
QString MotivoCartaEmContingencia(const Contingencia &contingencia);
QString MotivoInutilizacaoEmContingencia(const Contingencia &contingencia);
