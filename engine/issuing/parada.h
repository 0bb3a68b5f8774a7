// A step of the issuing road, of an event or of an inutilização that cannot go on. Thrown inside
// the step, it unwinds the step's TransactionScope first; the routine that runs the click catches
// it and hands its boxes up in its result, for the window to show.
#pragma once

#include "common/qvnfe_error.h"
#include "engine/database/database_error.h"

#include <QList>

#include <optional>
#include <utility>

class Parada : public QvNFeError {
public:
    // `avisos`: the boxes that tell the user of the stop, in order, when the reason alone does not.
    // `semServidor`: the stop is a request that found no server at its address (FalhaWs::semServidor).
    explicit Parada(const QString &motivo, QList<Notice> avisos = {}, bool semServidor = false)
        : QvNFeError(motivo), avisos_(std::move(avisos)), semServidor_(semServidor) {}
    // The boxes that tell the user of the stop: those given, else one of the reason.
    QList<Notice> avisos() const { return avisos_.isEmpty() ? QList<Notice>{{message()}} : avisos_; }
    bool semServidor() const { return semServidor_; }

private:
    QList<Notice> avisos_;
    bool semServidor_ = false;
};

// Stops a step with its message, told as a plain message (no icon) or as a box of the information
// icon, after the box that a lower layer's failure has of its own.
[[noreturn]] inline void PararCom(const Notice &aviso, const std::optional<Notice> &antes, bool semServidor = false) {
    QList<Notice> avisos;
    if (antes) avisos.append(*antes);
    avisos.append(aviso);
    throw Parada{aviso.text, avisos, semServidor};
}
[[noreturn]] inline void PararComMensagem(const QString &texto, const std::optional<Notice> &antes = {},
                                          bool semServidor = false) {
    PararCom({texto, UserQuestions::Icon::None}, antes, semServidor);
}
[[noreturn]] inline void PararComCaixa(const QString &texto, const std::optional<Notice> &antes = {},
                                       bool semServidor = false) {
    PararCom({texto}, antes, semServidor);
}

// Runs `work`, a routine of a lower layer, inside a step: a failure of one of the `Kinds` it throws
// stops the step with the same reason, after `antes` when given.
template <class... Kinds, class Work>
decltype(auto) OuPara(Work &&work, const QString &antes = QString()) {
    try {
        return std::forward<Work>(work)();
    } catch (const QvNFeError &e) {
        if (!(dynamic_cast<const Kinds *>(&e) || ...)) throw;
        throw Parada{antes + e.message()};
    }
}

// Runs `work`, a step's routine that throws Parada: its stop becomes one of `motivo`, after the
// routine's own boxes, and followed by a box of `motivo` too when `informarMotivo`.
template <class Work>
decltype(auto) ParaComo(const QString &motivo, bool informarMotivo, Work &&work) {
    try {
        return std::forward<Work>(work)();
    } catch (const Parada &e) {
        QList<Notice> avisos = e.avisos();
        if (informarMotivo) avisos.append({motivo});
        throw Parada{motivo, avisos, e.semServidor()};
    }
}
