// The invoice's inner page "Dados NFe" (tabDadosNFe): the invoice's header (model, series, number,
// issue and exit dates and times, the kinds of operation, emission and freight, the nature of the
// operation, the place it occurs, the payment's means of layout 4.00) and the CPF/CNPJ allowed to
// download its XML. The order page fills it and reads it.
#pragma once

#include <QString>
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

    // "Meio de Pagamento": the code picked ("03"), empty when none; the description typed for
    // "99 - Outros" (blanks at either end left out), empty for any other means.
    QString meioPagamento() const;
    QString descricaoMeioPagamento() const;
    // An order's means shown: none for an empty code; a code the list lacks stays as it is, so that
    // saving the order again does not drop it.
    void mostrarMeioPagamento(const QString &codigo, const QString &descricao);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The description is open only while the means is "99" and the means itself may be changed.
    void habilitarDescricao();

    std::unique_ptr<Ui::InvoiceDataPage> ui_;
};
