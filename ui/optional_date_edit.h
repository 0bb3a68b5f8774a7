// A date field that may stay empty: "dd/MM/yyyy" typed or set, an empty field holds no date.
#pragma once

#include <QDate>
#include <QLineEdit>

class OptionalDateEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    // The typed date; a null QDate when the field is empty or holds no valid date.
    QDate date() const;
    // A null or invalid date empties the field.
    void setDate(const QDate &date);
    bool isEmpty() const;

signals:
    void dateChanged(const QDate &date);
};
