// The order search form `FormPesquisa`: a pop-up at the mouse beside the order list that filters
// the list by invoice number, recipient name or authorisation day as the user types or picks.
#pragma once

#include "ui/order_list_model.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TFormPesquisa;
}

class TFormPesquisa : public QWidget {
    Q_OBJECT

public:
    explicit TFormPesquisa(QWidget *parent = nullptr);
    ~TFormPesquisa() override;

    Ui::TFormPesquisa *form() const { return ui_.get(); }
    // The control the pop-up belongs to.
    QWidget *OwnerControl = nullptr;
    // Applies a filter to the order list.
    std::function<void(const OrderListModel::Filter &filter)> filtrar;

    // Shows the form as a pop-up with its top-left corner at `position` (screen coordinates).
    void popUpAt(const QPoint &position);

public slots:
    void sRadioGroup3Change();
    void sEdit111Change();
    void DateTimePicker1Change();

private:
    std::unique_ptr<Ui::TFormPesquisa> ui_;
};
