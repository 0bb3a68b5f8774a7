#include "ui/form_splash.h"

#include "ui_form_splash.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

// The product's mark: the letters "NFe" on a rounded tile.
QPixmap ProductMark() {
    QPixmap mark(150, 140);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 90, 160));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 142, 132), 18, 18);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(52);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(mark.rect(), Qt::AlignCenter, QStringLiteral("NFe"));
    return mark;
}

}  // namespace

TFSplash::TFSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::TFSplash>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("FSplash"));
    ui_->sImage1->setPixmap(ProductMark());
    setFixedSize(700, 300);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setSingleShot(true);
    Timer1.setInterval(7000);
    connect(&Timer1, &QTimer::timeout, this, &TFSplash::Timer1Timer);
    Timer1.start();
}

TFSplash::~TFSplash() = default;

void TFSplash::showProgress(const QString &text) {
    Timer1.stop();
    ui_->progressLabel->setText(text);
    if (isVisible()) repaint();
}

QString TFSplash::progress() const { return ui_->progressLabel->text(); }

void TFSplash::Timer1Timer() {
    Timer1.stop();
    close();
}
