// Why the database layer did not do what it was asked: the database's reason for a statement that
// failed, a row that does not load, a value its column refuses, an order that may no longer change.
#pragma once

#include "common/qvnfe_error.h"

class DatabaseError : public QvNFeError {
public:
    explicit DatabaseError(const QString &message) : QvNFeError(message) {}
};
