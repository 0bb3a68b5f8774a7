// The amount field of the register and invoice pages: shows its value with the decimal comma and
// holds an exact Decimal rounded to its number of decimals (2 unless set). A unit price's field
// (precoUnitario) keeps what is typed up to ten decimals, showing at least its number of decimals.
#pragma once

#include "engine/database/decimal.h"
#include "engine/database/preco_unitario.h"

#include <QLineEdit>

class CurrencyEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(bool precoUnitario READ precoUnitario WRITE setPrecoUnitario)

public:
    explicit CurrencyEdit(QWidget *parent = nullptr);

    // The typed value; 0 for an empty or unreadable text. A unit price's, rounded to four decimals.
    Decimal value() const;
    void setValue(Decimal value);
    int decimals() const { return decimals_; }
    void setDecimals(int decimals);
    bool precoUnitario() const { return precoUnitario_; }
    void setPrecoUnitario(bool precoUnitario);
    // The typed unit price with all its decimals; 0 for an empty or unreadable text.
    PrecoUnitario preco() const;
    void setPreco(const PrecoUnitario &preco);

    // "1234,50" for 1234.5 with two decimals.
    static QString format(Decimal value, int decimals);

signals:
    void valueChanged(Decimal value);

private:
    void normalise();

    int decimals_ = 2;
    bool precoUnitario_ = false;
};
