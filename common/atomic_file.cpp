#include "common/atomic_file.h"

#include <QSaveFile>

void writeFileAtomically(const QString &fileName, const QByteArray &content) {
    // Unbuffered, so that a write the disk refuses shows in write()'s count: QSaveFile commits
    // whatever reached the file, and a buffered one learns of a failed flush too late to say so.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qint64 written = 0;
        // A short write leaves no error behind; writing the rest brings out the system's reason.
        while (written < content.size()) {
            const qint64 count = file.write(content.constData() + written, content.size() - written);
            if (count <= 0) break;
            written += count;
        }
        if (written == content.size() && file.commit()) return;
    }
    throw FileError(file.errorString());  // an uncommitted QSaveFile removes its temporary file
}
