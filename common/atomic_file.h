// Writing a file whole or not at all: the content goes to a temporary file in the target's folder,
// which is renamed over the target only once every byte is on disk, so a failure (a full disk, a
// folder that cannot be written) never leaves a cut file or destroys the previous good one.
#pragma once

#include <QByteArray>
#include <QString>

// False, with the system's reason in `error`, when the file could not be written; the target is
// then as it was.
bool writeFileAtomically(const QString &fileName, const QByteArray &content, QString *error = nullptr);
