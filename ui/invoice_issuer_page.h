// The invoice's inner page "Dados Emitente" (tabDadosEmitente): the issuer of the invoice, its
// search on "Nome/Razão Social" and its pickup place. The order page fills it and reads it.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class InvoiceIssuerPage;
}

class InvoiceIssuerPage : public QWidget {
    Q_OBJECT

public:
    explicit InvoiceIssuerPage(QWidget *parent = nullptr);
    ~InvoiceIssuerPage() override;

    Ui::InvoiceIssuerPage *form() const { return ui_.get(); }

private:
    std::unique_ptr<Ui::InvoiceIssuerPage> ui_;
};
