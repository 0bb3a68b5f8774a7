#include "common/atomic_file.h"

#include <QSaveFile>

void writeFileAtomically(const QString &fileName, const QByteArray &content) {
    writeFileAtomically(fileName, {QByteArrayView(content)});
}

void writeFileAtomically(const QString &fileName, std::initializer_list<QByteArrayView> pieces) {
    // Unbuffered, so that a write the disk refuses shows in write()'s count: QSaveFile commits
    // whatever reached the file, and a buffered one learns of a failed flush too late to say so.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        bool whole = true;
        for (const QByteArrayView piece : pieces) {
            qint64 written = 0;
            // A short write leaves no error behind; writing the rest brings out the system's reason.
            while (written < piece.size()) {
                const qint64 count = file.write(piece.data() + written, piece.size() - written);
                if (count <= 0) break;
                written += count;
            }
            whole = written == piece.size();
            if (!whole) break;
        }
        if (whole && file.commit()) return;
    }
    throw FileError(file.errorString());  // an uncommitted QSaveFile removes its temporary file
}
