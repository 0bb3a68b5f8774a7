// Where a fuzz target writes its files: in memory where the system offers it, since every run
// saves a file and a disk's flushes would slow the fuzzer down a hundredfold.
#pragma once

#include <QDir>
#include <QString>

namespace fuzzing {

inline QString ScratchFolderTemplate() {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/qvnfe-fuzz-XXXXXX");
}

}  // namespace fuzzing
