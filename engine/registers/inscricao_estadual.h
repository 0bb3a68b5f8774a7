// Each state's form of its state registration (inscrição estadual): the lengths and check digits
// that the state publishes (SINTEGRA's "roteiro de crítica" of each state). A register's IE is
// judged against the register's own UF, so that an invoice never carries a number its state
// would not have given.
#pragma once

#include <QString>

#include <optional>

// Why `inscricao` (without points, hyphens and slashes) is no registration `uf` would give, as the
// clerk reads it after the field's caption; nothing when it is one, when it is ISENTO, or when the
// state's rule is not known here (no state is refused without its published rule).
std::optional<QString> MotivoInscricaoNaUF(const QString &inscricao, const QString &uf);
