// The printing commands of the invoice page: "Imprimir" (sBitBtn4) prints the DANFE of the current
// order, "Imprimir Carta de Correção" (sButton11) and "Imprimir Cancelamento" (sButton12) its
// events. Each finds the file to print and the issuer's logo, runs the report and then returns the
// window to the invoice list ("NFe").
#pragma once

#include "common/clock.h"

#include <QObject>

#include <memory>

class OrderList;
class ReportOutput;
class PageFrame;
namespace Ui {
class InvoicePage;
}

class PrintCommands : public QObject {
    Q_OBJECT

public:
    // `invoiceForm` holds the events' print buttons.
    PrintCommands(PageFrame &form, OrderList &page, Ui::InvoicePage &invoiceForm, QObject *parent);
    ~PrintCommands() override;

    // Where the finished report is offered; null: the print preview over the window. Tests record
    // what was offered instead.
    void setOutput(ReportOutput *output);
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The correction letter clicked in the events window's grid (COD_EVENTO_NFE); 0 prints the
    // current order's latest letter.
    int CartaSelecionada = 0;

    // The events window's print buttons, connected once they exist.
    void connectEventButtons(Ui::InvoicePage &invoiceForm);

public slots:
    void Imprimir();
    void ImprimirCarta();
    void ImprimirCancelamento();
    void sBitBtn4Click();
    void sButton11Click();
    void sButton12Click();

private:
    enum class Evento { Carta, Cancelamento };
    void imprimirEvento(Evento evento);
    int currentOrder() const;
    // The issuer's LOGO_PATH; throws DatabaseError.
    QString logoDoEmitente(int codEmitente);
    // The logo to draw, or empty: a logo that cannot be read or whose file is missing is told, and
    // the document prints without it.
    QString logoParaImprimir(int codEmitente);
    void clickNFe();

    PageFrame &form_;
    OrderList &page_;
    std::unique_ptr<ReportOutput> preview_;
    ReportOutput *output_ = nullptr;
    Clock clock_ = systemClock();
};
