#include "ui/field_behaviours.h"

#include "ui/currency_edit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace {

using Behaviour = FieldBehaviours::Behaviour;
using ItemTotal = FieldBehaviours::ItemTotal;

void Paint(QWidget *field, const QColor &colour) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colour);
    field->setPalette(palette);
}

QColor WindowColour() { return QApplication::palette().color(QPalette::Base); }

}  // namespace

void SizeCombosByLayout(QWidget &page) {
    QList<std::pair<QComboBox *, QStringList>> blanked;
    for (QComboBox *combo : page.findChildren<QComboBox *>()) {
        if (combo->sizeAdjustPolicy() != QComboBox::AdjustToContentsOnFirstShow || combo->count() == 0) continue;
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i) {
            texts << combo->itemText(i);
            combo->setItemText(i, QString());
        }
        blanked.append({combo, texts});
    }
    // The layouts ask every combo they hold for its size, which each keeps from then on.
    page.sizeHint();
    for (const auto &[combo, texts] : std::as_const(blanked)) {
        for (int i = 0; i < texts.size(); ++i) combo->setItemText(i, texts[i]);
    }
}

Behaviour Behaviour::coloured() {
    Behaviour b;
    b.focusColour = true;
    return b;
}

Behaviour Behaviour::dropDown(int width) {
    Behaviour b;
    b.dropDownWidth = width;
    return b;
}

Behaviour Behaviour::recomputingTaxes() {
    Behaviour b;
    b.recomputeTaxes = true;
    return b;
}

Behaviour Behaviour::withKeys() const {
    Behaviour b = *this;
    b.keyNavigation = true;
    return b;
}

Behaviour Behaviour::withItemTotal(ItemTotal when) const {
    Behaviour b = *this;
    b.itemTotal = when;
    return b;
}

Behaviour Behaviour::withWindowColourOnChange() const {
    Behaviour b = *this;
    b.windowColourOnChange = true;
    return b;
}

FieldBehaviours::FieldBehaviours(QObject *parent) : QObject(parent) {}

QColor FieldBehaviours::focusColour() { return QColor(0, 255, 255); }

void FieldBehaviours::add(std::initializer_list<QWidget *> fields, const Behaviour &behaviour) {
    for (QWidget *field : fields) add(field, behaviour);
}

void FieldBehaviours::add(QWidget *field, const Behaviour &b) {
    Q_ASSERT_X(field && !behaviours_.contains(field), "FieldBehaviours::add", "no field, or one added twice");
    if (!field || behaviours_.contains(field)) return;
    behaviours_.insert(field, b);
    connect(field, &QObject::destroyed, this, [this, field] {
        behaviours_.remove(field);
        valueAtFocus_.remove(field);
    });
    if (b.focusColour || b.keyNavigation || b.itemTotal != ItemTotal::Never) field->installEventFilter(this);
    if (b.dropDownWidth > 0) {
        if (auto *combo = qobject_cast<QComboBox *>(field)) combo->view()->setMinimumWidth(b.dropDownWidth);
    }
    if (auto *amount = qobject_cast<CurrencyEdit *>(field)) {
        if (b.recomputeTaxes) {
            connect(amount, &CurrencyEdit::valueChanged, this, [this] {
                if (CalculodeImposto) CalculodeImposto();
            });
        }
        if (b.windowColourOnChange) {
            connect(amount, &CurrencyEdit::valueChanged, this, [amount] { Paint(amount, WindowColour()); });
        }
    }
}

QWidget *FieldBehaviours::nextControl(QWidget *from, bool forward) {
    QWidget *candidate = from;
    for (;;) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == from) return nullptr;
        if (candidate->window() == from->window() && candidate->isEnabled() && candidate->isVisible() &&
            (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy()) {
            return candidate;
        }
    }
}

bool FieldBehaviours::moveFocusOnEnter(QObject *watched, QEvent *event) {
    auto *field = qobject_cast<QWidget *>(watched);
    if (!field || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Escape) return false;
    if (QWidget *next = nextControl(field, enter)) next->setFocus();
    return true;
}

bool FieldBehaviours::eventFilter(QObject *watched, QEvent *event) {
    auto *field = qobject_cast<QWidget *>(watched);
    const auto found = behaviours_.constFind(field);
    if (found == behaviours_.constEnd()) return false;
    const Behaviour *b = &found.value();
    switch (event->type()) {
        case QEvent::FocusIn:
            if (b->focusColour) Paint(field, focusColour());
            if (auto *amount = qobject_cast<CurrencyEdit *>(field)) valueAtFocus_.insert(field, amount->value());
            break;
        case QEvent::FocusOut: {
            if (b->focusColour) Paint(field, WindowColour());
            const auto *amount = qobject_cast<CurrencyEdit *>(field);
            const auto atFocus = valueAtFocus_.constFind(field);
            const bool changed = !amount || atFocus == valueAtFocus_.constEnd() || *atFocus != amount->value();
            valueAtFocus_.remove(field);
            if (b->itemTotal != ItemTotal::Never && Calcula_TotalItem) {
                const bool run = b->itemTotal == ItemTotal::Always || (quantidadeDigitada && quantidadeDigitada());
                if (run) Calcula_TotalItem(field, changed);
            }
            break;
        }
        case QEvent::KeyPress: {
            if (!b->keyNavigation) break;
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            const bool escape = key->key() == Qt::Key_Escape;
            if (!enter && !escape) break;
            if (QWidget *next = nextControl(field, enter))
                next->setFocus(enter ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        default:
            break;
    }
    return false;
}
