#include "ui/form_salvando.h"

#include "ui_form_salvando.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <cmath>

TFormSalvando::TFormSalvando(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::TFormSalvando>()) {
    ui_->setupUi(this);
    ui_->btnCancelar->hide();
    setFixedSize(215, 100);
}

TFormSalvando::~TFormSalvando() = default;

QLabel *TFormSalvando::sLabel1() const { return ui_->sLabel1; }
QProgressBar *TFormSalvando::sProgressBar1() const { return ui_->sProgressBar1; }
QPushButton *TFormSalvando::btnCancelar() const { return ui_->btnCancelar; }

void TFormSalvando::setCancelVisible(bool visible) {
    ui_->btnCancelar->setVisible(visible);
    const int extra = visible ? ui_->btnCancelar->sizeHint().height() + ui_->layoutPanel->spacing() : 0;
    setFixedSize(215, 100 + extra);
}

void TFormSalvando::IdFTP1WorkBegin() {
    ui_->sProgressBar1->setMaximum(int(std::max<qint64>(0, TamanhoDownload / 1024)));
}

void TFormSalvando::IdFTP1Work(qint64 count) {
    if (TamanhoDownload == 0) return;
    const qint64 total = TamanhoDownload / 1024;
    if (total <= 0) return;
    QCoreApplication::processEvents();
    const qint64 done = count / 1024;
    const double percent = double(done) * 100.0 / double(total);
    ui_->sLabel1->setText(QString::number(std::llround(percent)) + QLatin1Char('%'));
    ui_->sProgressBar1->setRange(0, int(total));
    ui_->sProgressBar1->setValue(int(std::min(done, total)));
    if (done == total) {
        ui_->sProgressBar1->setRange(0, 0);
        hide();
    }
}

void TFormSalvando::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormSalvando::showEvent(QShowEvent *event) {
    if (QWidget *owner = parentWidget()) move(owner->window()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}
