#include "ui/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget *parent) : QGroupBox(parent), buttons_(new QButtonGroup(this)) {
    new QHBoxLayout(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) emit itemIndexChanged(id);
    });
}

void RadioGroup::setItems(const QStringList &items) {
    for (QAbstractButton *button : buttons_->buttons()) {
        buttons_->removeButton(button);
        delete button;
    }
    items_ = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        button->setObjectName(objectName() + QStringLiteral("_%1").arg(i));
        buttons_->addButton(button, i);
        layout()->addWidget(button);
    }
    if (auto *box = qobject_cast<QHBoxLayout *>(layout())) box->addStretch();
}

int RadioGroup::itemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (QAbstractButton *button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item: an exclusive group cannot uncheck its last button, so exclusivity pauses.
    buttons_->setExclusive(false);
    for (QAbstractButton *button : buttons_->buttons()) button->setChecked(false);
    buttons_->setExclusive(true);
    emit itemIndexChanged(-1);
}
