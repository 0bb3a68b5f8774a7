// The invoice's inner page "Cancelamento" (sTabSheet19): the reason of the
// cancellation being prepared and the order's registered cancellation. The
// events page drives it.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CancellationPage;
}

class CancellationPage : public QWidget {
    Q_OBJECT

public:
    explicit CancellationPage(QWidget *parent = nullptr);
    ~CancellationPage() override;

    Ui::CancellationPage *form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::CancellationPage> ui_;
};
