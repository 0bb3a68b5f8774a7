// What the event steps and the inutilização share: the joining of folder
// and name, the date of a file name, the cleaning of a typed text before it enters a document, the
// answer element of an answer file and the moment an answer's time names.
#pragma once

#include "transport/service_calls.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QList>
#include <QTimeZone>

#include <functional>

// `pasta` (with or without a trailing separator) and `nome`.
QString Unir(const QString &pasta, const QString &nome);

// The day of a file name: "ddmmyyyy".
QString Dia(const QDate &dia);

// A typed text as a document takes it: line breaks and tabs become blanks (removing them would join
// two words), the accents and signs the schemas refuse go, and no blank stands at either end (the
// schemas' patterns refuse them).
QString TextoLimpo(const QString &texto);

// The answer element `elemento` of an answer file: the file's own document when the element is its
// root (the transport writes the answer element itself), else the element inside a detailed
// exchange. Empty when there is none.
QByteArray answerElement(const QByteArray &conteudo, const QString &elemento);

// An answer's time on the program's clock face: an offset-bearing time is taken to `fuso`; one
// without an offset stands as written.
QDateTime MomentoDoTexto(const QString &dh, const QTimeZone &fuso);

// Sends the file `entrada` through `chamada` (a file wrapper of the transport, given the input path
// and where to say why it failed) and returns `nomeResposta` once the answer is written. A missing
// file, a wrapper's failure code (with its reason) or an exception throws Parada with the boxes that
// tell it; `naoEnviado` (when given) then says whether the file provably never left.
QString EnviarArquivo(const QString &entrada, const QString &nomeResposta,
                      const std::function<int(const QString &entrada, FalhaWs *falha)> &chamada,
                      bool *naoEnviado = nullptr);

// The event's answer says the authority holds it already: its duplicate (573), or, for a
// cancellation, an invoice it has cancelled already (218). For a request of this program left
// without an answer, the event is registered; its protocol is not at hand.
bool RegistradoSemProtocolo(const QString &cStat, bool cartaCorrecao);
// The event's answer registers it, with its protocol: 135 (registered and linked to the NF-e), 136
// (registered, not linked: the authority holds it all the same) and, for a cancellation, 155
// (cancellation granted out of time).
bool EventoRegistrado(const QString &cStat, bool cartaCorrecao);
// What the panel and the printed event say of such an event.
QString TextoRegistradoSemProtocolo(const QString &cStat);

// An answer file of a month: its month folder ("mmyyyy"), its name and its full path.
struct ArquivoDeRetorno {
    QString mes;
    QString nome;
    QString caminho;
};
// The answer files ("*.xml") of the folder `estagio` ("Inutilizacao/3. Retorno") of every month under
// the document folder `pastaArquivos`, month by month and by name.
QList<ArquivoDeRetorno> ArquivosDeRetorno(const QString &pastaArquivos, const QString &estagio);
