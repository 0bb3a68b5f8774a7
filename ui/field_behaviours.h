// The common feel of the input fields: the focused field turns aqua and back to the window colour
// when left; Enter moves to the next control and Esc to the previous one; long combo lists open
// wider; leaving an item amount recomputes the item total and changing the freight recomputes the
// taxes (through hooks the item and tax work fill). One event filter, driven by a table keyed by
// the fields' object names; fields not (yet) in the window are skipped.
#pragma once

#include "engine/database/decimal.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The pages' combo boxes take their width from the page's layout, not from their longest option: a
// combo that sizes itself once, on first show, is measured here with its options blank, as the
// window's one form measured it before its texts were set. Called on a page form just set up.
void SizeCombosByLayout(QWidget &page);

class FieldBehaviours : public QObject {
    Q_OBJECT

public:
    enum class ItemTotal { Never, Always, WhileQuantity };
    struct Behaviour {
        bool focusColour = false;                // 1
        bool keyNavigation = false;              // 2
        int dropDownWidth = 0;                   // 3 (combo boxes), 0: none
        ItemTotal itemTotal = ItemTotal::Never;  // 4
        bool recomputeTaxes = false;             // 5
        bool windowColourOnChange = false;
    };

    explicit FieldBehaviours(QWidget *window);

    // The behaviour of the field `objectName`, if the table lists it.
    static const Behaviour *behaviourOf(const QString &objectName);
    static QColor focusColour();

    // Binds every listed field found in the window; safe to call again after pages add fields.
    void install();

    // Called after a listed amount field of the item editor is left (`Calcula_TotalItem`); `changed`:
    // its value differs from the one it had when it took the focus.
    std::function<void(QWidget *sender, bool changed)> Calcula_TotalItem;
    // Called when the freight value changes (`CalculodeImposto`).
    std::function<void()> CalculodeImposto;
    // Whether the item editor holds a quantity above zero: the fields that recompute the item total
    // only while one is typed ask it.
    std::function<bool()> quantidadeDigitada;

    // The next (or previous) control of the window's tab order that can take the focus.
    static QWidget *nextControl(QWidget *from, bool forward);
    // For a page's own key filter: Enter on a watched field moves the focus to the next control, Esc
    // to the previous one; whether the event was such a key.
    static bool moveFocusOnEnter(QObject *watched, QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
    QHash<const QWidget *, Decimal> valueAtFocus_;  // of the amount field that has the focus
};
