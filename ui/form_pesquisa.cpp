#include "ui/form_pesquisa.h"

#include "ui_form_pesquisa.h"

#include "common/user_questions.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

TFormPesquisa::TFormPesquisa(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::TFormPesquisa>()) {
    ui_->setupUi(this);
    setFixedSize(377, 126);
    ui_->DateTimePicker1->setDate(QDate::currentDate());
    connect(ui_->sRadioGroup3, &RadioGroup::itemIndexChanged, this, &TFormPesquisa::sRadioGroup3Change);
    connect(ui_->sEdit111, &QLineEdit::textChanged, this, &TFormPesquisa::sEdit111Change);
    connect(ui_->DateTimePicker1, &QDateEdit::dateChanged, this, &TFormPesquisa::DateTimePicker1Change);
}

TFormPesquisa::~TFormPesquisa() = default;

void TFormPesquisa::popUpAt(const QPoint &position) {
    move(position);
    show();
    raise();
}

void TFormPesquisa::sRadioGroup3Change() {
    const int item = ui_->sRadioGroup3->itemIndex();
    if (item < 0) return;
    ui_->sLabel79->setText(ui_->sRadioGroup3->items().value(item));
    ui_->sLabel79->show();
    const bool porData = item == 2;
    ui_->sEdit111->setVisible(!porData);
    ui_->DateTimePicker1->setVisible(porData);
    if (porData) {
        ui_->DateTimePicker1->setFocus();
    } else {
        ui_->sEdit111->setFocus();
    }
}

void TFormPesquisa::sEdit111Change() {
    const int item = ui_->sRadioGroup3->itemIndex();
    if (item != 0 && item != 1) {
        UserQuestions::current().inform(QStringLiteral("Selecione um item acima para ser pesquisado."));
        ui_->sRadioGroup3->setFocus();
        return;
    }
    OrderListModel::Filter filter;
    filter.kind = item == 0 ? OrderListModel::Filter::Numero : OrderListModel::Filter::Destinatario;
    filter.text = ui_->sEdit111->text();
    if (filtrar) filtrar(filter);
}

void TFormPesquisa::DateTimePicker1Change() {
    OrderListModel::Filter filter;
    filter.kind = OrderListModel::Filter::Data;
    filter.date = ui_->DateTimePicker1->date();
    if (filtrar) filtrar(filter);
}
