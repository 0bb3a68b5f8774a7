// The colours of an authority's answer as the answer panels show it (green, red or the palette's).
#pragma once

#include "engine/issuing/issuing_road.h"

#include <QColor>
#include <QPalette>

class QWidget;

QColor CorDoPainel(PainelRetorno::Cor cor, QPalette::ColorRole role);
// Sets `role` of `widget` to `colour` in every colour group, so a disabled field shows it too.
void Colorir(QWidget *widget, QPalette::ColorRole role, const QColor &colour);
