// The invoice's inner page "Dados NFe" (tabDadosNFe): the invoice's header (model, series, number,
// issue and exit dates and times, the kinds of operation, emission and freight, the nature of the
// operation, the place it occurs, the payment's means of layout 4.00) and the CPF/CNPJ allowed to
// download its XML. The order page fills it and reads it.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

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

    // "Intermediador" of a sale not made in person ("Tipo Atendimento" 2, 3 or 9): 1 when another's
    // platform took part, 0 when not, nothing for a sale in person. Its CNPJ (digits and letters
    // only) and the seller's identifier on it ("Identificador no Intermediador"), empty unless 1.
    std::optional<int> indIntermed() const;
    QString cnpjIntermediador() const;
    QString idCadIntTran() const;
    void mostrarIntermediador(std::optional<int> indIntermed, const QString &cnpj, const QString &idCadIntTran);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The description is open only while the means is "99" and the means itself may be changed.
    void habilitarDescricao();
    // The intermediary's fields are open only for a sale not made in person through a platform,
    // while the header may be changed.
    void habilitarIntermediador();

    std::unique_ptr<Ui::InvoiceDataPage> ui_;
};
