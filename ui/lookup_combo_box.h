// The lookup combo of the register and invoice pages: its items come from a list model (one column
// shown, one column the key); the selection is read and set by key, and a null key selects nothing.
#pragma once

#include <QComboBox>
#include <QList>
#include <QVariant>

class QAbstractItemModel;

class LookupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit LookupComboBox(QWidget *parent = nullptr);

    // Items from `model`: `textColumn` shown, `keyColumn` the key. Nothing is selected afterwards.
    // The model may be filled (or read again) later: the shown column follows every reset.
    void setLookup(QAbstractItemModel *model, int keyColumn, int textColumn);

    // The key of the selected item; a null QVariant when nothing is selected.
    QVariant keyValue() const;
    // Selects the item with `key` (compared as text); a null key, or one not listed, selects nothing.
    void setKeyValue(const QVariant &key);

signals:
    void keyValueChanged(const QVariant &key);

private:
    // The popup's list keeps a column only while the model has it: set again once it has.
    void showTextColumn();

    int keyColumn_ = 0;
    int textColumn_ = 0;
    QList<QMetaObject::Connection> modelConnections_;
};
