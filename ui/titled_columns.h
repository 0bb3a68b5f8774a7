// A grid's model over its list: the columns named, in the order named and under their titles, the
// rest of the row hidden. A column named without a title is kept hidden (a key the grid's actions
// read). Times show as the window shows them. While the list has no columns (nothing read, or an
// empty result) the grid keeps the named columns under their titles.
#pragma once

#include <QIdentityProxyModel>
#include <QList>
#include <QString>

#include <utility>

class ListModel;
class QTableView;

class TitledColumns : public QIdentityProxyModel {
    Q_OBJECT

public:
    // (column name, title) pairs. The model becomes `grid`'s, whose columns it arranges whenever
    // the list is read again.
    TitledColumns(ListModel *list, QList<std::pair<QString, QString>> columns, QTableView *grid);

    // The shown columns with these widths, in the named order; without widths they fit their
    // contents.
    void setWidths(QList<int> widths);
    // Places the shown columns and hides the others.
    void arrange();

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    bool listHasColumns() const;

    ListModel *list_;
    QList<std::pair<QString, QString>> columns_;
    QTableView *grid_;
    QList<int> widths_;
};
