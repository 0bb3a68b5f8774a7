#include "ui/deferred_save.h"

DeferredSave DeferredSave::Statement(const StatementHolder &holder) {
    DeferredSave save;
    const QString sql = holder.sql();
    const SqlParams params = holder.params();
    save.first_ = [sql, params](TDM1 &dm, QSqlRecord *returned, QString *error) {
        StatementResult result;
        if (!ranThrough<DatabaseError>([&] { result = executeSql(dm, sql, params, SqlCommit::Later); }, error))
            return false;
        if (returned) *returned = result.returned;
        return true;
    };
    return save;
}

DeferredSave DeferredSave::Starting(First first) {
    DeferredSave save;
    save.first_ = std::move(first);
    return save;
}

DeferredSave &DeferredSave::then(Piece piece) {
    rest_.append(std::move(piece));
    return *this;
}

bool DeferredSave::run(TDM1 &dm, QSqlRecord *returned, QString *error) const {
    if (!first_) {
        if (error) *error = QStringLiteral("Nenhuma instrução preparada para salvar.");
        return false;
    }
    QSqlRecord first;
    if (!first_(dm, &first, error)) return false;
    for (const Piece &piece : rest_) {
        if (!piece(dm, first, error)) return false;
    }
    if (returned) *returned = first;
    return true;
}
