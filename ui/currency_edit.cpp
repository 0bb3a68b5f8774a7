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

Decimal CurrencyEdit::value() const {
    if (precoUnitario_) return preco().arredondado();
    return Decimal::parse(text(), decimals_).value_or(Decimal());
}

void CurrencyEdit::setValue(Decimal value) {
    if (precoUnitario_) return setPreco(PrecoUnitario::deDecimal(value).value_or(PrecoUnitario()));
    setText(format(value, decimals_));
}

void CurrencyEdit::setPrecoUnitario(bool precoUnitario) {
    precoUnitario_ = precoUnitario;
    // The columns' range (below 900 million) with the layout's ten decimals.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(precoUnitario ? QStringLiteral("-?\\d{0,9}([,.]\\d{0,10})?")
                                         : QStringLiteral("-?\\d{0,14}([,.]\\d{0,4})?")),
        this));
    normalise();
}

PrecoUnitario CurrencyEdit::preco() const {
    if (!precoUnitario_) return PrecoUnitario::deDecimal(value()).value_or(PrecoUnitario());
    return PrecoUnitario::parse(text()).value_or(PrecoUnitario());
}

void CurrencyEdit::setPreco(const PrecoUnitario &preco) {
    setText(preco.toString(decimals_).replace(QLatin1Char('.'), QLatin1Char(',')));
}

void CurrencyEdit::setDecimals(int decimals) {
    decimals_ = std::clamp(decimals, 0, Decimal::kScale);
    normalise();
}

QString CurrencyEdit::format(Decimal value, int decimals) {
    return value.toString(decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

void CurrencyEdit::normalise() {
    const QString shown = precoUnitario_ ? preco().toString(decimals_).replace(QLatin1Char('.'), QLatin1Char(','))
                                         : format(value(), decimals_);
    if (shown != text()) setText(shown);
}
