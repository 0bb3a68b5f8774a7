// The order list's commands that reach beyond the order page: "Duplicar Nota" (D1), "Enviar por
// E-mail" (E3), the mail questions after "Transmitir", and "Importar XML" (btnAbrir), whose items
// are kept here until the new invoice is saved.
#pragma once

#include "common/clock.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/importing/ler_nfe_importacao.h"
#include "engine/issuing/issuing_road.h"
#include "engine/mail/envio_email.h"

#include <QList>
#include <QObject>

class ItemsPage;
class OrderList;
class PageFrame;

namespace Ui {
class InvoicePage;
}

class OrderCommands : public QObject {
    Q_OBJECT

public:
    OrderCommands(PageFrame &form, OrderList &page, Ui::InvoicePage &invoiceForm, ItemsPage &items, QObject *parent);

    // The dates of a copied order.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // What the mail routines take from the window (version, clock).
    void setAmbienteEmail(const AmbienteEmail &ambiente) { ambienteEmail_ = ambiente; }
    // The running program's version, for the mails whose environment does not give one.
    void setVersaoAplicativo(const QString &versao) { versaoAplicativo_ = versao; }

    // The items of the imported document, put into the item list of the new invoice.
    const QList<ItemPedido> &itensImportados() const { return itensImportados_; }

public slots:
    void D1Click();
    void E3Click();
    void btnAbrirClick();
    // Imports the file `arquivo` into a new invoice; false (the window unchanged, the error in the
    // exception log) when it cannot be imported.
    bool importarArquivo(const QString &arquivo);
    // After a click of "Transmitir": offers to mail the authorised invoice, or the error report of a
    // refused one.
    void PerguntasEmail(const ResultadoTransmissao &resultado, int codPedidos);

private:
    void AdicionaItem_abrir(const ItemPedido &item);

    PageFrame &form_;
    OrderList &page_;
    Ui::InvoicePage *invoiceForm_;
    ItemsPage &items_;
    Clock clock_ = systemClock();
    AmbienteEmail ambienteEmail_;
    QString versaoAplicativo_;
    QList<ItemPedido> itensImportados_;
};
