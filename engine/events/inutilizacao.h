// The two authority services that concern no single invoice: the inutilização of a range of invoice
// numbers and the query of the service status.
//
// The three document routines tell the user why they failed (UserQuestions) and return an empty
// text; on success they return the name of the file they wrote (without folder). The two steps
// take the page's values as plain structs and return what the page shows.
#pragma once

#include "common/clock.h"
#include "common/layout_version.h"
#include "engine/configuration.h"
#include "engine/database/dm1.h"
#include "engine/issuing/issuing_road.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

// Month folders, file dates and the answer's times.
struct AmbienteInutilizacao {
    Clock Relogio = systemClock();
    QTimeZone FusoHorario = QTimeZone::systemTimeZone();
};

// Builds the inutNFe request from the values as handed over and writes it whole into `pasta` under
// `nomeRequisicao` ("Inut_NF_" first "_" last "_" ddmmyyyy "_.xml" of `dia` when empty).
QString GerarInutilizacao(const QString &id, const QString &versao, const QString &servico, const QString &ano,
                          const QString &cnpj, const QString &modelo, const QString &serie, const QString &numIni,
                          const QString &numFin, const QString &justificativa, const QString &pasta, const QString &cUF,
                          const QString &tpAmb, const QDate &dia, const QString &nomeRequisicao = QString());

// Sends the signed request file to the inutilização service of the layout and keeps the answer in
// `pastaResposta` under `nomeResposta` ("Retorno_Inut_NF_" first "_" last "_" ddmmyyyy "_.xml" of
// `dia` when empty).
QString TransmitirInutilizacao(const QString &nomeRequisicao, const QString &pastaRequisicao,
                               const QString &pastaResposta, const QString &versao, const QString &numIni,
                               const QString &numFin, int cUF, int tpAmb, int modoTransmissao, bool retornoDetalhado,
                               const QDate &dia, const QString &nomeResposta, Leiaute leiaute);

// Sends the status request file to the status service of the layout; the answer is "Retorno_" + the
// request name in `pastaResposta`, replacing the previous one.
QString ConsultarStatusServico(const QString &nomeRequisicao, const QString &pastaRequisicao,
                               const QString &pastaResposta, const QString &versao, int cUF, int tpAmb,
                               int modoTransmissao, bool retornoDetalhado, Leiaute leiaute);

// The procInutNFe of layout 4.00 that an accepted inutilização leaves beside its answer: the signed
// request and the authority's retInutNFe in one document. Its name follows the answer's:
// "Retorno_Inut_NF_<first>_<last>_<ddmmyyyy>[_n]_.xml" gives
// "ProcInut_NF_<first>_<last>_<ddmmyyyy>[_n].xml".
QString NomeProcInutilizacao(const QString &nomeResposta);

// The identifier of an inutilização: "ID", state, year, CNPJ, model, the series with zeros to 3
// and the numbers with zeros to 9.
QString IdInutilizacao(const QString &cUF, const QString &ano, const QString &cnpj, const QString &modelo,
                       const QString &serie, const QString &numIni, const QString &numFin);

// The inutilização page's fields as typed.
struct DadosInutilizacao {
    QString CNPJ;  // punctuation allowed; the digits are sent
    QString SERIE;
    QString MODELO;
    QString ANO;  // two digits
    QString NUM_INI;
    QString NUM_FIN;
    QString SERVICO;  // "Serviço Solicitado"; xServico of the configuration when empty
    // "Versão XML"; VersaoXMLInut of the configuration ("3.10") when empty. In layout 4.00 (VersaoXML
    // of the configuration "4.00") the request is "4.00", the only version its service takes.
    QString VERSAO;
    int COD_UF = 0;  // the state's IBGE code
    QString JUSTIFICATIVA;
    // The document folder; the voided issuer's PATH_ARQUIVOS when empty.
    QString PastaArquivos;
};

struct ResultadoInutilizacao {
    bool ok = false;       // accepted by the authority and stored
    PainelRetorno painel;  // sPanel35: Label48's caption and sMemo7's lines
    int pedidosMarcados = 0;
    QString error;         // why it stopped
    QList<Notice> avisos;  // what the window tells of it
};

// Checks the values, voids the range at the authority (layout, environment, mode and detailed answer
// from the configuration) and, when accepted, stores the INUTILIZACAO_NF row and marks the issuer's
// unauthorised orders of that series, model, environment and range with STATUS 2, together. An
// accepted answer already on disk but not stored is stored without sending again. In 4.00 the
// procInutNFe (NomeProcInutilizacao) is written before the row.
ResultadoInutilizacao InutilizacaoNFE(TDM1 &dm, const DadosInutilizacao &dados,
                                      const AmbienteInutilizacao &ambiente = {});

// The status group: the state chosen, the document folder (the first issuer's when empty) and the
// settings page's transmission values as they stand, saved or not.
struct ConsultaStatus {
    QString UF;  // sComboBox9's text
    QString PastaArquivos;
    QString VersaoXML;                             // sEdit75; "3.10" when empty; "4.00": layout 4.00
    int AmbieteDestino = kAmbieteDestinoPadrao;    // sComboBox15's index: 0 production, 1 homologação
    int ModoTransmissao = kModoTransmissaoPadrao;  // sComboBox10's index
    bool RetornoDetalhado = false;                 // sCheckBox1
};

struct ResultadoStatus {
    bool consultado = false;  // an answer was read
    bool emOperacao = false;  // cStat 107: sImage3; otherwise sImage4
    QString sLabel14;
    QString cStat;
    QString xMotivo;
    QString error;
    QList<Notice> avisos;  // why no answer was read, or what a 239 asks the clerk to do, as the window tells it
};

// Writes "ConsStatServ.xml" under StatusServico, queries the status service with the values handed
// over and reads the answer.
ResultadoStatus ConsStatusServicoNFe(TDM1 &dm, const ConsultaStatus &consulta);
