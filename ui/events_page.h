// The events of an authorised invoice on the invoice page: "Carta de Correção" (sBitBtn5) and
// "Cancelamento" (sBitBtn6) open their page of sPageControl3 and put the window into an event mode
// (ModoEvento), in which "Transmitir" registers the event through the event steps. The two pages
// list the current order's registered correction letters (qryCarta_Cor) and its cancellation
// (QryCancel); a click on a letter chooses it for printing (qryCompara_Carta).
#pragma once

#include "engine/events/event_steps.h"
#include "ui/list_model.h"

#include <QObject>

class OrderList;
class OrderTransmission;
class PrintCommands;
class QModelIndex;
class QWidget;
class PageFrame;

namespace Ui {
class CancellationPage;
class CorrectionLetterPage;
class InvoicePage;
}  // namespace Ui

class EventsPage : public QObject {
    Q_OBJECT

public:
    EventsPage(PageFrame &form, OrderList &page, Ui::InvoicePage &invoiceForm, OrderTransmission &transmission,
               PrintCommands &printing, QObject *parent);

    // The clock and time zone the event steps run with.
    void setAmbiente(const AmbienteEvento &ambiente) { ambiente_ = ambiente; }

    // Details of the order list: they follow its current row.
    ListModel qryCarta_Cor;
    ListModel QryCancel;
    // The correction letter last clicked in sDBGrid2.
    ListModel qryCompara_Carta;

    // What the last event step ended with.
    const ResultadoEvento &ultimoResultado() const { return ultimo_; }

public slots:
    void sBitBtn5Click();
    void sBitBtn6Click();
    void sPageControl3Enter();
    void sTabSheet18Enter();
    void sTabSheet19Enter();
    void sDBGrid2CellClick(const QModelIndex &index);
    // The steps "Transmitir" runs in an event mode, on the current order with the typed text.
    ResultadoEvento::Desfecho CartaCorrecao();
    ResultadoEvento::Desfecho Cancelamento();
    // Reads both lists again for the order list's current row.
    void MostrarEventos();

private:
    // The forms of the pages "Carta de Correção" and "Cancelamento".
    Ui::CorrectionLetterPage *letterForm() const;
    Ui::CancellationPage *cancellationForm() const;
    void focusChanged(QWidget *old, QWidget *now);
    void LerCondicoesUso();
    int currentOrder() const;

    PageFrame &form_;
    OrderList &page_;
    Ui::InvoicePage *invoiceForm_;
    OrderTransmission &transmission_;
    PrintCommands &printing_;
    AmbienteEvento ambiente_;
    ResultadoEvento ultimo_;
};
