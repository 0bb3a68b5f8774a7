// Why the database layer did not do what it was asked: the database's reason for a statement that
// failed, a row that does not load, a value its column refuses, an order that may no longer change.
#pragma once

#include "common/qvnfe_error.h"

class DatabaseError : public QvNFeError {
public:
    explicit DatabaseError(const QString &message) : QvNFeError(message) {}

    // The driver's reason for `statement` (a SQL text, or what was asked of the connection); a
    // driver that gives none still leaves a failure that names what failed.
    static DatabaseError fromDriver(const QString &driverText, const QString &statement) {
        const QString reason = driverText.trimmed();
        if (!reason.isEmpty()) return DatabaseError(reason);
        constexpr qsizetype kShownStatement = 200;
        QString shown = statement.simplified();
        if (shown.size() > kShownStatement) shown = shown.left(kShownStatement) + QStringLiteral("...");
        return DatabaseError(QStringLiteral("O banco de dados não informou o motivo da falha de: ") + shown);
    }
};
