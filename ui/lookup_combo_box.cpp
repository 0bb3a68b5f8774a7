#include "ui/lookup_combo_box.h"

#include <QAbstractItemModel>

LookupComboBox::LookupComboBox(QWidget *parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit keyValueChanged(keyValue()); });
}

void LookupComboBox::setLookup(QAbstractItemModel *model, int keyColumn, int textColumn) {
    keyColumn_ = keyColumn;
    textColumn_ = textColumn;
    for (const QMetaObject::Connection &connection : std::as_const(modelConnections_)) disconnect(connection);
    modelConnections_.clear();
    setModel(model);
    // After the combo's own handling of the change, so that the column sticks.
    modelConnections_ << connect(model, &QAbstractItemModel::modelReset, this, &LookupComboBox::showTextColumn)
                      << connect(model, &QAbstractItemModel::columnsInserted, this, &LookupComboBox::showTextColumn);
    showTextColumn();
    setCurrentIndex(-1);
}

void LookupComboBox::showTextColumn() { setModelColumn(textColumn_); }

QVariant LookupComboBox::keyValue() const {
    const int row = currentIndex();
    if (row < 0 || !model()) return QVariant();
    return model()->data(model()->index(row, keyColumn_), Qt::EditRole);
}

void LookupComboBox::setKeyValue(const QVariant &key) {
    int found = -1;
    if (!key.isNull() && key.isValid() && model()) {
        const QString wanted = key.toString();
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->data(model()->index(row, keyColumn_), Qt::EditRole).toString() == wanted) {
                found = row;
                break;
            }
        }
    }
    setCurrentIndex(found);
}
