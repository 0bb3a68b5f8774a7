// The invoice page's issuing commands: "Transmitir" (sBitBtn3) runs the issuing road of the current
// order and shows the authority's answer on the panel sPanel30 (Label182, sMemo4); "Exportar XML"
// (E6 of PopupMenuPedidos) writes the nfeProc of an authorised order again.
#pragma once

#include "engine/events/event_steps.h"
#include "engine/issuing/issuing_road.h"

#include <QObject>

#include <functional>

class OrderCommands;
class OrderList;
class PrintCommands;
class PageFrame;

namespace Ui {
class InvoicePage;
}

// The event mode of the invoice page: which of the frame's event buttons opened it.
enum class EventMode { Nenhum, CartaCorrecao, Cancelamento };

class OrderTransmission : public QObject {
    Q_OBJECT

public:
    OrderTransmission(PageFrame &form, OrderList &page, Ui::InvoicePage &invoiceForm, OrderCommands &commands,
                      PrintCommands &printing, QObject *parent);

    // The clock, time zone, random code and progress observer the road runs with.
    void setAmbiente(const AmbienteEmissao &ambiente) { ambiente_ = ambiente; }

    // The events of an authorised order, filled in by the events window: run by "Transmitir" when
    // the window is in the matching event mode (ModoEvento). An event left pending keeps its mode.
    std::function<ResultadoEvento::Desfecho()> CartaCorrecao;
    std::function<ResultadoEvento::Desfecho()> Cancelamento;
    // The answer of the event just run, shown once the click has ended the event mode.
    PainelRetorno painelEvento;
    // The event the window is entering, by the frame's button that opened it.
    EventMode ModoEvento = EventMode::Nenhum;

    // What the last click of "Transmitir" ended with.
    const ResultadoTransmissao &ultimoResultado() const { return ultimo_; }

public slots:
    void sBitBtn3Click();
    void E6Click();
    // Shows the answer panel as the road left it (nothing when the road showed none).
    void MostrarPainel(const PainelRetorno &painel);

private:
    PageFrame &form_;
    OrderList &page_;
    Ui::InvoicePage *invoiceForm_;
    OrderCommands &commands_;
    PrintCommands &printing_;
    AmbienteEmissao ambiente_;
    ResultadoTransmissao ultimo_;
    bool emCurso_ = false;  // a click of "Transmitir" is running
};
