// The invoice page's order list as the commands and pages that act on its orders see it: the list
// with its current row, the order shown, and the refresh that makes an order current. The order
// page implements it; the window makes it and hands it to the pages.
#pragma once

#include "engine/database/cobranca_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/referenciada_records.h"
#include "ui/order_list_model.h"

class OrderList {
public:
    virtual OrderListModel &pedidos() = 0;
    // The current row of the list, -1 when none.
    virtual int currentRow() const = 0;
    // Reopens the list under its filter and makes the order `codPedidos` current (the first row when
    // it is not listed).
    virtual void refreshList(int codPedidos) = 0;
    // The order whose header the invoice pages show.
    virtual const Pedido &pedidoMostrado() const = 0;
    // Shows the header of an imported document, with its bill, instalments and referenced
    // documents, on the new invoice and keeps it.
    virtual void MostrarPedidoImportado(const Pedido &p, const QList<Duplicata> &duplicatas,
                                        const QList<NotaReferenciada> &referenciadas) = 0;
    // Keeps the totals of `p`, an imported document's that the program's calculation does not give,
    // and shows them: the save stores them while the items, freight and insurance stay as shown.
    virtual void manterTotaisDoDocumento(const Pedido &p) = 0;
    // The insurance the invoice carries, which has no field of its own: the imported document's on a
    // new invoice, the stored one on an order shown or edited.
    virtual std::optional<Decimal> seguroDaNota() const = 0;
    // The indicators as typed that decide an item's ICMSUFDest: the destination (IDDEST), the final
    // consumer (INDFINAL) and the customer's IE (INDIE_DESTINATARIO); the other columns empty.
    virtual Pedido indicadoresDoDestino() const = 0;
    // The year of the emission date typed on "Dados NFe": the IBS and CBS rates are that year's.
    virtual int anoDaEmissao() const = 0;
    // The nature of the operation on "Dados NFe" proposed from the items' CFOP: taken only where the
    // clerk has typed none, never emptied.
    virtual void proporNaturezaOperacao(const QString &natureza) = 0;
    // The invoice page's part: the current order shown again, the invoice's lookup handlers
    // attached (true) or detached, the event being entered left.
    virtual void MostrarNotas() = 0;
    virtual void setSearchesAttached(bool attached) = 0;
    virtual void leaveEventMode() = 0;

protected:
    OrderList() = default;
    ~OrderList() = default;
    OrderList(const OrderList &) = delete;
    OrderList &operator=(const OrderList &) = delete;
};
