#include "ui/list_model.h"

ListModel::ListModel(QObject *parent) : QAbstractTableModel(parent) {}

bool ListModel::open(TDM1 &dm, const QString &sql, const SqlParams &params, QString *error) {
    if (open_ && sql == sql_ && params == params_) return refresh(dm, error);
    sql_ = sql;
    params_ = params;
    if (refresh(dm, error)) return true;
    // The rows of another statement (another order's, another state's) would pass for this one's.
    close();
    return false;
}

bool ListModel::open(TDM1 &dm, const ListQuery &query, QString *error) {
    return open(dm, query.sql, query.params, error);
}

bool ListModel::refresh(TDM1 &dm, QString *error) {
    ListRows read;
    if (!ranThrough<DatabaseError>([&] { read = readList(dm, {sql_, params_}); }, error)) return false;
    beginResetModel();
    rows_ = std::move(read.rows);
    columns_.clear();
    const QSqlRecord shape = rows_.isEmpty() ? QSqlRecord() : rows_.first();
    for (int i = 0; i < shape.count(); ++i) columns_ << shape.fieldName(i);
    open_ = true;
    endResetModel();
    return true;
}

void ListModel::close() {
    beginResetModel();
    rows_.clear();
    columns_.clear();
    open_ = false;
    endResetModel();
}

int ListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant ListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return QVariant();
    const QVariant stored = rows_.at(index.row()).value(index.column());
    if (role == Qt::EditRole) return stored;
    if (role != Qt::DisplayRole) return QVariant();
    if (stored.typeId() == QMetaType::QByteArray) return QString::fromUtf8(stored.toByteArray());
    return stored.toString().trimmed();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size()) {
        return columns_.at(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

int ListModel::column(const QString &name) const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QVariant ListModel::value(int row, const QString &columnName) const {
    const int at = column(columnName);
    if (row < 0 || row >= rows_.size() || at < 0) return QVariant();
    return rows_.at(row).value(at);
}

QSqlRecord ListModel::record(int row) const { return row >= 0 && row < rows_.size() ? rows_.at(row) : QSqlRecord(); }
