// The invoice's inner page "Carta de Correção" (sTabSheet18): the text of the
// correction letter being prepared, the conditions of its use and the letters
// registered for the order. The events page drives it.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CorrectionLetterPage;
}

class CorrectionLetterPage : public QWidget {
    Q_OBJECT

public:
    explicit CorrectionLetterPage(QWidget *parent = nullptr);
    ~CorrectionLetterPage() override;

    Ui::CorrectionLetterPage *form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::CorrectionLetterPage> ui_;
};
