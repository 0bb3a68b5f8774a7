#include "ui/panel_colours.h"

#include <QApplication>
#include <QWidget>

QColor CorDoPainel(PainelRetorno::Cor cor, QPalette::ColorRole role) {
    switch (cor) {
        case PainelRetorno::Cor::Verde:
            return QColor(0, 128, 0);
        case PainelRetorno::Cor::Vermelho:
            return QColor(255, 0, 0);
        case PainelRetorno::Cor::Padrao:
            break;
    }
    return QApplication::palette().color(role);
}

void Colorir(QWidget *widget, QPalette::ColorRole role, const QColor &colour) {
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) palette.setColor(group, role, colour);
    widget->setPalette(palette);
}
