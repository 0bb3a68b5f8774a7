// The lookup combo of the register and invoice pages: its items come from a list model (one column
// shown, one column the key); the selection is read and set by key, and a null key selects nothing.
#pragma once

#include <QComboBox>
#include <QVariant>

class QAbstractItemModel;

class LookupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit LookupComboBox(QWidget *parent = nullptr);

    // Items from `model`: `textColumn` shown, `keyColumn` the key. Nothing is selected afterwards.
    void setLookup(QAbstractItemModel *model, int keyColumn, int textColumn);

    // The key of the selected item; a null QVariant when nothing is selected.
    QVariant keyValue() const;
    // Selects the item with `key` (compared as text); a null key, or one not listed, selects nothing.
    void setKeyValue(const QVariant &key);

signals:
    void keyValueChanged(const QVariant &key);

private:
    int keyColumn_ = 0;
};
