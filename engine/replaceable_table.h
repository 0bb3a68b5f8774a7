// The authority's tables that ship with the program and that the user replaces (the payment's means,
// the IBS and CBS situations and classifications, the IBS and CBS rates by year). Each is files in
// the application folder, copied there from the program's own where the folder holds none, and read
// from there again whenever one of them changed on disk (its time or its size): a file the settings
// or the user put in place is taken without a restart. Every table read stays in memory, because a
// caller on another thread (the generation's worker) may still be going through an earlier one.
#pragma once

#include "common/atomic_file.h"

#include <QByteArray>
#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

// The files of one table: where they are, where the program keeps its own, and how they stand on disk.
class ReplaceableFiles {
public:
    // `names` in the application folder, each installed with the program as `installedFolder` + name;
    // `logName` names the table in the log ("IBS/CBS table").
    ReplaceableFiles(QStringList names, QString installedFolder, QString logName);

    qsizetype count() const { return names_.size(); }
    // In the application folder.
    QString path(qsizetype file) const;
    QStringList paths() const;
    // The program's own.
    QStringList installedPaths() const;

    // Copies the program's files into the application folder where it holds none. False, the log
    // saying why, when one could not be written.
    bool install() const;

    // A file as it stood on disk: what tells that it changed since it was read.
    struct Stamp {
        QString path;
        QDateTime modified;
        qint64 size = -1;  // -1 where there is no file
        bool operator==(const Stamp &) const = default;
    };
    QList<Stamp> stamps() const;

    // The bytes of `path`; nothing, with the system's reason in `error`, when it cannot be read.
    static std::optional<QByteArray> read(const QString &path, QString *error);

private:
    QStringList names_;
    QString installedFolder_;
    QString logName_;
};

// One table of type `Table` read from its files; `Error` is the table's own failure.
template <class Table, class Error>
class ReplaceableTable {
public:
    // The table from its files' bytes, in the files' order, each named in the refusals by its entry
    // of `paths`; throws Error, naming the file, the line and the column, for one it cannot use.
    using Reader = std::function<Table(const QList<QByteArray> &contents, const QStringList &paths)>;
    // What current() does with files that cannot be used: refuse them, or use the program's own
    // table and say why in the log (a file changed by hand outside the program).
    enum class WhenBroken { Refuse, UseInstalled };

    // `caption` opens the failure of a file that cannot be read ("A tabela do IBS e da CBS").
    ReplaceableTable(ReplaceableFiles files, QString caption, Reader reader, WhenBroken whenBroken)
        : files_(std::move(files)), caption_(std::move(caption)), reader_(std::move(reader)),
          whenBroken_(whenBroken) {}
    // A table of one file, `name`; `read` takes its bytes and the name it goes by in the refusals.
    ReplaceableTable(const QString &name, const QString &installedFolder, const QString &logName, QString caption,
                     std::function<Table(const QByteArray &, const QString &)> read, WhenBroken whenBroken)
        : ReplaceableTable(
              ReplaceableFiles({name}, installedFolder, logName), std::move(caption),
              [read = std::move(read)](const QList<QByteArray> &contents, const QStringList &paths) {
                  return read(contents[0], paths[0]);
              },
              whenBroken) {}

    const ReplaceableFiles &files() const { return files_; }

    // The bytes of `path`; throws Error "<caption> <path> não pôde ser lida: <reason>".
    QByteArray content(const QString &path) const {
        QString error;
        std::optional<QByteArray> bytes = ReplaceableFiles::read(path, &error);
        if (!bytes) throw Error(QStringLiteral("%1 %2 não pôde ser lida: %3").arg(caption_, path, error));
        return *std::move(bytes);
    }

    // The table in the application folder (installed first where missing), read again when a file
    // changed. Files that cannot be used throw Error, or give the program's own table (see WhenBroken).
    const Table &current() {
        const QMutexLocker lock(&mutex_);
        files_.install();
        const QList<ReplaceableFiles::Stamp> stamps = files_.stamps();
        if (stamps_ == stamps && !read_.empty()) return read_.back();
        stamps_.reset();
        if (whenBroken_ == WhenBroken::Refuse) {
            read_.push_back(readFiles(files_.paths()));
        } else {
            try {
                read_.push_back(readFiles(files_.paths()));
            } catch (const Error &e) {
                qWarning().noquote() << e.message();
                read_.push_back(installed());
            }
        }
        stamps_ = stamps;
        return read_.back();
    }

    // `bytes` (named `name` in the refusals) put in place of the file `file`, after the table they
    // make with the other files in use was read whole; refused, every file stays as it was. Throws
    // Error, or FileError when the folder cannot be written.
    void replace(qsizetype file, const QByteArray &bytes, const QString &name) {
        files_.install();
        QList<QByteArray> contents;
        QStringList paths = files_.paths();
        for (qsizetype i = 0; i < paths.size(); ++i) contents << (i == file ? bytes : content(paths[i]));
        paths[file] = name;
        reader_(contents, paths);
        writeFileAtomically(files_.path(file), bytes);
        const QMutexLocker lock(&mutex_);
        stamps_.reset();
    }
    // The same with the file at `picked`.
    void replaceFrom(qsizetype file, const QString &picked) {
        files_.install();
        replace(file, content(picked), picked);
    }

private:
    Table readFiles(const QStringList &paths) const {
        QList<QByteArray> contents;
        for (const QString &path : paths) contents << content(path);
        return reader_(contents, paths);
    }

    // The program's own table: one that does not read is a build without its resources.
    const Table &installed() {
        if (!installed_) {
            try {
                installed_ = readFiles(files_.installedPaths());
            } catch (const Error &e) {
                qFatal("%s", qPrintable(e.message()));
            }
        }
        return *installed_;
    }

    ReplaceableFiles files_;
    QString caption_;
    Reader reader_;
    WhenBroken whenBroken_;

    QMutex mutex_;
    std::deque<Table> read_;
    std::optional<QList<ReplaceableFiles::Stamp>> stamps_;  // of read_.back(), while it is current
    std::optional<Table> installed_;
};
