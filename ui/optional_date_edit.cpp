#include "ui/optional_date_edit.h"

namespace {
const QString kFormat = QStringLiteral("dd/MM/yyyy");
}

OptionalDateEdit::OptionalDateEdit(QWidget *parent) : QLineEdit(parent) {
    setInputMask(QStringLiteral("99/99/9999;_"));
    connect(this, &QLineEdit::textChanged, this, [this] { emit dateChanged(date()); });
}

QDate OptionalDateEdit::date() const {
    const QDate parsed = QDate::fromString(text(), kFormat);
    return parsed.isValid() ? parsed : QDate();
}

void OptionalDateEdit::setDate(const QDate &date) {
    if (date.isValid()) {
        setText(date.toString(kFormat));
    } else {
        clear();
    }
}

bool OptionalDateEdit::isEmpty() const {
    QString digits = text();
    digits.remove(QLatin1Char('/'));
    return digits.trimmed().isEmpty();
}
