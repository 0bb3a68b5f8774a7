// What the event and inutilização tests share: the files under a folder, and one stored row as
// column -> text.
#pragma once

#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"

#include <QDirIterator>
#include <QMap>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace testsupport {

inline QStringList FilesUnder(const QString &folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// The one row that `sql` selects, each column as text (times as ISO with milliseconds, texts
// without surrounding blanks); empty unless exactly one row is selected.
inline QMap<QString, QString> OneRow(TDM1 &dm, const QString &sql, const SqlParams &params) {
    BufferedQuery query;
    if (!ranThrough<DatabaseError>([&] { query.open(dm, sql, params); }) || query.recordCount() != 1) return {};
    QMap<QString, QString> row;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QVariant value = record.value(i);
        row.insert(record.fieldName(i), value.typeId() == QMetaType::QDateTime
                                            ? value.toDateTime().toString(Qt::ISODateWithMs)
                                            : value.toString().trimmed());
    }
    return row;
}

}  // namespace testsupport
