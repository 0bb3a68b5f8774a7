// Start-up's first step: an update installed in the application folder and newer than this
// program runs in its place.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Replaces the process with the newest installed build above `versaoPropria` that checks with
// `chavePublica` (engine/update's buildMaisNovo), passing `argumentos` on. Returns when there is
// none, when this process was itself started that way (a build never hands over twice in a row),
// or when the exec failed, which goes to the audit log.
void ExecutarBuildAtualizado(const QString &versaoPropria, const QByteArray &chavePublica,
                             const QStringList &argumentos);
