// A step of the issuing road, of an event or of an inutilização that cannot go on. Thrown inside
// the step, it unwinds the step's TransactionScope first; the routine that runs the click catches
// it, tells the user the reason (unless the step told it already) and hands it back in its
// result's `error`.
#pragma once

#include "common/qvnfe_error.h"
#include "engine/database/database_error.h"

#include <utility>

class Parada : public QvNFeError {
public:
    explicit Parada(const QString &motivo, bool jaInformada = false) : QvNFeError(motivo), jaInformada_(jaInformada) {}
    // The step told the user already (a question of its own, a message of the transport).
    bool jaInformada() const { return jaInformada_; }

private:
    bool jaInformada_;
};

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
