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

Behaviour Make(bool focus, bool keys, int width = 0, ItemTotal total = ItemTotal::Never) {
    Behaviour b;
    b.focusColour = focus;
    b.keyNavigation = keys;
    b.dropDownWidth = width;
    b.itemTotal = total;
    return b;
}

const QHash<QString, Behaviour> &Table() {
    static const QHash<QString, Behaviour> table = [] {
        QHash<QString, Behaviour> t;
        const Behaviour colour = Make(true, false);
        for (const char *name : {"sCurrencyEdit1", "sCurrencyEdit2", "sCurrencyEdit3", "sCurrencyEdit4"}) {
            t.insert(QLatin1String(name), colour);
        }
        for (const char *name : {"Quantidade", "Valor_unit_com", "Valor_Produto", "Valor_Outros"}) {
            t.insert(QLatin1String(name), Make(true, false, 0, ItemTotal::Always));
        }
        for (const char *name :
             {"Valor_Desc",   "Perc_Desc",       "Subtotal",       "Base_ICMS",       "Aliquota_ICMS",   "Valor_ICMS",
              "Base_ICMSST",  "Aliquota_ICMSST", "Valor_ICMSST",   "sCurrencyEdit36", "sCurrencyEdit37", "Base_PIS",
              "Aliquota_PIS", "Valor_PIS",       "Base_COFINS",    "Aliquota_COFINS", "Valor_COFINS",    "Aliquota_IPI",
              "Valor_IPI",    "sCurrencyEdit32", "sCurrencyEdit33"}) {
            t.insert(QLatin1String(name), Make(true, false, 0, ItemTotal::WhileQuantity));
        }
        // The billing amounts: colour, item total while a quantity is typed, and Enter/Esc.
        for (const char *name : {"sCurrencyEdit13", "sCurrencyEdit14", "sCurrencyEdit15", "sCurrencyEdit16"}) {
            t.insert(QLatin1String(name), Make(true, true, 0, ItemTotal::WhileQuantity));
        }
        // The issuer register: colour and Enter/Esc; its search field colour only, as its keys open
        // the result grid.
        for (const char *name :
             {"sEdit2",  "sEdit25", "sEdit4",   "sEdit5",     "sEdit3",      "sEdit12",    "sEdit71",
              "sEdit7",  "sEdit9",  "sEdit8",   "sEdit11",    "sEdit13",     "sEdit77",    "sEdit78",
              "sEdit79", "sEdit80", "sEdit118", "sComboBox1", "CombPaisEmi", "ComboUFEmi", "ComboMunEmi"}) {
            t.insert(QLatin1String(name), Make(true, true));
        }
        t.insert(QStringLiteral("sEdit1"), colour);
        // The customer and product registers alike.
        for (const char *name :
             {"sEdit10", "sEdit16", "sEdit24", "sEdit15", "sEdit17", "sEdit18", "sEdit19", "sEdit20", "sEdit21",
              "sDBLookupComboBox2", "sDBLookupComboBox3", "sDBLookupComboBox4", "sEdit32", "sEdit29", "sEdit27"}) {
            t.insert(QLatin1String(name), Make(true, true));
        }
        for (const char *name : {"sEdit14", "sEdit26", "sEdit28"}) t.insert(QLatin1String(name), colour);
        t.insert(QStringLiteral("Base_IPI"), Make(true, true));
        t.insert(QStringLiteral("sDateEdit3"), Make(true, true));
        t.insert(QStringLiteral("sMemo1"), Make(true, true));
        t.insert(QStringLiteral("sMemo2"), Make(true, true));
        // Settings: the two long texts of the invoice defaults.
        t.insert(QStringLiteral("sMemo8"), Make(true, true));
        t.insert(QStringLiteral("sMemo9"), Make(true, true));
        t.insert(QStringLiteral("sComboBox19"), Make(false, true, 250));
        t.insert(QStringLiteral("sComboBox24"), Make(false, true, 250));
        t.insert(QStringLiteral("sComboBox5"), Make(false, true, 900));
        t.insert(QStringLiteral("sComboBox14"), Make(false, false, 250));
        t.insert(QStringLiteral("sComboBox18"), Make(false, false, 400));
        t.insert(QStringLiteral("sComboBox7"), Make(false, false, 400));
        t.insert(QStringLiteral("sComboBox2"), Make(false, false, 200));
        t.insert(QStringLiteral("sComboBox20"), Make(false, false, 750));
        t.insert(QStringLiteral("sComboBox22"), Make(false, false, 750));
        t.insert(QStringLiteral("sComboBox21"), Make(false, false, 200));
        t.insert(QStringLiteral("sComboBox23"), Make(false, false, 250));
        Behaviour freight;
        freight.recomputeTaxes = true;
        t.insert(QStringLiteral("sCurrencyEdit29"), freight);
        Behaviour ipi = t.value(QStringLiteral("Aliquota_IPI"));
        ipi.windowColourOnChange = true;
        t.insert(QStringLiteral("Aliquota_IPI"), ipi);
        return t;
    }();
    return table;
}

void Paint(QWidget *field, const QColor &colour) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colour);
    field->setPalette(palette);
}

QColor WindowColour() { return QApplication::palette().color(QPalette::Base); }

const char *const kInstalled = "fieldBehaviourInstalled";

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

FieldBehaviours::FieldBehaviours(QWidget *window) : QObject(window), window_(window) {}

const FieldBehaviours::Behaviour *FieldBehaviours::behaviourOf(const QString &objectName) {
    const auto found = Table().constFind(objectName);
    return found == Table().constEnd() ? nullptr : &found.value();
}

QColor FieldBehaviours::focusColour() { return QColor(0, 255, 255); }

void FieldBehaviours::install() {
    if (!window_) return;
    for (auto entry = Table().constBegin(); entry != Table().constEnd(); ++entry) {
        QWidget *field = window_->findChild<QWidget *>(entry.key());
        if (!field || field->property(kInstalled).toBool()) continue;
        field->setProperty(kInstalled, true);
        const Behaviour &b = entry.value();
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
    const Behaviour *b = field ? behaviourOf(field->objectName()) : nullptr;
    if (!b) return false;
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
