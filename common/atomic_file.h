// Writing a file whole or not at all: the content goes to a temporary file in the target's folder,
// which is renamed over the target only once every byte is on disk, so a failure (a full disk, a
// folder that cannot be written) never leaves a cut file or destroys the previous good one.
#pragma once

#include "common/file_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

// Throws FileError, with the system's reason, when the file could not be written; the target is
// then as it was.
void writeFileAtomically(const QString &fileName, const QByteArray &content);
// The same, of content that lies in pieces one after the other: written without joining them first.
void writeFileAtomically(const QString &fileName, std::initializer_list<QByteArrayView> pieces);
