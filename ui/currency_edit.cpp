#include "ui/currency_edit.h"

#include <QRegularExpressionValidator>

CurrencyEdit::CurrencyEdit(QWidget *parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,14}([,.]\\d{0,4})?")), this));
    setText(format(Decimal(), decimals_));
    connect(this, &QLineEdit::editingFinished, this, &CurrencyEdit::normalise);
    connect(this, &QLineEdit::textChanged, this, [this] { emit valueChanged(value()); });
}

Decimal CurrencyEdit::value() const { return Decimal::parse(text(), decimals_).value_or(Decimal()); }

void CurrencyEdit::setValue(Decimal value) { setText(format(value, decimals_)); }

void CurrencyEdit::setDecimals(int decimals) {
    decimals_ = std::clamp(decimals, 0, Decimal::kScale);
    normalise();
}

QString CurrencyEdit::format(Decimal value, int decimals) {
    return value.toString(decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

void CurrencyEdit::normalise() {
    const QString shown = format(value(), decimals_);
    if (shown != text()) setText(shown);
}
