// NF-e generation: the NF-e document of a saved order in layout 3.10 or 4.00, its access key, and the
// file that starts the issuing chain ("1. Assinar" of the month folder), or the file of an XML export.
#pragma once

#include "common/clock.h"
#include "common/user_questions.h"
#include "engine/database/dm1.h"
#include "engine/generation/proximo_numero_nf.h"
#include "engine/generation/responsavel_tecnico.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

class IXMLDocument;

// What the window's generate step hands over.
struct GeracaoNFe {
    int COD_PEDIDOS = 0;         // the order list's current row
    QString Versao;              // the layout version, [NFe] VersaoXML: "3.10" or "4.00"
    QString Pasta;               // the month folder under the issuer's folder; the export folder when exporting
    bool ExportandoXML = false;  // the window's XML export is running: save in Pasta itself
    // An invoice issued in contingency (an emission type other than normal): when it began and
    // why, the document's dhCont and xJust; unset for a normal emission.
    QDateTime InicioContingencia;
    QString JustificativaContingencia;
    // The technical responsible of the settings ([RespTec]): infRespTec, written in layout 4.00 alone
    // when any of its fields is filled (an empty one is then named by the layout check).
    ResponsavelTecnico RespTec;
};

// What the result depends on besides the database and the configuration.
struct AmbienteGeracao {
    Clock Relogio = systemClock();                        // today: the file name and the messages
    QTimeZone FusoHorario = QTimeZone::systemTimeZone();  // the zone of the order's dates and times
    // The random code of the access key: a number from 0 to `limite` - 1.
    std::function<int(int limite)> Sorteio;  // NumeroAleatorio when not set
};

struct ResultadoGeracao {
    QString Arquivo;                       // the file name saved in "1. Assinar"; empty otherwise
    QString CaminhoArquivo;                // the full path of the saved file, export included; empty when none
    QString NumNFAtual;                    // the order's invoice number, once known
    QString ChaveNFe;                      // the access key stored in the order, once computed
    std::optional<NumeracaoNF> Numeracao;  // when the order received its number now
    QString error;                         // why the generation or the saving failed
    QList<Notice> avisos;                  // for the window to show: the failure, or an export's closing message
    // The document as saved, for a step that goes on with it at once (the road signs it without
    // reading its file back); empty when nothing was saved.
    std::shared_ptr<IXMLDocument> Documento;
    // The bytes saved, with Documento: the road writes the signed document into their memory.
    QByteArray Gravado;
};

// Builds the NF-e of the order `geracao.COD_PEDIDOS` in the layout that `geracao.Versao` names from
// its row, its items (with their import declarations and additions) and its instalments, stores the
// access key, check digit and layout (VERSAO_LEIAUTE) in that order's row, and saves the document as
// "NFe_" + number + "_" + ddmmyyyy + ".xml". An order without a number receives the next one
// (ProximoNumeroNF) once its document is written whole, so that an order refused for its own data
// never takes one. A version other than "3.10" or "4.00" is refused before anything is read or
// numbered.
//
// Every failure is told as `error` and a box of `avisos` (error icon): the date and time followed by
// " - Erro ao Gerar Nota Fiscal Eletrônica!" or " - Erro ao Salvar Nota Fiscal Eletrônica!" and the
// reason, and leaves Arquivo empty; a file of the same name saved before is never half-replaced.
// While exporting, the file goes into Pasta, `avisos` holds "XML gerado." and Arquivo stays empty.
ResultadoGeracao GerarXMLNFe(TDM1 &dm, const GeracaoNFe &geracao, const AmbienteGeracao &ambiente = {});
