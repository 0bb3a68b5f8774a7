// The list behind a grid or a lookup: a SELECT read to its end when it is opened and held in
// memory, so no cursor stays open in the program's one transaction. For the small lists (states,
// municipalities, CFOP, tax codes, registers).
#pragma once

#include "engine/database/list_queries.h"
#include "engine/database/sql_statement.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QStringList>

class ListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListModel(QObject *parent = nullptr);

    // Runs `sql` with `params` on `dm` and reads every row. On failure `error` says why, and the list
    // keeps its rows when it was open on this very statement, else it is empty.
    bool open(TDM1 &dm, const QString &sql, const SqlParams &params = {}, QString *error = nullptr);
    bool open(TDM1 &dm, const ListQuery &query, QString *error = nullptr);
    // Runs the last statement again with its parameters; on failure the list keeps its rows.
    bool refresh(TDM1 &dm, QString *error = nullptr);
    void close();
    bool isOpen() const { return open_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: texts (text blobs decoded from UTF-8); edit: the stored value.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The column's position by name (case-insensitive), -1 when the list has none.
    int column(const QString &name) const;
    QVariant value(int row, const QString &columnName) const;
    QSqlRecord record(int row) const;

private:
    QString sql_;
    SqlParams params_;
    QStringList columns_;
    QList<QSqlRecord> rows_;
    bool open_ = false;
};
