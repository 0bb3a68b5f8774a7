// The amount field of the register and invoice pages: shows its value with the decimal comma and
// holds an exact Decimal rounded to its number of decimals (2 unless set).
#pragma once

#include "engine/database/decimal.h"

#include <QLineEdit>

class CurrencyEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)

public:
    explicit CurrencyEdit(QWidget *parent = nullptr);

    // The typed value; 0 for an empty or unreadable text.
    Decimal value() const;
    void setValue(Decimal value);
    int decimals() const { return decimals_; }
    void setDecimals(int decimals);

    // "1234,50" for 1234.5 with two decimals.
    static QString format(Decimal value, int decimals);

signals:
    void valueChanged(Decimal value);

private:
    void normalise();

    int decimals_ = 2;
};
