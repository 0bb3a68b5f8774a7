#include "ui/correction_letter_page.h"

#include "ui_correction_letter_page.h"

CorrectionLetterPage::CorrectionLetterPage(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CorrectionLetterPage>()) {
    ui_->setupUi(this);
}

CorrectionLetterPage::~CorrectionLetterPage() = default;
