#include "ui/titled_columns.h"

#include "ui/list_model.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>

TitledColumns::TitledColumns(ListModel *list, QList<std::pair<QString, QString>> columns, QTableView *grid)
    : QIdentityProxyModel(grid), list_(list), columns_(std::move(columns)), grid_(grid) {
    setSourceModel(list);
    grid->setModel(this);
    connect(this, &QAbstractItemModel::modelReset, this, &TitledColumns::arrange);
    arrange();
}

void TitledColumns::setWidths(QList<int> widths) {
    widths_ = std::move(widths);
    arrange();
}

bool TitledColumns::listHasColumns() const { return sourceModel() && sourceModel()->columnCount() > 0; }

void TitledColumns::arrange() {
    const int count = columnCount();
    for (int c = 0; c < count; ++c) grid_->setColumnHidden(c, true);
    QHeaderView *header = grid_->horizontalHeader();
    int position = 0;
    for (int i = 0; i < columns_.size(); ++i) {
        const auto &[name, title] = columns_.at(i);
        const int c = listHasColumns() ? list_->column(name) : i;
        if (c < 0 || title.isEmpty()) continue;
        grid_->setColumnHidden(c, false);
        header->moveSection(header->visualIndex(c), position);
        if (position < widths_.size()) {
            grid_->setColumnWidth(c, widths_.at(position));
        } else if (widths_.isEmpty()) {
            grid_->resizeColumnToContents(c);
        }
        ++position;
    }
}

int TitledColumns::columnCount(const QModelIndex &parent) const {
    if (parent.isValid()) return 0;
    return listHasColumns() ? QIdentityProxyModel::columnCount(parent) : int(columns_.size());
}

QVariant TitledColumns::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // The list belongs to the page, which goes before the grid when the window closes.
        if (!listHasColumns()) {
            if (section < 0 || section >= columns_.size()) return QVariant();
            const auto &[column, title] = columns_.at(section);
            return title.isEmpty() ? column : title;
        }
        const QString name = sourceModel()->headerData(section, orientation, role).toString();
        for (const auto &[column, title] : columns_) {
            if (column.compare(name, Qt::CaseInsensitive) == 0) return title.isEmpty() ? column : title;
        }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant TitledColumns::data(const QModelIndex &index, int role) const {
    if (role == Qt::DisplayRole) {
        const QVariant stored = QIdentityProxyModel::data(index, Qt::EditRole);
        if (stored.typeId() == QMetaType::QDateTime) {
            return stored.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
    }
    return QIdentityProxyModel::data(index, role);
}
