// The common feel of the input fields: the focused field turns aqua and back to the window colour
// when left; Enter moves to the next control and Esc to the previous one; long combo lists open
// wider; leaving an item amount recomputes the item total and changing the freight recomputes the
// taxes (through hooks the item and tax work fill). One event filter; each page adds its own fields
// with the behaviour each takes.
#pragma once

#include "engine/database/decimal.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <initializer_list>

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

        // The focused field turns aqua, and back to the window colour when left.
        static Behaviour coloured();
        // The combo's option list opens at least `width` wide.
        static Behaviour dropDown(int width);
        // A change of the amount recomputes the taxes.
        static Behaviour recomputingTaxes();
        // Enter moves to the next control, Esc to the previous one.
        Behaviour withKeys() const;
        // Leaving the amount recomputes the item total (`when`).
        Behaviour withItemTotal(ItemTotal when) const;
        // A change of the amount repaints it in the window colour.
        Behaviour withWindowColourOnChange() const;
    };

    explicit FieldBehaviours(QObject *parent);

    static QColor focusColour();

    // Gives `field` its behaviour; once per field, when its page is set up.
    void add(QWidget *field, const Behaviour &behaviour);
    void add(std::initializer_list<QWidget *> fields, const Behaviour &behaviour);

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
    QHash<const QWidget *, Behaviour> behaviours_;
    QHash<const QWidget *, Decimal> valueAtFocus_;  // of the amount field that has the focus
};
