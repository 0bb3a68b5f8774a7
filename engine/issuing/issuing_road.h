// The issuing road of one order: from its saved row to the authority's protocol and the nfeProc,
// resumed at the step that the order's sitNFe names, one step after the other while each succeeds.
//
// Steps: 0 GerarNota, 1 Assinar, 2 GerarLote, 3 Transmitir, 4 ConsReciNFe, 5 Retorno; 6 is the end.
// Each step writes its file whole (temporary file and rename) and then records, in one transaction,
// its file column, the next sitNFe, its answer's columns and its LOGNFE row. A batch that may have
// reached the authority is resent byte for byte, never rebuilt.
#pragma once

#include "common/clock.h"
#include "common/user_questions.h"
#include "engine/database/dm1.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>

// The answer panel of the NF-e page: sPanel30 with Label182 (caption) and sMemo4 (lines).
struct PainelRetorno {
    enum class Cor { Padrao, Verde, Vermelho };  // standard, RGB 0,128,0, RGB 255,0,0
    bool visivel = false;
    QString legenda;
    QStringList linhas;
    Cor cor = Cor::Padrao;
};

// What a click of "Transmitir" came to, for the window to show and to offer mail by.
enum class DesfechoEmissao {
    Nenhum,                   // no answer of the authority to show: nothing ran, or it stopped before one
    LoteRejeitado,            // the batch refused at reception
    LoteRecebido,             // the batch received; its receipt not answered in this click
    EmProcessamento,          // the receipt answered without this invoice's protocol (105 and the like)
    ConsumoIndevido,          // the receipt answered 656: no query of it before `consultarApos`
    AguardarConsulta,         // nothing sent: the batch is in processing and its time has not passed
    AguardarConsumoIndevido,  // nothing sent: the wait after a 656 has not ended
    Autorizada,
    UsoDenegado,
    Rejeitada,  // the invoice refused, or a duplicate whose receipt the authority did not name
};

// How long no query of a receipt answered with 656 (consumo indevido) leaves: the authority blocks
// a receipt queried too often for about an hour, and each query meanwhile keeps it blocked.
inline constexpr int kEsperaConsumoIndevidoSegundos = 60 * 60;
// The longest wait for the batch's tMed before the first query of its receipt.
inline constexpr int kEsperaMaximaTMedSegundos = 15;
// Told after the transport's reason when a batch may have reached the authority and its answer
// was lost: the clerk must neither make a second invoice nor fear that the next click sends it twice.
inline const QString kRespostaDoLotePerdida =
    QStringLiteral("A NF-e pode já estar autorizada na SEFAZ: o lote pode ter chegado lá e a resposta se perdeu.\n"
                   "Clique em \"Transmitir\" de novo: a SEFAZ dirá o que houve com esta nota, que não será "
                   "emitida duas vezes.");
// The box of a click whose last reading of the order failed, before the database's reason.
inline const QString kSituacaoNaoRelida =
    QStringLiteral("A situação da nota depois da transmissão não pôde ser lida no banco de dados: ");

struct ResultadoTransmissao {
    int sitNFe = 0;  // the order's step after the click
    int STATUS = 0;
    DesfechoEmissao desfecho = DesfechoEmissao::Nenhum;
    // The authority's lines for the panel (the window adds the caption of the outcome); the
    // captions of the outcomes that the window has always shown are filled in here.
    PainelRetorno painel;
    // EmProcessamento after a 105, ConsumoIndevido and the two waits: from when a click may query
    // the receipt again.
    QDateTime consultarApos;
    QString error;  // why the road stopped; empty when it ran as far as it could
    // The boxes of the click, in the order the window shows them: why the road stopped, or the
    // authority's answer to an authorised or refused invoice.
    QList<Notice> avisos;
};

// Told of each point of the road as it is reached: "arquivo:<FNC_NFE>" once a step's file is whole,
// "commit:<FNC_NFE>" (and "commit:lote_a_caminho") just before a step's transaction commits, and
// "nfeProc" once the export is written, before the authorisation commits.
class IssuingObserver {
public:
    virtual ~IssuingObserver() = default;
    virtual void reached(const QString &point) = 0;
};

// Waits `segundos` as a wait on the network (waitOnNetwork): the clerk sees the waiting window.
// Throws Parada when the wait was ended early (cancelled, or the program ending).
void esperaBloqueante(int segundos);

struct AmbienteEmissao {
    Clock Relogio = systemClock();                        // month folders, file dates, LOGNFE times
    QTimeZone FusoHorario = QTimeZone::systemTimeZone();  // the zone of the order's dates (generation)
    std::function<int(int limite)> Sorteio;               // the access key's random code (generation)
    IssuingObserver *Observador = nullptr;
    // Waits the given seconds before a receipt query; throws Parada when the wait is ended early.
    std::function<void(int segundos)> Espera = esperaBloqueante;
};

// Runs the road of order `codPedidos` from its sitNFe. An authorised order (STATUS 1) runs nothing:
// its click belongs to the events. Questions go through UserQuestions; messages come back in the
// result's `avisos`.
ResultadoTransmissao TransmitirPedido(TDM1 &dm, int codPedidos, const AmbienteEmissao &ambiente = {});
