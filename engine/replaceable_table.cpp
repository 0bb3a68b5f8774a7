#include "engine/replaceable_table.h"

#include "common/app_folder.h"
#include "common/file_error.h"
#include "common/qvnfe_error.h"

#include <QFile>
#include <QFileInfo>

ReplaceableFiles::ReplaceableFiles(QStringList names, QString installedFolder, QString logName)
    : names_(std::move(names)), installedFolder_(std::move(installedFolder)), logName_(std::move(logName)) {}

QString ReplaceableFiles::path(qsizetype file) const { return AppFolder::filePath(names_.at(file)); }

QStringList ReplaceableFiles::paths() const {
    QStringList paths;
    for (qsizetype i = 0; i < names_.size(); ++i) paths << path(i);
    return paths;
}

QStringList ReplaceableFiles::installedPaths() const {
    QStringList paths;
    for (const QString &name : names_) paths << installedFolder_ + name;
    return paths;
}

bool ReplaceableFiles::install() const {
    bool all = true;
    for (qsizetype i = 0; i < names_.size(); ++i) {
        const QString target = path(i);
        if (QFile::exists(target)) continue;
        QFile installed(installedFolder_ + names_[i]);
        if (!installed.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "Installed" << logName_ << "missing:" << installed.fileName();
            all = false;
            continue;
        }
        QString error;
        if (ranThrough<FileError>([&] { writeFileAtomically(target, installed.readAll()); }, &error)) continue;
        qWarning().noquote() << logName_ << "not copied to" << target << ":" << error;
        all = false;
    }
    return all;
}

QList<ReplaceableFiles::Stamp> ReplaceableFiles::stamps() const {
    QList<Stamp> stamps;
    for (const QString &file : paths()) {
        const QFileInfo info(file);
        stamps << Stamp{info.filePath(), info.lastModified(), info.exists() ? info.size() : -1};
    }
    return stamps;
}

std::optional<QByteArray> ReplaceableFiles::read(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}
