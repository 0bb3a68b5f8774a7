// The invoice's inner page "Transportadora" (tabTransportadora): the carrier, the vehicle, the
// trailers and the volumes carried. The order page fills it, reads it and runs the carrier search
// of "Nome / Razão Social".
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CarrierPage;
}

class CarrierPage : public QWidget {
    Q_OBJECT

public:
    explicit CarrierPage(QWidget *parent = nullptr);
    ~CarrierPage() override;

    Ui::CarrierPage *form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::CarrierPage> ui_;
};
