// A result grid's model: the source's first columns shown under the given titles.
#pragma once

#include <QIdentityProxyModel>
#include <QStringList>

class TitledColumns : public QIdentityProxyModel {
public:
    TitledColumns(QAbstractItemModel *source, QStringList titles, QObject *parent)
        : QIdentityProxyModel(parent), titles_(std::move(titles)) {
        setSourceModel(source);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles_.size()) {
            return titles_.at(section);
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    QStringList titles_;
};
