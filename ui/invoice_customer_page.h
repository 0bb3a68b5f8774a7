// The invoice's inner page "Dados Cliente" (tabDadosCliente): the recipient of the invoice, its
// search and its delivery place. The order page fills it and reads it.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class InvoiceCustomerPage;
}

class InvoiceCustomerPage : public QWidget {
    Q_OBJECT

public:
    explicit InvoiceCustomerPage(QWidget *parent = nullptr);
    ~InvoiceCustomerPage() override;

    Ui::InvoiceCustomerPage *form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::InvoiceCustomerPage> ui_;
};
