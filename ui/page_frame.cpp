#include "ui/page_frame.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QVariant>
#include <QWidget>

QString modeName(Mode mode) {
    switch (mode) {
        case Mode::Browse: return QStringLiteral("Browse");
        case Mode::Novo: return QStringLiteral("Novo");
        case Mode::Editar: return QStringLiteral("Editar");
        case Mode::Config: return QStringLiteral("Config");
        case Mode::None: break;
    }
    return QString();
}

void PageFrame::CamposNaoPreenchidos(QWidget *caption) {
    if (!caption) return;
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    caption->setPalette(palette);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
}

void PageFrame::CamposPreenchidos(QWidget *caption) {
    if (!caption) return;
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    caption->setPalette(palette);
    QFont font = caption->font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    caption->setFont(font);
}

int PageFrame::tagOf(const QObject *object) {
    const QVariant tag = object ? object->property("Tag") : QVariant();
    return tag.isValid() ? tag.toInt() : 0;
}
