// The invoice's inner page "Dados NFe" (tabDadosNFe): the invoice's header (model, series, number,
// issue and exit dates and times, the kinds of operation, emission and freight, the nature of the
// operation, the place it occurs) and the CPF/CNPJ allowed to download its XML. The order page fills
// it and reads it.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class InvoiceDataPage;
}

class InvoiceDataPage : public QWidget {
    Q_OBJECT

public:
    explicit InvoiceDataPage(QWidget *parent = nullptr);
    ~InvoiceDataPage() override;

    Ui::InvoiceDataPage *form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::InvoiceDataPage> ui_;
};
